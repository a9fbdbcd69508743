// Reading a trajectory record file that another program is still writing:
// a record is taken only once it is complete, and a file that was replaced
// or cut short under its name is noticed. The viewer's follow mode builds
// on these; the plain reading in traj.h stays as it is.
//
// A number counts as complete once a byte follows it that cannot continue
// it (white space, as the writer puts it): "1.9" at the end of the file may
// still become "1.95". A record counts as complete once all its numbers are
// complete. Where the data end for good (a Ctrl-Z, anything that is no
// number) the reading ends as in a file that is not followed.
#pragma once
#include <cstdint>

#include "trajectory/traj.h"

enum class GrowRead : int8_t {
    record,  // a complete record is in ort, winkel, kosten (and singul)
    notyet,  // the file ends inside or before the record; the stream is back at its start
    end      // the data end here for good
};

// readrecord for a file that may grow. Only after the record has met the
// end of the file is it looked at again, so a file whose records lie
// complete in the buffer is read exactly as by readrecord.
GrowRead readcomplete(Traj& tr);

enum class FileChange : int8_t {
    same,      // the file at the name is the one being read, at least as long
    replaced,  // another file lies at the name (or the stream could not be opened)
    truncated  // the file is now shorter than what was read of it
};

// Compares the file at name with the open stream. A name that points to no
// file for the moment counts as the same file: a writer that deletes and
// creates the file anew leaves such a gap.
FileChange filechange(const Traj& tr, const char* name);

// Reads head, obstacle block and start configuration again from the start
// of the file, as rereadhead, readhind and readstart do. True when all of
// them are complete. pos receives where the first record begins.
bool headcomplete(Traj& tr, int64_t& pos);

// ---- before the file is shown ----

enum class FileWait : int8_t {
    ready,       // open, and its head, obstacle block and start configuration
                 // are complete or end for good
    missing,     // nothing lies at the name yet
    incomplete,  // open, but its head or what follows it is not complete yet
    refused      // something lies at the name that cannot be read
};

// Where the file at name stands for a viewer that waits for it: opened into
// tr when it is not open yet, then head, obstacle block and start
// configuration read from the start (keyword and mode included, so a
// keyword cut short is not taken for a file without one). The stream is
// left at the start of the file.
FileWait filewait(Traj& tr, const char* name);

// Where the data ended for good in the record that starts at pos: at a
// Ctrl-Z, or at a token that is no number. line and column as the checker
// names them (from 1, the column counted in bytes); token holds the start
// of the token. The stream goes back to pos.
struct DataEnd {
    bool ctrlz = false;
    int64_t line = 0, column = 0;
    char token[24] = {};
};
DataEnd dataend(Traj& tr, int64_t pos);

// Output files that are either whole or not there, written with the care of
// the plain open they stand for. A regular file is written under no name (or
// a short temporary one) in its own folder and takes the place of the old
// file only when it is complete and on disk; a device or FIFO at the name is
// written into directly and never replaced. Pictures, the recording and the
// generator's trajectories all go through here. Depends on the C library
// only, so that every program can link it.
#pragma once
#include <cstdio>
#include <string>

// One file being written. Filled by outfile_create; fd (or f after
// outfile_stdio) takes the data.
struct OutFile {
    int fd = -1;
    FILE* f = nullptr;     // the stream over fd, when the caller writes through stdio
    std::string target;    // the name the file ends up under, symbolic links followed
    std::string tmp;       // the temporary name while the file has one
    bool direct = false;   // a device or FIFO, written into in place
    bool unnamed = false;  // made without a name (O_TMPFILE), linked in when whole
    bool named = false;    // the file stands at target (always so for direct)
    int slot = -1;         // where a signal finds tmp to remove it
};

// Gets ready to write path. Refused, with a short reason in why (step and
// error, without the name), when the name is empty, when an existing file
// may not be written by the real user or is one of the protected input
// files, when it is a directory, when a FIFO has no reader, or when the
// temporary file cannot be made. Nothing at path changes until the file is
// named. A replaced file's mode (and owner and group, where the user may
// set them) goes over to the new file; a new file gets what a plain create
// gives.
bool outfile_create(OutFile& o, const char* path, std::string& why);

// Puts a stdio stream over the file, for writers that use one.
bool outfile_stdio(OutFile& o, std::string& why);

// Gives the file written so far its name at once and keeps it open for
// more: the recording, which is complete after every frame. The folder is
// synced after the naming, so that the name survives a crash.
bool outfile_publish(OutFile& o, std::string& why);

// Completes the file: flushes, syncs, closes, and names it if that has not
// happened yet, then syncs the folder that holds the new name. On failure
// the temporary file goes and an old file at the name stays as it was;
// only when the folder's sync fails does the new file already stand at the
// name.
bool outfile_finish(OutFile& o, std::string& why);

// Gives up: closes the file and removes it unless it already has its name.
void outfile_abort(OutFile& o);

// The files the program reads (its file arguments): a file that is one of
// them (same device and inode) is never written. Only the pointers are
// kept; the names are looked at on every create.
void outfile_protect(int n, char* const* names);

// Opens every closed standard descriptor on /dev/null, so that no file the
// program makes later gets its number and the console's output lands in it.
// Returns a bit mask of the descriptors opened (bit 0 for standard input).
int outfile_guardstdio();

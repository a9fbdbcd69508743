// Reading a file that may still grow (see follow.h). The token grammar
// already tells a token that ends at the end of the file from one that ends
// at a byte behind it: only in the first case does it try to read on and
// find the end of the file, and the stream then stands at StreamStop::eof.
// So one test after the record decides whether every number of it was
// complete; the reading of the numbers themselves is that of readrecord.
#include "trajectory/follow.h"

#include <sys/stat.h>

namespace {

// The reading met the end of the file since the stream last stood at a
// position set by streamsetpos (every record starts from such a state, see
// readcomplete): a number or a record may go on behind it.
bool metfileend(const Traj& tr) { return tr.robodat.stop == StreamStop::eof; }

}  // namespace

GrowRead readcomplete(Traj& tr) {
    int64_t at = streampos(tr.robodat);
    bool got = readrecord(tr);
    if (!metfileend(tr)) return got ? GrowRead::record : GrowRead::end;
    // The next attempt reads the record from its first byte again; this
    // also clears the end of the file, so that the stream reads on.
    streamsetpos(tr.robodat, at);
    return GrowRead::notyet;
}

FileChange filechange(const Traj& tr, const char* name) {
    struct stat atname, open;
    if (stat(name, &atname) != 0) return FileChange::same;
    if (!streamisopen(tr.robodat) || fstat(tr.robodat.fd, &open) != 0) return FileChange::replaced;
    if (atname.st_dev != open.st_dev || atname.st_ino != open.st_ino) return FileChange::replaced;
    // fdpos is where the last read from the file ended: the file had at
    // least that many bytes then.
    if (open.st_size < tr.robodat.fdpos) return FileChange::truncated;
    return FileChange::same;
}

bool headcomplete(Traj& tr, int64_t& pos) {
    rereadhead(tr);
    readhind(tr);
    readstart(tr);
    pos = streampos(tr.robodat);
    return !metfileend(tr);
}

// Reading a file that may still grow (see follow.h). The token grammar
// already tells a token that ends at the end of the file from one that ends
// at a byte behind it: only in the first case does it try to read on and
// find the end of the file, and the stream then stands at StreamStop::eof.
// So one test after the record decides whether every number of it was
// complete; the reading of the numbers themselves is that of readrecord.
#include "trajectory/follow.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sys/sysfile.h"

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
    SysFileId atname, open;
    if (!sys_fileid(name, atname)) return FileChange::same;
    if (!streamisopen(tr.robodat) || !sys_fileidfd(tr.robodat.fd, open)) return FileChange::replaced;
    if (atname.dev != open.dev || atname.ino != open.ino) return FileChange::replaced;
    // fdpos is where the last read from the file ended: the file had at
    // least that many bytes then.
    if (open.size < tr.robodat.fdpos) return FileChange::truncated;
    return FileChange::same;
}

bool headcomplete(Traj& tr, int64_t& pos) {
    rereadhead(tr);
    readhind(tr);
    readstart(tr);
    pos = streampos(tr.robodat);
    return !metfileend(tr);
}

FileWait filewait(Traj& tr, const char* name) {
    if (!streamisopen(tr.robodat) && opendat(tr, name) != OpenResult::ok) {
        SysFileId id;
        return !sys_fileid(name, id) && errno == ENOENT ? FileWait::missing : FileWait::refused;
    }
    // The first word on its own: a file without keyword reads it again as
    // its first number, which would forget that it met the end of the file.
    char word[8];
    streamrewind(tr.robodat);
    scanword(tr.robodat, word, sizeof word);
    if (metfileend(tr)) {
        streamrewind(tr.robodat);
        return FileWait::incomplete;
    }
    streamrewind(tr.robodat);
    if (readhead(tr) == HeadResult::ok) {
        readhind(tr);
        readstart(tr);
    }
    bool ready = !metfileend(tr);
    streamrewind(tr.robodat);
    return ready ? FileWait::ready : FileWait::incomplete;
}

namespace {

// Line and column of offset off: line ends counted from the start of the
// file, the column from the last of them.
void placeof(int fd, int64_t off, DataEnd& e) {
    char buf[1 << 14];
    int64_t lines = 0, last = -1;
    for (int64_t at = 0; at < off;) {
        int64_t got = sys_readat(fd, buf, size_t(std::min<int64_t>(sizeof buf, off - at)), at);
        if (got <= 0) break;
        for (int64_t i = 0; i < got; i++)
            if (buf[i] == '\n') lines++, last = at + i;
        at += got;
    }
    e.line = lines + 1;
    e.column = off - last;
}

}  // namespace

DataEnd dataend(Traj& tr, int64_t pos) {
    Stream& s = tr.robodat;
    DataEnd e;
    streamsetpos(s, pos);
    int64_t off = pos;
    for (;;) {
        double v;
        int64_t before = streampos(s);
        ScanResult r = scanreal(s, v);
        if (r.status == ScanStatus::ok) continue;
        if (r.status == ScanStatus::end) {
            // Nothing but white space up to the Ctrl-Z.
            e.ctrlz = s.stop == StreamStop::ctrlz;
            off = s.base + s.len;
        } else {
            // The token ends where the run of characters other than white
            // space ends.
            streamsetpos(s, before);
            size_t len = 0;
            ScanResult w = scanword(s, e.token, sizeof e.token, &len);
            off = w.pos - int64_t(len);
        }
        break;
    }
    placeof(s.fd, off, e);
    streamsetpos(s, pos);
    return e;
}

// The buffered input stream (see stream.h): the file read piece by piece
// into one fixed buffer, the data cut off at a Ctrl-Z, and the positions.
// The token grammar that walks the buffer is in token.cpp.
//
// The buffer always ends with a NUL stop byte at buf[len], which the token
// grammar relies on to stop its loops without a bounds test.
#include "trajectory/stream.h"

#include <cstring>

#include "platform/sys/sysfile.h"
#include "trajectory/format.h"
#include "trajectory/stdin.h"

namespace {

// Lets the buffer hold nothing, at file offset pos, with no end met yet.
void emptybuf(Stream& s, int64_t pos) {
    s.base = pos;
    s.len = 0;
    s.cur = 0;
    s.stop = StreamStop::none;
    s.buf[0] = 0;
    ++s.filling;
}

}  // namespace

bool streamrefill(Stream& s) {
    if (s.stop != StreamStop::none) return false;
    int64_t next = s.base + s.len;
    emptybuf(s, next);
    s.stop = StreamStop::eof;
    if (s.fd < 0) return false;
    int64_t got = sys_readfrom(s.fd, s.buf, STREAMBUF, next, s.fdpos);
    if (got <= 0) return false;
    // Nothing behind a Ctrl-Z is readable: the buffer ends before it.
    const char* z = static_cast<const char*>(std::memchr(s.buf, CTRLZ, size_t(got)));
    s.len = z ? int32_t(z - s.buf) : int32_t(got);
    s.stop = z ? StreamStop::ctrlz : StreamStop::none;
    s.buf[s.len] = 0;
    return s.len > 0;
}

bool streamopen(Stream& s, const char* name) {
    streamclose(s);
    if (!name) return false;
    // The reader goes back to earlier positions (the first record, the
    // start of the file), so it takes only data it can read again.
    int fd = openinput(name, true);
    if (fd < 0) return false;
    s.fd = fd;
    s.fdpos = 0;
    std::memset(s.buf, 0, sizeof s.buf);  // the wide loads never see undefined bytes
    emptybuf(s, 0);
    return true;
}

void streamclose(Stream& s) {
    if (s.fd >= 0) sys_close(s.fd);
    s.fd = -1;
    s.fdpos = 0;
    emptybuf(s, 0);
}

bool streamisopen(const Stream& s) { return s.fd >= 0; }

bool streamsetpos(Stream& s, int64_t pos) {
    if (s.fd < 0 || pos < 0) return false;
    emptybuf(s, pos);
    return true;
}

bool streamrewind(Stream& s) { return streamsetpos(s, 0); }

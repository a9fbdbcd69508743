// The copy of standard input (see stdin.h): one unnamed temporary file per
// process, filled through a fixed buffer, at once or by a thread of its
// own while the viewer follows it. The thread writes at offsets of its own
// (sys_writeat), so the readers' descriptors are never moved by it.
#include "trajectory/stdin.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/sys/sysfile.h"

namespace {

int copyfd = -1;       // the copy, read and write
bool grows = false;    // copied in the background

// Copies standard input to the copy until it ends; the error of a read
// that failed, 0 at its end.
int copyall(int to) {
    static char buf[1 << 16];
    int64_t at = 0;
    for (;;) {
        int64_t got = sys_read(0, buf, sizeof buf);
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (int64_t done = 0; done < got;) {
            int64_t put = sys_writeat(to, buf + done, size_t(got - done), at);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return 0;  // a full disk: what was copied stays readable
            done += put;
            at += put;
        }
    }
}

// Standard input that can be read at all: open, no folder, not open for
// writing only. errno says why not.
bool readable() {
    int err = sys_stdinproblem();
    if (err != 0) errno = err;
    return err == 0;
}

bool makecopy() {
    if (copyfd >= 0) return true;
    if (!readable()) return false;
    copyfd = sys_tempfile();
    if (copyfd < 0) return false;
    if (grows) {
        std::thread(copyall, copyfd).detach();
        return true;
    }
    int err = copyall(copyfd);
    if (err == 0) return true;
    sys_close(copyfd);
    copyfd = -1;
    errno = err;
    return false;
}

}  // namespace

bool isstdin(const char* name) { return name && std::strcmp(name, "-") == 0; }

void stdingrows(bool on) { grows = on; }

int openinput(const char* name, bool seekable) {
    if (!isstdin(name)) return seekable ? sys_openseekable(name) : sys_openread(name);
    if (!makecopy()) return -1;
    int fd = sys_reopenread(copyfd);
    if (fd >= 0 && seekable && !sys_seekable(fd)) {
        sys_close(fd);
        return -1;
    }
    return fd;
}

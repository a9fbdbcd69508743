// The copy of standard input (see stdin.h): one unnamed temporary file per
// process, filled through a fixed buffer, at once or by a thread of its
// own while the viewer follows it. The thread writes with pwrite at its
// own offset, so the readers' descriptors are never moved by it.
#include "trajectory/stdin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int copyfd = -1;       // the copy, read and write
bool grows = false;    // copied in the background

const char* tmpfolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// O_TMPFILE gives a file without a name from the start; where the file
// system has none, a named one is made and its name removed at once.
int maketemp() {
    int fd = open(tmpfolder(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    char name[4096];
    std::snprintf(name, sizeof name, "%s/armplot-stdin-XXXXXX", tmpfolder());
    fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0) unlink(name);
    return fd;
}

// Copies standard input to the copy until it ends; the error of a read
// that failed, 0 at its end.
int copyall(int to) {
    static char buf[1 << 16];
    off_t at = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = pwrite(to, buf + done, size_t(got - done), at);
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
    struct stat st;
    int fl = fcntl(STDIN_FILENO, F_GETFL);
    if (fl < 0 || fstat(STDIN_FILENO, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    else if ((fl & O_ACCMODE) == O_WRONLY) errno = EBADF;
    else return true;
    return false;
}

bool makecopy() {
    if (copyfd >= 0) return true;
    if (!readable()) return false;
    copyfd = maketemp();
    if (copyfd < 0) return false;
    if (grows) {
        std::thread(copyall, copyfd).detach();
        return true;
    }
    int err = copyall(copyfd);
    if (err == 0) return true;
    close(copyfd);
    copyfd = -1;
    errno = err;
    return false;
}

}  // namespace

bool isstdin(const char* name) { return name && std::strcmp(name, "-") == 0; }

void stdingrows(bool on) { grows = on; }

int openinput(const char* name, int flags) {
    if (!isstdin(name)) return open(name, flags);
    if (!makecopy()) return -1;
    // A descriptor with an offset of its own where /proc has one.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", copyfd);
    int fd = open(self, (flags & ~(O_WRONLY | O_RDWR)) | O_RDONLY);
    return fd >= 0 ? fd : fcntl(copyfd, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
}

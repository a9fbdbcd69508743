// A preload library for the output-file tests: puts a program's fsync
// under the test's control, so that a signal lands inside a save, can make
// the file system lack unnamed temporary files, refuse to name a finished
// file or fail to sync a folder, and tells the order in which files are
// synced and named. Driven by the environment of the run:
//   ARMPLOT_SHIM_FSYNC_MARK  a file made when fsync is entered
//   ARMPLOT_SHIM_FSYNC_MS    how long fsync then waits, in milliseconds
//   ARMPLOT_SHIM_NOTMPFILE   open with O_TMPFILE fails with EOPNOTSUPP
//   ARMPLOT_SHIM_NONAME      rename and linkat fail with EIO
//   ARMPLOT_SHIM_TRACE       every fsync ("fsync file", "fsync dir PATH") and
//                            every rename or linkat that succeeds ("rename TO",
//                            "linkat TO") is a line on standard output, in
//                            line with the program's own output there
//   ARMPLOT_SHIM_DIRSYNC_EIO fsync of a folder fails with EIO
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using openfn = int (*)(const char*, int, ...);

bool notmpfile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("ARMPLOT_SHIM_NOTMPFILE"); }

mode_t modearg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int openwith(const char* which, const char* path, int flags, mode_t mode) {
    if (notmpfile(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static openfn real = next<openfn>(which);
    return real(path, flags, mode);
}

// One line of the trace, written at once so that it falls between the
// program's own writes to standard output.
void trace(const char* what, const char* path) {
    if (!std::getenv("ARMPLOT_SHIM_TRACE")) return;
    int saved = errno;
    char line[4200];
    int n = std::snprintf(line, sizeof line, "%s%s%s\n", what, path ? " " : "", path ? path : "");
    if (n > 0) (void)!write(1, line, std::strlen(line));
    errno = saved;
}

bool isfolder(int fd, char* path, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(self, path, size - 1);
    path[n > 0 ? n : 0] = 0;
    return true;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modearg(flags, ap);
    va_end(ap);
    return openwith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modearg(flags, ap);
    va_end(ap);
    return openwith("open64", path, flags, mode);
}

int fsync(int fd) {
    if (const char* mark = std::getenv("ARMPLOT_SHIM_FSYNC_MARK")) {
        static openfn realopen = next<openfn>("open");
        int m = realopen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m >= 0) close(m);
    }
    if (const char* ms = std::getenv("ARMPLOT_SHIM_FSYNC_MS")) {
        long n = std::atol(ms);
        timespec ts{n / 1000, (n % 1000) * 1000000};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    char folder[4096];
    bool dir = isfolder(fd, folder, sizeof folder);
    trace(dir ? "fsync dir" : "fsync file", dir ? folder : nullptr);
    if (dir && std::getenv("ARMPLOT_SHIM_DIRSYNC_EIO")) {
        errno = EIO;
        return -1;
    }
    static auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int rename(const char* from, const char* to) {
    if (std::getenv("ARMPLOT_SHIM_NONAME")) {
        errno = EIO;
        return -1;
    }
    static auto real = next<int (*)(const char*, const char*)>("rename");
    int r = real(from, to);
    if (r == 0) trace("rename", to);
    return r;
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
    if (std::getenv("ARMPLOT_SHIM_NONAME")) {
        errno = EIO;
        return -1;
    }
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    int r = real(fromdir, from, todir, to, flags);
    if (r == 0) trace("linkat", to);
    return r;
}

}  // extern "C"

// A preload library for the output-file tests: puts a program's fsync
// under the test's control, so that a signal lands inside a save, and can
// make the file system lack unnamed temporary files or refuse to name a
// finished file. Driven by the environment of the run:
//   ARMPLOT_SHIM_FSYNC_MARK  a file made when fsync is entered
//   ARMPLOT_SHIM_FSYNC_MS    how long fsync then waits, in milliseconds
//   ARMPLOT_SHIM_NOTMPFILE   open with O_TMPFILE fails with EOPNOTSUPP
//   ARMPLOT_SHIM_NONAME      rename and linkat fail with EIO
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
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
    static auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int rename(const char* from, const char* to) {
    if (std::getenv("ARMPLOT_SHIM_NONAME")) {
        errno = EIO;
        return -1;
    }
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
    if (std::getenv("ARMPLOT_SHIM_NONAME")) {
        errno = EIO;
        return -1;
    }
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromdir, from, todir, to, flags);
}

}  // extern "C"

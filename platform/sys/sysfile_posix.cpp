// The file and library services (sysfile.h) on a POSIX system.
#include "platform/sys/sysfile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The reader goes back to earlier positions (the first record, the start
// of the file), so it takes only data it can read again: a descriptor that
// really moves to where it is sent. A FIFO, pipe, socket or terminal refuses
// to move; /dev/zero, /dev/full, /dev/null and the like accept every seek but
// stay at 0. A directory can be moved in but holds no data.
bool readagain(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return lseek(fd, 1, SEEK_SET) == 1 && lseek(fd, 0, SEEK_SET) == 0;
}

SysFileId idof(const struct stat& st) {
    SysFileId id;
    id.dev = static_cast<uint64_t>(st.st_dev);
    id.ino = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.regular = S_ISREG(st.st_mode);
    return id;
}

}  // namespace

bool sys_seekable(int fd) { return readagain(fd); }

// A descriptor with an offset of its own where /proc has one.
int sys_reopenread(int fd) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int own = open(self, O_RDONLY | O_CLOEXEC);
    if (own >= 0) return own;
    own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0) lseek(own, 0, SEEK_SET);
    return own;
}

static const char* tmpfolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// O_TMPFILE gives a file without a name from the start; where the file
// system has none, a named one is made and its name removed at once.
int sys_tempfile() {
    int fd = open(tmpfolder(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    char name[4096];
    std::snprintf(name, sizeof name, "%s/armplot-stdin-XXXXXX", tmpfolder());
    fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0) unlink(name);
    return fd;
}

int64_t sys_read(int fd, void* to, size_t n) {
    ssize_t got;
    do got = read(fd, to, n);
    while (got < 0 && errno == EINTR);
    return got;
}

int sys_openseekable(const char* name) {
    // O_NONBLOCK: opening a FIFO that has no writer returns at once instead
    // of waiting for one; the FIFO is refused below in any case.
    int fd;
    do fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int fl = fcntl(fd, F_GETFL);
    if (!readagain(fd) || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sys_startprocess(int, char**) {}

std::FILE* sys_fopen(const char* name, const char* mode) { return std::fopen(name, mode); }

int sys_stdinproblem() {
    struct stat st;
    int fl = fcntl(0, F_GETFL);
    if (fl < 0 || fstat(0, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if ((fl & O_ACCMODE) == O_WRONLY) return EBADF;
    return 0;
}

int sys_openproblem(const char* name, bool& again) {
    int err = 0;
    struct stat st;
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) err = errno;
    else if (fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    again = err == 0 && lseek(fd, 1, SEEK_SET) == 1 && lseek(fd, 0, SEEK_SET) == 0;
    if (fd >= 0) close(fd);
    return err;
}

int sys_openread(const char* name) { return open(name, O_RDONLY | O_CLOEXEC); }

void sys_close(int fd) { close(fd); }

int64_t sys_readfrom(int fd, void* to, size_t n, int64_t off, int64_t& fdpos) {
    if (fdpos != off) {
        if (lseek(fd, off_t(off), SEEK_SET) < 0) return -1;
        fdpos = off;
    }
    ssize_t got;
    do got = read(fd, to, n);
    while (got < 0 && errno == EINTR);
    if (got > 0) fdpos += got;
    return got;
}

int64_t sys_readat(int fd, void* to, size_t n, int64_t off) {
    ssize_t got;
    do got = pread(fd, to, n, off_t(off));
    while (got < 0 && errno == EINTR);
    return got;
}

int64_t sys_writeat(int fd, const void* from, size_t n, int64_t off) {
    return off < 0 ? write(fd, from, n) : pwrite(fd, from, n, off_t(off));
}

bool sys_truncate(int fd, int64_t size) { return ftruncate(fd, off_t(size)) == 0; }

bool sys_isstream(int fd) { return lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE; }

bool sys_fileid(const char* name, SysFileId& id) {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    id = idof(st);
    return true;
}

bool sys_fileidfd(int fd, SysFileId& id) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    id = idof(st);
    return true;
}

SysKind sys_kind(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0) return SysKind::none;
    if (S_ISREG(st.st_mode)) return SysKind::regular;
    if (S_ISDIR(st.st_mode)) return SysKind::folder;
    if (S_ISFIFO(st.st_mode)) return SysKind::fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return SysKind::device;
    if (S_ISSOCK(st.st_mode)) return SysKind::socket;
    return SysKind::other;
}

// /proc/self/exe holds also when the program was started through a link or
// from another folder.
std::string sys_programpath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return "";
    return std::string(buf, static_cast<size_t>(n));
}

bool sys_hasfolder(const std::string& name) { return name.find('/') != std::string::npos; }

void* sys_loadlib(const char* path, std::string& why) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* err = dlerror();
        why = err ? err : "?";
    }
    return lib;
}

void* sys_findsym(void* lib, const char* name) { return dlsym(lib, name); }

void sys_unloadlib(void* lib) { dlclose(lib); }

bool sys_localtime(std::time_t when, std::tm& out) { return localtime_r(&when, &out) != nullptr; }

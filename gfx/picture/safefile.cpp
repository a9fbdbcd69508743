// Output files: finds where a name really points, decides whether the file
// there may be replaced or must be written into, makes the temporary file
// in the target's folder and gives it the target's name when it is whole.
// Temporary files are unnamed where the file system allows it, so that no
// end of the program, not even a kill, leaves one behind; a named one is
// removed by a signal handler before the signal ends the program.
#include "gfx/picture/safefile.h"
#include "gfx/picture/language.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The signals that end a program by default and can be caught: each
// removes the named temporary files before it takes its course.
const int endsignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                          SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT};

// Named temporary files that exist right now, for the signal handler. A
// slot's path is written before used is set and used is cleared before the
// path changes, so that the handler never reads half a name.
constexpr int SLOTS = 8;
struct Slot {
    volatile sig_atomic_t used;
    char path[PATH_MAX];
};
Slot slots[SLOTS];
bool handlersin = false;

int protectedn = 0;
char* const* protectednames = nullptr;

// Symbolic links followed before the name counts as a loop, as the kernel
// does.
constexpr int MAXLINKS = 40;

bool fail(std::string& why, const char* step, int err) {
    why = std::string(tr(step)) + ": " + std::strerror(err);
    return false;
}

void onsignal(int sig) {
    for (Slot& s : slots)
        if (s.used) unlink(s.path);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

sigset_t endset() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : endsignals) sigaddset(&set, sig);
    return set;
}

// The handler goes in only where the signal would end the program as it
// is; a signal the program ignores or handles itself stays so.
void installhandlers() {
    if (handlersin) return;
    handlersin = true;
    struct sigaction sa {};
    sa.sa_handler = onsignal;
    sa.sa_mask = endset();
    for (int sig : endsignals) {
        struct sigaction cur {};
        if (sigaction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) && cur.sa_handler == SIG_DFL)
            sigaction(sig, &sa, nullptr);
    }
}

// While a temporary name comes or goes, the signals wait, so that the
// handler sees the name exactly when it exists.
sigset_t block() {
    sigset_t set = endset(), old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    return old;
}

void unblock(const sigset_t& old) { pthread_sigmask(SIG_SETMASK, &old, nullptr); }

int takeslot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < SLOTS; ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void freeslot(int& slot) {
    if (slot >= 0) slots[slot].used = 0;
    slot = -1;
}

// The folder part of a name ("." when it has none).
std::string dirof(const std::string& p) {
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Follows symbolic links from path to the name a plain open would write,
// which need not exist yet (a dangling link). 0 or an error number.
int resolve(const char* path, std::string& final) {
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            break;
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (hops == MAXLINKS) return ELOOP;
        char to[PATH_MAX];
        ssize_t n = readlink(p.c_str(), to, sizeof to - 1);
        if (n < 0) return errno;
        to[n] = 0;
        if (to[0] == '/') {
            p = to;
        } else {
            std::string dir = dirof(p);
            p = (dir == "/" ? dir : dir + "/") + to;
        }
    }
    final = p;
    return 0;
}

// Whether st is one of the files the program reads. Only files that keep
// their content count: writing into a terminal or a pipe destroys nothing.
bool isprotected(const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return false;
    for (int i = 0; i < protectedn; ++i) {
        struct stat in;
        if (stat(protectednames[i], &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) return true;
    }
    return false;
}

// In a sticky folder only the file's owner, the folder's owner and root
// may replace a file; the rename would fail after all the writing.
bool replaceable(const std::string& target, const struct stat& ft) {
    struct stat dt;
    if (stat(dirof(target).c_str(), &dt) != 0 || !(dt.st_mode & S_ISVTX)) return true;
    uid_t me = geteuid();
    return me == 0 || ft.st_uid == me || dt.st_uid == me;
}

// Six letters that change with every call and every process.
std::string suffix() {
    static unsigned calls = 0;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long v = static_cast<unsigned long>(ts.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20) ^
                      (static_cast<unsigned long>(++calls) * 2654435761u);
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += letters[v % 62];
        v = v / 62 + static_cast<unsigned long>(ts.tv_sec) * (i + 1);
    }
    return s;
}

// The temporary name: short and fixed in length whatever the target's, so
// that a name near the file system's limit can still be saved.
std::string tempname(const std::string& dir) { return (dir == "/" ? dir : dir + "/") + ".armplot-" + suffix(); }

// A named temporary file beside the target, known to the signal handler
// from the moment it exists.
int makenamed(OutFile& o, const std::string& dir, mode_t mode, int& err) {
    installhandlers();
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = tempname(dir);
        sigset_t old = block();
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        err = errno;
        if (fd >= 0) {
            o.slot = takeslot(name);
            if (o.slot < 0) {
                unlink(name.c_str());
                close(fd);
                unblock(old);
                err = name.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE;
                return -1;
            }
            o.tmp = name;
        }
        unblock(old);
        if (fd >= 0 || err != EEXIST) return fd;
    }
    return -1;
}

// The temporary file, unnamed where the file system can do that. A new
// file is made as a plain create makes it (0666 less the umask); for one
// that replaces a file it starts private and takes that file's mode.
bool maketemp(OutFile& o, const struct stat* old, std::string& why) {
    std::string dir = dirof(o.target);
    mode_t mode = old != nullptr ? 0600 : 0666;
    int fd = -1;
    // Linking the unnamed file in goes through /proc/self/fd.
    if (access("/proc/self/fd", X_OK) == 0) {
        fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(why, N_("anlegen"), errno);
        o.unnamed = fd >= 0;
    }
    int err = 0;
    if (fd < 0 && (fd = makenamed(o, dir, mode, err)) < 0) return fail(why, N_("anlegen"), err);
    o.fd = fd;
    if (old == nullptr) return true;
    // Owner and group go over where the user may set them; a failure
    // leaves the user's own, as a new file would have them.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    if (fchmod(fd, old->st_mode & 0777) != 0) {
        err = errno;
        outfile_abort(o);
        return fail(why, N_("anlegen"), err);
    }
    return true;
}

// A device, FIFO or socket is written into, never replaced. A FIFO
// without a reader fails at once instead of waiting for one.
bool opendirect(OutFile& o, const char* path, const struct stat& st, std::string& why) {
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
            why = tr("öffnen: niemand liest die FIFO");
            return false;
        }
        return fail(why, N_("öffnen"), errno);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    o.fd = fd;
    o.target = path;
    o.direct = true;
    o.named = true;
    return true;
}

// Gives the whole unnamed file the target's name: directly where the name
// is free, else under a temporary name renamed over the target.
int linkin(OutFile& o) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", o.fd);
    sigset_t old = block();
    int err = 0;
    if (linkat(AT_FDCWD, self, AT_FDCWD, o.target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
        for (int tries = 0; err == EEXIST && tries < 100; ++tries) {
            std::string name = tempname(dirof(o.target));
            if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                err = errno;
                continue;
            }
            err = rename(name.c_str(), o.target.c_str()) == 0 ? 0 : errno;
            if (err != 0) unlink(name.c_str());
            break;
        }
    }
    unblock(old);
    return err;
}

int renamein(OutFile& o) {
    sigset_t old = block();
    int err = rename(o.tmp.c_str(), o.target.c_str()) == 0 ? 0 : errno;
    if (err != 0) unlink(o.tmp.c_str());
    freeslot(o.slot);
    o.tmp.clear();
    unblock(old);
    return err;
}

int closefile(OutFile& o) {
    int err = 0;
    if (o.f != nullptr) {
        if (std::fclose(o.f) != 0) err = errno;
    } else if (o.fd >= 0 && close(o.fd) != 0) {
        err = errno;
    }
    o.f = nullptr;
    o.fd = -1;
    return err;
}

// fsync on a terminal or pipe has nothing to do and says so.
int syncfile(const OutFile& o) {
    if (fsync(o.fd) == 0) return 0;
    if (o.direct && (errno == EINVAL || errno == EOPNOTSUPP)) return 0;
    return errno;
}

// The folder's entry for the name reaches the disk only with the folder:
// without this a crash of the machine soon after may leave the old file or
// none at the name. A folder that cannot be opened for reading (write and
// search permission only) cannot be synced by the user and is left as the
// rename left it; a file system that cannot sync folders says so and has
// nothing to do.
int syncfolder(const OutFile& o) {
    int fd = open(dirof(o.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int err = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return err == EINVAL || err == EOPNOTSUPP || err == EROFS ? 0 : err;
}

}  // namespace

bool outfile_create(OutFile& o, const char* path, std::string& why) {
    o = OutFile{};
    if (path == nullptr || *path == 0) {
        why = tr("kein Dateiname");
        return false;
    }
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (!exists && errno != ENOENT) return fail(why, N_("anlegen"), errno);
    if (exists && isprotected(st)) {
        why = tr("ist eine Eingabedatei dieses Aufrufs");
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) return fail(why, N_("anlegen"), EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return opendirect(o, path, st, why);
    int err = resolve(path, o.target);
    if (err != 0) return fail(why, N_("anlegen"), err);
    if (!exists) return maketemp(o, nullptr, why);
    // The name followed must lead to the file stat found; a link into
    // /proc to a removed file does not.
    struct stat ft;
    if (stat(o.target.c_str(), &ft) != 0 || ft.st_dev != st.st_dev || ft.st_ino != st.st_ino)
        return fail(why, N_("anlegen"), ENOENT);
    // As an open for writing would have checked it, for the real user.
    if (access(o.target.c_str(), W_OK) != 0) return fail(why, N_("ersetzen"), errno);
    if (!replaceable(o.target, ft)) return fail(why, N_("ersetzen"), EPERM);
    return maketemp(o, &ft, why);
}

bool outfile_stdio(OutFile& o, std::string& why) {
    o.f = fdopen(o.fd, "wb");
    if (o.f != nullptr) return true;
    int err = errno;
    outfile_abort(o);
    return fail(why, N_("öffnen"), err);
}

bool outfile_publish(OutFile& o, std::string& why) {
    if (o.named) return true;
    int err = syncfile(o);
    if (err != 0) return fail(why, N_("schreiben"), err);
    err = o.unnamed ? linkin(o) : renamein(o);
    if (err != 0) return fail(why, N_("umbenennen"), err);
    o.named = true;
    err = syncfolder(o);
    if (err != 0) return fail(why, N_("Ordner synchronisieren"), err);
    return true;
}

bool outfile_finish(OutFile& o, std::string& why) {
    int err = 0;
    if (o.f != nullptr && std::fflush(o.f) != 0) err = errno;
    if (err == 0) err = syncfile(o);
    // The unnamed file can only be linked in while it is open.
    const char* step = N_("schreiben");
    bool namednow = false;
    if (err == 0 && !o.named && o.unnamed) {
        err = linkin(o);
        if (err != 0) step = N_("umbenennen");
        else o.named = namednow = true;
    }
    int closeerr = closefile(o);
    if (err == 0) err = closeerr;
    if (err == 0 && !o.named) {
        err = renamein(o);
        if (err != 0) step = N_("umbenennen");
        else o.named = namednow = true;
    }
    // The file stands at its name now; a failure here cannot bring the old
    // one back, but the caller learns that the name may not last.
    if (err == 0 && namednow && (err = syncfolder(o)) != 0) step = N_("Ordner synchronisieren");
    if (err == 0) return true;
    outfile_abort(o);
    return fail(why, step, err);
}

void outfile_abort(OutFile& o) {
    closefile(o);
    if (o.slot >= 0) {
        sigset_t old = block();
        unlink(o.tmp.c_str());
        freeslot(o.slot);
        unblock(old);
    }
    o.tmp.clear();
}

void outfile_protect(int n, char* const* names) {
    protectedn = n;
    protectednames = names;
}

int outfile_guardstdio() {
    int opened = 0;
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (n < 0) continue;
        if (n != fd) {
            dup2(n, fd);
            close(n);
        }
        opened |= 1 << fd;
    }
    return opened;
}

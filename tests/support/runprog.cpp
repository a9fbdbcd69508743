// Child processes and temporary files for end-to-end tests.
#include "tests/support/runprog.h"
#include "tests/support/guardedrun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdint>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The child writes through a duplicate of this descriptor, which shares its file offset, so the
// offset stands behind the output; without the seek the read would find nothing.
std::string slurp(int fd) {
    std::string s;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
}

// The name is removed at once, so the file lives only as long as a descriptor is open on it. Being
// a file and not a pipe, it takes the output while the parent sits in waitpid without reading.
int tmpfd() {
    char name[] = "/tmp/armplot-out-XXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

}  // namespace

bool canswitchuser() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

Started guardedstart(const std::string& prog, const std::vector<std::string>& args, const Guards& g) {
    int outfd = tmpfd(), errfd = tmpfd();
    std::string path = std::string(ARMPLOT_BIN) + "/" + prog;
    std::vector<std::string> cmd;
    // setpriv replaces itself with the program, so the pid and the pending alarm still belong to
    // the run.
    if (g.asnobody)
        cmd = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
               g.group >= 0 ? "--groups=" + std::to_string(g.group) : "--clear-groups"};
    cmd.push_back(path);
    cmd.insert(cmd.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(g.outfd >= 0 ? g.outfd : outfd, 1);
        dup2(errfd, 2);
        int nullfd = open("/dev/null", O_RDONLY);
        dup2(g.infd >= 0 ? g.infd : nullfd, 0);
        // Closed only after the redirections, since a dup2 onto the same number would open it
        // again.
        for (int fd : g.closed) close(fd);
        if (g.mask >= 0) umask(static_cast<mode_t>(g.mask));
        // The signals' own effects, whatever the test program does with them.
        for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) signal(sig, SIG_DFL);
        setenv("ARMPLOT_SCREEN", "headless", 1);
        unsetenv("ARMPLOT_KEYS");
        unsetenv("ARMPLOT_SNAPSHOT");
        unsetenv("ARMPLOT_RECORD");
        unsetenv("ARMPLOT_RECORD_SPEED");
        // Applied after the clearing above, so that a test can still pass its own ARMPLOT_KEYS.
        // putenv keeps the pointer and not a copy; the strings of g live until execv.
        for (const std::string& e : g.env) putenv(const_cast<char*>(e.c_str()));
        if (g.maxfilesize >= 0) {
            // A write beyond the limit then fails with EFBIG instead of
            // killing the program, as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            // The captured output goes to regular files, so it falls under this limit too.
            rlimit lim{rlim_t(g.maxfilesize), rlim_t(g.maxfilesize)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        // The alarm outlives exec: a program that hangs is killed by it.
        alarm(g.seconds);
        std::vector<char*> argv;
        for (std::string& a : cmd) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the atexit handlers inherited from the test
        // program, among them removedirs, which would delete folders the parent still uses.
        _exit(127);
    }
    return Started{pid, outfd, errfd};
}

namespace {

// The result of a child that ended with status st.
GuardedResult collect(Started& s, int st) {
    GuardedResult r;
    r.out = slurp(s.outfd);
    r.err = slurp(s.errfd);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
        // SIGALRM is taken as the time limit set in guardedstart. After any death by signal status
        // stays -1.
        r.hung = r.signal == SIGALRM;
    }
    close(s.outfd);
    close(s.errfd);
    s = Started{};
    return r;
}

}  // namespace

GuardedResult guardedwait(Started& s) {
    int st = 0;
    waitpid(s.pid, &st, 0);
    return collect(s, st);
}

GuardedResult guardedwait(Started& s, double seconds) {
    int st = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With WNOHANG, 0 means the child still runs; once it has ended, the same call has reaped it
    // and filled st for collect.
    while (waitpid(s.pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &st, 0);
            GuardedResult r = collect(s, st);
            // This child was ended by SIGKILL and not by SIGALRM, so collect alone would not
            // report it as hung.
            r.hung = true;
            return r;
        }
        usleep(2000);
    }
    return collect(s, st);
}

GuardedResult guardedrun(const std::string& prog, const std::vector<std::string>& args, const Guards& g) {
    Started s = guardedstart(prog, args, g);
    return guardedwait(s);
}

ProgResult runprog(const std::string& prog, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
    Guards g;
    g.env = env;
    GuardedResult gr = guardedrun(prog, args, g);
    return ProgResult{gr.out, gr.err, gr.status};
}

namespace {

std::vector<std::string>& madedirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

// The test's temporary folders go when the test program ends (whatever
// the tests wrote into them, read-only modes included).
void removedirs() {
    for (const std::string& d : madedirs()) {
        std::error_code ec;
        std::filesystem::permissions(d, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        // A folder without rights can be neither listed nor emptied. The iterator hands out a
        // subfolder before it goes into it, so the rights are added in time for the walk as well
        // as for remove_all.
        for (const auto& e : std::filesystem::recursive_directory_iterator(d, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(d, ec);
    }
}

}  // namespace

std::string tempdir() {
    char name[] = "/tmp/armplot-test-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    // Calling madedirs() here constructs the static vector before removedirs is registered. Exit
    // undoes the two in reverse order, so the list still exists when the handler reads it.
    if (madedirs().empty()) std::atexit(removedirs);
    madedirs().push_back(name);
    return name;
}

std::string writefile(const std::string& dir, const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the file is written out before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readfile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

namespace {

uint32_t le32(const std::string& s, size_t o) {
    // The casts keep bytes from 0x80 up from being sign-extended, and the top byte is widened
    // before its shift so that it cannot overflow an int. The bytes 40 01 00 00 (hexadecimal) give
    // 320.
    return static_cast<unsigned char>(s[o]) | static_cast<unsigned char>(s[o + 1]) << 8 |
           static_cast<unsigned char>(s[o + 2]) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[o + 3])) << 24;
}

}  // namespace

bool readbmp4(const std::string& path, Picture& pic) {
    std::string s = readfile(path);
    if (s.size() < 118 || s[0] != 'B' || s[1] != 'M') return false;
    pic.width = static_cast<int>(le32(s, 18));
    pic.height = static_cast<int>(le32(s, 22));
    uint32_t off = le32(s, 10);
    // Two pixels share a byte, rounded up, and each row is padded to a multiple of 4 bytes: a
    // width of 9 needs 5 bytes and takes 8.
    size_t rowbytes = ((static_cast<size_t>(pic.width) + 1) / 2 + 3) / 4 * 4;
    if (s.size() < off + rowbytes * pic.height) return false;
    pic.pix.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y) {
        // The file holds the bottom row first, so y = 0 reads the last one.
        size_t row = off + rowbytes * (pic.height - 1 - y);
        for (int x = 0; x < pic.width; ++x) {
            auto b = static_cast<unsigned char>(s[row + x / 2]);
            // The left pixel of a pair sits in the high four bits.
            pic.pix[static_cast<size_t>(y) * pic.width + x] = x % 2 ? (b & 15) : (b >> 4);
        }
    }
    return true;
}

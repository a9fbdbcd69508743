// Runs one of the built programs as a child process under guards that the
// robustness tests need: a time limit (a run that hangs is killed and
// reported as such), optionally as the unprivileged user nobody, and
// optionally with a limit on the size of the files it writes.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "tests/support/runprog.h"

struct Guards {
    std::vector<std::string> env;  // "NAME=value", added to the environment
    unsigned seconds = 60;         // the run is killed after this long
    bool asnobody = false;         // run as uid/gid 65534 through setpriv
    long long maxfilesize = -1;    // RLIMIT_FSIZE in bytes, -1 for none
};

struct GuardedResult {
    std::string out, err;
    int status = -1;       // exit status, -1 when it did not exit normally
    bool hung = false;     // killed by the time limit
    int signal = 0;        // the signal that ended it, if one did
};

namespace guardedrun_detail {

inline int tmpfd() {
    char name[] = "/tmp/armplot-guard-XXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

inline std::string slurp(int fd) {
    std::string s;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
}

}  // namespace guardedrun_detail

// True when the tests run as root, so that they can switch to nobody.
inline bool canswitchuser() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

// Runs ARMPLOT_BIN/<prog> with args in the headless screen.
inline GuardedResult guardedrun(const std::string& prog, const std::vector<std::string>& args,
                                const Guards& g = {}) {
    using namespace guardedrun_detail;
    int outfd = tmpfd(), errfd = tmpfd();
    std::string path = std::string(ARMPLOT_BIN) + "/" + prog;
    std::vector<std::string> cmd;
    if (g.asnobody)
        cmd = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    cmd.push_back(path);
    cmd.insert(cmd.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outfd, 1);
        dup2(errfd, 2);
        int nullfd = open("/dev/null", O_RDONLY);
        dup2(nullfd, 0);
        setenv("ARMPLOT_SCREEN", "headless", 1);
        unsetenv("ARMPLOT_KEYS");
        unsetenv("ARMPLOT_SNAPSHOT");
        for (const std::string& e : g.env) putenv(const_cast<char*>(e.c_str()));
        if (g.maxfilesize >= 0) {
            // A write beyond the limit then fails with EFBIG instead of
            // killing the program, as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{rlim_t(g.maxfilesize), rlim_t(g.maxfilesize)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        // The alarm outlives exec: a program that hangs is killed by it.
        alarm(g.seconds);
        std::vector<char*> argv;
        for (std::string& a : cmd) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    GuardedResult r;
    r.out = slurp(outfd);
    r.err = slurp(errfd);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
        r.hung = r.signal == SIGALRM;
    }
    close(outfd);
    close(errfd);
    return r;
}

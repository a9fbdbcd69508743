// Runs one of the built programs as a child process (every test that
// starts one does it through here or through runprog.h) under guards that
// the robustness tests need: a time limit (a run that hangs is killed and
// reported as such), optionally as the unprivileged user nobody, and
// optionally with a limit on the size of the files it writes, a umask,
// standard descriptors closed or standard output going to a given place.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct Guards {
    std::vector<std::string> env;  // "NAME=value", added to the environment
    unsigned seconds = 60;         // the run is killed after this long
    bool asnobody = false;         // run as uid/gid 65534 through setpriv
    int group = -1;                // and with this supplementary group, -1 for none
    long long maxfilesize = -1;    // RLIMIT_FSIZE in bytes, -1 for none
    int mask = -1;                 // umask of the run, -1 for the test's own
    std::vector<int> closed{};     // standard descriptors closed at the start
    int outfd = -1;                // standard output goes there instead of being captured
    int infd = -1;                 // standard input comes from there instead of /dev/null
};

struct GuardedResult {
    std::string out, err;
    int status = -1;       // exit status, -1 when it did not exit normally
    bool hung = false;     // killed by the time limit
    int signal = 0;        // the signal that ended it, if one did
};

// True when the tests run as root, so that they can switch to nobody.
bool canswitchuser();

// Runs ARMPLOT_BIN/<prog> with args in the headless screen.
GuardedResult guardedrun(const std::string& prog, const std::vector<std::string>& args,
                         const Guards& g = {});

// The same in two steps, for a test that acts on the program while it
// runs (a signal): guardedstart returns at once, guardedwait collects.
struct Started {
    pid_t pid = -1;
    int outfd = -1, errfd = -1;
};
Started guardedstart(const std::string& prog, const std::vector<std::string>& args, const Guards& g = {});
GuardedResult guardedwait(Started& s);
// The same, but a program still running after seconds is killed then
// (hung, status -1), sooner than the run's own time limit would.
GuardedResult guardedwait(Started& s, double seconds);

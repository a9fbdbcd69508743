// The program driver: prints the usage text, runs one cycle per file argument
// (open, options, head and limit tests, graphics start for the first file,
// colour scheme, scene, playback, end of playback, repeat), and owns the
// error path and the exit status.
#include "viewer/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/scene.h"
#include "viewer/messages.h"

namespace {

enum class Failure { openfailed, bufferrefused, toomanyobstacles, toomanyjoints };

// Closes the graphics screen if it is open, prints the message, closes the
// stream if there is one; the caller ends with status 1.
int errorpath(Run& r, Failure f) {
    if (r.grflag != 0) closegraph(*r.dev);
    switch (f) {
        case Failure::openfailed: printopenfailure(r.argv[r.argnr]); break;
        case Failure::bufferrefused: printbufferfailure(); break;
        case Failure::toomanyobstacles: printtoomanyobstacles(); break;
        case Failure::toomanyjoints: printtoomanyjoints(); break;
    }
    std::fflush(stdout);
    if (f != Failure::openfailed) closedat(*r.tr);
    return 1;
}

// The option string is the last argument when it begins with '/' and at
// least one file argument comes before it. Here '/' also begins every
// absolute path, so an argument with a second '/' (/data/lauf2.dat) is a
// file name and not an option string.
bool isoptionstring(const char* arg) { return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr; }

void takeoptions(Run& r) {
    if (r.argc > 2 && isoptionstring(r.argv[r.argc - 1])) {
        parseoptions(r, r.argv[r.argc - 1]);
        r.wflag = 1;
    }
}

// Starts the screen for the first file. A key script or a display that
// cannot be used ends the run before anything is drawn.
bool startgraphics(Run& r) {
    std::string why;
    Device& d = *r.dev;
    d.cfg.program = r.del->program;
    if (config_from_env(d.cfg, why) &&
        initgraph(d, r.del->profile->width, r.del->profile->height, why))
        return true;
    std::fprintf(stderr, "\n%s\n", why.c_str());
    return false;
}

// Step 1 to 5 of a file's cycle; returns -1 to go on, else the exit status.
int openfile(Run& r) {
    switch (opendat(*r.tr, r.argv[r.argnr])) {
        case OpenResult::ok: break;
        case OpenResult::cannotopen: return errorpath(r, Failure::openfailed);
        case OpenResult::bufferrefused: return errorpath(r, Failure::bufferrefused);
    }
    takeoptions(r);
    switch (readhead(*r.tr)) {
        case HeadResult::ok: break;
        case HeadResult::toomanyobstacles: return errorpath(r, Failure::toomanyobstacles);
        case HeadResult::toomanyjoints: return errorpath(r, Failure::toomanyjoints);
    }
    if (r.grflag == 0 && !startgraphics(r)) {
        closedat(*r.tr);
        return 1;
    }
    ++r.grflag;
    return -1;
}

// Scene, playback and end of playback, again while the final key is 'w'.
void showfile(Run& r) {
    settitle(*r.dev, basename_of(r.argv[r.argnr]));
    r.c = choosecolours(r.negja);
    do {
        drawscene(r);
        playback(r);
    } while (endplayback(r) && !r.dev->closed);
}

}  // namespace

void parseoptions(Run& r, const char* opt) {
    const char* p = opt + 1;
    if (*p == 'n') {
        r.negja = 1;
        ++p;
    }
    // "%ld": white space, optional sign, digits; no number leaves weg alone.
    // A number beyond the 32-bit range is held at its nearest end.
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    bool digits = end != p;
    if (!digits) return;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    r.weg = static_cast<int32_t>(v);
}

bool morefiles(const Run& r) { return r.argc - r.wflag - r.grflag > 1; }

const char* basename_of(const char* arg) {
    const char* base = arg;
    for (const char* p = arg; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

int armplot_main(int argc, char** argv, const Deliverable& del) {
    static Device dev;
    static Traj tr;
    static Run r;
    // A run in the same process (tests, fuzzing) starts from the state a
    // fresh program has.
    closedat(tr);
    tr = Traj{};
    r = Run{};
    r.del = &del;
    r.dev = &dev;
    r.tr = &tr;
    r.argc = argc;
    r.argv = argv;
    r.sc = scales_of(*del.profile);
    if (argc == 1) {
        printusage(del);
        return 0;
    }
    for (;;) {
        int status = openfile(r);
        if (status >= 0) return status;
        showfile(r);
        closedat(tr);
        if (dev.closed) break;
        if (morefiles(r)) {
            r.argnr = static_cast<int16_t>(r.grflag + 1);
            continue;
        }
        break;
    }
    closegraph(dev);
    return 0;
}

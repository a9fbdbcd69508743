// The program driver: prints the usage text, runs one cycle per file argument
// (open, options, head and limit tests, graphics start for the first file,
// colour scheme, scene, playback, end of playback, repeat), and owns the
// error path and the exit status.
#include "viewer/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/scene.h"
#include "scene/title.h"
#include "trajectory/follow.h"
#include "trajectory/format.h"
#include "trajectory/stdin.h"
#include "viewer/cmdline.h"
#include "viewer/console.h"
#include "viewer/messages.h"

namespace {

enum class Failure { openfailed, bufferrefused, toomanyobstacles, toomanyjoints };

// Closes the graphics screen if it is open, prints the message, closes the
// stream if there is one; the caller ends with status 1.
int errorpath(Run& r, Failure f) {
    if (r.screen) closegraph(*r.scene.dev);
    switch (f) {
        case Failure::openfailed: printopenfailure(r.argv[r.argnr]); break;
        case Failure::bufferrefused: printbufferfailure(); break;
        case Failure::toomanyobstacles: printtoomanyobstacles(); break;
        case Failure::toomanyjoints: printtoomanyjoints(); break;
    }
    std::fflush(stdout);
    if (f != Failure::openfailed) closedat(*r.scene.traj);
    return 1;
}

// The option string is the last argument when it begins with '/' and at
// least one file argument comes before it. Here '/' also begins every
// absolute path, so an argument with a second '/' (/data/lauf2.dat) is a
// file name and not an option string.
bool isoptionstring(const char* arg) { return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr; }

void takeoptions(Run& r) {
    if (r.argc > 2 && isoptionstring(r.argv[r.argc - 1])) {
        Options o = parseoptions(r.argv[r.argc - 1]);
        r.negja = o.negja;
        r.scene.weg = o.weg;
        r.wflag = 1;
    }
}

// Starts the screen for the first file. A key script or a display that
// cannot be used ends the run before anything is drawn.
bool startgraphics(Run& r) {
    std::string why;
    Device& d = *r.scene.dev;
    d.cfg.program = r.del->program;
    title_start(d);
    if (config_from_env(d.cfg, why) &&
        initgraph(d, r.del->profile->width, r.del->profile->height, why)) {
        r.screen = true;
        r.scene.seekable = canpause(d);
        return true;
    }
    printstartfailure(why);
    return false;
}

// The status of a run that ends where it stands, with the screen open.
int endrun(Run& r) {
    Device& dev = *r.scene.dev;
    closegraph(dev);
    return batchfailed(dev) || windowlost(dev) ? 1 : 0;
}

// Follow mode: a file that is not there yet, or not complete up to its
// first record, is waited for with the screen open and the title saying
// so; then it is opened and read as always. -1 to go on, else the exit
// status.
int awaitfollowed(Run& r) {
    Scene& s = r.scene;
    const char* name = r.argv[r.argnr];
    FileWait f = filewait(*s.traj, name);
    closedat(*s.traj);
    if (f != FileWait::missing && f != FileWait::incomplete) return -1;
    if (!r.screen && !startgraphics(r)) return 1;
    title_file(*s.dev, name);
    title_note(*s.dev, tr("wartet auf die Datei"));
    FollowRead got = awaitfile(s, name);
    title_note(*s.dev, "");
    followend(s);
    closedat(*s.traj);
    return got == FollowRead::gone ? endrun(r) : -1;
}

// Step 1 to 5 of a file's cycle; returns -1 to go on, else the exit status.
int openfile(Run& r) {
    Traj& tr = *r.scene.traj;
    if (r.scene.follow.on) {
        int status = awaitfollowed(r);
        if (status >= 0) return status;
    }
    switch (opendat(tr, r.argv[r.argnr])) {
        case OpenResult::ok: break;
        case OpenResult::cannotopen: return errorpath(r, Failure::openfailed);
        case OpenResult::bufferrefused: return errorpath(r, Failure::bufferrefused);
    }
    takeoptions(r);
    switch (readhead(tr)) {
        case HeadResult::ok: break;
        case HeadResult::toomanyobstacles: return errorpath(r, Failure::toomanyobstacles);
        case HeadResult::toomanyjoints: return errorpath(r, Failure::toomanyjoints);
    }
    if (!r.screen && !startgraphics(r)) {
        closedat(tr);
        return 1;
    }
    ++r.scene.grflag;
    return -1;
}

// Scene, playback and end of playback, again while the final key is 'w'.
// False when the keyboard is gone: the run ends.
bool showfile(Run& r) {
    startfile(r);
    Scene& s = r.scene;
    Next n;
    do {
        drawscene(s);
        if (playback(s) == Next::gone) return false;
        n = endplayback(s);
    } while (n == Next::repeat);
    return n != Next::gone;
}

// --compare with two files or more: a single file draws as without it.
bool comparing(const Run& r) { return r.compare && r.argc - r.wflag - 1 > 1; }

// A file of a comparison of two or more runs. Each has an entry in the
// legend under the strip in place of its name in the name column; the
// first file draws as without the comparison, its name in the colour of
// its tip path. A later file draws its tip path, cost curve, arm, start
// configuration and name in its own colour and pattern, and, with
// --joint, its curve of the joint. The title line stays the first file's.
void startcompared(Run& r) {
    Scene& s = r.scene;
    if (s.grflag == 1) {
        int32_t runs = r.argc - r.wflag - 1;
        int32_t longest = 0;
        for (int32_t i = 1; i <= runs; ++i) {
            int32_t n = textcells(basename_of(r.argv[i]));
            if (n > longest) longest = n;
        }
        s.legend = planlegend(*s.layout, s.dev->scr.width, s.dev->scr.height, runs, longest);
    }
    bool later = s.grflag > 1;
    if (later) {
        Runlook look = comparelook(r.negja, s.grflag - 1);
        owncolour(s.colours, look.colour);
        s.pattern = linepattern(look.style);
    } else {
        s.colours.colname = s.colours.colpath;
    }
    s.drawtitle = !later;
    s.jointown = true;
}

}  // namespace

Options parseoptions(const char* opt) {
    Options o;
    const char* p = opt + 1;
    if (*p == 'n') {
        o.negja = 1;
        ++p;
    }
    // "%ld": white space, optional sign, digits; no number leaves weg at 0.
    // A number beyond the 32-bit range is held at its nearest end.
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    bool digits = end != p;
    if (!digits) return o;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    o.weg = static_cast<int32_t>(v);
    return o;
}

bool morefiles(const Run& r) { return r.argc - r.wflag - r.scene.grflag > 1; }




void startrun(Run& r, const Deliverable& del, Device& dev, Traj& tr, int argc, char** argv) {
    closedat(tr);
    tr = Traj{};
    r = Run{};
    r.del = &del;
    r.argc = argc;
    r.argv = argv;
    Scene& s = r.scene;
    s.dev = &dev;
    s.traj = &tr;
    s.layout = del.layout;
    s.pictureexport = del.pictureexport;
    s.scales = scales_of(*del.profile);
    s.fit.own = del.profile;
    static ScenePictures pics;
    s.clean.layer = &pics.layer;
    s.seek.scr = &pics.seekscr;
    s.seek.layer = &pics.seeklayer;
}

void startfile(Run& r) {
    Scene& s = r.scene;
    s.arg = r.argv[r.argnr];
    s.label = basename_of(s.arg);
    s.nextfile = morefiles(r);
    s.colours = choosecolours(r.negja);
    s.pattern = LINE_SOLID;
    s.joint = r.joint;
    s.jointown = false;
    if (comparing(r)) startcompared(r);
    title_file(*s.dev, s.label);
}

int armplot_main(int argc, char** argv, const Deliverable& del) {
    CmdLine cl = parsecmdline(argc, argv);
    if (cl.help || cl.version || cl.unknown || cl.jointbad) return printanswer(cl, del);
    dropoptions(cl, argc, argv);
    static Device dev;
    // Zeroed static storage, nothing drawn yet: only at the first call, as
    // a later one in the same process finds the picture of the one before.
    static bool blank = dev.scr.blank = true;
    (void)blank;
    static Traj tr;
    static Run r;
    startrun(r, del, dev, tr, argc, argv);
    r.compare = cl.compare;
    r.joint = static_cast<int16_t>(cl.joint);
    r.scene.follow.on = cl.follow;
    stdingrows(cl.follow);
    r.scene.clean.on = cl.clean;
    r.scene.fit.on = cl.fit;
    if (argc == 1) {
        printusage(del);
        return 0;
    }
    for (;;) {
        int status = openfile(r);
        if (status >= 0) return status;
        bool goon = showfile(r);
        followend(r.scene);
        closedat(tr);
        if (!goon) break;
        if (morefiles(r)) {
            r.argnr = r.scene.grflag + 1;
            continue;
        }
        break;
    }
    return endrun(r);
}

// The end of a file's playback: a periodic file closes its tip path (keep
// interval given) or replays its motion until 'q' (none given); then the
// final key saves the picture, repeats the file or ends it. In the replay
// and at the final key the window may ask for another view of the
// workspace: the picture is drawn anew as the playback and its end drew it;
// at the final key a seek goes back into the run, held in a pause.
#include <cstring>

#include "export/savebmp.h"
#include "scene/keytable.h"
#include "scene/scene.h"
#include "scene/title.h"

namespace {

void closingline(Scene& st) {
    Traj& tr = *st.traj;
    setcolor(st.dev->scr, st.colours.colpath);
    setlinepattern(st.dev->scr, st.pattern);
    Pt last = tipof(st, tr.ortalt);
    Pt first = screenpoint(st.scales, st.play.sx, st.play.sy);
    if (tr.anz >= 1) segment(st, last.x, last.y, first.x, first.y);
    if (tr.anz >= 1) layerline(st, last, first, st.colours.colpath, st.pattern);
    setlinepattern(st.dev->scr, LINE_SOLID);
}

// The key poll of the replay. When no key waits and none can come any more
// (a used-up key script), the replay ends as for 'q'.
KeyAction replaykey(Scene& st) {
    Device& d = *st.dev;
    if (!kbhit(d)) return nokeyahead(d) ? keyaction(KeyPhase::replay, 'q') : KeyAction::none;
    return takekey(st, KeyPhase::replay);
}

// One step of the replay: the arm moves on to the next record, from the
// last back to the first; nothing is drawn in the strip and no time passes.
void replaystep(Scene& st) {
    Traj& tr = *st.traj;
    Screen& s = st.dev->scr;
    readcyclic(tr);
    setcolor(s, st.colours.colbkg);
    erasearm(st, tr.ortalt);
    setcolor(s, st.colours.colarm);
    drawarm(st, tr.ort);
    setcolor(s, st.colours.colpath);
    setlinepattern(s, st.pattern);
    layerline(st, tipof(st, tr.ort), tipof(st, tr.ortalt), st.colours.colpath, st.pattern);
    penline(st, tipof(st, tr.ortalt));
    setlinepattern(s, LINE_SOLID);
    tippixel(st, tr.ort);
    if (tr.anz >= 1) std::memcpy(tr.ortalt, tr.ort, sizeof(double) * 2 * tr.anz);
}

// The steps of the replay that give the picture of steps steps. Every step
// paints fixed colours, so a cycle through all n records paints the same
// pixels whatever lay beneath; the layer under the arms (--clean), from
// which the erase takes its colours, is the same from the second cycle on.
// So after two cycles one more cycle changes nothing, and the picture of
// any number of steps is made in at most three cycles.
int64_t replaysteps(int64_t steps, int32_t n) {
    if (n < 1) return steps < 1 ? steps : 1;
    return steps >= 2 * static_cast<int64_t>(n) ? 2 * static_cast<int64_t>(n) + steps % n : steps;
}

// The picture at the end of the playback at the view the mouse asked for:
// the records played again, then the closing line or the steps of the
// replay made so far. Then the program takes views again, but no seeks.
void endview(Scene& st, int64_t steps) {
    if (!newview(st)) return;
    Traj& tr = *st.traj;
    const int8_t quit = st.play.quit;
    drawagain(st, st.play.nt);
    st.play.quit = quit;
    setseekable(*st.dev, false);
    setviewable(*st.dev, true);
    if (tr.hflag != MODE_PERIODIC || quit != 0) return;
    if (st.weg != 0) {
        closingline(st);
        return;
    }
    // The playback ended where the reading failed: the replay began there.
    if (!st.follow.on) readrecord(tr);
    for (int64_t i = replaysteps(steps, st.play.nt); i > 0; --i) replaystep(st);
}

// The replay, again and again until 'q'; steps counts its steps.
Next replay(Scene& st, int64_t& steps) {
    title_phase(*st.dev, Phase::replay);
    setviewable(*st.dev, true);
    for (;;) {
        KeyAction a = replaykey(st);
        if (a == KeyAction::gone) return Next::gone;
        if (a == KeyAction::quit) return Next::on;
        playkey(st, a);
        if (viewpending(*st.dev)) {
            endview(st, steps);
            title_phase(*st.dev, Phase::replay);
            continue;
        }
        delay(*st.dev, st.wait);
        if (viewpending(*st.dev)) continue;
        replaystep(st);
        ++steps;
    }
}

// A seek at the final key (Left, Home, a click in the strip): the picture
// of the record asked for, exactly as after a seek in a pause, and the run
// held there in a pause, back in the record loop. True then; false when
// nothing before the end was asked for: the final key stays.
bool backintorun(Scene& st) {
    Device& d = *st.dev;
    if (!seekpending(d)) return false;
    const int32_t was = st.play.nt;
    seekasked(st);
    if (st.play.nt >= was) return false;
    setendseek(d, false);
    setseekable(d, true);
    d.con.paused = true;
    d.con.steps = 0;
    title_phase(d, Phase::playing);
    return true;
}

// What ends a final key: a key's action, or a seek back into the run.
struct FinalRead {
    KeyAction a;
    bool back;
};

// A final key, redrawing the picture for every view asked for meanwhile.
FinalRead finalread(Scene& st, KeyPhase ph, int64_t steps, bool cansave) {
    for (;;) {
        KeyAction a = takekey(st, ph);
        if (a != KeyAction::view) return {a, false};
        if (backintorun(st)) return {KeyAction::none, true};
        endview(st, steps);
        title_phase(*st.dev, Phase::finalkey, cansave, st.nextfile, st.play.quit != 0);
    }
}

// The final key; after a saved picture, one more. The window title tells
// what the keys do and which picture was written. back: a seek went back
// into the run instead.
Next finalkey(Scene& st, int64_t steps, bool& back) {
    Device& d = *st.dev;
    const bool stopped = st.play.quit != 0;
    title_phase(d, Phase::finalkey, st.pictureexport, st.nextfile, stopped);
    setviewable(d, true);
    setendseek(d, st.seek.ok);
    FinalRead r = finalread(st, st.pictureexport ? KeyPhase::finalsave : KeyPhase::final, steps, st.pictureexport);
    if (!r.back && r.a == KeyAction::save) {
        bool saved = savebmp(d.scr, st.arg);
        setsaved(d, bmpname(st.arg), saved);
        title_phase(d, Phase::finalkey, false, st.nextfile, stopped);
        r = finalread(st, KeyPhase::final, steps, false);
    }
    back = r.back;
    if (back) return Next::on;
    setendseek(d, false);
    setviewable(d, false);
    if (r.a == KeyAction::gone) return Next::gone;
    if (r.a != KeyAction::repeat) return Next::on;
    rereadhead(*st.traj);
    return Next::repeat;
}

}  // namespace

Next endplayback(Scene& st) {
    const Traj& tr = *st.traj;
    for (;;) {
        int64_t steps = 0;
        if (tr.hflag == MODE_PERIODIC && st.play.quit == 0) {
            if (st.weg != 0)
                closingline(st);
            else if (replay(st, steps) == Next::gone)
                return Next::gone;
        }
        bool back = false;
        Next n = finalkey(st, steps, back);
        if (!back) return n;
        if (playrecords(st) == Next::gone) return Next::gone;
    }
}

// The end of a file's playback: a periodic file closes its tip path (keep
// interval given) or replays its motion until 'q' (none given); then the
// final key saves the picture, repeats the file or ends it.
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

// The arm moves through the records again and again, from the last back to
// the first; nothing is drawn in the strip and no time passes.
Next replay(Scene& st) {
    Traj& tr = *st.traj;
    Screen& s = st.dev->scr;
    title_phase(*st.dev, Phase::replay);
    for (;;) {
        KeyAction a = replaykey(st);
        if (a == KeyAction::gone) return Next::gone;
        if (a == KeyAction::quit) return Next::on;
        playkey(st, a);
        delay(*st.dev, st.wait);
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
}

// The final key; after a saved picture, one more. The window title tells
// what the keys do and which picture was written.
Next finalkey(Scene& st) {
    Device& d = *st.dev;
    const bool stopped = st.play.quit != 0;
    title_phase(d, Phase::finalkey, st.pictureexport, st.nextfile, stopped);
    KeyAction a = takekey(st, st.pictureexport ? KeyPhase::finalsave : KeyPhase::final);
    if (a == KeyAction::save) {
        bool saved = savebmp(d.scr, st.arg);
        setsaved(d, bmpname(st.arg), saved);
        title_phase(d, Phase::finalkey, false, st.nextfile, stopped);
        a = takekey(st, KeyPhase::final);
    }
    if (a == KeyAction::gone) return Next::gone;
    if (a != KeyAction::repeat) return Next::on;
    rereadhead(*st.traj);
    return Next::repeat;
}

}  // namespace

Next endplayback(Scene& st) {
    const Traj& tr = *st.traj;
    if (tr.hflag == MODE_PERIODIC && st.play.quit == 0) {
        if (st.weg != 0)
            closingline(st);
        else if (replay(st) == Next::gone)
            return Next::gone;
    }
    return finalkey(st);
}

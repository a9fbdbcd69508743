// The end of a file's playback: a periodic file closes its tip path (keep
// interval given) or replays its motion until 'q' (none given); then the
// final key saves the picture, repeats the file or ends it.
#include <cstring>

#include "export/savebmp.h"
#include "scene/scene.h"
#include "viewer/driver.h"

namespace {

void closingline(Run& r) {
    Traj& tr = *r.tr;
    setcolor(r.dev->scr, r.c.colbahn);
    Pt last = tipof(r, tr.ortalt);
    Pt first = screenpoint(r.sc, r.pl.sx, r.pl.sy);
    if (tr.anz >= 1) segment(r, last.x, last.y, first.x, first.y);
}

// One key of the replay; false when the replay is to end.
bool replaykey(Run& r) {
    Device& d = *r.dev;
    if (!kbhit(d)) return !nokeyahead(d);
    int16_t g = readkey(d);
    r.pl.gchar = g;
    if (g == KEY_CLOSED || g == 'q') return false;
    digitkey(r, g);
    return true;
}

// The arm moves through the records again and again, from the last back to
// the first; nothing is drawn in the strip and no time passes.
void replay(Run& r) {
    Traj& tr = *r.tr;
    Screen& s = r.dev->scr;
    setphase(*r.dev, Phase::replay);
    while (replaykey(r)) {
        delay(*r.dev, r.wait);
        readcyclic(tr);
        setcolor(s, r.c.colbkg);
        drawarm(r, tr.ortalt);
        setcolor(s, r.c.colsys);
        drawarm(r, tr.ort);
        setcolor(s, r.c.colbahn);
        penline(r, tipof(r, tr.ortalt));
        tippixel(r, tr.ort);
        if (tr.anz >= 1) std::memcpy(tr.ortalt, tr.ort, sizeof(double) * 2 * tr.anz);
    }
}

}  // namespace

bool endplayback(Run& r) {
    Traj& tr = *r.tr;
    Device& d = *r.dev;
    if (d.closed) return false;
    if (tr.hflag == 2 && r.pl.quit == 0) {
        if (r.weg != 0)
            closingline(r);
        else
            replay(r);
    }
    bool next = morefiles(r);
    setphase(d, Phase::finalkey, r.del->pictureexport, next);
    int16_t g = getch(d);
    if (g == KEY_CLOSED) return false;
    if (r.del->pictureexport && g == 's') {
        bool saved = savebmp(d.scr, r.argv[r.argnr]);
        setsaved(d, bmpname(r.argv[r.argnr]), saved);
        setphase(d, Phase::finalkey, false, next);
        g = getch(d);
        if (g == KEY_CLOSED) return false;
    }
    r.pl.gchar = g;
    if (g == 'w') {
        rereadhead(tr);
        return true;
    }
    if (g == 0) getch(d);
    return false;
}

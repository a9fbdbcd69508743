// The record-by-record playback: start key, then per record a key poll, the
// delay, the record, the arm (erased or kept), the tip path and the curves
// of the plot strip. Only what changes is drawn.
#include <cstring>

#include "scene/scene.h"

namespace {

void prereadfirst(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    markpos(tr);
    readrecord(tr);
    p.galtw2 = costrow(r.sc, tr.kosten);
    if (tr.anz >= 1) {
        p.sx = tr.ort[tr.anz - 1][0];
        p.sy = tr.ort[tr.anz - 1][1];
    }
    if (tr.hflag == 3) p.galts = measurerow(r.sc, tr.dflag, tr.singul);
    restorepos(tr);
}

// The start key: 'q' plays nothing, 'c' starts in erase mode, a digit sets
// the delay, any other key just starts.
void startkey(Run& r) {
    Play& p = r.pl;
    p.gchar = readkey(*r.dev);
    if (p.gchar == KEY_CLOSED || p.gchar == 'q')
        p.quit = 1;
    else if (p.gchar == 'c')
        p.wegv = 0;
    else
        digitkey(r, p.gchar);
}

// At most one key per record: 'q' stops, 'c' toggles keep and erase mode, a
// digit sets the delay; everything else is ignored.
void pollkey(Run& r) {
    Play& p = r.pl;
    if (!kbhit(*r.dev)) return;
    p.gchar = readkey(*r.dev);
    if (p.gchar == KEY_CLOSED || p.gchar == 'q')
        p.quit = 1;
    else if (p.gchar == 'c')
        p.wegv = p.wegv == 0 ? r.weg : 0;
    else
        digitkey(r, p.gchar);
}

bool samepoints(const Pt* a, const Pt* b, int anz) {
    for (int i = 0; i < anz; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// Maps the record to the screen. The previous arm is the arm of the frame
// before, which was mapped from the same numbers; the first record maps
// the start configuration.
void makeframe(Run& r, Frame& f, const Frame* before) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    int anz = tr.anz;
    f.armmode = p.wegv == 0 ? 0 : (static_cast<int64_t>(p.nt) % p.wegv == 0 ? 1 : 2);
    for (int i = 0; i < anz; ++i) {
        f.arm[i] = screenpoint(r.sc, tr.ort[i][0], tr.ort[i][1]);
        f.old[i] = before ? before->arm[i] : screenpoint(r.sc, tr.ortalt[i][0], tr.ortalt[i][1]);
    }
    p.ortw2 = timecolumn(p.t, p.tf);
    p.gw2 = costrow(r.sc, tr.kosten);
    if (tr.hflag == 3) p.gs = measurerow(r.sc, tr.dflag, tr.singul);
    f.ortw1 = p.ortw1;
    f.ortw2 = p.ortw2;
    f.galtw2 = p.galtw2;
    f.gw2 = p.gw2;
    f.galts = p.galts;
    f.gs = p.gs;
    // A joint whose angle jumped by pi or more leaves a gap, not a stroke
    // across the strip.
    for (int nr = 0; nr <= anz - 2; ++nr) {
        double dw = tr.winkel[nr] - tr.winkelalt[nr];
        bool drawn = dw * dw < pi2;
        f.jalt[nr] = drawn ? anglerow(r.sc, tr.winkelalt[nr]) : NOPOS;
        f.jnew[nr] = drawn ? anglerow(r.sc, tr.winkel[nr]) : NOPOS;
    }
}

// The arm: erased and drawn anew, kept, or only the pen moved to its tip.
// An old arm on the same points as the new one is not painted over first:
// the new arm sets exactly its pixels again.
void drawrecordarm(Run& r, const Frame& f) {
    Screen& s = r.dev->scr;
    int anz = r.tr->anz;
    if (f.armmode == 0) {
        setcolor(s, r.c.colbkg);
        if (!samepoints(f.old, f.arm, anz)) drawpoints(r, f.old);
        setcolor(s, r.c.colsys);
        drawpoints(r, f.arm);
    } else if (f.armmode == 1) {
        setcolor(s, r.c.colsys);
        drawpoints(r, f.arm);
    } else {
        penmove(r, anz >= 1 ? f.arm[anz - 1] : Pt{NOPOS, NOPOS});
    }
}

void drawtip(Run& r, const Frame& f) {
    int anz = r.tr->anz;
    setcolor(r.dev->scr, r.c.colbahn);
    if (anz < 1) {
        penmove(r, Pt{NOPOS, NOPOS});
        return;
    }
    penline(r, f.old[anz - 1]);
    Pt tip = f.arm[anz - 1];
    if (tip.ok()) putpixel(r.dev->scr, low16(tip.x), low16(tip.y), r.c.colsys);
}

void drawcurves(Run& r, const Frame& f) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    Screen& s = r.dev->scr;
    setcolor(s, r.c.colkost);
    segment(r, f.ortw1, f.galtw2, f.ortw2, f.gw2);
    if (tr.hflag == 3) {
        setcolor(s, r.c.colsing);
        segment(r, f.ortw1, f.galts, f.ortw2, f.gs);
    }
    p.col = r.c.colstart;
    for (int nr = 0; nr <= tr.anz - 2; ++nr) {
        p.col = nextcol(r.c, p.col);
        setcolor(s, p.col);
        segment(r, f.ortw1, f.jalt[nr], f.ortw2, f.jnew[nr]);
    }
}

// Draws the record. A record whose frame equals the one before draws
// nothing: the same primitives in the same order over a picture they have
// already made leave every pixel as it is. In a file of many records most
// records fall on the pixels of the one before.
void drawrecord(Run& r) {
    Play& p = r.pl;
    Frame& f = p.frame[p.cur];
    const Frame* before = p.nt > 0 ? &p.frame[1 - p.cur] : nullptr;
    makeframe(r, f, before);
    p.galtw2 = p.gw2;
    p.galts = p.gs;
    p.cur = 1 - p.cur;
    if (before && std::memcmp(&f, before, sizeof f) == 0) return;
    drawrecordarm(r, f);
    drawtip(r, f);
    drawcurves(r, f);
}

void handover(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    p.ortw1 = p.ortw2;
    int anz = tr.anz;
    if (anz >= 1) {
        std::memcpy(tr.ortalt, tr.ort, sizeof(double) * 2 * anz);
        std::memcpy(tr.winkelalt, tr.winkel, sizeof(double) * (anz - 1));
    }
    p.nt = static_cast<int32_t>(static_cast<uint32_t>(p.nt) + 1u);
    setrecordinfo(*r.dev, p.nt, p.t);  // the record just drawn, for the window title
    p.t = p.t + p.tjmpdt;
}

// The scales of this file's picture, for the values under the mouse.
void tellscales(Run& r) {
    const Traj& tr = *r.tr;
    Measure m = tr.hflag != 3 ? Measure::none : tr.dflag == 0 ? Measure::convergence : Measure::distance;
    const char* name = m == Measure::convergence ? r.del->layout->convlegendtext : "D";
    setreadout(*r.dev, readout_of(r.sc, r.pl.tf, m, name));
}

}  // namespace

void playback(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    p.ortw1 = 0;
    p.tjmpdt = static_cast<double>(tr.tjmp) * tr.dt;
    p.tf = computetf(r.sc, tr.tmax);
    tellscales(r);
    setphase(*r.dev, Phase::start);
    p.nt = 0;
    p.quit = 0;
    p.t = 0.0;
    p.wegv = r.weg;
    p.frame[0] = p.frame[1] = Frame{};
    p.cur = 0;
    prereadfirst(r);
    startkey(r);
    if (r.dev->closed) return;  // the run ends at once
    setphase(*r.dev, Phase::playing);
    const Layout& l = *r.del->layout;
    if (r.grflag == 1) bar(r.dev->scr, l.erase[0], l.erase[1], l.erase[2], l.erase[3]);
    while (p.quit == 0) {
        pollkey(r);
        if (p.quit != 0) break;
        delay(*r.dev, r.wait);
        if (!readrecord(tr)) break;
        drawrecord(r);
        handover(r);
    }
}

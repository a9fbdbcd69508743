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

// Whether two arms have the same screen points. Painting an arm over in
// colbkg and then drawing one with the same points sets the same pixels
// twice, so the painting over can be left out: in a file of many records
// the arm mostly stays on the same pixels from one record to the next.
bool samescreenarm(const Run& r, const double (*a)[2], const double (*b)[2]) {
    for (int i = 0; i < r.tr->anz; ++i) {
        Pt p = screenpoint(r.sc, a[i][0], a[i][1]);
        Pt q = screenpoint(r.sc, b[i][0], b[i][1]);
        if (p.x != q.x || p.y != q.y) return false;
    }
    return true;
}

void drawrecordarm(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    Screen& s = r.dev->scr;
    if (p.wegv == 0) {
        setcolor(s, r.c.colbkg);
        if (!samescreenarm(r, tr.ortalt, tr.ort)) drawarm(r, tr.ortalt);
        setcolor(s, r.c.colsys);
        drawarm(r, tr.ort);
    } else if (static_cast<int64_t>(p.nt) % p.wegv == 0) {
        setcolor(s, r.c.colsys);
        drawarm(r, tr.ort);
    } else {
        penmove(r, tipof(r, tr.ort));
    }
}

void drawtip(Run& r) {
    Traj& tr = *r.tr;
    setcolor(r.dev->scr, r.c.colbahn);
    penline(r, tipof(r, tr.ortalt));
    tippixel(r, tr.ort);
}

void drawcurves(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    Screen& s = r.dev->scr;
    p.ortw2 = timecolumn(p.t, p.tf);
    p.gw2 = costrow(r.sc, tr.kosten);
    setcolor(s, r.c.colkost);
    segment(r, p.ortw1, p.galtw2, p.ortw2, p.gw2);
    p.galtw2 = p.gw2;
    if (tr.hflag == 3) {
        setcolor(s, r.c.colsing);
        p.gs = measurerow(r.sc, tr.dflag, tr.singul);
        segment(r, p.ortw1, p.galts, p.ortw2, p.gs);
        p.galts = p.gs;
    }
    // A joint whose angle jumped by pi or more leaves a gap, not a stroke
    // across the strip.
    p.col = r.c.colstart;
    for (int nr = 0; nr <= tr.anz - 2; ++nr) {
        p.col = nextcol(r.c, p.col);
        setcolor(s, p.col);
        double dw = tr.winkel[nr] - tr.winkelalt[nr];
        if (dw * dw < pi2)
            segment(r, p.ortw1, anglerow(r.sc, tr.winkelalt[nr]), p.ortw2,
                    anglerow(r.sc, tr.winkel[nr]));
    }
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

}  // namespace

void playback(Run& r) {
    Traj& tr = *r.tr;
    Play& p = r.pl;
    p.ortw1 = 0;
    p.tjmpdt = static_cast<double>(tr.tjmp) * tr.dt;
    p.tf = computetf(r.sc, tr.tmax);
    p.nt = 0;
    p.quit = 0;
    p.t = 0.0;
    p.wegv = r.weg;
    prereadfirst(r);
    startkey(r);
    if (r.dev->closed) return;  // the run ends at once
    const Layout& l = *r.del->layout;
    if (r.grflag == 1) bar(r.dev->scr, l.erase[0], l.erase[1], l.erase[2], l.erase[3]);
    while (p.quit == 0) {
        pollkey(r);
        if (p.quit != 0) break;
        delay(*r.dev, r.wait);
        if (!readrecord(tr)) break;
        drawrecordarm(r);
        drawtip(r);
        drawcurves(r);
        handover(r);
    }
}

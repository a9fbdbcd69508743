// The static scene of a file: background (first file), plot-strip axes and
// labels, file name, title and legend, joint labels, base cross, obstacle
// outline and start configuration, and the start prompt (first file).
#include "scene/scene.h"

#include <cstdio>

#include "viewer/driver.h"

namespace {

void text(Screen& s, XY at, const char* str) { outtextxy(s, at.x, at.y, str); }

void axes(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    setcolor(s, r.c.colsys);
    line(s, l.timeaxis0.x, l.timeaxis0.y, l.timeaxis1.x, l.timeaxis1.y);
    line(s, l.vaxis0.x, l.vaxis0.y, l.vaxis1.x, l.vaxis1.y);
    text(s, l.label180, " 180°");
    text(s, l.labelm180, "-180°");
    text(s, l.labelt, "t");
}

void filename(Run& r) {
    const Layout& l = *r.del->layout;
    int16_t y = low16(l.namedy * r.grflag - l.namey0);
    outtextxy(r.dev->scr, l.namex, y, basename_of(r.argv[r.argnr]));
}

void title(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    const Traj& tr = *r.tr;
    if (tr.hflag == 3 && tr.dflag != 0) {
        text(s, l.disttitle, l.disttitletext);
        setcolor(s, r.c.colsing);
        text(s, l.distlegend, "lnD");
    } else if (tr.hflag == 3) {
        text(s, l.convtitle, l.convtitletext);
        setcolor(s, r.c.colsing);
        text(s, l.convlegend, l.convlegendtext);
    } else {
        text(s, l.plaintitle, "Kostenf. u. Winkel-Nr.:");
    }
}

void costlegend(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    setcolor(s, r.c.colkost);
    text(s, l.costlegend, "U");
    putpixel(s, l.costpixel.x, l.costpixel.y, r.c.colkost);
}

// Joint k takes the k-th colour after colstart, as its angle curve does.
void jointlabels(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    char label[12];
    r.pl.col = r.c.colstart;
    for (int nr = 0; nr <= r.tr->anz - 2; ++nr) {
        r.pl.col = nextcol(r.c, r.pl.col);
        setcolor(s, r.pl.col);
        std::snprintf(label, sizeof label, "%d", nr + 1);
        outtextxy(s, low16(l.jointx0 + l.jointdx * nr), l.jointy, label);
    }
}

void basecross(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    setcolor(s, r.c.colbahn);
    line(s, l.crossh0.x, l.crossh0.y, l.crossh1.x, l.crossh1.y);
    line(s, l.crossv0.x, l.crossv0.y, l.crossv1.x, l.crossv1.y);
}

// Every point is marked by a pixel; verb[i] decides the edge from point i
// to point i + 1, the last one back to point 0.
void obstacle(Run& r) {
    Traj& tr = *r.tr;
    Screen& s = r.dev->scr;
    readhind(tr);
    setcolor(s, r.c.colhind);
    Pt h = screenpoint(r.sc, tr.hindp[0][0], tr.hindp[0][1]);
    penmove(r, h);
    for (int i = 0; i < tr.hind; ++i) {
        if (h.ok()) {
            circle(s, low16(h.x), low16(h.y), 0);
            putpixel(s, low16(h.x), low16(h.y), r.c.colhind);
        }
        h = screenpoint(r.sc, tr.hindp[i + 1][0], tr.hindp[i + 1][1]);
        if (tr.verb[i] != 0)
            penline(r, h);
        else
            penmove(r, h);
    }
}

}  // namespace

void penmove(Run& r, Pt p) {
    if (p.ok()) moveto(r.dev->scr, low16(p.x), low16(p.y));
    r.pl.penok = p.ok();
}

void penline(Run& r, Pt p) {
    if (p.ok() && r.pl.penok)
        lineto(r.dev->scr, low16(p.x), low16(p.y));
    else
        penmove(r, p);
    r.pl.penok = p.ok();
}

void segment(Run& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 == NOPOS || y1 == NOPOS || x2 == NOPOS || y2 == NOPOS) return;
    line(r.dev->scr, low16(x1), low16(y1), low16(x2), low16(y2));
}

void drawarm(Run& r, const double (*P)[2]) {
    int anz = r.tr->anz;
    if (anz < 1) return;
    penmove(r, screenpoint(r.sc, P[0][0], P[0][1]));
    for (int i = 1; i < anz; ++i) penline(r, screenpoint(r.sc, P[i][0], P[i][1]));
}

void drawpoints(Run& r, const Pt* pts) {
    int anz = r.tr->anz;
    if (anz < 1) return;
    penmove(r, pts[0]);
    for (int i = 1; i < anz; ++i) penline(r, pts[i]);
}

Pt tipof(const Run& r, const double (*P)[2]) {
    int anz = r.tr->anz;
    if (anz < 1) return Pt{NOPOS, NOPOS};
    return screenpoint(r.sc, P[anz - 1][0], P[anz - 1][1]);
}

void tippixel(Run& r, const double (*P)[2]) {
    Pt tip = tipof(r, P);
    if (tip.ok()) putpixel(r.dev->scr, low16(tip.x), low16(tip.y), r.c.colsys);
}

int16_t readkey(Device& d) {
    int16_t g = getch(d);
    if (g == 0) getch(d);
    return g;
}

bool digitkey(Run& r, int16_t g) {
    if (g < '0' || g > '9') return false;
    int d = g - '0';
    r.wait = static_cast<uint16_t>(r.wf * d * d);
    return true;
}

void drawscene(Run& r) {
    Screen& s = r.dev->scr;
    const Layout& l = *r.del->layout;
    setfillstyle(s, 1, r.c.colbkg);
    if (r.grflag == 1) bar(s, 0, 0, low16(s.width - 1), low16(s.height - 1));
    axes(r);
    filename(r);
    title(r);
    costlegend(r);
    jointlabels(r);
    basecross(r);
    if (r.tr->hflag != 0) obstacle(r);
    readstart(*r.tr);
    setcolor(s, r.c.colranf);
    drawarm(r, r.tr->ortalt);
    setcolor(s, r.c.colsys);
    if (r.grflag == 1) text(s, l.prompt, "Für Start Taste drücken!");
}

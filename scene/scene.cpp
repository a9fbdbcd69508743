// The static scene of a file: background (first file), plot-strip axes and
// labels, file name (or its entry in the legend of a comparison), title and
// legend, joint labels, base cross, obstacle outline and start
// configuration, and the start prompt (first file).
#include "scene/scene.h"

#include <cstdio>
#include <cstring>

namespace {

void text(Screen& s, XY at, const char* str) { outtextxy(s, at.x, at.y, str); }

void axes(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    setcolor(s, st.colours.colsys);
    line(s, l.timeaxis0.x, l.timeaxis0.y, l.timeaxis1.x, l.timeaxis1.y);
    line(s, l.vaxis0.x, l.vaxis0.y, l.vaxis1.x, l.vaxis1.y);
    text(s, l.label180, " 180°");
    text(s, l.labelm180, "-180°");
    text(s, l.labelt, "t");
}

// The row is a 16-bit screen coordinate: namedy * n - namey0 taken modulo
// 2^16, for any number of files n. After some fifty files the rows leave
// the screen and are clipped; some come round onto it again (from file
// 4682 in armplot1, 5463 in armplot), and from file 32769 on the rows repeat
// those of file 1, 2, ..., since namedy * 32768 is a multiple of 2^16 in
// both layouts.
void filename(Scene& st) {
    const Layout& l = *st.layout;
    int64_t row = int64_t{l.namedy} * st.grflag - l.namey0;
    int16_t y = low16(static_cast<int32_t>(row));
    setcolor(st.dev->scr, st.colours.colname);
    outtextxy(st.dev->scr, l.namex, y, st.label);
    setcolor(st.dev->scr, st.colours.colsys);
}

void title(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    const Traj& tr = *st.traj;
    if (tr.hflag == MODE_MEASURE && tr.dflag != 0) {
        text(s, l.disttitle, l.disttitletext);
        setcolor(s, st.colours.colsing);
        text(s, l.distlegend, "lnD");
    } else if (tr.hflag == MODE_MEASURE) {
        text(s, l.convtitle, l.convtitletext);
        setcolor(s, st.colours.colsing);
        text(s, l.convlegend, l.convlegendtext);
    } else {
        text(s, l.plaintitle, "Kostenf. u. Winkel-Nr.:");
    }
}

void costlegend(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    setcolor(s, st.colours.colkost);
    text(s, l.costlegend, "U");
    putpixel(s, l.costpixel.x, l.costpixel.y, st.colours.colkost);
}

// Joint k takes the k-th colour after colstart, as its angle curve does.
void jointlabels(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    char label[12];
    st.play.col = st.colours.colstart;
    for (int nr = 0; nr <= st.traj->anz - 2; ++nr) {
        st.play.col = nextcol(st.colours, st.play.col);
        setcolor(s, st.play.col);
        std::snprintf(label, sizeof label, "%d", nr + 1);
        outtextxy(s, low16(l.jointx0 + l.jointdx * nr), l.jointy, label);
    }
}

// With --joint only the one joint is numbered, at the place of the first;
// in colsys where each file draws it in its own colour, since the
// legend says which colour is whose.
void onejointlabel(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    if (st.joint > st.traj->anz - 1) return;
    int16_t col = st.colours.colstart;
    for (int nr = 0; nr < st.joint; ++nr) col = nextcol(st.colours, col);
    char label[12];
    std::snprintf(label, sizeof label, "%d", st.joint);
    setcolor(s, st.jointown ? st.colours.colsys : col);
    outtextxy(s, l.jointx0, l.jointy, label);
}

// The cross stands at the world origin: moved with it where the workspace
// is fitted, in the same size.
void basecross(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    int32_t dx = 0, dy = 0;
    if (st.scales.p != st.fit.own && st.fit.own != nullptr) {
        Pt o = screenpoint(st.scales, 0, 0);
        Pt own = screenpoint(scales_of(*st.fit.own), 0, 0);
        if (!o.ok()) return;
        dx = o.x - own.x;
        dy = o.y - own.y;
    }
    Pt h0{l.crossh0.x + dx, l.crossh0.y + dy}, h1{l.crossh1.x + dx, l.crossh1.y + dy};
    Pt v0{l.crossv0.x + dx, l.crossv0.y + dy}, v1{l.crossv1.x + dx, l.crossv1.y + dy};
    setcolor(s, st.colours.colbahn);
    segment(st, h0.x, h0.y, h1.x, h1.y);
    segment(st, v0.x, v0.y, v1.x, v1.y);
    int16_t c = st.colours.colbahn;
    layerline(st, h0, h1, c);
    layerline(st, v0, v1, c);
}

// The obstacle outline into the layer under the arms: its points and the
// edges the screen gets, those between two points with a screen position.
void layerobstacle(Scene& st) {
    const Traj& tr = *st.traj;
    int16_t c = st.colours.colhind;
    for (int i = 0; i < tr.hind; ++i) {
        Pt h = screenpoint(st.scales, tr.hindp[i][0], tr.hindp[i][1]);
        if (h.ok()) putpixel(*st.clean.layer, low16(h.x), low16(h.y), c);
        if (tr.verb[i] != 0) layerline(st, h, screenpoint(st.scales, tr.hindp[i + 1][0], tr.hindp[i + 1][1]), c);
    }
}

void layerarm(Scene& st, const double (*P)[2], int16_t colour) {
    for (int i = 1; i < st.traj->anz; ++i)
        layerline(st, screenpoint(st.scales, P[i - 1][0], P[i - 1][1]), screenpoint(st.scales, P[i][0], P[i][1]),
                  colour);
}

// The layer starts empty with the picture.
void startlayer(Scene& st) {
    Screen& layer = *st.clean.layer;
    layer.width = st.dev->scr.width;
    layer.height = st.dev->scr.height;
    std::memset(layer.pix, LAYER_NONE, sizeof layer.pix);
}

// Every point is marked by a pixel (the block read first unless read is
// false: the fit has read it); verb[i] decides the edge from point i
// to point i + 1, the last one back to point 0.
void obstacle(Scene& st, bool read) {
    Traj& tr = *st.traj;
    Screen& s = st.dev->scr;
    if (read) readhind(tr);
    setcolor(s, st.colours.colhind);
    Pt h = screenpoint(st.scales, tr.hindp[0][0], tr.hindp[0][1]);
    penmove(st, h);
    for (int i = 0; i < tr.hind; ++i) {
        if (h.ok()) {
            circle(s, low16(h.x), low16(h.y), 0);
            putpixel(s, low16(h.x), low16(h.y), st.colours.colhind);
        }
        h = screenpoint(st.scales, tr.hindp[i + 1][0], tr.hindp[i + 1][1]);
        if (tr.verb[i] != 0)
            penline(st, h);
        else
            penmove(st, h);
    }
    if (st.clean.on) layerobstacle(st);
}

}  // namespace

void penmove(Scene& st, Pt p) {
    if (p.ok()) moveto(st.dev->scr, low16(p.x), low16(p.y));
    st.play.penok = p.ok();
}

void penline(Scene& st, Pt p) {
    if (p.ok() && st.play.penok)
        lineto(st.dev->scr, low16(p.x), low16(p.y));
    else
        penmove(st, p);
    st.play.penok = p.ok();
}

void segment(Scene& st, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 == NOPOS || y1 == NOPOS || x2 == NOPOS || y2 == NOPOS) return;
    line(st.dev->scr, low16(x1), low16(y1), low16(x2), low16(y2));
}

void drawarm(Scene& st, const double (*P)[2]) {
    int anz = st.traj->anz;
    if (anz < 1) return;
    penmove(st, screenpoint(st.scales, P[0][0], P[0][1]));
    for (int i = 1; i < anz; ++i) penline(st, screenpoint(st.scales, P[i][0], P[i][1]));
}

// As penmove to the first point and penline to each further one: every
// run of points that are on the plane is one polyline.
void drawpoints(Scene& st, const Pt* pts) {
    int anz = st.traj->anz;
    if (anz < 1) return;
    int16_t xy[2 * MAXANZ];
    for (int i = 0; i < anz;) {
        int n = 0;
        for (; i < anz && pts[i].ok(); ++i, ++n) {
            xy[2 * n] = low16(pts[i].x);
            xy[2 * n + 1] = low16(pts[i].y);
        }
        polyline(st.dev->scr, xy, n);
        while (i < anz && !pts[i].ok()) ++i;
    }
    st.play.penok = pts[anz - 1].ok();
}

void layerline(Scene& st, Pt a, Pt b, int16_t colour, uint16_t pattern) {
    if (!st.clean.on || !a.ok() || !b.ok()) return;
    Screen& layer = *st.clean.layer;
    setcolor(layer, colour);
    setlinepattern(layer, pattern);
    line(layer, low16(a.x), low16(a.y), low16(b.x), low16(b.y));
    setlinepattern(layer, LINE_SOLID);
}

void erasepoints(Scene& st, const Pt* pts) {
    if (!st.clean.on) {
        drawpoints(st, pts);
        return;
    }
    Screen& s = st.dev->scr;
    for (int i = 1; i < st.traj->anz; ++i)
        if (pts[i - 1].ok() && pts[i].ok())
            lineunder(s, *st.clean.layer, low16(pts[i - 1].x), low16(pts[i - 1].y), low16(pts[i].x), low16(pts[i].y));
    // Where drawpoints leaves the pen: at the last point.
    int anz = st.traj->anz;
    if (anz >= 1) penmove(st, pts[anz - 1]);
}

void erasearm(Scene& st, const double (*P)[2]) {
    if (!st.clean.on) {
        drawarm(st, P);
        return;
    }
    Pt pts[MAXANZ];
    screenpoints(st.scales, P, st.traj->anz, pts);
    erasepoints(st, pts);
}

Pt tipof(const Scene& st, const double (*P)[2]) {
    int anz = st.traj->anz;
    if (anz < 1) return Pt{NOPOS, NOPOS};
    return screenpoint(st.scales, P[anz - 1][0], P[anz - 1][1]);
}

void tippixel(Scene& st, const double (*P)[2]) {
    Pt tip = tipof(st, P);
    tipmark(st, tip);
}

void tipmark(Scene& st, Pt tip) {
    // A mark left at the tip of every record would fill the gaps of a
    // dashed or dotted path; its arm ends there in the path's colour.
    if (st.pattern != LINE_SOLID) return;
    if (tip.ok()) putpixel(st.dev->scr, low16(tip.x), low16(tip.y), st.colours.colarm);
}

// The fit reads the obstacle block, the start configuration and the
// records before anything of the workspace is drawn.
bool fitnow(Scene& st) {
    if (!st.fit.on || st.fit.view || st.grflag != 1) return false;
    Traj& tr = *st.traj;
    if (tr.hflag != MODE_PLAIN) readhind(tr);
    readstart(tr);
    fitfile(st);
    return true;
}

void drawscene(Scene& st) {
    Screen& s = st.dev->scr;
    const Layout& l = *st.layout;
    bool fitted = fitnow(st);
    setfillstyle(s, 1, st.colours.colbkg);
    if (st.grflag == 1) bar(s, 0, 0, low16(s.width - 1), low16(s.height - 1));
    if (st.clean.on && st.grflag == 1) startlayer(st);
    axes(st);
    if (st.legend.runs > 0)
        drawlegend(st);
    else
        filename(st);
    if (st.drawtitle) title(st);
    costlegend(st);
    if (st.joint != 0)
        onejointlabel(st);
    else
        jointlabels(st);
    basecross(st);
    if (st.traj->hflag != MODE_PLAIN) obstacle(st, !fitted);
    if (!fitted) readstart(*st.traj);
    setcolor(s, st.colours.colranf);
    drawarm(st, st.traj->ortalt);
    if (st.clean.on) layerarm(st, st.traj->ortalt, st.colours.colranf);
    setcolor(s, st.colours.colsys);
    if (st.grflag == 1) text(s, l.prompt, "Für Start Taste drücken!");
}

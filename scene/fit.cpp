// The fit of the workspace to a file (--fit): a first pass over the records
// with the fast reader gives the box of every point the picture will draw
// in the workspace (start configuration, obstacle, every arm); the scale and
// the origin are chosen so that the box fills the workspace below the strip
// with a margin, the same scale along both axes. Records that run past the
// file's tmax stretch the strip's time axis to the last record's time.
#include <algorithm>
#include <cmath>

#include "scene/scene.h"
#include "trajectory/follow.h"

namespace {

// Part of the workspace left free at each side, and at least this many
// pixels.
constexpr double MARGIN = 0.05;
constexpr double MINMARGIN = 8;

struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

void take(Box& b, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    b.x0 = std::min(b.x0, x);
    b.x1 = std::max(b.x1, x);
    b.y0 = std::min(b.y0, y);
    b.y1 = std::max(b.y1, y);
}

void takepoints(Box& b, const double (*P)[2], int n) {
    for (int i = 0; i < n; ++i) take(b, P[i][0], P[i][1]);
}

// The next record of the first pass: following a file, only a complete one.
bool passrecord(Scene& st) {
    Traj& tr = *st.traj;
    if (!st.follow.on) return readrecord(tr);
    return readcomplete(tr) == GrowRead::record;
}

// Following a file, the box is taken larger about its middle, so that a
// run that keeps growing outwards is fitted anew only now and then.
constexpr double FOLLOWROOM = 1.5;

void widen(Box& b, double f) {
    if (!(b.x0 <= b.x1)) return;
    double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    double hw = (b.x1 - b.x0) / 2 * f, hh = (b.y1 - b.y0) / 2 * f;
    b = Box{cx - hw, cy - hh, cx + hw, cy + hh};
}

// The scale and origin that put the box into the workspace with a margin.
// A box without extent keeps the program's scale and only moves the origin.
void placebox(Scene& st, const Box& b) {
    const Profile& own = *st.fit.own;
    Profile& p = st.fit.fitted;
    p = own;
    if (!(b.x0 <= b.x1)) return;  // no point with a position: nothing to fit
    double left = 0, right = own.width - 1;
    double top = own.baserow + 1, bottom = own.height - 1;
    double mw = std::max(MINMARGIN, MARGIN * (right - left));
    double mh = std::max(MINMARGIN, MARGIN * (bottom - top));
    double w = b.x1 - b.x0, h = b.y1 - b.y0;
    double zoom = own.zoom;
    double zx = w > 0 ? (right - left - 2 * mw) / w : INFINITY;
    double zy = h > 0 ? (bottom - top - 2 * mh) / h : INFINITY;
    if (std::isfinite(std::min(zx, zy))) zoom = std::min(zx, zy);
    if (!(zoom > 0) || !std::isfinite(zoom)) zoom = own.zoom;
    p.zoom = zoom;
    p.mx = (left + right) / 2 - zoom * (b.x0 + b.x1) / 2;
    p.my = (top + bottom) / 2 + zoom * (b.y0 + b.y1) / 2;
}

}  // namespace

void fitfile(Scene& st) {
    Traj& tr = *st.traj;
    Box b;
    takepoints(b, tr.ortalt, tr.anz);
    if (tr.hflag != MODE_PLAIN) takepoints(b, tr.hindp, tr.hind);
    int64_t n = 0;
    markpos(tr);
    while (passrecord(st)) {
        takepoints(b, tr.ort, tr.anz);
        ++n;
    }
    restorepos(tr);
    if (st.follow.on) widen(b, FOLLOWROOM);
    placebox(st, b);
    st.scales.p = &st.fit.fitted;
    // The last record is drawn at time (n - 1) * tjmp * dt.
    double last = n > 0 ? static_cast<double>(n - 1) * static_cast<double>(tr.tjmp) * tr.dt : 0;
    double room = st.follow.on ? FOLLOWROOM : 1 + MARGIN;
    st.fit.tmax = std::isfinite(last) && last > tr.tmax ? last * room : 0;
    st.fit.taken = true;
}

bool fitleaves(const Scene& st, const double (*P)[2]) {
    const Profile& own = *st.fit.own;
    for (int i = 0; i < st.traj->anz; ++i) {
        double x = worldcolumn(st.scales, P[i][0]), y = worldrow(st.scales, P[i][1]);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (x < 0 || x > own.width - 1 || y < own.baserow + 1 || y > own.height - 1) return true;
    }
    return false;
}

// The picture drawn anew at the scales in force and played again up to
// record target, as the playback went: the keep interval the records began
// with and the changes made since.
void drawagain(Scene& st, int32_t target) {
    Traj& tr = *st.traj;
    SeekBase& b = st.seek;
    int32_t wegv = b.play.wegv, nchanges = b.nchanges;
    bool lost = b.lost;
    rereadhead(tr);
    drawscene(st);
    playanew(st);
    st.play.wegv = b.play.wegv = wegv;
    b.nchanges = nchanges;
    b.cur = 0;
    b.lost = lost;
    seekto(st, target);
}

// The record about to be drawn lies right of the strip's time axis.
bool pastaxis(const Scene& st) {
    const Play& p = st.play;
    return std::isfinite(p.tf) && p.t * p.tf > st.scales.p->timewidth;
}

bool fitagain(Scene& st) {
    if (!st.fit.on || st.fit.view || !st.follow.on || st.grflag != 1) return false;
    if (!fitleaves(st, st.traj->ort) && !pastaxis(st)) return false;
    drawagain(st, st.play.nt + 1);
    return true;
}

// The wheel zooms by this factor a notch, about the pixel under the mouse.
constexpr double NOTCH = 1.25;

bool newview(Scene& st) {
    ViewAsk v = takeview(*st.dev);
    if (!v.asked) return false;
    if (st.grflag != 1 || !st.seek.ok) return false;  // the picture of one file only
    Profile& p = st.fit.fitted;
    if (st.scales.p != &p) p = *st.scales.p;
    if (v.reset) {
        st.fit.view = false;
        p = *st.fit.own;
    } else {
        Profile n = p;
        if (v.notches != 0) {
            // The world point under the mouse stays under it.
            double wx = (v.viewx + 0.5 - p.mx) / p.zoom, wy = (p.my - v.viewy - 0.5) / p.zoom;
            n.zoom = p.zoom * std::pow(NOTCH, v.notches);
            n.mx = v.viewx + 0.5 - n.zoom * wx;
            n.my = v.viewy + 0.5 + n.zoom * wy;
        }
        n.mx += v.dragx;
        n.my += v.dragy;
        if (!std::isfinite(n.zoom) || !(n.zoom > 0) || !std::isfinite(n.mx) || !std::isfinite(n.my)) return false;
        p = n;
        st.fit.view = true;
    }
    st.scales.p = &p;
    return true;
}

bool viewasked(Scene& st) {
    if (!viewpending(*st.dev)) return false;
    bool taken = st.grflag == 1 && st.seek.ok;
    if (newview(st)) drawagain(st, st.play.nt);
    return taken;
}

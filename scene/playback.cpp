// The record-by-record playback: start key, then per record a key poll, the
// delay, the record, the arm (erased or kept), the tip path and the curves
// of the plot strip. Only what changes is drawn.
#include <cstring>

#include "scene/keytable.h"
#include "scene/scene.h"
#include "scene/title.h"
#include "gfx/bands.h"
#include "trajectory/ahead.h"

namespace {

void prereadfirst(Scene& st) {
    Traj& tr = *st.traj;
    markpos(tr);
    readrecord(tr);
    takefirst(st);
    restorepos(tr);
}

bool samepoints(const Pt* a, const Pt* b, int anz) {
    for (int i = 0; i < anz; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

bool samebits(double a, double b) {
    uint64_t u, v;
    std::memcpy(&u, &a, sizeof u);
    std::memcpy(&v, &b, sizeof v);
    return u == v;
}

// Two frames of one playback, whole: the entries beyond anz are the same
// zeros in both (see Frame).
bool sameframe(const Frame& a, const Frame& b) { return std::memcmp(&a, &b, sizeof(Frame)) == 0; }

// Maps the record to the screen. The previous arm and angle rows are those
// of the record before, which were mapped from the same numbers; the first
// record maps the start configuration. The curves go on from the rows of
// prev, the frame of the record before (or what takefirst put there).
void makeframe(Scene& st, Frame& f, const Frame& prev, const Frame* before) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    int anz = tr.anz;
    if (p.wegv == 0)
        f.armmode = ARM_ERASE;
    else
        f.armmode = static_cast<int64_t>(p.nt) % p.wegv == 0 ? ARM_KEEP : ARM_TIPONLY;
    screenpoints(st.scales, tr.ort, anz, f.arm);
    if (before)
        std::memcpy(f.old, before->arm, sizeof(Pt) * anz);
    else
        screenpoints(st.scales, tr.ortalt, anz, f.old);
    f.ortw1 = prev.ortw2;
    f.ortw2 = timecolumn(p.t, p.tf);
    f.galtw2 = prev.gw2;
    f.gw2 = costrow(st.scales, tr.kosten);
    f.galts = prev.gs;
    // A measure as the record before's keeps its row; most measures are,
    // and a distance's row takes a logarithm.
    if (tr.hflag == MODE_MEASURE && !(before && samebits(tr.singul, p.gssingul))) {
        f.gs = measurerow(st.scales, tr.dflag, tr.singul);
        p.gssingul = tr.singul;
    } else {
        f.gs = prev.gs;
    }
    // The rows of the angles before are those mapped for the record before.
    int32_t* rowalt = p.rows[1 - p.cur];
    int32_t* rownew = p.rows[p.cur];
    if (!before) anglerows(st.scales, tr.winkelalt, anz - 1, rowalt);
    anglerows(st.scales, tr.winkel, anz - 1, rownew);
    // A joint whose angle jumped by pi or more leaves a gap, not a stroke
    // across the strip.
    for (int nr = 0; nr <= anz - 2; ++nr) {
        double dw = tr.winkel[nr] - tr.winkelalt[nr];
        bool drawn = dw * dw < pi2;
        f.jalt[nr] = drawn ? rowalt[nr] : NOPOS;
        f.jnew[nr] = drawn ? rownew[nr] : NOPOS;
    }
}

// The pen where drawpoints leaves it, without drawing: at the last point
// on the plane, and on the screen when the last point is.
void pointspen(Scene& st, const Pt* pts) {
    int anz = st.traj->anz;
    if (anz < 1) return;
    for (int i = anz - 1; i >= 0; --i)
        if (pts[i].ok()) {
            moveto(st.dev->scr, low16(pts[i].x), low16(pts[i].y));
            break;
        }
    st.play.penok = pts[anz - 1].ok();
}

// The arm: erased and drawn anew, kept, or only the pen moved to its tip.
// An old arm on the same points as the new one is not painted over first:
// the new arm sets exactly its pixels again.
//
// Where nothing looks at the picture before the next record, the new arm
// of an erasing record is left owed (see payarm): the next record that
// erases it sets every one of its pixels to what lies under it, whatever
// the arm had made of them, and one on the same points owes the same
// pixels in its turn. Only an arm that stays is drawn, once.
void drawrecordarm(Scene& st, const Frame& f) {
    Screen& s = st.dev->scr;
    int anz = st.traj->anz;
    if (f.armmode == ARM_ERASE) {
        setcolor(s, st.colours.colbkg);
        if (!samepoints(f.old, f.arm, anz)) erasepoints(st, f.old);
        setcolor(s, st.colours.colarm);
        st.play.armowed = st.play.armlater;
        if (st.play.armowed)
            pointspen(st, f.arm);
        else
            drawpoints(st, f.arm);
    } else if (f.armmode == ARM_KEEP) {
        setcolor(s, st.colours.colarm);
        drawpoints(st, f.arm);
    } else {
        penmove(st, anz >= 1 ? f.arm[anz - 1] : Pt{NOPOS, NOPOS});
    }
}

void drawtip(Scene& st, const Frame& f) {
    int anz = st.traj->anz;
    setcolor(st.dev->scr, st.colours.colpath);
    if (anz < 1) {
        penmove(st, Pt{NOPOS, NOPOS});
        return;
    }
    layerline(st, f.arm[anz - 1], f.old[anz - 1], st.colours.colpath, st.pattern);
    setlinepattern(st.dev->scr, st.pattern);
    penline(st, f.old[anz - 1]);
    setlinepattern(st.dev->scr, LINE_SOLID);
    tipmark(st, f.arm[anz - 1]);
}

// --joint: the curve of the one joint, in the joint's colour or, in a
// comparison, in the file's colour and pattern.
void onejointcurve(Scene& st, const Frame& f) {
    Screen& s = st.dev->scr;
    int nr = st.joint - 1;
    if (nr > st.traj->anz - 2) return;
    int16_t col = st.colours.colstart;
    for (int k = 0; k <= nr; ++k) col = nextcol(st.colours, col);
    setcolor(s, st.jointown ? st.colours.colpath : col);
    if (st.jointown) setlinepattern(s, st.pattern);
    segment(st, f.ortw1, f.jalt[nr], f.ortw2, f.jnew[nr]);
    setlinepattern(s, LINE_SOLID);
}

// The step of every curve at once, each in its colour: the screen is left
// in the colour and pattern that drawing them one by one would leave.
void drawcurves(Scene& st, const Frame& f) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    Screen& s = st.dev->scr;
    Stroke k[2 + MAXANZ];
    int n = 0;
    auto add = [&](int16_t colour, uint16_t pattern, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (x1 == NOPOS || y1 == NOPOS || x2 == NOPOS || y2 == NOPOS) return;
        k[n++] = Stroke{low16(x1), low16(y1), low16(x2), low16(y2), colour, pattern};
    };
    int16_t last = st.colours.colcost;
    add(last, st.pattern, f.ortw1, f.galtw2, f.ortw2, f.gw2);
    if (tr.hflag == MODE_MEASURE) {
        last = st.colours.colsing;
        add(last, LINE_SOLID, f.ortw1, f.galts, f.ortw2, f.gs);
    }
    if (st.joint == 0) {
        p.col = st.colours.colstart;
        for (int nr = 0; nr <= tr.anz - 2; ++nr) {
            p.col = nextcol(st.colours, p.col);
            last = p.col;
            add(last, LINE_SOLID, f.ortw1, f.jalt[nr], f.ortw2, f.jnew[nr]);
        }
    }
    strokes(s, k, n);
    setcolor(s, last);
    setlinepattern(s, LINE_SOLID);
    if (st.joint != 0) onejointcurve(st, f);
}

// Draws the record. A record whose frame equals the one before draws
// nothing: the same primitives in the same order over a picture they have
// already made leave every pixel as it is. In a file of many records most
// records fall on the pixels of the one before.
void drawrecord(Scene& st) {
    Play& p = st.play;
    Frame& f = p.frame[p.cur];
    const Frame& prev = p.frame[1 - p.cur];
    const Frame* before = p.nt > 0 ? &prev : nullptr;
    makeframe(st, f, prev, before);
    p.cur = 1 - p.cur;
    if (before && sameframe(f, *before)) return;
    drawrecordarm(st, f);
    drawtip(st, f);
    drawcurves(st, f);
}

// The arm the last frame drawn owes, drawn over the picture, and the rest
// of that frame drawn again over it: the very pixels drawing the frame in
// its order would have left, since the rest sets the same pixels to the
// same colours once more and the state of the screen (pen, colour,
// pattern) ends as it did.
void payarm(Scene& st) {
    Play& p = st.play;
    if (!p.armowed) return;
    p.armowed = false;
    const Frame& f = p.frame[1 - p.cur];
    setcolor(st.dev->scr, st.colours.colarm);
    drawpoints(st, f.arm);
    drawtip(st, f);
    drawcurves(st, f);
}

void handover(Scene& st) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    int anz = tr.anz;
    if (anz >= 1) {
        std::memcpy(tr.ortalt, tr.ort, sizeof(double) * 2 * anz);
        std::memcpy(tr.winkelalt, tr.winkel, sizeof(double) * (anz - 1));
    }
    p.nt = static_cast<int32_t>(static_cast<uint32_t>(p.nt) + 1u);
    setrecordinfo(*st.dev, p.nt, p.t);  // the record just drawn, for the window title
    p.t = p.t + p.tjmpdt;
}

// The scales of this file's picture, for the values under the mouse.
void tellscales(Scene& st) {
    const Traj& tr = *st.traj;
    Measure m = measureof(tr.hflag, tr.dflag);
    const char* name = m == Measure::convergence ? st.layout->convlegendtext : "D";
    setreadout(*st.dev, readout_of(st.scales, st.play.tf, m, name));
}

// The records begin: the title says that the program plays, the start
// prompt is taken away.
void startrecords(Scene& st) {
    title_phase(*st.dev, Phase::playing);
    const Layout& l = *st.layout;
    if (st.grflag == 1) bar(st.dev->scr, l.erase[0], l.erase[1], l.erase[2], l.erase[3]);
    seekbase(st);
    setseekable(*st.dev, st.seek.ok);
}

}  // namespace

void startplayback(Scene& st) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    p.tjmpdt = static_cast<double>(tr.tjmp) * tr.dt;
    p.tf = computetf(st.scales, st.fit.on && st.fit.tmax > 0 ? st.fit.tmax : tr.tmax);
    tellscales(st);
    title_phase(*st.dev, Phase::start);
    p.nt = 0;
    p.quit = 0;
    p.t = 0.0;
    p.wegv = st.weg;
    p.frame[0] = p.frame[1] = Frame{};
    p.cur = 0;
    p.armlater = false;
    p.armowed = false;
    prereadfirst(st);
}

void playrecord(Scene& st) {
    drawrecord(st);
    handover(st);
}

void takefirst(Scene& st) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    // The first record's curves start from its own cost and measure rows,
    // at time column 0: the frame before it says so.
    Frame& prev = p.frame[1 - p.cur];
    prev.gw2 = costrow(st.scales, tr.kosten);
    if (tr.anz >= 1) {
        p.sx = tr.ort[tr.anz - 1][0];
        p.sy = tr.ort[tr.anz - 1][1];
    }
    if (tr.hflag == MODE_MEASURE) prev.gs = measurerow(st.scales, tr.dflag, tr.singul);
}

void playanew(Scene& st) {
    startplayback(st);
    startrecords(st);
}

namespace {

// Without a window, the records' lines are drawn in bands on the threads
// the reading may use, the playback's own but one, while the records play.
// A window shows the picture at every refresh, which would wait for the
// bands each time; there the playback draws them itself. A file too small
// to be read ahead is drawn at once too: its lines, though enough to start
// the threads, are over before the threads have paid for their start.
struct RecordBands {
    Screen& s;
    RecordBands(Device& d, const Traj& tr, bool follow) : s(d.scr) {
        int threads = aheadthreads();
        bool small = !follow && fewbehind(tr.robodat.fd, streampos(tr.robodat));
        if (threads > 1 && d.backend == nullptr && !small) bandson(s, threads - 1, follow);
    }
    ~RecordBands() { bandsoff(s); }
};

// Whether nothing but the end of the records looks at the picture: no
// window and no pause the key script could hold in (where a seek can
// come), no recording, no file that is followed (which waits, and fits
// the picture anew).
bool nobodylooks(const Scene& st) {
    return !st.seekable && !st.dev->scr.tracktouch && !st.follow.on;
}

// The records end or a key interrupts them: the arm owed is drawn.
struct ArmOwed {
    Scene& st;
    explicit ArmOwed(Scene& s) : st(s) { st.play.armlater = nobodylooks(st); }
    ~ArmOwed() {
        payarm(st);
        st.play.armlater = false;
    }
};

}  // namespace

Next playback(Scene& st) {
    startplayback(st);
    KeyAction a = takekey(st, KeyPhase::start);
    if (a == KeyAction::gone) return Next::gone;
    playkey(st, a);
    startrecords(st);
    return playrecords(st);
}

Next playrecords(Scene& st) {
    Traj& tr = *st.traj;
    Play& p = st.play;
    RecordBands bands(*st.dev, tr, st.follow.on);
    ArmOwed owed(st);
    // At most one key per record.
    while (p.quit == 0) {
        KeyAction a = pollkey(st, KeyPhase::record);
        if (a != KeyAction::none) payarm(st);
        if (a == KeyAction::gone) return Next::gone;
        playkey(st, a);
        if (p.quit != 0) break;
        // A seek in a pause shows its record, and the pause holds again.
        if (seekasked(st) || viewasked(st)) continue;
        delay(*st.dev, st.wait);
        if (seekasked(st) || viewasked(st)) continue;
        // Following, the end of the data is where the file may grow.
        if (st.follow.on) {
            FollowRead got = followrecord(st);
            if (got == FollowRead::gone) return Next::gone;
            if (got == FollowRead::end) break;
            if (got == FollowRead::seek) {
                if (!seekasked(st)) viewasked(st);
                continue;
            }
            if (fitagain(st)) continue;
        } else if (!readrecord(tr)) {
            break;
        }
        seekkeepfor(st);
        playrecord(st);
    }
    setseekable(*st.dev, false);
    // A window closed during the last delay has had no key read since to
    // tell of it.
    return st.dev->con.closed ? Next::gone : Next::on;
}

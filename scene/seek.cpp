// Seeking in a pause: the picture at any record of the playback, made by
// playing the records again from the picture the records began on, without
// delays and without showing the records between. Nothing is kept per
// record, so a seek costs the same memory in a file of any length; the
// picture is the very one the playback draws, since the same records are
// drawn by the same steps over the same picture.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gfx/bands.h"
#include "scene/scene.h"
#include "trajectory/follow.h"

namespace {

// The picture as the records began, with the whole screen counted as
// drawn on, so that a recording takes it anew.
void restorescreen(Screen& s, const Screen& base) {
    settle(s);
    std::memcpy(s.pix, base.pix, sizeof s.pix);
    s.color = base.color;
    s.fillcolor = base.fillcolor;
    s.curx = base.curx;
    s.cury = base.cury;
    s.blank = false;
    if (s.tracktouch) {
        s.touchl = 0;
        s.toucht = 0;
        s.touchr = static_cast<int16_t>(s.width - 1);
        s.touchb = static_cast<int16_t>(s.height - 1);
    }
}

// Back to the start of the records: the picture, the playback state, the
// arm before the first record and the file at the first record. The delay
// in force and the keep changes stay.
void rewind(Scene& st) {
    SeekBase& b = st.seek;
    Traj& tr = *st.traj;
    restorescreen(st.dev->scr, *b.scr);
    if (st.clean.on) std::memcpy(st.clean.layer->pix, b.layer->pix, sizeof b.layer->pix);
    st.play = b.play;
    std::memcpy(tr.ortalt, b.ortalt, sizeof tr.ortalt);
    std::memcpy(tr.winkelalt, b.winkelalt, sizeof tr.winkelalt);
    restorepos(tr);
    b.cur = 0;
}

// The next record as the playback reads it: following a file, only a
// complete one (and the first record's rows taken as followrecord takes
// them).
bool nextrecord(Scene& st) {
    Traj& tr = *st.traj;
    if (!st.follow.on) return readrecord(tr);
    if (readcomplete(tr) != GrowRead::record) return false;
    if (st.play.nt == 0) takefirst(st);
    return true;
}

}  // namespace

void seekbase(Scene& st) {
    SeekBase& b = st.seek;
    b.ok = false;
    if (b.scr == nullptr || (!st.seekable && !(st.fit.on && st.follow.on))) return;
    const Traj& tr = *st.traj;
    settle(st.dev->scr);
    *b.scr = st.dev->scr;
    b.scr->bands = nullptr;  // a copy, never drawn on
    if (st.clean.on) std::memcpy(b.layer->pix, st.clean.layer->pix, sizeof b.layer->pix);
    b.play = st.play;
    std::memcpy(b.ortalt, tr.ortalt, sizeof b.ortalt);
    std::memcpy(b.winkelalt, tr.winkelalt, sizeof b.winkelalt);
    b.nchanges = 0;
    b.cur = 0;
    b.lost = false;
    b.ok = true;
}

// A change made now, after a seek back, starts the run's history anew
// from here: the changes made at this record and later the first time are
// forgotten.
void seekkeep(Scene& st) {
    SeekBase& b = st.seek;
    if (!b.ok) return;
    int32_t nt = st.play.nt;
    while (b.nchanges > 0 && b.changes[b.nchanges - 1].nt >= nt) --b.nchanges;
    if (b.nchanges == MAXKEEPCHANGES) {
        b.lost = true;
    } else {
        b.changes[b.nchanges++] = KeepChange{nt, st.play.wegv};
    }
    b.cur = b.nchanges;
}

void seekkeepfor(Scene& st) {
    SeekBase& b = st.seek;
    Play& p = st.play;
    while (b.cur < b.nchanges && b.changes[b.cur].nt <= p.nt) p.wegv = b.changes[b.cur++].wegv;
}

bool seekto(Scene& st, int32_t target) {
    if (!st.seek.ok) return false;
    Play& p = st.play;
    if (target < 1) target = 1;
    if (target < p.nt) rewind(st);
    while (p.nt < target) {
        seekkeepfor(st);
        if (!nextrecord(st)) break;
        playrecord(st);
    }
    return true;
}

bool seekasked(Scene& st) {
    double t = 0;
    SeekAsk a = takeseek(*st.dev, t);
    int32_t nt = st.play.nt;
    int32_t target = nt;
    switch (a) {
        case SeekAsk::none: return false;
        case SeekAsk::back: target = nt > 1 ? nt - 1 : nt; break;
        case SeekAsk::first: target = 1; break;
        case SeekAsk::last: target = INT32_MAX; break;
        case SeekAsk::attime: target = recordattime(st, t); break;
    }
    seekto(st, target);
    return true;
}

int32_t recordattime(const Scene& st, double t) {
    double step = st.play.tjmpdt;
    if (!(step > 0) || !(t > 0)) return 1;
    double n = std::floor(t / step + 0.5) + 1;
    return n >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(n);
}

// Reading a trajectory record file: keyword and header with the limit tests,
// obstacle block, start configuration and one record at a time, through the
// stream in Traj::robodat. Only the current record is held; going back to the
// first record or to the head reads the file again.
//
// Counts are read wide and tested before they are narrowed, so that a count
// like 65537 is "too many" instead of wrapping to 1. Whatever count is stored
// lies in 0..MAX (below the range gives 0, above it MAX), so no later read
// can index an array outside its size, also when a file changed between
// readhead and rereadhead; an arm of 0 points reads nothing at all.
#include "trajectory/traj.h"

#include <algorithm>
#include <cstring>

namespace {

struct Keyword {
    const char* word;
    int8_t hflag;
    int16_t dflag;
};

const Keyword keywords[] = {
    {"mit_Hindernis", 1, 0},
    {"periodisch_mit_Hindernis", 2, 0},
    {"mit_H._und_Konvergenz-v", 3, 0},
    {"mit_H._und_Distanz", 3, 1},
};

int16_t countinrange(int64_t v, int16_t max) { return int16_t(std::clamp<int64_t>(v, 0, max)); }

int16_t narrow16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

int32_t narrow32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The counts as array bounds, safe even if a caller stored something odd.
int armpoints(const Traj& tr) { return countinrange(tr.anz, MAXANZ); }
int obstaclepoints(const Traj& tr) { return countinrange(tr.hind, MAXHIND); }

// Each conversion names the value it is for, which only a watch looks at.
bool readreal(Traj& tr, double& x, Field f, int index = 0) {
    if (!tr.watch) return scanreal(tr.robodat, x).status == ScanStatus::ok;
    int64_t from = streampos(tr.robodat);
    ScanResult r = scanreal(tr.robodat, x);
    tr.watch->seen(tr.watch->ctx, Seen{f, index, from, r, x, 0});
    return r.status == ScanStatus::ok;
}

bool readint(Traj& tr, int64_t& x, Field f, int index = 0) {
    if (!tr.watch) return scanint(tr.robodat, x).status == ScanStatus::ok;
    int64_t from = streampos(tr.robodat);
    ScanResult r = scanint(tr.robodat, x);
    tr.watch->seen(tr.watch->ctx, Seen{f, index, from, r, 0, x});
    return r.status == ScanStatus::ok;
}

ScanResult readword(Traj& tr, size_t* toklen) {
    int64_t from = streampos(tr.robodat);
    size_t len = 0;
    ScanResult r = scanword(tr.robodat, tr.string, sizeof tr.string, &len);
    if (toklen) *toklen = len;
    if (tr.watch) tr.watch->seen(tr.watch->ctx, Seen{Field::keyword, 0, from, r, 0, int64_t(len)});
    return r;
}

// x and y of one point; y is not tried when x fails, as in one formatted read.
bool readpoint(Traj& tr, double (&p)[2], Field fx, Field fy, int index) {
    return readreal(tr, p[0], fx, index) && readreal(tr, p[1], fy, index);
}

// A keyword counts only as the whole token, so the token's full length must
// match too (a stored token may have been cut short, or hold a NUL).
void matchkeyword(Traj& tr, size_t toklen) {
    for (const Keyword& k : keywords) {
        if (toklen == std::strlen(k.word) && std::memcmp(tr.string, k.word, toklen) == 0) {
            tr.hflag = k.hflag;
            tr.dflag = k.dflag;
            return;
        }
    }
}

// The obstacle count; a value that is not there leaves the count as it was.
int64_t readcount(Traj& tr) {
    int64_t hind = tr.hind;
    readint(tr, hind, Field::count);
    tr.hind = countinrange(hind, MAXHIND);
    return hind;
}

// anz, tjmp, dt and tmax as one formatted read: it stops at the first value
// that fails. Returns anz as read, before narrowing, for the limit test.
int64_t readheader(Traj& tr) {
    int64_t anz = tr.anz;
    int64_t tjmp = tr.tjmp;
    if (readint(tr, anz, Field::anz) && readint(tr, tjmp, Field::tjmp) &&
        readreal(tr, tr.dt, Field::dt))
        readreal(tr, tr.tmax, Field::tmax);
    tr.anz = countinrange(anz, MAXANZ);
    tr.tjmp = narrow32(tjmp);
    return anz;
}

// Points 1 .. anz-1, the joint angles and the cost: the part of a record that
// readrecord and readcyclic share.
void readrecordrest(Traj& tr, int anz) {
    for (int i = 1; i < anz; ++i) readpoint(tr, tr.ort[i], Field::x, Field::y, i);
    for (int i = 0; i < anz - 1; ++i) readreal(tr, tr.winkel[i], Field::angle, i);
    readreal(tr, tr.kosten, Field::cost);
}

}  // namespace

// The stream's buffer is part of the stream itself, so it cannot be refused;
// the only failure is a file that cannot be opened for reading.
OpenResult opendat(Traj& tr, const char* name) {
    return streamopen(tr.robodat, name) ? OpenResult::ok : OpenResult::cannotopen;
}

void closedat(Traj& tr) { streamclose(tr.robodat); }

HeadResult readhead(Traj& tr) {
    tr.hflag = 0;
    tr.dflag = 0;
    size_t toklen = 0;
    if (readword(tr, &toklen).status == ScanStatus::ok) matchkeyword(tr, toklen);
    // Without a keyword the first token is the first header field.
    if (tr.hflag == 0) streamrewind(tr.robodat);
    if (tr.hflag != 0 && readcount(tr) > MAXHIND) return HeadResult::toomanyobstacles;
    if (readheader(tr) > MAXANZ) return HeadResult::toomanyjoints;
    return HeadResult::ok;
}

void readhind(Traj& tr) {
    int hind = obstaclepoints(tr);
    for (int i = 0; i < hind; ++i) {
        int64_t flag = tr.verb[i];
        if (readpoint(tr, tr.hindp[i], Field::hindx, Field::hindy, i))
            readint(tr, flag, Field::verb, i);
        tr.verb[i] = narrow16(flag);
    }
    // The closing copy of point 0 lets the outline be drawn edge by edge.
    tr.hindp[hind][0] = tr.hindp[0][0];
    tr.hindp[hind][1] = tr.hindp[0][1];
}

void readstart(Traj& tr) {
    int anz = armpoints(tr);
    for (int i = 0; i < anz - 1; ++i) readreal(tr, tr.winkelalt[i], Field::startangle, i);
    for (int i = 0; i < anz; ++i) readpoint(tr, tr.ortalt[i], Field::startx, Field::starty, i);
}

void markpos(Traj& tr) { tr.rpos = streampos(tr.robodat); }

void restorepos(Traj& tr) { streamsetpos(tr.robodat, tr.rpos); }

// The data end where a record's first number is due and none is there:
// at the end of the file, at a Ctrl-Z, or at anything that is no number.
// A record that breaks off later is still delivered; the values missing
// keep those of the record before.
bool readrecord(Traj& tr) {
    int anz = armpoints(tr);
    if (anz == 0 || !readreal(tr, tr.ort[0][0], Field::x)) return false;
    readreal(tr, tr.ort[0][1], Field::y);
    readrecordrest(tr, anz);
    if (tr.hflag == 3) readreal(tr, tr.singul, Field::measure);
    return true;
}

// Like readrecord, but where the data end it starts again at the first
// record. Only periodic files are replayed, and their records carry no
// measure.
void readcyclic(Traj& tr) {
    int anz = armpoints(tr);
    if (anz == 0) return;
    if (!readreal(tr, tr.ort[0][0], Field::x)) {
        restorepos(tr);
        readreal(tr, tr.ort[0][0], Field::x);
    }
    readreal(tr, tr.ort[0][1], Field::y);
    readrecordrest(tr, anz);
}

// Reads the head again for another pass over the same file. The keyword is
// not compared again and no limit is tested; a file that changed in between
// gets its counts held in range like any other.
void rereadhead(Traj& tr) {
    streamrewind(tr.robodat);
    if (tr.hflag != 0 && readword(tr, nullptr).status == ScanStatus::ok) readcount(tr);
    readheader(tr);
}

// As readrecord reads them: nothing for an arm of no points.
int recordnumbers(const Traj& tr) {
    int anz = armpoints(tr);
    return anz == 0 ? 0 : 3 * anz + (tr.hflag == 3 ? 1 : 0);
}

int64_t readobstaclecount(Traj& tr) { return readcount(tr); }

int64_t readarmheader(Traj& tr) { return readheader(tr); }

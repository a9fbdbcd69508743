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
//
// A record is a fixed sequence of fields (the points, the angles, the cost,
// in mode 3 the measure). The fast ways take the fields from the front of
// the record as long as they are whole reals; number-by-number reading then
// goes on with the field where they stopped, from the byte behind the last
// field taken, so that every record reads as if read number by number.
// With a watch set, every field is read number by number, each conversion
// told to the watch with the field it is for.
#include "trajectory/traj.h"

#include <algorithm>
#include <cstring>

#include "trajectory/scan.h"

namespace {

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
    for (const FileForm& f : FORMS) {
        if (f.keyword[0] == 0) continue;
        if (toklen == std::strlen(f.keyword) && std::memcmp(tr.string, f.keyword, toklen) == 0) {
            tr.hflag = f.mode;
            tr.dflag = dflagof(f);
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

// ---- the fields of a record ----

constexpr int MAXFIELDS = 3 * MAXANZ + 1;
static_assert(STREAMPAD >= SCANPAD, "the stream's buffer has room for the scanners' loads");

// Fields k .. n-1 of a record number by number, after fields 0 .. k-1
// (k >= 1) have been read. In reading order the fields are x and y of each
// point, the joint angles, the cost and the measure; the y of a point is not
// tried when its x fails, as in one formatted read, and point 0 is read as
// two single reads.
void readfields(Traj& tr, int k, int n) {
    int anz = armpoints(tr);
    int i = k;
    if (i < 2 * anz && i % 2 == 1) readreal(tr, tr.ort[i / 2][1], Field::y, i / 2), ++i;
    for (; i < 2 * anz; i += 2) readpoint(tr, tr.ort[i / 2], Field::x, Field::y, i / 2);
    for (; i < 3 * anz - 1; ++i) readreal(tr, tr.winkel[i - 2 * anz], Field::angle, i - 2 * anz);
    if (i == 3 * anz - 1 && i < n) readreal(tr, tr.kosten, Field::cost), ++i;
    if (i == 3 * anz && i < n) readreal(tr, tr.singul, Field::measure);
}

// Stores the first n fields of a record.
// (Copied four by four: a record is a few dozen values, fewer than a call
// of memcpy is worth.)
void copyvalues(double* to, const double* from, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(to + i, from + i, 4 * sizeof(double));
    for (; i < n; ++i) to[i] = from[i];
}

void storefields(Traj& tr, const double* v, int n) {
    int anz = armpoints(tr);
    int points = std::min(n, 2 * anz);
    copyvalues(tr.ort[0], v, points);
    if (n > 2 * anz) copyvalues(tr.winkel, v + 2 * anz, std::min(n, 3 * anz - 1) - 2 * anz);
    if (n > 3 * anz - 1) tr.kosten = v[3 * anz - 1];
    if (n > 3 * anz) tr.singul = v[3 * anz];
}

// Reading ahead goes on only while the stream stands where it left it:
// whoever moved the stream in between reads on from there number by number.
bool aheadgoeson(Traj& tr) {
    if (!tr.ahead.a || !aheadrunning(tr.ahead)) return false;
    const Stream& s = tr.robodat;
    if (s.base == tr.aheadpos && s.len == 0 && s.cur == 0 && s.stop == StreamStop::none) return true;
    aheadstop(tr.ahead);
    return false;
}

// Starts reading ahead where the stream stands, once after markpos or
// restorepos.
bool aheadbegins(Traj& tr) {
    if (!tr.aheadok) return false;
    tr.aheadok = false;
    int64_t pos = streampos(tr.robodat);
    if (!aheadstart(tr.ahead, tr.robodat.fd, pos)) return false;
    streamsetpos(tr.robodat, pos);
    tr.aheadpos = pos;
    return true;
}

// The values of the next tokens in the stream's buffer, converted a batch
// at a time: they stay good while the stream stands where the last value
// taken left it, in the same filling of the buffer.
bool batchgood(const Traj& tr) {
    const Stream& s = tr.robodat;
    const TokenBatch& b = tr.batch;
    return b.next < b.n && s.filling == b.filling && s.cur == b.cur;
}

// A batch of mostly careful tokens pauses the batches (see TokenBatch); a
// batch cut short by the end of the buffer says little either way.
void weighbatch(TokenBatch& b, const TokenRun& r) {
    if (r.n < TokenBatch::SIZE / 8) return;
    if (r.careful * 2 <= r.n) {
        b.pausenext = TokenBatch::PAUSEMIN;
        return;
    }
    b.pause = b.pausenext;
    b.pausenext = std::min(2 * b.pausenext, TokenBatch::PAUSEMAX);
}

// The next tokens of the buffer that are whole reals, up to n: as many as
// the batch holds, then a new batch from where the stream stands.
int buffered(Traj& tr, double* v, int n) {
    Stream& s = tr.robodat;
    TokenBatch& b = tr.batch;
    int got = 0;
    while (got < n) {
        if (!batchgood(tr)) {
            const char* end = s.buf + s.len;
            TokenRun r = scantokens(s.buf + s.cur, end, end, TokenBatch::SIZE, b.vals, b.ends, s.buf);
            weighbatch(b, r);
            if (r.n == 0) break;
            b.n = r.n;
            b.next = 0;
            b.filling = s.filling;
        }
        int k = std::min(b.n - b.next, n - got);
        std::memcpy(v + got, b.vals + b.next, sizeof(double) * size_t(k));
        got += k;
        b.next += k;
        s.cur = b.ends[b.next - 1];
        b.cur = s.cur;
    }
    return got;
}

// The next n values of the batch in place, when it holds them all (as it
// does for nearly every record), taken as buffered takes them; else null.
const double* batchrecord(Traj& tr, int n) {
    TokenBatch& b = tr.batch;
    if (!batchgood(tr) || b.n - b.next < n) return nullptr;
    const double* v = b.vals + b.next;
    b.next += n;
    tr.robodat.cur = b.ends[b.next - 1];
    b.cur = tr.robodat.cur;
    return v;
}

// Fields 0 .. n-1 as far as the fast ways take them; returns how many, each
// stored, with the stream behind the last one. A watch must be told of every
// conversion, so with a watch the fast ways take nothing.
int fastfields(Traj& tr, int n) {
    if (tr.watch || scankind() == ScanKind::none) return 0;
    double v[MAXFIELDS];
    int got;
    if (aheadgoeson(tr) || aheadbegins(tr)) {
        int64_t behind = 0;
        const double* all = aheadnext(tr.ahead, n, behind);
        if (all) {
            storefields(tr, all, n);
            got = n;
        } else {
            got = aheadtake(tr.ahead, v, n, behind);
            storefields(tr, v, got);
        }
        streamsetpos(tr.robodat, behind);
        tr.aheadpos = behind;
        return got;
    } else if (const double* all = batchrecord(tr, n)) {
        storefields(tr, all, n);
        return n;
    } else if (tr.batch.pause > 0 && !batchgood(tr)) {
        --tr.batch.pause;
        return 0;
    } else {
        got = buffered(tr, v, n);
    }
    storefields(tr, v, got);
    return got;
}

void stopahead(Traj& tr) {
    aheadstop(tr.ahead);
    tr.aheadok = false;
}

}  // namespace

// The stream's buffer is part of the stream itself, so it cannot be refused;
// the only failure is a file that cannot be opened for reading.
OpenResult opendat(Traj& tr, const char* name) {
    stopahead(tr);
    return streamopen(tr.robodat, name) ? OpenResult::ok : OpenResult::cannotopen;
}

void closedat(Traj& tr) {
    stopahead(tr);
    streamclose(tr.robodat);
}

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

void markpos(Traj& tr) {
    tr.rpos = streampos(tr.robodat);
    tr.aheadok = true;
}

// Back at the first record, reading ahead starts again; while it has not
// left its first block since it began there, it only goes back in it.
void restorepos(Traj& tr) {
    if (aheadgoeson(tr) && aheadorigin(tr.ahead) == tr.rpos && aheadrewind(tr.ahead)) {
        streamsetpos(tr.robodat, tr.rpos);
        tr.aheadpos = tr.rpos;
        return;
    }
    aheadstop(tr.ahead);
    streamsetpos(tr.robodat, tr.rpos);
    tr.aheadok = true;
}

// The data end where a record's first number is due and none is there:
// at the end of the file, at a Ctrl-Z, or at anything that is no number.
// A record that breaks off later is still delivered; the values missing
// keep those of the record before.
bool readrecord(Traj& tr) {
    int anz = armpoints(tr);
    if (anz == 0) return false;
    int n = 3 * anz + (tr.hflag == 3);
    int got = fastfields(tr, n);
    if (got == n) return true;
    if (got == 0 && !readreal(tr, tr.ort[0][0], Field::x)) return false;
    readfields(tr, std::max(got, 1), n);
    return true;
}

// Like readrecord, but where the data end it starts again at the first
// record. Only periodic files are replayed, and their records carry no
// measure.
void readcyclic(Traj& tr) {
    int anz = armpoints(tr);
    if (anz == 0) return;
    int n = 3 * anz;
    int got = fastfields(tr, n);
    if (got == 0 && !readreal(tr, tr.ort[0][0], Field::x)) {
        restorepos(tr);
        got = fastfields(tr, n);
        if (got == 0) readreal(tr, tr.ort[0][0], Field::x);
    }
    readfields(tr, std::max(got, 1), n);
}

// Reads the head again for another pass over the same file. The keyword is
// not compared again and no limit is tested; a file that changed in between
// gets its counts held in range like any other.
void rereadhead(Traj& tr) {
    stopahead(tr);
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

// One reading of the file, as the viewer reads it or under an assumption
// (another count, a keyword before it, no obstacle count, the two lines
// after the keyword swapped, whole numbers written as reals, no byte-order
// mark).
#include "tools/check/check.h"

namespace checker {

// Whether the number at offset off is written as a plain whole number:
// digits with an optional sign, nothing else.
static bool plainwhole(ByteView& z, int64_t off) {
    int c = byteat(z, off);
    if (c == '+' || c == '-') c = byteat(z, ++off);
    if (!digit(c)) return false;
    while (digit(c)) c = byteat(z, ++off);
    return c < 0 || c == CTRLZ || iswhite(c);
}

// Whether the next number is a whole one (written plainly or not) within
// limit; one written otherwise is remembered for the message.
static bool readwhole(Check& p, double& v, double limit, bool& written) {
    Pass& l = *p.l;
    int64_t at = tokenstart(p.z, streampos(p.tr.robodat));
    if (scanreal(p.tr.robodat, v).status != ScanStatus::ok) return false;
    if (!(v == std::floor(v) && std::fabs(v) <= limit)) return false;
    if (plainwhole(p.z, at)) return true;
    written = true;
    if (l.wholeat < 0) {
        l.wholeat = at;
        tokentext(p.z, at, l.wholetext, sizeof l.wholetext);
    }
    return true;
}

// The obstacle count (with a keyword), anz and tjmp read as reals, as a
// program writes them that writes every number with a point or exponent
// ("3.0", "3.000000000000000000e+00"); each must be whole and in range.
// So is the obstacle block, whose connect flags are whole numbers too. The
// first number so written is remembered for the message.
static bool readwholeheader(Check& p) {
    Pass& l = *p.l;
    Traj& tr = p.tr;
    char word[40];
    if (l.reading.hflag != 0) scanword(tr.robodat, word, sizeof word);
    tr.hflag = l.hflag = l.reading.hflag;
    tr.dflag = l.dflag = l.reading.dflag;
    double count = 0, anz = 0, tjmp = 0;
    if (l.hflag != 0 && !readwhole(p, count, MAXHIND, l.wholecount)) return false;
    if (!readwhole(p, anz, MAXANZ, l.wholeanz) || !readwhole(p, tjmp, 1e9, l.wholetjmp)) return false;
    if (scanreal(tr.robodat, l.dt).status != ScanStatus::ok ||
        scanreal(tr.robodat, l.tmax).status != ScanStatus::ok)
        return false;
    l.hind = int64_t(count);
    l.anz = int64_t(anz);
    l.tjmp = int64_t(tjmp);
    if (l.hind < 0 || l.anz < 1 || l.tjmp < 1) return false;
    l.headerread = true;
    l.headerend = streampos(tr.robodat);
    l.headerline = endsline(p.z, l.headerend);
    for (int64_t i = 0; i < l.hind; i++) {
        double x, y, flag;
        if (scanreal(tr.robodat, x).status != ScanStatus::ok ||
            scanreal(tr.robodat, y).status != ScanStatus::ok ||
            !readwhole(p, flag, INT16_MAX, l.wholeflags))
            return false;
    }
    if (l.wholeat < 0) return false;
    // The obstacle block is read: the reader goes on with the start.
    tr.hind = 0;
    tr.anz = int16_t(l.anz);
    tr.tjmp = int32_t(l.tjmp);
    tr.dt = l.dt;
    tr.tmax = l.tmax;
    return true;
}

// Keyword, obstacle count and header in the reading's way. False when
// nothing more is read: the viewer stops with an error, or the reading
// cannot be made.
static bool readheaderway(Check& p) {
    Pass& l = *p.l;
    Traj& tr = p.tr;
    switch (l.reading.way) {
        case Way::viewer:
        case Way::anzplus:
        case Way::anzminus: {
            HeadResult h = readhead(tr);
            l.hflag = tr.hflag;
            l.dflag = tr.dflag;
            if (tr.hflag == 0 && l.wordlength > 0 && l.reading.way == Way::viewer)
                nearkeyword(p, tr.string, size_t(l.wordlength));
            if (h != HeadResult::ok) return false;
            if (l.reading.way == Way::viewer) return true;
            int64_t anz = l.anz + (l.reading.way == Way::anzplus ? 1 : -1);
            if (!l.headerread || anz < 1 || anz > MAXANZ) break;
            tr.anz = int16_t(anz);
            l.anz = anz;
            return true;
        }
        case Way::withkeyword:
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            if (readobstaclecount(tr) > MAXHIND || readarmheader(tr) > MAXANZ) break;
            return l.headerread && l.anz >= 1;
        case Way::withoutcount: {
            char word[40];
            scanword(tr.robodat, word, sizeof word);
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            if (readarmheader(tr) > MAXANZ || !l.headerread || l.anz < 1) break;
            tr.hind = l.reading.hind;
            l.hind = l.reading.hind;
            return true;
        }
        case Way::othercount: {
            char word[40];
            scanword(tr.robodat, word, sizeof word);
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            readobstaclecount(tr);
            tr.hind = l.reading.hind;
            l.hind = l.reading.hind;
            // Only a header that ends its line lets the blocks after it
            // tell a right count from a wrong one.
            if (readarmheader(tr) > MAXANZ || !l.headerread || l.anz < 1 || !l.headerline) break;
            return true;
        }
        case Way::swappedlines: {
            char word[40];
            scanword(tr.robodat, word, sizeof word);
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            if (readarmheader(tr) > MAXANZ || !l.headerread || l.anz < 1 || !l.headerline) break;
            if (readobstaclecount(tr) > MAXHIND || l.hind < 0) break;
            // The header now ends behind the count, which stands on a line
            // of its own.
            l.headerend = streampos(tr.robodat);
            l.headerline = endsline(p.z, l.headerend);
            if (!l.headerline) break;
            return true;
        }
        case Way::wholeheader:
            if (!readwholeheader(p)) break;
            return true;
        case Way::withoutbom: {
            char word[40];
            size_t len = 0;
            streamsetpos(tr.robodat, 3);
            scanword(tr.robodat, word, sizeof word, &len);
            keywordform(len < sizeof word ? word : "", l.hflag, l.dflag);
            tr.hflag = l.hflag;
            tr.dflag = l.dflag;
            if (l.hflag == 0) streamsetpos(tr.robodat, 3);
            if (l.hflag != 0 && readobstaclecount(tr) > MAXHIND) break;
            if (readarmheader(tr) > MAXANZ || !l.headerread || l.anz < 1) break;
            return true;
        }
    }
    l.unfit = true;
    return false;
}

// A reading under another assumption ends where it goes astray, or after
// its first record when nothing in it could go astray (see fitsbetter).
static bool givesup(const Pass& l) {
    if (l.reading.way == Way::viewer) return false;
    return l.derail != never || (l.records >= 1 && !l.linewise && !l.rigidtested);
}

void readpass(Check& p, Pass& l) {
    Traj& tr = p.tr;
    l.digits = p.digits;
    p.l = &l;
    streamrewind(tr.robodat);
    tr.hflag = 0;
    tr.dflag = 0;
    tr.anz = 0;
    tr.hind = 0;
    tr.tjmp = 0;
    tr.dt = 0;
    tr.tmax = 0;
    p.watch = Watch{seen, &p};
    tr.watch = &p.watch;
    if (readheaderway(p)) {
        if (tr.hflag != 0) {
            l.broken = false;
            readhind(tr);
            if (tr.hind > 0) sectionend(l, p.z);
        }
        l.broken = false;
        readstart(tr);
        l.startread = !l.broken && tr.anz > 0;
        if (tr.anz > 0) sectionend(l, p.z);
        while (!givesup(l) && readrecord(tr)) recordend(p);
        afterctrlz(p);
    }
    tr.watch = nullptr;
}

}  // namespace checker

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

// The obstacle count (with a keyword), anz and tjmp read as reals, as a
// program writes them that writes every number with a point or exponent
// ("3.0", "3.000000000000000000e+00"); each must be whole and in range.
// The first one so written is remembered for the message.
static bool readwholeheader(Check& p) {
    Pass& l = *p.l;
    Traj& tr = p.tr;
    char word[40];
    if (l.reading.hflag != 0) scanword(tr.robodat, word, sizeof word);
    tr.hflag = l.hflag = l.reading.hflag;
    tr.dflag = l.dflag = l.reading.dflag;
    int n = l.hflag != 0 ? 5 : 4;
    double v[5];
    for (int i = 0; i < n; i++) {
        int64_t at = tokenstart(p.z, streampos(tr.robodat));
        if (scanreal(tr.robodat, v[i]).status != ScanStatus::ok) return false;
        bool whole = i < n - 2;
        if (!whole) continue;
        if (!(v[i] == std::floor(v[i]) && std::fabs(v[i]) < 1e9)) return false;
        if (plainwhole(p.z, at)) continue;
        if (l.wholeat < 0) {
            l.wholeat = at;
            tokentext(p.z, at, l.wholetext, sizeof l.wholetext);
        }
        bool count = l.hflag != 0 && i == 0;
        (count ? l.wholecount : i == n - 4 ? l.wholeanz : l.wholetjmp) = true;
    }
    if (l.wholeat < 0) return false;
    double* h = l.hflag != 0 ? v + 1 : v;
    l.hind = l.hflag != 0 ? int64_t(v[0]) : 0;
    l.anz = int64_t(h[0]);
    l.tjmp = int64_t(h[1]);
    l.dt = h[2];
    l.tmax = h[3];
    if (l.hind < 0 || l.hind > MAXHIND || l.anz < 1 || l.anz > MAXANZ || l.tjmp < 1) return false;
    tr.hind = int16_t(l.hind);
    tr.anz = int16_t(l.anz);
    tr.tjmp = int32_t(l.tjmp);
    tr.dt = l.dt;
    tr.tmax = l.tmax;
    l.headerread = true;
    l.headerend = streampos(tr.robodat);
    l.headerline = endsline(p.z, l.headerend);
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

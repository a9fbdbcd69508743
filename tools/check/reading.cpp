// One reading of the file, as the viewer reads it or under an assumption
// (another count, a keyword before it, no obstacle count).
#include "tools/check/check.h"

namespace checker {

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

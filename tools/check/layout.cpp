// The layout in lines: a record that misses its line, a section that does
// not end its line, and data behind a Ctrl-Z.
#include "tools/check/check.h"

namespace checker {

// A record that ends inside a line, where the first one stood on lines of
// its own: its line holds a number too many or too few, and every record
// after it is shifted, and so are its own values from the place of that
// number on. The finding stands where the record's values first look wrong
// (without any such, at the number left over, or at the record's start);
// all from the record's start on follows from it.
static void recordlayout(Check& p) {
    Pass& l = *p.l;
    if (l.layoutoff) return;
    int64_t n = recordnumbers(p.tr);
    bool startsline = haslineend(p.z, l.recordfrom, l.recordat);
    bool closesline = endsline(p.z, l.stop);
    bool wraps = haslineend(p.z, l.recordat, l.stop);
    if (l.records == 1) {
        if (!startsline) {
            l.layoutoff = true;
        } else if (closesline) {
            l.linewise = true;
            l.oneline = !wraps;
        } else {
            // The first record ends inside a line. Lines of whole records,
            // or of a few numbers each, are a layout of their own; a line
            // of a few numbers more or less than a record (a measure, a
            // point, a point and its angle) is one that misses its record.
            l.layoutoff = true;
            int64_t m = tokensonline(p.z, l.recordat);
            if (m < 3 || std::abs(m - n) > 3 || (m > n && m % n == 0)) return;
            const char* hint = "";
            if (l.hasmeasure && m == n - 1) hint = tr(": fehlt das Maß am Ende?");
            if (!l.hasmeasure && m == n + 1)
                hint = tr(": ein Maß am Ende, doch kein Schlüsselwort, das eines ankündigt?");
            l.suspectat = l.recordodd != never ? l.recordodd
                          : m > n              ? tokenstart(p.z, l.stop)
                                               : l.recordat;
            l.suspectfrom = l.recordat;
            std::snprintf(l.suspecttext, sizeof l.suspecttext, tr("die Zeile von Datensatz 1 "
                          "enthält %lld Zahlen, ein Datensatz hat %lld%s"),
                          static_cast<long long>(m), static_cast<long long>(n), hint);
            l.suspect = true;
        }
        return;
    }
    if (!l.linewise || (startsline && closesline)) return;
    l.layoutoff = true;
    int64_t m = tokensonline(p.z, l.recordat);
    long long line = placeof(p.z, l.recordat).line;
    int64_t oddat = l.recordodd != never ? l.recordodd : l.recordat;
    if (l.oneline && !wraps) {
        int64_t more = m - n;
        char counttext[32];
        if (more == 1) std::snprintf(counttext, sizeof counttext, "%s", tr("eine Zahl"));
        else
            std::snprintf(counttext, sizeof counttext, tr("%lld Zahlen"), static_cast<long long>(more));
        int64_t off = l.recordodd != never ? l.recordodd : tokenstart(p.z, l.stop);
        turningpoint(p, linefit, off, l.recordat, "Zeile %lld enthält %lld Zahlen, "
                     "ein Datensatz hat %lld: %s zu viel, alles danach ist verschoben", line,
                     static_cast<long long>(m), static_cast<long long>(n), counttext);
    } else if (l.oneline) {
        turningpoint(p, linefit, oddat, l.recordat, "Zeile %lld enthält nur %lld Zahlen, ein "
                     "Datensatz hat %lld: fehlt %s? Alles danach ist verschoben", line,
                     static_cast<long long>(m), static_cast<long long>(n),
                     n - m == 1 ? tr("eine Zahl") : tr("etwas"));
    } else {
        turningpoint(p, linefit, oddat, l.recordat,
                     "Datensatz %lld endet mitten in einer Zeile, die "
                     "Datensätze davor am Zeilenende: eine Zahl zu viel oder zu wenig in seinen "
                     "Zeilen? Alles danach ist verschoben",
                     static_cast<long long>(l.records));
    }
}

// A section of a file laid out in lines ends its line. Where it does not,
// the reading has gone astray; it is no finding of its own, but tells
// readings with a count changed apart.
void sectionend(Pass& l, ByteView& z) {
    if (l.headerline && !l.broken && !endsline(z, l.stop) && l.stop < l.derail)
        l.derail = l.stop;
}

void recordend(Check& p) {
    Pass& l = *p.l;
    if (l.purpose == Purpose::digits) return;
    int32_t tjmp = static_cast<int32_t>(std::clamp<int64_t>(l.tjmp, INT32_MIN, INT32_MAX));
    double tjmpdt = static_cast<double>(tjmp) * l.dt;
    // The time is accumulated record by record, as the viewer does.
    l.t += tjmpdt;
    if (l.broken) return;
    recordlayout(p);
    if (l.reading.way == Way::viewer) checkorder(p);
    if (l.purpose == Purpose::report) recordfigures(p);
    if (l.records == 1) {
        std::copy(l.points, l.points + MAXANZ, l.record1);
        l.record1read = true;
        l.record1end = l.stop;
    }
    if (l.derail == never) l.cleanrecords++;
}

// Data behind a Ctrl-Z are never read.
void afterctrlz(Check& p) {
    Pass& l = *p.l;
    if (l.endat < 0 || byteat(p.z, l.endat) != CTRLZ) return;
    for (int64_t off = l.endat + 1;; off++) {
        int c = byteat(p.z, off);
        if (c < 0) return;
        if (c != CTRLZ && !iswhite(c)) break;
    }
    finding(p, ctrlz, l.endat, "Strg-Z beendet hier die Daten, dahinter steht noch etwas: der "
            "Betrachter liest es nicht");
}

}  // namespace checker

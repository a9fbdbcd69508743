// The rigid arm: a link keeps its length from the start configuration on,
// also in records read as if their angles stood before their points.
#include "tools/check/check.h"

namespace checker {

static double linklength(const Point& a, const Point& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Whether two lengths of one link, each from two written points, are the
// same within what writing the points may have changed.
bool samelength(const Point* a, const Point* b, int j) {
    double la = linklength(a[j], a[j + 1]), lb = linklength(b[j], b[j + 1]);
    if (!std::isfinite(la) || !std::isfinite(lb)) return true;
    double tolerance = 1e-6 * std::max(la, lb) + a[j].error + a[j + 1].error + b[j].error +
                      b[j + 1].error;
    return std::fabs(la - lb) <= tolerance;
}

// The link that ends at point i of the current record, held against the
// start configuration: an arm keeps the lengths of its links. Told once.
void checklink(Check& p, int i) {
    Pass& l = *p.l;
    if (i < 1 || !l.startread || l.rigidtold) return;
    if (linklength(l.startpoint[i - 1], l.startpoint[i]) > 0) l.rigidtested = true;
    if (samelength(l.points, l.startpoint, i - 1)) return;
    l.rigidtold = true;
    double now = linklength(l.points[i - 1], l.points[i]);
    double before = linklength(l.startpoint[i - 1], l.startpoint[i]);
    finding(p, rigid, l.points[i].off, "Datensatz %lld: Glied %d ist %.6g lang, in der "
            "Startkonfiguration%s %.6g: die Glieder eines Arms behalten ihre Länge",
            static_cast<long long>(l.records), i, now,
            l.records > 1 ? tr(" und allen Datensätzen davor") : "", before);
}

// The tip path and the change of the links' lengths for a table row: the
// path runs from the start configuration's tip through each record's tip,
// as the viewer draws it.
void recordfigures(Check& p) {
    Pass& l = *p.l;
    int anz = p.tr.anz;
    if (anz < 1) return;
    if (l.records == 1) {
        l.firsttime = l.tlast;
        l.lasttip = l.startpoint[anz - 1];
    }
    const Point& tip = l.points[anz - 1];
    l.tippath += linklength(l.lasttip, tip);
    l.lasttip = tip;
    if (!l.startread) return;
    for (int j = 0; j + 1 < anz; j++) {
        double change = std::fabs(linklength(l.points[j], l.points[j + 1]) -
                                  linklength(l.startpoint[j], l.startpoint[j + 1]));
        if (change > l.maxlinkchange) l.maxlinkchange = change;
    }
}

// Whether the current record, read with its angles before its points, has
// the links of the start configuration. Held from the first record on,
// and only when the first, standing on lines of its own, has a link that
// changes as it is read: a cause only when every record so read fits, and
// when the records as they stand do not even keep their links among
// themselves (else it is the start configuration that is written
// otherwise).
void checkorder(Check& p) {
    Pass& l = *p.l;
    int anz = p.tr.anz;
    if (l.records == 1) {
        l.firstrecord = l.recordat;
        l.anglesfirst = anz >= 2 && l.startread && l.rigidtold && l.rigidtested &&
                        l.linewise && l.numbersread >= 3 * anz;
    }
    if (!l.anglesfirst) return;
    Point q[MAXANZ];
    for (int i = 0; i < anz; i++) {
        int k = anz - 1 + 2 * i;
        q[i].x = l.recordvalues[k];
        q[i].y = l.recordvalues[k + 1];
        q[i].error = std::hypot(roundingerror(p.z, l.recordoffs[k], l.digits),
                                roundingerror(p.z, l.recordoffs[k + 1], l.digits));
    }
    for (int j = 0; j + 1 < anz; j++)
        if (!samelength(q, l.startpoint, j)) {
            l.anglesfirst = false;
            return;
        }
    if (l.records >= 2)
        for (int j = 0; j + 1 < anz && !l.asreadvaries; j++)
            l.asreadvaries = !samelength(l.points, l.record1, j);
}

}  // namespace checker

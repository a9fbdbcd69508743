// Where the values of a file land on the screens of both programs: points,
// angles, cost, measure and time outside what is drawn.
#include "tools/check/check.h"

namespace checker {

// The scales of each program, with which its picture is drawn.
struct Screen {
    const char* program;
    Scales scales;
};
const Screen screens[] = {{"armplot1", scales_of(profile_svga)},
                          {"armplot", scales_of(profile_vga)}};

// Names the programs on whose screen the test fails; false when it holds
// in all of them.
template <class Test>
bool failingprograms(char* out, size_t cap, Test test) {
    out[0] = 0;
    for (const Screen& pr : screens)
        if (!test(pr.scales)) {
            if (out[0]) std::strncat(out, tr(" und "), cap - std::strlen(out) - 1);
            std::strncat(out, pr.program, cap - std::strlen(out) - 1);
        }
    return out[0] != 0;
}

// Whether the test holds for every program; the common case, without
// building any text.
template <class Test>
inline bool inall(Test test) {
    for (const Screen& pr : screens)
        if (!test(pr.scales)) return false;
    return true;
}

const char* namevalue(const ValueName& n, char* out, size_t cap) {
    if (n.record > 0)
        std::snprintf(out, cap, tr("Datensatz %lld: %s %lld"), static_cast<long long>(n.record),
                      tr(n.word), static_cast<long long>(n.number));
    else
        std::snprintf(out, cap, "%s %lld", tr(n.word), static_cast<long long>(n.number));
    return out;
}

// A number the reader made infinite (a decimal beyond the range of double)
// has no place on the screen.
bool finitevalue(Check& p, double v) {
    if (std::isfinite(v)) return true;
    char t[40];
    tokentext(p.z, p.l->tokenat, t, sizeof t);
    finding(p, infinite, p.l->tokenat, "»%s« liegt außerhalb des Zahlbereichs: kein Bildpunkt", t);
    return false;
}

void pointvalue(Check& p, const ValueName& what, double x, double y, int64_t off) {
    auto test = [&](const Scales& s) {
        return truncatesinto(worldcolumn(s, x), 0, s.p->width - 1) &&
               truncatesinto(worldrow(s, y), 0, s.p->height - 1);
    };
    char where[40], name[64];
    if (inall(test) || !failingprograms(where, sizeof where, test)) return;
    finding(p, offscreen, off, "%s (%g, %g) liegt außerhalb des Bildschirms von %s",
            namevalue(what, name, sizeof name), x, y, where);
}

// The angle strip spans -pi to pi in both profiles; only the truncation of
// the scaled angle decides about the last pixel.
void anglevalue(Check& p, const ValueName& what, double a) {
    Pass& l = *p.l;
    if (!finitevalue(p, a)) return;
    l.anglecount++;
    l.maxabs = std::max(l.maxabs, std::fabs(a));
    if (a > -pi && a < pi) return;
    if (l.beyond++ == 0) {
        l.beyondat = l.tokenat;
        l.beyondvalue = a;
        namevalue(what, l.beyondname, sizeof l.beyondname);
    }
    char where[40], name[64];
    if (failingprograms(where, sizeof where, [&](const Scales& s) {
            return truncatesinto(angleoffset(s, a), -s.p->halfheight, s.p->halfheight);
        }))
        finding(p, anglestrip, l.tokenat, "%s = %g liegt außerhalb des Winkelstreifens von %s "
                "(-pi bis pi)", namevalue(what, name, sizeof name), a, where);
}

// Cost and measure rise from the base row of the strip to its top.
static bool instrip(const Scales& s, double offset) {
    return truncatesinto(offset, 0, 2 * s.p->halfheight);
}

void costvalue(Check& p, double k) {
    if (!finitevalue(p, k)) return;
    auto test = [&](const Scales& s) { return instrip(s, costoffset(s, k)); };
    char where[40];
    if (!inall(test) && failingprograms(where, sizeof where, test))
        finding(p, coststrip, p.l->tokenat, "Datensatz %lld: Kosten %g liegen außerhalb des "
                "Streifens von %s", static_cast<long long>(p.l->records), k, where);
}

void measurevalue(Check& p, double s) {
    Pass& l = *p.l;
    if (!finitevalue(p, s)) return;
    auto distance = [&](const Scales& sc) { return instrip(sc, measureoffset(sc, 1, s)); };
    auto convergence = [&](const Scales& sc) { return instrip(sc, measureoffset(sc, 0, s)); };
    char where[40];
    // A distance between 0 and 10^20 stays low in the strip of both
    // programs; the logarithm is needed only outside that.
    bool ok = l.dflag ? (s >= 0 && s < 1e20) || inall(distance) : inall(convergence);
    if (!ok && (l.dflag ? failingprograms(where, sizeof where, distance)
                        : failingprograms(where, sizeof where, convergence)))
        finding(p, measurestrip, l.tokenat,
                "Datensatz %lld: %s %g liegt außerhalb des Streifens von %s",
                static_cast<long long>(l.records), l.dflag ? tr("Distanz") : tr("Konvergenzwert"), s,
                where);
}

void timevalue(Check& p, double t, int64_t off) {
    Pass& l = *p.l;
    if (!(l.tmax > 0) || !std::isfinite(l.tmax)) return;
    auto test = [&](const Scales& s) {
        return truncatesinto(timeoffset(t, computetf(s, l.tmax)), 0, s.p->width - 1);
    };
    char where[40];
    if (!inall(test) && failingprograms(where, sizeof where, test))
        finding(p, pasttmax, off,
                "Datensatz %lld: Zeit %g liegt hinter tmax = %g, rechts außerhalb "
                "des Streifens von %s",
                static_cast<long long>(l.records), t, l.tmax, where);
}

}  // namespace checker

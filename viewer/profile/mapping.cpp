// The mappings from trajectory values to 16-bit screen coordinates.
#include "viewer/profile/mapping.h"

#include <cmath>
#include <cstdio>

const double pi2 = pi * pi;

namespace {

// base - offset in 16-bit arithmetic, as the strip rows are formed.
int32_t fromrow(int16_t base, int32_t offset) {
    if (offset == NOPOS) return NOPOS;
    return static_cast<int16_t>(static_cast<uint16_t>(base - offset));
}

}  // namespace

Scales scales_of(const Profile& p) {
    return Scales{&p, p.mx, p.my, p.zoom, p.halfheight / pi};
}

int32_t trunc16(double v) {
    constexpr double two63 = 9223372036854775808.0;
    if (!(v > -two63 && v < two63)) return NOPOS;
    auto i = static_cast<int64_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(i)));
}

Pt screenpoint(const Scales& s, double x, double y) {
    Pt q{trunc16(s.mx + s.zoom * x), trunc16(s.my - s.zoom * y)};
    if (!q.ok()) q = Pt{NOPOS, NOPOS};
    return q;
}

int32_t anglerow(const Scales& s, double a) {
    return fromrow(s.p->axisrow, trunc16(a * s.lypi));
}

int32_t costrow(const Scales& s, double k) {
    return fromrow(s.p->baserow, trunc16(k * s.p->costscale));
}

int32_t measurerow(const Scales& s, int16_t dflag, double singul) {
    if (dflag == 0) return fromrow(s.p->baserow, trunc16(singul * s.p->convscale));
    double arg = s.p->distprescale * singul + 1;
    if (!(arg > 0)) return NOPOS;
    return fromrow(s.p->baserow, trunc16(std::log(arg) * s.p->distfactor));
}

double computetf(const Scales& s, double tmax) {
    if (!(tmax > 0)) return std::nan("");
    return s.p->timewidth / tmax;
}

int32_t timecolumn(double t, double tf) { return trunc16(t * tf); }

Readout readout_of(const Scales& s, double tf, Measure m, const char* measurename) {
    const Profile& p = *s.p;
    Readout ro;
    ro.set = true;
    ro.width = p.width;
    ro.height = p.height;
    ro.mx = s.mx;
    ro.my = s.my;
    ro.zoom = s.zoom;
    ro.lypi = s.lypi;
    ro.axisrow = p.axisrow;
    ro.striptop = static_cast<int16_t>(p.axisrow - static_cast<int16_t>(p.halfheight));
    ro.baserow = p.baserow;
    ro.stripcols = static_cast<int16_t>(p.timewidth);
    ro.costscale = p.costscale;
    ro.measure = m;
    std::snprintf(ro.measurename, sizeof ro.measurename, "%s", measurename);
    ro.convscale = p.convscale;
    ro.distprescale = p.distprescale;
    ro.distfactor = p.distfactor;
    ro.tf = tf;
    return ro;
}

// The scales of a profile and the time scale of a file; the mappings
// themselves are inline in the header.
#include "viewer/profile/mapping.h"

#include <cmath>
#include <cstdio>

// Turns a profile into the run's scales, a file's tmax into its time scale, and both into the
// numbers of the readout.
const double pi2 = pi * pi;

// The result keeps a pointer to p, so the profile must outlive it.
Scales scales_of(const Profile& p) {
    return Scales{&p, p.mx, p.my, p.zoom, p.halfheight / pi};
}

double computetf(const Scales& s, double tmax) {
    // Negated so that a NaN tmax ends here too; the NaN returned makes timecolumn give NOPOS.
    if (!(tmax > 0)) return std::nan("");
    return s.p->timewidth / tmax;
}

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
    // Row 140 - 110 = 30 for profile_svga, 87 - 70 = 17 for profile_vga.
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

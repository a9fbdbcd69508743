// The scales of a profile and the time scale of a file; the mappings
// themselves are inline in the header.
#include "viewer/profile/mapping.h"

#include <cmath>

const double pi2 = pi * pi;

Scales scales_of(const Profile& p) {
    return Scales{&p, p.mx, p.my, p.zoom, p.halfheight / pi};
}

double computetf(const Scales& s, double tmax) {
    if (!(tmax > 0)) return std::nan("");
    return s.p->timewidth / tmax;
}

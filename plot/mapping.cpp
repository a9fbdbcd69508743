// The time scale of a file; the mappings themselves are inline in the
// header.
#include "plot/mapping.h"

#include <cmath>

const double pi2 = pi * pi;

double computetf(const Scales& s, double tmax) {
    if (!(tmax > 0)) return std::nan("");
    return s.p->timewidth / tmax;
}

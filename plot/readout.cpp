// The values under the mouse: the inverse of the picture's mappings. A pixel
// stands for a whole interval of values; the value shown is the shortest
// decimal number inside it, found by rounding the interval's middle to ever
// finer units until the mapping puts the rounded number back into the pixel.
// The mapping used for that check is the picture's own.
#include "plot/readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The middle of the offsets' interval: truncation toward zero gives offset 0
// to (-1, 1), offset o > 0 to [o, o + 1), offset o < 0 to (o - 1, o].
double middle(int32_t o) {
    if (o > 0) return o + 0.5;
    if (o < 0) return o - 0.5;
    return 0;
}

// A value inside the pixel's interval, as a start for the search; not a
// number where the scale gives none.
double guess(const Readout& ro, Quantity q, int32_t pixel) {
    const Profile& p = *ro.scales.p;
    switch (q) {
        case Quantity::worldx: return (pixel + 0.5 - p.mx) / p.zoom;
        case Quantity::worldy: return (p.my - pixel - 0.5) / p.zoom;
        case Quantity::time: return middle(pixel) / ro.tf;
        case Quantity::angle: return middle(p.axisrow - pixel) / ro.scales.lypi * 180 / pi;
        case Quantity::cost: return middle(p.baserow - pixel) / p.costscale;
        case Quantity::measure:
            if (ro.measure == Measure::convergence) return middle(p.baserow - pixel) / p.convscale;
            if (ro.measure == Measure::distance)
                return std::expm1(middle(p.baserow - pixel) / p.distfactor) / p.distprescale;
            return std::nan("");
    }
    return std::nan("");
}

// v rounded to a whole number of 10^p, written without an exponent where
// that stays short ("-110", "0.0042"), else with one ("3.5e+08"); zeros at
// the end of the decimals say nothing and are left out.
void rounded(double v, int p, char* out, size_t n) {
    double unit = std::pow(10.0, p);
    double r = std::round(v / unit) * unit;
    double mag = std::fabs(v);
    if (mag < 1e-4 || mag >= 1e7) {
        int e = static_cast<int>(std::floor(std::log10(mag)));
        std::snprintf(out, n, "%.*g", e - p + 1 > 1 ? e - p + 1 : 1, r);
        return;
    }
    std::snprintf(out, n, "%.*f", p < 0 ? -p : 0, r);
    if (p >= 0) return;
    size_t len = std::strlen(out);
    while (len > 0 && out[len - 1] == '0') out[--len] = 0;
    if (len > 0 && out[len - 1] == '.') out[--len] = 0;
}

bool maps(const Readout& ro, Quantity q, int32_t pixel, const char* text) {
    return readout_pixel(ro, q, std::strtod(text, nullptr)) == pixel;
}

// Appends "name = value" (and the unit) to out when the pixel has a value.
void item(const Readout& ro, Quantity q, int32_t pixel, const char* name, const char* unit, char* out, size_t n) {
    char value[40];
    if (!readout_value(ro, q, pixel, value, sizeof value)) return;
    size_t used = std::strlen(out);
    std::snprintf(out + used, n - used, "%s%s = %s%s", used > 0 ? ", " : "", name, value, unit);
}

}  // namespace

Readout readout_of(const Scales& s, double tf, Measure m, const char* measurename) {
    Readout ro;
    ro.set = true;
    ro.scales = s;
    ro.tf = tf;
    ro.measure = m;
    std::snprintf(ro.measurename, sizeof ro.measurename, "%s", measurename);
    return ro;
}

int32_t readout_pixel(const Readout& ro, Quantity q, double v) {
    const Scales& s = ro.scales;
    switch (q) {
        case Quantity::worldx: return trunc16(worldcolumn(s, v));
        case Quantity::worldy: return trunc16(worldrow(s, v));
        case Quantity::time: return std::isnan(ro.tf) ? NOPOS : timecolumn(v, ro.tf);
        case Quantity::angle: return anglerow(s, v * pi / 180);
        case Quantity::cost: return costrow(s, v);
        case Quantity::measure:
            if (ro.measure == Measure::none) return NOPOS;
            return measurerow(s, ro.measure == Measure::distance, v);
    }
    return NOPOS;
}

bool readout_value(const Readout& ro, Quantity q, int32_t pixel, char* out, size_t n) {
    if (n == 0) return false;
    out[0] = 0;
    if (!ro.set) return false;
    if (maps(ro, q, pixel, "0")) {
        std::snprintf(out, n, "0");
        return true;
    }
    double v = guess(ro, q, pixel);
    if (!std::isfinite(v) || v == 0) return false;  // 0 did not map there
    // From the coarsest unit on: the first rounding that stays in the pixel
    // is the shortest number there.
    char text[40];
    int top = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    for (int p = top; p >= top - 17; --p) {
        rounded(v, p, text, sizeof text);
        if (maps(ro, q, pixel, text)) {
            std::snprintf(out, n, "%s", text);
            return true;
        }
    }
    return false;
}

bool readout_time(const Readout& ro, int px, int py, double& t) {
    if (!ro.set || std::isnan(ro.tf) || !(ro.tf > 0)) return false;
    const Profile& p = *ro.scales.p;
    int striptop = static_cast<int16_t>(p.axisrow - static_cast<int16_t>(p.halfheight));
    if (px < 0 || px >= p.width || py < striptop || py > p.baserow) return false;
    t = guess(ro, Quantity::time, px);
    return std::isfinite(t);
}

void readout_text(const Readout& ro, int px, int py, char* out, size_t n) {
    if (n == 0) return;
    out[0] = 0;
    if (!ro.set) return;
    const Profile& p = *ro.scales.p;
    int striptop = static_cast<int16_t>(p.axisrow - static_cast<int16_t>(p.halfheight));
    int stripcols = static_cast<int16_t>(p.timewidth);
    if (px < 0 || py < 0 || px >= p.width || py >= p.height || py < striptop) return;
    if (py > p.baserow) {
        item(ro, Quantity::worldx, px, "x", "", out, n);
        item(ro, Quantity::worldy, py, "y", "", out, n);
        return;
    }
    if (px < stripcols) item(ro, Quantity::time, px, "t", "", out, n);
    item(ro, Quantity::cost, py, "U", "", out, n);
    if (ro.measure != Measure::none) item(ro, Quantity::measure, py, ro.measurename, "", out, n);
    item(ro, Quantity::angle, py, "Winkel", "\u00B0", out, n);
}

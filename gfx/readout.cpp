// The values under the mouse: the inverse of the picture's mappings. A pixel
// stands for a whole interval of values; the value shown is the shortest
// decimal number inside it, found by rounding the interval's middle to ever
// finer units until the mapping puts the rounded number back into the pixel.
// The mapping used for that check is the program's own, repeated here with
// its truncation toward zero and its 16-bit coordinates.
#include "gfx/readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t NONE = INT32_MIN;
constexpr double PI = 3.141592653589793;

int32_t trunc16(double v) {
    constexpr double two63 = 9223372036854775808.0;
    if (!(v > -two63 && v < two63)) return NONE;
    auto i = static_cast<int64_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(i)));
}

// base - offset in 16-bit arithmetic, as the strip rows are formed.
int32_t fromrow(int16_t base, int32_t offset) {
    if (offset == NONE) return NONE;
    return static_cast<int16_t>(static_cast<uint16_t>(base - offset));
}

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
    switch (q) {
        case Quantity::worldx: return (pixel + 0.5 - ro.mx) / ro.zoom;
        case Quantity::worldy: return (ro.my - pixel - 0.5) / ro.zoom;
        case Quantity::time: return middle(pixel) / ro.tf;
        case Quantity::angle: return middle(ro.axisrow - pixel) / ro.lypi * 180 / PI;
        case Quantity::cost: return middle(ro.baserow - pixel) / ro.costscale;
        case Quantity::measure:
            if (ro.measure == Measure::convergence) return middle(ro.baserow - pixel) / ro.convscale;
            if (ro.measure == Measure::distance)
                return std::expm1(middle(ro.baserow - pixel) / ro.distfactor) / ro.distprescale;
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

int32_t readout_pixel(const Readout& ro, Quantity q, double v) {
    switch (q) {
        case Quantity::worldx: return trunc16(ro.mx + ro.zoom * v);
        case Quantity::worldy: return trunc16(ro.my - ro.zoom * v);
        case Quantity::time: return std::isnan(ro.tf) ? NONE : trunc16(v * ro.tf);
        case Quantity::angle: return fromrow(ro.axisrow, trunc16(v * PI / 180 * ro.lypi));
        case Quantity::cost: return fromrow(ro.baserow, trunc16(v * ro.costscale));
        case Quantity::measure:
            if (ro.measure == Measure::convergence) return fromrow(ro.baserow, trunc16(v * ro.convscale));
            if (ro.measure == Measure::distance) {
                double arg = ro.distprescale * v + 1;
                if (!(arg > 0)) return NONE;
                return fromrow(ro.baserow, trunc16(std::log(arg) * ro.distfactor));
            }
            return NONE;
    }
    return NONE;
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

void readout_text(const Readout& ro, int px, int py, char* out, size_t n) {
    if (n == 0) return;
    out[0] = 0;
    if (!ro.set || px < 0 || py < 0 || px >= ro.width || py >= ro.height || py < ro.striptop) return;
    if (py > ro.baserow) {
        item(ro, Quantity::worldx, px, "x", "", out, n);
        item(ro, Quantity::worldy, py, "y", "", out, n);
        return;
    }
    if (px < ro.stripcols) item(ro, Quantity::time, px, "t", "", out, n);
    item(ro, Quantity::cost, py, "U", "", out, n);
    if (ro.measure != Measure::none) item(ro, Quantity::measure, py, ro.measurename, "", out, n);
    item(ro, Quantity::angle, py, "Winkel", "\u00B0", out, n);
}

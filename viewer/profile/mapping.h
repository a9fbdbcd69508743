// The mappings from trajectory values to screen coordinates: screen point of
// a world point, angle row, cost row, measure row and time column. Every
// conversion truncates toward zero and keeps the low 16 bits of the result.
//
// A value that has no screen position (not a number, infinite, beyond
// +-2^63 after scaling, the logarithm of a non-positive argument, any time
// column while tmax is not positive) maps to NOPOS. Whatever would be drawn
// to or from such a coordinate is left out, so a meaningless value never
// strokes across the screen.
#pragma once
#include <cstdint>

#include "gfx/readout.h"
#include "trajectory/format.h"
#include "viewer/profile/profile.h"

constexpr int32_t NOPOS = INT32_MIN;

// The scales in force for the whole run, set at program start.
struct Scales {
    const Profile* p;
    double mx, my, zoom;
    double lypi;  // pixels per radian in the angle strip
};

struct Pt {
    int32_t x, y;  // 16-bit coordinates, or NOPOS
    bool ok() const { return x != NOPOS && y != NOPOS; }
    bool operator==(const Pt&) const = default;
};

extern const double pi2;  // pi * pi, the bound of an angle jump squared

Scales scales_of(const Profile& p);

// A 16-bit coordinate held in 32 bits, as the drawing operations take it.
inline int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

int32_t trunc16(double v);
Pt screenpoint(const Scales& s, double x, double y);
int32_t anglerow(const Scales& s, double a);
int32_t costrow(const Scales& s, double k);
int32_t measurerow(const Scales& s, int16_t dflag, double singul);
double computetf(const Scales& s, double tmax);
int32_t timecolumn(double t, double tf);

// The scales as numbers for the values under the mouse, with the time
// columns of tf and the measure of the file (named as its legend).
Readout readout_of(const Scales& s, double tf, Measure m, const char* measurename);

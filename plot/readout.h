// The values under the mouse: the numbers a pixel of the picture stands for
// on the scales of the picture (world point in the workspace, time, cost,
// measure and angle in the plot strip). The program hands over the scales
// once per playback; the window asks for the text of the pixel under the
// mouse. Each value shown is the shortest number that the picture's own
// mapping (plot/mapping.h) puts into that very pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plot/mapping.h"
#include "trajectory/format.h"

// The scales of the picture and what its strip shows.
struct Readout {
    bool set = false;  // false: nothing known, nothing shown
    Scales scales{};
    double tf = 0;  // pixels per time unit; not a number when no time axis
    Measure measure = Measure::none;  // what the measure curve shows
    char measurename[8] = {};  // the measure's legend, e.g. "vc"
};

// The scales with the time columns of tf and the measure of the file (named
// as its legend).
Readout readout_of(const Scales& s, double tf, Measure m, const char* measurename);

// The quantities a pixel stands for; angle is given in degrees.
enum class Quantity : uint8_t { worldx, worldy, time, angle, cost, measure };

// The pixel (column or row) the program maps the value v of q to (v in
// degrees for the angle); INT32_MIN when v has no screen position.
int32_t readout_pixel(const Readout& ro, Quantity q, double v);

// Writes the shortest decimal number whose pixel is the given one into out
// (at most n bytes, with the terminating NUL); false, with out empty, when
// no value maps there.
bool readout_value(const Readout& ro, Quantity q, int32_t pixel, char* out, size_t n);

// The time of the strip's column px where (px, py) lies in the strip and
// the strip has a time axis: the middle of the times of that column.
bool readout_time(const Readout& ro, int px, int py, double& t);

// The text of the values under the pixel (px, py) of the picture: over the
// plot strip "t = .., U = .., <measure> = .., Winkel = ..°" (the time only
// where the strip has a time axis, the measure only in mode 3), over the
// workspace below it "x = .., y = ..", above the strip nothing.
void readout_text(const Readout& ro, int px, int py, char* out, size_t n);

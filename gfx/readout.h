// The values under the mouse: the numbers a pixel of the picture stands for
// on the scales of the picture (world point in the workspace, time, cost,
// measure and angle in the plot strip). The program hands over the scales as
// plain numbers once per playback; the window asks for the text of the pixel
// under the mouse. Each value shown is the shortest number that the
// program's own mapping puts into that very pixel.
#pragma once
#include <cstddef>
#include <cstdint>

// What the measure curve of mode 3 shows.
enum class Measure : uint8_t { none, convergence, distance };

// The scales of the picture, as numbers. The mappings are those of the
// program: column = trunc(mx + zoom * x), row = trunc(my - zoom * y) for the
// workspace; in the strip row = axisrow - trunc(a * lypi) for an angle a in
// radians, row = baserow - trunc(k * costscale) for a cost k, row = baserow -
// trunc(v * convscale) for a convergence value v, row = baserow -
// trunc(log(distprescale * d + 1) * distfactor) for a distance d, and
// column = trunc(t * tf) for a time t.
struct Readout {
    bool set = false;  // false: nothing known, nothing shown
    int16_t width = 0, height = 0;  // the picture
    double mx = 0, my = 0, zoom = 0;
    double lypi = 0;
    int16_t axisrow = 0;
    int16_t striptop = 0;  // first row of the plot strip
    int16_t baserow = 0;   // last row of the plot strip
    int16_t stripcols = 0; // columns 0 .. stripcols - 1 carry the time axis
    double costscale = 0;
    Measure measure = Measure::none;
    char measurename[8] = {};  // the measure's legend, e.g. "vc"
    double convscale = 0;
    double distprescale = 0, distfactor = 0;
    double tf = 0;  // pixels per time unit; not a number when no time axis
};

// The quantities a pixel stands for; angle is given in degrees.
enum class Quantity : uint8_t { worldx, worldy, time, angle, cost, measure };

// The pixel (column or row) the program maps the value v of q to (v in
// degrees for the angle); INT32_MIN when v has no screen position.
int32_t readout_pixel(const Readout& ro, Quantity q, double v);

// Writes the shortest decimal number whose pixel is the given one into out
// (at most n bytes, with the terminating NUL); false, with out empty, when
// no value maps there.
bool readout_value(const Readout& ro, Quantity q, int32_t pixel, char* out, size_t n);

// The text of the values under the pixel (px, py) of the picture: over the
// plot strip "t = .., U = .., <measure> = .., Winkel = ..°" (the time only
// where the strip has a time axis, the measure only in mode 3), over the
// workspace below it "x = .., y = ..", above the strip nothing.
void readout_text(const Readout& ro, int px, int py, char* out, size_t n);

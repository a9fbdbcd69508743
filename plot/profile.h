// The display profiles of the two programs side by side: screen size and the
// scales that turn trajectory values into screen positions. Each program is
// built with one of them (see viewer/deliverable.h); neither is derived from
// the other.
#pragma once
#include <cstdint>

struct Profile {
    int16_t width;         // screen size in pixels
    int16_t height;
    double mx;             // screen column of the world origin
    double my;             // screen row of the world origin
    double zoom;           // pixels per world length unit
    double halfheight;     // half-height of the angle strip in pixels
    int16_t axisrow;       // row of angle 0, the time axis
    int16_t baserow;       // row of cost 0 and measure 0: axisrow + halfheight
    double costscale;      // pixels per unit of cost
    double convscale;      // pixels per unit of a convergence value
    double distprescale;   // factor of a distance inside the logarithm
    double distfactor;     // pixels per unit of the logarithm of a distance
    double timewidth;      // pixels of the time axis: tf = timewidth / tmax
};

constexpr Profile profile_svga = {
    1024, 768,  // width, height
    350.0,      // mx
    630.0,      // my
    55.0,       // zoom
    110.0,      // halfheight
    140,        // axisrow
    250,        // baserow
    130.0,      // costscale
    380.0,      // convscale
    1000000.0,  // distprescale
    3.0,        // distfactor
    1024.0,     // timewidth
};

constexpr Profile profile_vga = {
    640, 480,   // width, height
    220.0,      // mx
    395.0,      // my
    35.0,       // zoom
    70.0,       // halfheight
    87,         // axisrow
    157,        // baserow
    81.25,      // costscale
    237.5,      // convscale
    1000000.0,  // distprescale
    1.875,      // distfactor
    640.0,      // timewidth
};

// Inner helpers shared by the drawing sources of the screen. The public
// primitives clip their arguments first and then call these, which trust
// their coordinates.
#pragma once
#include <cstdint>

#include "gfx/screen.h"

inline bool onscreen(const Screen& s, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < s.width && y < s.height;
}

// Callers must clip: the rectangle must be on screen.
inline void touch(Screen& s, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (!s.tracktouch) return;
    if (l < s.touchl) s.touchl = static_cast<int16_t>(l);
    if (t < s.toucht) s.toucht = static_cast<int16_t>(t);
    if (r > s.touchr) s.touchr = static_cast<int16_t>(r);
    if (b > s.touchb) s.touchb = static_cast<int16_t>(b);
}

// Callers must clip: (x, y) must be on screen.
inline void plot(Screen& s, int32_t x, int32_t y, uint8_t colour) {
    s.pix[y * s.width + x] = colour;
    s.blank = false;
    touch(s, x, y, x, y);
}

// The on-screen part of a line, as a run of steps along its major axis
// (the axis along which it is longer; x when both are equal). Going from the
// end with the smaller major coordinate, each step moves one pixel along the
// major axis and, when the error term wraps, one pixel along the minor axis.
// Only the visible steps are part of the run, so drawing costs time in
// proportion to what is seen, whatever the length of the line.
struct Linerun {
    bool xmajor;        // major axis is x
    int32_t major;      // first visible pixel, major coordinate
    int32_t minor;      // and minor coordinate
    int32_t count;      // visible pixels; 0 when nothing is on screen
    int32_t minorstep;  // -1, 0 or +1
    int64_t err;        // error term at the first visible pixel, 0 <= err < wrap
    int64_t errstep;    // added per step
    int64_t wrap;       // the error term wraps at this value
};

// Computes the visible run of the line from (x1, y1) to (x2, y2), both ends
// included. The pixels are those the same line would set on an unbounded
// plane, and do not depend on which end is given first.
void clipline(const Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Linerun& run);

// The pixels of the line from (x1, y1) to (x2, y2) in rows rowlo..rowhi
// (on screen, rowlo <= rowhi) and no others, in the colour, with the
// pattern as line has it: the line drawn in a band of the pixels pix of a
// screen w pixels wide. It reads nothing of the Screen, which the thread
// that queues the lines keeps writing.
void drawinrows(uint8_t* pix, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                uint16_t pattern, int32_t rowlo, int32_t rowhi);

// The framebuffer and its area primitives: start-up state, colours, pixels,
// filled rectangles, circles, the current position and clearing. Lines are
// drawn in line.cpp and text in text.cpp.
//
// Every primitive first clips its arguments against the screen and then
// hands trusted coordinates to the inner helpers, which do no checks.
#include <cstring>

#include "gfx/bands.h"
#include "gfx/raster.h"
#include "gfx/screen.h"

static int16_t colourindex(int16_t colour) {
    return static_cast<int16_t>(colour & 15);
}

static int32_t clamp32(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void screen_init(Screen& s, int16_t width, int16_t height) {
    s.width = static_cast<int16_t>(clamp32(width, 0, MAXSCRW));
    s.height = static_cast<int16_t>(clamp32(height, 0, MAXSCRH));
    s.color = 15;
    s.fillcolor = 15;
    s.linepattern = LINE_SOLID;
    cleardevice(s);
}

void setcolor(Screen& s, int16_t colour) {
    s.color = colourindex(colour);
}

// Only the solid fill exists; every pattern fills solid.
void setfillstyle(Screen& s, int16_t pattern, int16_t colour) {
    (void)pattern;
    s.fillcolor = colourindex(colour);
}

void setlinepattern(Screen& s, uint16_t pattern) { s.linepattern = pattern; }

// Callers must clip: 0 <= l <= r < width, 0 <= t <= b < height.
static void fillrect(Screen& s, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t colour) {
    touch(s, l, t, r, b);
    if (s.blank && colour == 0) return;
    s.blank = false;
    for (int32_t y = t; y <= b; ++y)
        std::memset(&s.pix[y * s.width + l], colour, static_cast<size_t>(r - l + 1));
}

void bar(Screen& s, int16_t l, int16_t t, int16_t r, int16_t b) {
    int32_t x0 = l < r ? l : r, x1 = l < r ? r : l;
    int32_t y0 = t < b ? t : b, y1 = t < b ? b : t;
    if (x1 < 0 || y1 < 0 || x0 >= s.width || y0 >= s.height)
        return;
    settle(s);
    fillrect(s, clamp32(x0, 0, s.width - 1), clamp32(y0, 0, s.height - 1),
             clamp32(x1, 0, s.width - 1), clamp32(y1, 0, s.height - 1),
             static_cast<uint8_t>(s.fillcolor));
}

void moveto(Screen& s, int16_t x, int16_t y) {
    s.curx = x;
    s.cury = y;
}

void lineto(Screen& s, int16_t x, int16_t y) {
    line(s, s.curx, s.cury, x, y);
    moveto(s, x, y);
}

void putpixel(Screen& s, int16_t x, int16_t y, int16_t colour) {
    if (!onscreen(s, x, y))
        return;
    if (s.bands) {
        if (s.tracktouch)
            settle(s);
        else if (bandpixel(s, x, y, static_cast<uint8_t>(colourindex(colour))))
            return;
    }
    plot(s, x, y, static_cast<uint8_t>(colourindex(colour)));
}

int16_t getpixel(const Screen& s, int16_t x, int16_t y) {
    if (!onscreen(s, x, y))
        return 0;
    settle(s);
    return s.pix[y * s.width + x] & 15;
}

// The eight points mirrored from (dx, dy) about the centre, each clipped on
// its own: a circle may cross the screen edge anywhere.
static void plot8(Screen& s, int32_t cx, int32_t cy, int32_t dx, int32_t dy, uint8_t colour) {
    const int32_t px[8] = {cx + dx, cx - dx, cx + dx, cx - dx, cx + dy, cx - dy, cx + dy, cx - dy};
    const int32_t py[8] = {cy + dy, cy + dy, cy - dy, cy - dy, cy + dx, cy + dx, cy - dx, cy - dx};
    for (int i = 0; i < 8; ++i)
        if (onscreen(s, px[i], py[i]))
            plot(s, px[i], py[i], colour);
}

// Midpoint circle: walks one octant from the top of the circle and mirrors
// it. The arithmetic is 32-bit so that centres and radii near the 16-bit
// limits do not wrap round onto the screen.
void circle(Screen& s, int16_t x, int16_t y, int16_t r) {
    int32_t cx = x, cy = y, rad = r;
    if (rad < 0)
        return;
    if (cx + rad < 0 || cy + rad < 0 || cx - rad >= s.width || cy - rad >= s.height)
        return;
    settle(s);
    uint8_t colour = static_cast<uint8_t>(s.color);
    int32_t dx = 0, dy = rad, d = 1 - rad;
    while (dx <= dy) {
        plot8(s, cx, cy, dx, dy, colour);
        ++dx;
        if (d < 0) {
            d += 2 * dx + 1;
        } else {
            --dy;
            d += 2 * (dx - dy) + 1;
        }
    }
}

// A blank screen is not written: a program that draws one picture on a
// black background then never touches the memory that stays black.
void cleardevice(Screen& s) {
    settle(s);
    if (!s.blank) std::memset(s.pix, 0, sizeof s.pix);
    if (s.width > 0 && s.height > 0) touch(s, 0, 0, s.width - 1, s.height - 1);
    moveto(s, 0, 0);
}

void untouch(Screen& s) {
    s.touchl = MAXSCRW;
    s.toucht = MAXSCRH;
    s.touchr = -1;
    s.touchb = -1;
}

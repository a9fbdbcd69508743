// Bresenham lines with exact clipping. A line is put into a canonical form
// (stepping along its longer axis, from the end with the smaller coordinate
// on that axis), so both directions give the same pixels. Step i of n puts
// the minor coordinate at the rounded value of i * D / n, halves rounded
// away from the start. Instead of walking the line from its start, the
// first and last steps inside the screen and the error term at the first one
// are computed directly, so a clipped line costs only its visible pixels.
#include "gfx/raster.h"
#include "gfx/screen.h"

// Floor and ceiling of a / b for b > 0 and a of either sign.
static int64_t floordiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

static int64_t ceildiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

static int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }
static int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// The line in canonical form: major coordinate a0 + i, minor coordinate
// b0 + step * k(i) for i = 0..n, with k(i) = floor((2 i D + n) / (2 n)).
struct Canonical {
    bool xmajor;
    int64_t a0, b0, n, dminor;
    int32_t step;
    int64_t amax, bmax;  // screen extent along the major and minor axis
};

static Canonical canonical(const Screen& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t dx = x2 - x1, dy = y2 - y1;
    Canonical c;
    c.xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    if (c.xmajor) {
        if (dx < 0) {
            c.a0 = x2; c.b0 = y2; dx = -dx; dy = -dy;
        } else {
            c.a0 = x1; c.b0 = y1;
        }
        c.n = dx; c.dminor = dy < 0 ? -dy : dy; c.step = dy < 0 ? -1 : (dy > 0);
        c.amax = s.width; c.bmax = s.height;
    } else {
        if (dy < 0) {
            c.a0 = y2; c.b0 = x2; dx = -dx; dy = -dy;
        } else {
            c.a0 = y1; c.b0 = x1;
        }
        c.n = dy; c.dminor = dx < 0 ? -dx : dx; c.step = dx < 0 ? -1 : (dx > 0);
        c.amax = s.height; c.bmax = s.width;
    }
    return c;
}

// Range [lo, hi] of steps i whose minor offset k(i) lies in [klo, khi].
// k(i) >= K  <=>  2 i D + n >= 2 n K
// k(i) <= K  <=>  2 i D <= 2 n K + n - 1
static void minorrange(const Canonical& c, int64_t klo, int64_t khi, int64_t& lo, int64_t& hi) {
    int64_t n = c.n, d = c.dminor;
    lo = ceildiv(2 * n * klo - n, 2 * d);
    hi = floordiv(2 * n * khi + n - 1, 2 * d);
}

void clipline(const Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Linerun& run) {
    Canonical c = canonical(s, x1, y1, x2, y2);
    run.xmajor = c.xmajor;
    run.minorstep = c.step;
    run.count = 0;
    run.errstep = 2 * c.dminor;
    run.wrap = 2 * c.n;

    // Both ends on screen, as for most lines of a picture: every step is
    // visible and the run starts at the first end with the error term n
    // (what the general case below gives for lo = 0), without a division.
    if (onscreen(s, x1, y1) && onscreen(s, x2, y2)) {
        run.wrap = c.n > 0 ? 2 * c.n : 1;
        run.major = static_cast<int32_t>(c.a0);
        run.minor = static_cast<int32_t>(c.b0);
        run.err = c.n > 0 ? c.n : 0;
        run.count = static_cast<int32_t>(c.n + 1);
        return;
    }

    // Steps whose major coordinate is on screen.
    int64_t lo = max64(0, -c.a0);
    int64_t hi = min64(c.n, c.amax - 1 - c.a0);

    // Steps whose minor coordinate is on screen: b0 + step * k in [0, bmax).
    if (c.step == 0) {
        if (c.b0 < 0 || c.b0 >= c.bmax)
            return;
    } else {
        int64_t klo = c.step > 0 ? -c.b0 : c.b0 - (c.bmax - 1);
        int64_t khi = c.step > 0 ? c.bmax - 1 - c.b0 : c.b0;
        int64_t mlo, mhi;
        minorrange(c, klo, khi, mlo, mhi);
        lo = max64(lo, mlo);
        hi = min64(hi, mhi);
    }
    if (lo > hi)
        return;

    // A single point (n = 0) has no error term to speak of.
    int64_t q = 2 * lo * c.dminor + c.n;
    int64_t wrap = c.n > 0 ? 2 * c.n : 1;
    run.wrap = wrap;
    run.major = static_cast<int32_t>(c.a0 + lo);
    run.minor = static_cast<int32_t>(c.b0 + c.step * (q / wrap));
    run.err = q % wrap;
    run.count = static_cast<int32_t>(hi - lo + 1);
}

// Callers must clip: every pixel of the run must be on screen. Walks an
// index through the framebuffer: one step along the major axis per pixel,
// one along the minor axis when the error term wraps.
static void drawrun(Screen& s, const Linerun& run, uint8_t colour) {
    if (run.count <= 0)
        return;
    s.blank = false;
    int32_t x = run.xmajor ? run.major : run.minor;
    int32_t y = run.xmajor ? run.minor : run.major;
    int32_t majorstep = run.xmajor ? 1 : s.width;
    int32_t minorstep = run.minorstep * (run.xmajor ? s.width : 1);
    int32_t at = y * s.width + x;
    int64_t err = run.err;
    for (int32_t i = 0; i < run.count; ++i) {
        s.pix[at] = colour;
        at += majorstep;
        err += run.errstep;
        if (err >= run.wrap) {
            err -= run.wrap;
            at += minorstep;
        }
    }
}

// A line's pixels lie in the box of its two ends; its part on screen is
// what drawing touches.
static void touchline(Screen& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    auto clampto = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    int32_t l = x1 < x2 ? x1 : x2, r = x1 < x2 ? x2 : x1;
    int32_t t = y1 < y2 ? y1 : y2, b = y1 < y2 ? y2 : y1;
    touch(s, clampto(l, s.width - 1), clampto(t, s.height - 1), clampto(r, s.width - 1),
          clampto(b, s.height - 1));
}

void line(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Linerun run;
    clipline(s, x1, y1, x2, y2, run);
    if (run.count <= 0) return;
    drawrun(s, run, static_cast<uint8_t>(s.color));
    if (s.tracktouch) touchline(s, x1, y1, x2, y2);
}

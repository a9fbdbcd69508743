// Bresenham lines with exact clipping. A line is put into a canonical form
// (stepping along its longer axis, from the end with the smaller coordinate
// on that axis), so both directions give the same pixels. Step i of n puts
// the minor coordinate at the rounded value of i * D / n, halves rounded
// away from the start. Instead of walking the line from its start, the
// first and last steps inside the screen and the error term at the first one
// are computed directly, so a clipped line costs only its visible pixels.
// A shallow line is drawn row by row, as runs of pixels; any other, pixel
// by pixel, eight pixels at a time where the processor has AVX2 (four for a
// line much longer than the screen).
#include <cstring>

#include "gfx/bands.h"
#include "gfx/raster.h"
#include "gfx/screen.h"

// Floor and ceiling of a / b for b > 0 and a of either sign, |a| < 2^50.
// The quotient is taken in double: it is correctly rounded, and a quotient
// that is not an integer lies at least 1 / b from the next one, far more
// than its rounding error |a / b| * 2^-53 < 1 / b. So floor and ceil of
// the double are exact, at a fraction of the cost of a 64-bit division.
static int64_t floordiv(int64_t a, int64_t b) {
    double q = static_cast<double>(a) / static_cast<double>(b);
    auto t = static_cast<int64_t>(q);  // towards zero
    return t - (static_cast<double>(t) > q);
}

static int64_t ceildiv(int64_t a, int64_t b) {
    double q = static_cast<double>(a) / static_cast<double>(b);
    auto t = static_cast<int64_t>(q);
    return t + (static_cast<double>(t) < q);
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

static Canonical canonical(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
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
        c.amax = width; c.bmax = height;
    } else {
        if (dy < 0) {
            c.a0 = y2; c.b0 = x2; dx = -dx; dy = -dy;
        } else {
            c.a0 = y1; c.b0 = x1;
        }
        c.n = dy; c.dminor = dx < 0 ? -dx : dx; c.step = dx < 0 ? -1 : (dx > 0);
        c.amax = height; c.bmax = width;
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

// The run of the line on a screen of width x height pixels.
static void cliprun(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    Linerun& run) {
    Canonical c = canonical(width, height, x1, y1, x2, y2);
    run.xmajor = c.xmajor;
    run.minorstep = c.step;
    run.count = 0;
    run.errstep = 2 * c.dminor;
    run.wrap = 2 * c.n;

    // Both ends on screen, as for most lines of a picture: every step is
    // visible and the run starts at the first end with the error term n
    // (what the general case below gives for lo = 0), without a division.
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
    if (inside(x1, y1) && inside(x2, y2)) {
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
    int64_t k = floordiv(q, wrap);
    run.wrap = wrap;
    run.major = static_cast<int32_t>(c.a0 + lo);
    run.minor = static_cast<int32_t>(c.b0 + c.step * k);
    run.err = q - k * wrap;
    run.count = static_cast<int32_t>(hi - lo + 1);
}

void clipline(const Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Linerun& run) {
    cliprun(s.width, s.height, x1, y1, x2, y2, run);
}

// Sets the n > 0 pixels from p on, with stores that may overlap each other
// and so need no loop for a short run.
static inline void putrun(uint8_t* p, int32_t n, uint8_t colour) {
    const uint64_t fill = 0x0101010101010101ull * colour;
    if (n >= 8) {
        for (int32_t i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &fill, 8);
        std::memcpy(p + n - 8, &fill, 8);
    } else if (n >= 4) {
        std::memcpy(p, &fill, 4);
        std::memcpy(p + n - 4, &fill, 4);
    } else if (n >= 2) {
        std::memcpy(p, &fill, 2);
        std::memcpy(p + n - 2, &fill, 2);
    } else {
        *p = colour;
    }
}

// Pixel by pixel: one step along the major axis per pixel, one along the
// minor axis when the error term wraps.
static void walksteps(uint8_t* at, const Linerun& run, int32_t majorstep, int32_t minorstride,
                      uint8_t colour) {
    int64_t err = run.err;
    for (int32_t i = 0; i < run.count; ++i) {
        *at = colour;
        at += majorstep;
        err += run.errstep;
        if (err >= run.wrap) {
            err -= run.wrap;
            at += minorstride;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HAVE_VECTOR_STEPS 1

// The same pixels, eight at a time in AVX2 registers. Pixel i of the run
// lies i steps along the major axis and floor((err + i * errstep) / wrap)
// along the minor one; that quotient is taken for every pixel on its own
// from a reciprocal, so that no branch depends on the slope (the walk
// branches on the error term at every pixel, one way or the other as the
// slope has it) and the pixels do not wait for each other.
//
// Exactness: err < wrap, errstep <= wrap and at most 1025 steps, so q =
// err + i * errstep + 1/2 < 1026 wrap is exact in float for wrap <= 2046
// (every line with both ends on screen). q / wrap lies at least 1 / (2 wrap)
// >= 2.4e-4 from any integer; the product with the rounded reciprocal is
// off by at most 2^-23 of its size (below 1026), 1.3e-4. So its truncation
// is the exact quotient.
constexpr int64_t VECTORWRAP = 2046;

__attribute__((target("avx2,fma"))) static void vectorsteps(uint8_t* at, const Linerun& run,
                                                           int32_t majorstep, int32_t minorstride,
                                                           uint8_t colour) {
    const __m256 rcp = _mm256_set1_ps(1.0f / static_cast<float>(run.wrap));
    const __m256 es = _mm256_set1_ps(static_cast<float>(run.errstep));
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i mastep = _mm256_set1_epi32(majorstep);
    const __m256i mistride = _mm256_set1_epi32(minorstride);
    __m256 q = _mm256_fmadd_ps(lanes, es, _mm256_set1_ps(static_cast<float>(run.err) + 0.5f));
    const __m256 qstep = _mm256_mul_ps(_mm256_set1_ps(8.0f), es);
    __m256i major = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), mastep);
    const __m256i majorby8 = _mm256_set1_epi32(8 * majorstep);
    const __m256i lanenumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t left = run.count;
    for (;;) {
        __m256i k = _mm256_cvttps_epi32(_mm256_mul_ps(q, rcp));
        __m256i off = _mm256_add_epi32(major, _mm256_mullo_epi32(k, mistride));
        // Past the end of the run the lanes repeat the first pixel of the
        // eight, which is set anyway: eight stores every time, no branch on
        // the length of the run.
        __m256i past = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanenumbers);
        off = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(off, _mm256_setzero_si256()), off, past);
        __m128i lo = _mm256_castsi256_si128(off), hi = _mm256_extracti128_si256(off, 1);
        uint64_t a = static_cast<uint64_t>(_mm_cvtsi128_si64(lo));
        uint64_t b = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
        uint64_t c = static_cast<uint64_t>(_mm_cvtsi128_si64(hi));
        uint64_t d = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
        at[static_cast<int32_t>(a)] = colour;
        at[static_cast<int32_t>(a >> 32)] = colour;
        at[static_cast<int32_t>(b)] = colour;
        at[static_cast<int32_t>(b >> 32)] = colour;
        at[static_cast<int32_t>(c)] = colour;
        at[static_cast<int32_t>(c >> 32)] = colour;
        at[static_cast<int32_t>(d)] = colour;
        at[static_cast<int32_t>(d >> 32)] = colour;
        left -= 8;
        if (left <= 0) break;
        q = _mm256_add_ps(q, qstep);
        major = _mm256_add_epi32(major, majorby8);
    }
}

// Runs of a wider wrap (lines longer than the screen, clipped), four
// pixels at a time in double lanes. q = err + i * errstep + 1/2 is exact in
// double (below 2^53); q / wrap lies at least 1 / (2 wrap) >= 2^-18 from
// any integer (wrap <= 2^17), and its product with the rounded reciprocal
// is off by at most 2^-51 of its size (below 2^17 for a run of at most
// 2^16 steps), 2^-34: so its truncation is the exact quotient.
constexpr int64_t WIDEWRAP = int64_t(1) << 17;
constexpr int32_t WIDECOUNT = int32_t(1) << 16;

__attribute__((target("avx2,fma"))) static void widesteps(uint8_t* at, const Linerun& run,
                                                         int32_t majorstep, int32_t minorstride,
                                                         uint8_t colour) {
    const __m256d rcp = _mm256_set1_pd(1.0 / static_cast<double>(run.wrap));
    const __m256d es = _mm256_set1_pd(static_cast<double>(run.errstep));
    __m256d q = _mm256_fmadd_pd(_mm256_setr_pd(0, 1, 2, 3), es,
                                _mm256_set1_pd(static_cast<double>(run.err) + 0.5));
    const __m256d qstep = _mm256_mul_pd(_mm256_set1_pd(4.0), es);
    const __m128i mistride = _mm_set1_epi32(minorstride);
    __m128i major = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(majorstep));
    const __m128i majorby4 = _mm_set1_epi32(4 * majorstep);
    const __m128i lanenumbers = _mm_setr_epi32(0, 1, 2, 3);
    int32_t left = run.count;
    for (;;) {
        __m128i k = _mm256_cvttpd_epi32(_mm256_mul_pd(q, rcp));
        __m128i off = _mm_add_epi32(major, _mm_mullo_epi32(k, mistride));
        // Past the end of the run the lanes repeat the first pixel of the
        // four, as in vectorsteps.
        __m128i past = _mm_cmpgt_epi32(_mm_set1_epi32(left), lanenumbers);
        off = _mm_blendv_epi8(_mm_shuffle_epi32(off, 0), off, past);
        uint64_t a = static_cast<uint64_t>(_mm_cvtsi128_si64(off));
        uint64_t b = static_cast<uint64_t>(_mm_extract_epi64(off, 1));
        at[static_cast<int32_t>(a)] = colour;
        at[static_cast<int32_t>(a >> 32)] = colour;
        at[static_cast<int32_t>(b)] = colour;
        at[static_cast<int32_t>(b >> 32)] = colour;
        left -= 4;
        if (left <= 0) break;
        q = _mm256_add_pd(q, qstep);
        major = _mm_add_epi32(major, majorby4);
    }
}

// Asked when the library starts, before which the processor's features
// may not have been looked up yet.
static const bool vectorok = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
#endif

[[gnu::always_inline]] static inline void drawsteps(uint8_t* at, const Linerun& run, int32_t majorstep,
                                                  int32_t minorstride, uint8_t colour) {
#ifdef HAVE_VECTOR_STEPS
    if (vectorok && run.wrap <= VECTORWRAP) {
        vectorsteps(at, run, majorstep, minorstride, colour);
        return;
    }
    if (vectorok && run.wrap <= WIDEWRAP && run.count <= WIDECOUNT) {
        widesteps(at, run, majorstep, minorstride, colour);
        return;
    }
#endif
    walksteps(at, run, majorstep, minorstride, colour);
}

// Rows of this many pixels or more are drawn as runs.
constexpr int64_t ACROSS = 8;

// A run along x whose rows hold several pixels (a shallow slope): row by
// row. The first row holds the steps until the error term first wraps;
// every further row holds q or q + 1 pixels (wrap = q * errstep + r),
// q + 1 while the error term left by the row before is below r.
static void drawacross(uint8_t* p, const Linerun& run, int32_t rowstep, uint8_t colour) {
    int32_t left = run.count;
    if (run.errstep == 0) {
        putrun(p, left, colour);
        return;
    }
    const int64_t es = run.errstep, wrap = run.wrap;
    int64_t first = (wrap - run.err - 1) / es + 1;
    int32_t len = first < left ? static_cast<int32_t>(first) : left;
    putrun(p, len, colour);
    int64_t e = run.err + first * es - wrap;  // 0 <= e < errstep
    p += len + rowstep;
    left -= len;
    const int32_t q = static_cast<int32_t>(wrap / es);
    const int64_t r = wrap - q * es;
    while (left > 0) {
        int32_t more = e < r;
        len = q + more;
        if (len > left) len = left;
        e += (more ? es : 0) - r;
        putrun(p, len, colour);
        p += len + rowstep;
        left -= len;
    }
}

// Callers must clip: every pixel of the run must lie in the w pixels wide
// rows from pix on. The start and the steps are picked without a branch on
// the line's axis, which for a turning arm goes either way at random.
[[gnu::always_inline]] static inline void drawrunat(uint8_t* pix, int32_t w, const Linerun& run,
                                                  uint8_t colour) {
    const bool xm = run.xmajor;
    const int32_t x = xm ? run.major : run.minor, y = xm ? run.minor : run.major;
    uint8_t* p = pix + (y * w + x);
    if (xm & (ACROSS * run.errstep <= run.wrap)) {
        drawacross(p, run, run.minorstep * w, colour);
        return;
    }
    drawsteps(p, run, xm ? 1 : w, xm ? run.minorstep * w : run.minorstep, colour);
}

static void drawrun(Screen& s, const Linerun& run, uint8_t colour) {
    if (run.count <= 0)
        return;
    s.blank = false;
    drawrunat(s.pix, s.width, run, colour);
}

// A dashed or dotted line, pixel by pixel, kept apart so that the solid
// lines, nearly all of a picture, pay nothing for the pattern: step i has
// the major coordinate run.major + i, which picks its bit of the pattern.
// Callers must clip: every pixel of the run must lie in the w pixels wide
// rows from pix on. The rows from pix on begin at row rowfrom of the screen,
// which the pattern of a line along y counts from.
static void drawpatternrunat(uint8_t* pix, int32_t w, int32_t rowfrom, const Linerun& run,
                             uint8_t colour, uint16_t pattern) {
    int32_t x = run.xmajor ? run.major : run.minor;
    int32_t y = run.xmajor ? run.minor : run.major;
    int32_t majorstep = run.xmajor ? 1 : w;
    int32_t minorstep = run.minorstep * (run.xmajor ? w : 1);
    int32_t at = y * w + x;
    int32_t major = run.major + (run.xmajor ? 0 : rowfrom);
    int64_t err = run.err;
    for (int32_t i = 0; i < run.count; ++i) {
        if (((pattern >> ((major + i) & 15)) & 1) != 0) pix[at] = colour;
        at += majorstep;
        err += run.errstep;
        if (err >= run.wrap) {
            err -= run.wrap;
            at += minorstep;
        }
    }
}

static void drawpatternrun(Screen& s, const Linerun& run, uint8_t colour, uint16_t pattern) {
    if (run.count <= 0)
        return;
    s.blank = false;
    drawpatternrunat(s.pix, s.width, 0, run, colour, pattern);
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

// Both ends on screen, as for nearly all lines of a picture: the run is
// the whole line from the end with the smaller major coordinate, its error
// term starting at n (what clipline gives), without any clipping.
[[gnu::always_inline]] inline void wholerun(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Linerun& run) {
    const int32_t dx = x2 - x1, dy = y2 - y1;
    const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool xm = ax >= ay;
    const bool back = xm ? dx < 0 : dy < 0;
    run.xmajor = xm;
    run.major = xm ? (back ? x2 : x1) : (back ? y2 : y1);
    run.minor = xm ? (back ? y2 : y1) : (back ? x2 : x1);
    const int32_t n = xm ? ax : ay, d = xm ? ay : ax;
    const int32_t minorsigned = (xm ? dy : dx) * (back ? -1 : 1);
    run.minorstep = (minorsigned > 0) - (minorsigned < 0);
    run.errstep = 2 * d;
    run.wrap = n > 0 ? 2 * n : 1;
    run.err = n;
    run.count = n + 1;
}

// As drawrun, pixel by pixel, each from under where it holds a colour.
static void drawrununder(Screen& s, const Screen& under, const Linerun& run, uint8_t colour) {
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
        uint8_t u = under.pix[at];
        s.pix[at] = u < 16 ? u : colour;
        at += majorstep;
        err += run.errstep;
        if (err >= run.wrap) {
            err -= run.wrap;
            at += minorstep;
        }
    }
}

void lineunder(Screen& s, const Screen& under, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    settle(s);
    settle(under);
    Linerun run;
    clipline(s, x1, y1, x2, y2, run);
    if (run.count <= 0) return;
    drawrununder(s, under, run, static_cast<uint8_t>(s.color));
    if (s.tracktouch) touchline(s, x1, y1, x2, y2);
}

// The steps lo..hi of a run (0 <= lo <= hi < count) as a run of their own.
static void trimrun(Linerun& run, int64_t lo, int64_t hi) {
    int64_t q = run.err + lo * run.errstep;
    int64_t k = q / run.wrap;
    run.major += static_cast<int32_t>(lo);
    run.minor += run.minorstep * static_cast<int32_t>(k);
    run.err = q - k * run.wrap;
    run.count = static_cast<int32_t>(hi - lo + 1);
}

// The steps lo..hi of a whole run that lie in rows rowlo..rowhi; false when
// none do. Step i's offset along the minor axis is floor((err + i errstep)
// / wrap), so along x the rows are a range of steps at once; along y a
// range of offsets is one of steps by a division at either end.
static bool rowsteps(const Linerun& run, int32_t rowlo, int32_t rowhi, int64_t& lo, int64_t& hi) {
    lo = 0;
    hi = run.count - 1;
    if (!run.xmajor) {
        lo = max64(lo, rowlo - run.major);
        hi = min64(hi, rowhi - run.major);
    } else if (run.minorstep == 0) {
        if (run.minor < rowlo || run.minor > rowhi) return false;
    } else {
        int64_t klo = run.minorstep > 0 ? rowlo - run.minor : run.minor - rowhi;
        int64_t khi = run.minorstep > 0 ? rowhi - run.minor : run.minor - rowlo;
        // k(i) >= klo  <=>  err + i errstep >= klo wrap
        // k(i) <= khi  <=>  err + i errstep <= (khi + 1) wrap - 1
        lo = max64(lo, ceildiv(klo * run.wrap - run.err, run.errstep));
        hi = min64(hi, floordiv((khi + 1) * run.wrap - run.err - 1, run.errstep));
    }
    return lo <= hi;
}

void drawinrows(uint8_t* pix, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                uint16_t pattern, int32_t rowlo, int32_t rowhi) {
    Linerun run;
    int32_t rowfrom = 0;
    bool across = (y1 < y2 ? y1 : y2) >= rowlo && (y1 < y2 ? y2 : y1) <= rowhi;
    if (x1 >= 0 && x2 >= 0 && x1 < w && x2 < w) {
        // Every pixel is on screen along x: the whole line's run, cut to
        // the steps in the rows, is what clipping would give.
        wholerun(x1, y1, x2, y2, run);
        if (!across) {
            int64_t lo, hi;
            if (!rowsteps(run, rowlo, rowhi, lo, hi)) return;
            trimrun(run, lo, hi);
        }
    } else {
        // The rows as a screen of their own: a line moved by whole rows
        // keeps its pixels.
        cliprun(w, rowhi - rowlo + 1, x1, y1 - rowlo, x2, y2 - rowlo, run);
        if (run.count <= 0) return;
        pix += static_cast<size_t>(rowlo) * static_cast<size_t>(w);
        rowfrom = rowlo;
    }
    if (pattern == LINE_SOLID)
        drawrunat(pix, w, run, colour);
    else
        drawpatternrunat(pix, w, rowfrom, run, colour, pattern);
}

[[gnu::always_inline]] static inline void drawline(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                            uint8_t colour, uint16_t pattern);

// A solid line along a column or a row, both ends on screen, as are most
// of the short steps of the plot strip's curves: the same pixels as its
// run, without working out the run.
[[gnu::always_inline]] static inline void axisline(Screen& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    const int32_t w = s.width;
    if (x1 == x2) {
        uint8_t* p = s.pix + ((y1 < y2 ? y1 : y2) * w + x1);
        for (int32_t n = (y1 < y2 ? y2 - y1 : y1 - y2); n >= 0; --n, p += w) *p = colour;
    } else {
        putrun(s.pix + (y1 * w + (x1 < x2 ? x1 : x2)), (x1 < x2 ? x2 - x1 : x1 - x2) + 1, colour);
    }
    s.blank = false;
}

inline bool onscreen16(int32_t x, int32_t y, int32_t w, int32_t h) {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(w) && static_cast<uint32_t>(y) < static_cast<uint32_t>(h);
}

// The segments of a solid polyline, as an arm is drawn: each point looked
// at once, a segment with both ends on screen drawn without clipping.
static void solidpolyline(Screen& s, const int16_t* xy, int n, uint8_t colour) {
    const int32_t w = s.width, h = s.height;
    bool fromon = onscreen16(xy[0], xy[1], w, h);
    for (int i = 1; i < n; ++i) {
        const int32_t x1 = xy[2 * i - 2], y1 = xy[2 * i - 1], x2 = xy[2 * i], y2 = xy[2 * i + 1];
        const bool toon = onscreen16(x2, y2, w, h);
        if (fromon & toon & (x1 != x2) & (y1 != y2)) {
            Linerun run;
            wholerun(x1, y1, x2, y2, run);
            s.blank = false;
            drawrunat(s.pix, w, run, colour);
        } else {
            drawline(s, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                     static_cast<int16_t>(y2), colour, LINE_SOLID);
        }
        fromon = toon;
    }
}

void polyline(Screen& s, const int16_t* xy, int n) {
    if (n < 1) return;
    // Without the queue nothing waits in it, but a recording (tracktouch)
    // takes what is queued first.
    if (s.bands && s.tracktouch) settle(s);
    if (!s.bands || s.tracktouch || !bandpolyline(s, xy, n)) {
        const auto colour = static_cast<uint8_t>(s.color);
        if (s.linepattern == LINE_SOLID && !s.tracktouch) {
            solidpolyline(s, xy, n, colour);
        } else {
            for (int i = 1; i < n; ++i)
                drawline(s, xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1], colour, s.linepattern);
        }
    }
    moveto(s, xy[2 * n - 2], xy[2 * n - 1]);
}

void strokes(Screen& s, const Stroke* k, int n) {
    if (n < 1) return;
    if (s.bands) {
        if (s.tracktouch)
            settle(s);
        else if (bandstrokes(s, k, n))
            return;
    }
    const int32_t w = s.width, h = s.height;
    for (int i = 0; i < n; ++i) {
        const Stroke& t = k[i];
        const auto colour = static_cast<uint8_t>(t.colour & 15);
        // A step of a curve within one column, the most common stroke.
        if ((t.x1 == t.x2) & (t.pattern == LINE_SOLID) & !s.tracktouch & onscreen16(t.x1, t.y1, w, h) &
            (static_cast<uint32_t>(t.y2) < static_cast<uint32_t>(h))) {
            axisline(s, t.x1, t.y1, t.x2, t.y2, colour);
            continue;
        }
        drawline(s, t.x1, t.y1, t.x2, t.y2, colour, t.pattern);
    }
}

void line(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (s.bands) {
        if (s.tracktouch)
            settle(s);
        else if (bandline(s, x1, y1, x2, y2))
            return;
    }
    drawline(s, x1, y1, x2, y2, static_cast<uint8_t>(s.color), s.linepattern);
}

// The line at once, into the pixels.
static inline void drawline(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                     uint16_t pattern) {
    Linerun run;
    if (onscreen(s, x1, y1) && onscreen(s, x2, y2)) {
        if ((x1 == x2 || y1 == y2) && pattern == LINE_SOLID) {
            axisline(s, x1, y1, x2, y2, colour);
            if (s.tracktouch) touchline(s, x1, y1, x2, y2);
            return;
        }
        wholerun(x1, y1, x2, y2, run);
    } else if (x1 >= 0 && x2 >= 0 && x1 < s.width && x2 < s.width) {
        // Off screen only along y, as an arm reaching past the bottom:
        // the whole run cut to the screen's rows.
        wholerun(x1, y1, x2, y2, run);
        int64_t lo, hi;
        if (!rowsteps(run, 0, s.height - 1, lo, hi)) return;
        trimrun(run, lo, hi);
    } else {
        clipline(s, x1, y1, x2, y2, run);
    }
    if (run.count <= 0) return;
    if (pattern == LINE_SOLID)
        drawrun(s, run, colour);
    else
        drawpatternrun(s, run, colour, pattern);
    if (s.tracktouch) touchline(s, x1, y1, x2, y2);
}

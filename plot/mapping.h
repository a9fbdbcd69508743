// The mappings from trajectory values to screen coordinates: screen point of
// a world point, angle row, cost row, measure row and time column. Every
// conversion truncates toward zero and keeps the low 16 bits of the result.
//
// A value that has no screen position (not a number, infinite, beyond
// +-2^63 after scaling, the logarithm of a non-positive argument, any time
// column while tmax is not positive) maps to NOPOS. Whatever would be drawn
// to or from such a coordinate is left out, so a meaningless value never
// strokes across the screen.
//
// The mappings are inline: the playback maps every record, most of which
// draw nothing, so a call per value would be a large part of its time.
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot/profile.h"
#include "trajectory/format.h"

constexpr int32_t NOPOS = INT32_MIN;

// The scales in force for the whole run, set at program start: the
// program's profile and the angle scale that follows from it.
struct Scales {
    const Profile* p;
    double lypi;  // pixels per radian in the angle strip
};

struct Pt {
    int32_t x, y;  // 16-bit coordinates, or NOPOS
    bool ok() const { return x != NOPOS && y != NOPOS; }
    bool operator==(const Pt&) const = default;
};

extern const double pi2;  // pi * pi, the bound of an angle jump squared

constexpr Scales scales_of(const Profile& p) { return Scales{&p, p.halfheight / pi}; }

// A 16-bit coordinate held in 32 bits, as the drawing operations take it.
inline int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// |v| < 2^63 is false for a NaN too: one test for the whole range.
inline int32_t trunc16(double v) {
    constexpr double two63 = 9223372036854775808.0;
    if (!(std::fabs(v) < two63)) return NOPOS;
    auto i = static_cast<int64_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(i)));
}

// base - offset in 16-bit arithmetic, as the strip rows are formed.
inline int32_t fromrow(int16_t base, int32_t offset) {
    if (offset == NOPOS) return NOPOS;
    return static_cast<int16_t>(static_cast<uint16_t>(base - offset));
}

// The scaled values before truncation: the real screen column and row of a
// world point, and how far an angle lies above the time axis and a cost or
// a measure above the base row, in pixels. A distance whose logarithm has
// no argument gives not a number. The mappings below truncate exactly
// these; a tool that asks whether a value lands on the screen asks
// truncatesinto about them.
inline double worldcolumn(const Scales& s, double x) { return s.p->mx + s.p->zoom * x; }
inline double worldrow(const Scales& s, double y) { return s.p->my - s.p->zoom * y; }
inline double angleoffset(const Scales& s, double a) { return a * s.lypi; }
inline double costoffset(const Scales& s, double k) { return k * s.p->costscale; }
inline double measureoffset(const Scales& s, int16_t dflag, double singul) {
    if (dflag == 0) return singul * s.p->convscale;
    double arg = s.p->distprescale * singul + 1;
    if (!(arg > 0)) return std::nan("");
    return std::log(arg) * s.p->distfactor;
}
inline double timeoffset(double t, double tf) { return t * tf; }

// Whether the truncation toward zero of v lies in lo .. hi.
inline bool truncatesinto(double v, double lo, double hi) { return v > lo - 1 && v < hi + 1; }

inline Pt screenpoint(const Scales& s, double x, double y) {
    Pt q{trunc16(worldcolumn(s, x)), trunc16(worldrow(s, y))};
    if (!q.ok()) q = Pt{NOPOS, NOPOS};
    return q;
}

inline int32_t anglerow(const Scales& s, double a) {
    return fromrow(s.p->axisrow, trunc16(angleoffset(s, a)));
}

inline int32_t costrow(const Scales& s, double k) {
    return fromrow(s.p->baserow, trunc16(costoffset(s, k)));
}

// dflag nonzero: singul is a distance, else a convergence value.
inline int32_t measurerow(const Scales& s, int16_t dflag, double singul) {
    return fromrow(s.p->baserow, trunc16(measureoffset(s, dflag, singul)));
}

// The same for the n points of an arm and for n angles: out[i] is what
// screenpoint and anglerow give for entry i. Where SSE2 is at hand, two
// values are mapped at once as long as all of them are below 2^31 in size
// after scaling, as every value of a picture is: there the 32-bit
// truncation gives the same integer as the 64-bit one. Anything else (a
// larger value, infinity, not a number) maps the whole set value by value.
inline void screenpoints(const Scales& s, const double (*w)[2], int n, Pt* out) {
#if defined(__SSE2__)
    // my - zoom * y is my + (-zoom) * y exactly.
    const __m128d off = _mm_set_pd(s.p->my, s.p->mx);
    const __m128d scale = _mm_set_pd(-s.p->zoom, s.p->zoom);
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    int wide = 0;
    for (int i = 0; i < n; ++i) {
        __m128d v = _mm_add_pd(off, _mm_mul_pd(scale, _mm_loadu_pd(w[i])));
        wide |= _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v, magnitude), limit)) ^ 3;
        __m128i c = _mm_cvttpd_epi32(v);
        c = _mm_srai_epi32(_mm_slli_epi32(c, 16), 16);  // the low 16 bits, signed
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out[i]), c);
    }
    if (wide == 0) return;
#endif
    for (int i = 0; i < n; ++i) out[i] = screenpoint(s, w[i][0], w[i][1]);
}

inline void anglerows(const Scales& s, const double* a, int n, int32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(s.lypi);
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128i base = _mm_set1_epi32(s.p->axisrow);
    int wide = 0;
    for (; i + 1 < n; i += 2) {
        __m128d v = _mm_mul_pd(_mm_loadu_pd(a + i), scale);
        wide |= _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v, magnitude), limit)) ^ 3;
        __m128i c = _mm_cvttpd_epi32(v);
        c = _mm_srai_epi32(_mm_slli_epi32(c, 16), 16);
        c = _mm_sub_epi32(base, c);
        c = _mm_srai_epi32(_mm_slli_epi32(c, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), c);
    }
    if (wide != 0) i = 0;
#endif
    for (; i < n; ++i) out[i] = anglerow(s, a[i]);
}

double computetf(const Scales& s, double tmax);

inline int32_t timecolumn(double t, double tf) { return trunc16(timeoffset(t, tf)); }

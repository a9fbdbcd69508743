// Runs of whole reals (see scan.h): the token-by-token way, the SIMD ways
// (scan_simd.inc, compiled here for AVX2 and for SSE4.1), and the choice
// between them at program start.
//
// The SIMD ways work in two stages: the bytes of a window are classified
// into bit masks, from which the tokens' starts, lengths and points follow
// and whether every token of the window has the plain shape; then each
// token's digits are gathered in one register and multiplied out to one
// integer m, and the value is m divided by a power of ten, both exact
// doubles, so that the one division rounds correctly. Everything else
// (exponents, long tokens, many digits, anything that is no number) goes the
// general way of wholereal or stops the run.
#include "trajectory/scan.h"

#include <atomic>
#include <cstring>

#include "trajectory/decimal.h"
#include "trajectory/format.h"

namespace {

TokenRun scangeneric(const char* p, const char* limit, const char* dataend, int32_t maxn,
                     double* vals, int32_t* ends, const char* base) {
    const char* stopat = limit < dataend ? limit : dataend;
    int32_t n = 0;
    while (n < maxn) {
        while (p < stopat && iswhite(*p)) ++p;
        if (p >= stopat) break;
        const char* q = p;
        while (q < dataend && !iswhite(*q)) ++q;
        if (q >= dataend || !wholereal(p, q, vals[n])) return {n, true, p, n};
        ends[n++] = int32_t(q - base);
        p = q;
    }
    return {n, false, p, n};
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HAVE_SIMD_SCAN 1

namespace {

// The shuffle that takes the digits of a plain token from its 16 lanes
// (loaded behind its sign) to the right end of the register, in order and
// with the point squeezed out, and zeroes the lanes in front: row
// point * 16 + n for a token of n digits with its point in lane point
// (16: none).
struct Squeeze {
    alignas(16) int8_t lane[17 * 16][16];
};

constexpr Squeeze makesqueeze() {
    Squeeze t{};
    for (int point = 0; point <= 16; ++point)
        for (int n = 0; n < 16; ++n)
            for (int j = 0; j < 16; ++j) {
                int k = j - (16 - n);                 // the k-th digit
                int from = k < point ? k : k + 1;     // its lane, behind the point
                t.lane[point * 16 + n][j] = int8_t(k < 0 || from > 15 ? -128 : from);
            }
    return t;
}

constexpr Squeeze SQUEEZEROWS = makesqueeze();
constexpr auto& SQUEEZE = SQUEEZEROWS.lane;

// The shuffle that loads a token of length len so that its lane point (the
// point, or the end when it has none) stands in lane 8, with the lanes
// outside the token zeroed: row point * 17 + len, for point <= 8 and
// len <= 16.
struct Align {
    alignas(16) int8_t lane[9 * 17][16];
};

constexpr Align makealign() {
    Align t{};
    for (int point = 0; point <= 8; ++point)
        for (int len = 0; len <= 16; ++len)
            for (int j = 0; j < 16; ++j) {
                int from = j - 8 + point;
                t.lane[point * 17 + len][j] = int8_t(from < 0 || from >= len ? -128 : from);
            }
    return t;
}

constexpr Align ALIGNROWS = makealign();
constexpr auto& ALIGN = ALIGNROWS.lane;

// The row of ALIGN for a token with its point (or its end) at point and its
// length len, both as far as a window's bit masks count (up to 64), at
// point * 64 + len: NOQUICK unless point <= 8 and len - point <= 8, the
// tokens quickvalue takes. (A length of 64 lands on the entry of point + 1
// and length 0, which no token has, as the point is never behind the end.)
constexpr uint8_t NOQUICK = 255;
struct QuickRows {
    uint8_t row[65 * 64 + 1];
};

constexpr QuickRows makequickrows() {
    QuickRows t{};
    for (int i = 0; i < 65 * 64 + 1; ++i) {
        int point = i / 64, len = i % 64;
        t.row[i] = point <= 8 && len >= point && len - point <= 8 ? uint8_t(point * 17 + len) : NOQUICK;
    }
    return t;
}

constexpr QuickRows QUICKROWS = makequickrows();

// Constants of the quick digit arithmetic, loaded into registers once a run.
struct Lanes {
    alignas(16) int8_t zero[16], tens[16];
    alignas(16) int16_t hundreds[8], tenthousands[8];
};
constexpr Lanes K = {
    {48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48},
    {10, 1, 10, 1, 10, 1, 10, 1, 0, 1, 10, 1, 10, 1, 10, 1},  // lane 8: the point
    {100, 1, 100, 1, 100, 1, 100, 1},
    {10000, 1, 10000, 1, 10000, 1, 10000, 1},
};

// The divisors of a quick token, for a plus and for a minus sign.
constexpr double TENTO7[2] = {1e7, -1e7};

// The divisor of a plain token by len - point + 16 (point 16: none), so
// that no branch asks whether there is a point: 1 without one, else
// 10^(len - 1 - point), the power of the digits behind the point.
constexpr double SCALE[32] = {1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
                              1,    1,    1,    1,    1,    1,    1e0,  1e1,  1e2,  1e3,  1e4,
                              1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};

// A token of 16 bytes or more, the general way; false also when the data
// end before it does.
bool takelong(const char* q, const char* dataend, int& len, double& out) {
    const char* e = q + 16;
    while (e < dataend && !iswhite(*e)) ++e;
    len = int(e - q);
    return e < dataend && wholereal(q, e, out);
}

namespace avx2 {
#define KERNEL __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define CLASSWIDE 1
#include "trajectory/scan_simd.inc"
#undef KERNEL
#undef CLASSWIDE
}  // namespace avx2

namespace sse41 {
#define KERNEL __attribute__((target("sse4.1,popcnt")))
#define CLASSWIDE 0
#include "trajectory/scan_simd.inc"
#undef KERNEL
#undef CLASSWIDE
}  // namespace sse41

bool cpuhas(ScanKind k) {
    __builtin_cpu_init();
    if (k == ScanKind::avx2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (k == ScanKind::sse41) return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt");
    return true;
}

}  // namespace
#else
namespace {
bool cpuhas(ScanKind k) { return k == ScanKind::none || k == ScanKind::generic; }
}  // namespace
#endif

namespace {

ScanKind bestkind() {
    for (ScanKind k : {ScanKind::avx2, ScanKind::sse41})
        if (cpuhas(k)) return k;
    return ScanKind::generic;
}

std::atomic<ScanKind> chosen{bestkind()};

}  // namespace

bool scanuse(ScanKind k) {
    if (!cpuhas(k)) return false;
    chosen.store(k, std::memory_order_relaxed);
    return true;
}

ScanKind scankind() { return chosen.load(std::memory_order_relaxed); }

TokenRun scantokens(const char* p, const char* limit, const char* dataend, int32_t maxn,
                    double* vals, int32_t* ends, const char* base) {
    switch (scankind()) {
#ifdef HAVE_SIMD_SCAN
    case ScanKind::avx2: return avx2::scanwindows(p, limit, dataend, maxn, vals, ends, base);
    case ScanKind::sse41: return sse41::scanwindows(p, limit, dataend, maxn, vals, ends, base);
#endif
    default: return scangeneric(p, limit, dataend, maxn, vals, ends, base);
    }
}

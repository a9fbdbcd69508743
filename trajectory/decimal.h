// The conversion of a real's digits to a double, correctly rounded: the last
// stage of reading a number, after the stream has delivered the bytes and
// the token grammar has found where the number begins and ends.
//
// Two ways in. A number of the plain complete shape is gathered while the
// grammar walks it: its digits as one integer with their count and the
// power of ten that scales them (Plain). Where that integer and the power
// are exact, one multiplication or division is already the correctly
// rounded double, with no text conversion at all; these parts are inline,
// since they run once for nearly every number of a file. Everything else
// (very long, very large or very small numbers, and a number that runs
// across two pieces of the file) goes through the normalised decimal form
// 0.ddd x 10^e and the library's exact conversion.
#pragma once
#include <cstdint>
#include <cstring>

// The characters a real is made of, apart from its sign and point.
inline bool isdig(char c) { return c >= '0' && c <= '9'; }
inline bool isexpletter(char c) { return c == 'e' || c == 'E'; }

// ---- the plain shape: digits as an integer ----

// A real of the plain complete shape, read straight from the buffer: the
// digits (point removed) as an integer m with their count, and the power of
// ten e that scales it.
struct Plain {
    uint64_t m = 0;  // wraps beyond 19 digits, but is then not used
    int64_t ndig = 0;
    int64_t e = 0;
    bool neg = false;
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool LITTLE = true;
#else
constexpr bool LITTLE = false;
#endif

// Eight digits at once (the buffer has room for a load of 8 bytes at its
// stop byte). The stop byte is no digit, so a run never goes beyond it.
inline bool eightdigits(uint64_t v) {
    return ((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

inline uint32_t eightvalue(uint64_t v) {
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    return uint32_t(((v & 0x000000FF000000FF) * 0x000F424000000064 +
                     ((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001) >>
                    32);
}

// A run of digits, appended to m. Returns where the run ends.
inline const char* digitrun(const char* p, uint64_t& m) {
    if (LITTLE) {
        uint64_t v;
        for (std::memcpy(&v, p, 8); eightdigits(v); std::memcpy(&v, p, 8)) {
            m = m * 100000000 + eightvalue(v);
            p += 8;
        }
    }
    for (; isdig(*p); ++p) m = m * 10 + unsigned(*p - '0');
    return p;
}

// ---- the plain shape: exact arithmetic ----

// Exact powers of ten: in double up to 1e22, in the 64-bit significand of
// x87 extended precision up to 1e27 (5^27 < 2^64).
inline constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to 15 or 16 digits: when m fits in 53 bits and the power of ten is
// exact, one multiplication or division of two exact doubles is already the
// correctly rounded result. This needs IEEE double arithmetic without
// extended precision, as on x86-64 and ARM64.
inline bool doublevalue(const Plain& x, double& v) {
    if (x.ndig > 19 || x.m > (uint64_t(1) << 53) || x.e < -22 || x.e > 22) return false;
    double d = double(x.m);
    v = x.e < 0 ? d / POW10[-x.e] : d * POW10[x.e];
    return true;
}

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
inline constexpr long double POW10X[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Whether extended arithmetic really keeps 64 bits at run time: not so under
// emulators that compute it in double, nor with the FPU's precision control
// set to double. Found once at program start (decimal.cpp).
extern const bool EXTENDED;

// 17 to 19 digits, the usual length of numbers written in shortest
// round-trip form: m and the power of ten are exact in the 64-bit
// significand of x87 extended precision, so one extended operation rounds
// once. Rounding that on to double is correct unless the first rounding
// landed exactly on a midpoint between two doubles (the low 11 of the 64
// significand bits are 10000000000); then from_chars decides.
inline bool extendedvalue(const Plain& x, double& v) {
    if (!EXTENDED || x.ndig > 19 || x.e < -27 || x.e > 27) return false;
    long double m = static_cast<long double>(x.m);
    long double r = x.e < 0 ? m / POW10X[-x.e] : m * POW10X[x.e];
    uint64_t significand;
    std::memcpy(&significand, &r, sizeof significand);
    if ((significand & 0x7FF) == 0x400) return false;
    v = double(r);
    return true;
}
#else
inline bool extendedvalue(const Plain&, double&) { return false; }
#endif

// The value of a plain token without from_chars, where that is exact.
inline bool plainvalue(const Plain& x, double& v) {
    if (!doublevalue(x, v) && !extendedvalue(x, v)) return false;
    if (x.neg) v = -v;
    return true;
}

// ---- the general way: the normalised decimal form ----

// A real in normalised form 0.ddd x 10^e, gathered piece by piece from a
// token already known to be valid. Beyond MAXSIG significant digits only
// whether any further digit is nonzero matters for correct rounding (the
// halfway points between doubles have fewer digits), so they are not kept.
constexpr int MAXSIG = 800;

struct Decimal {
    bool neg = false;
    bool expneg = false;
    int8_t part = 0;      // 0 integer digits, 1 fraction digits, 2 exponent
    bool sticky = false;  // a nonzero digit beyond the kept ones
    int32_t nsig = 0;
    int64_t point = 0;    // the e of 0.ddd x 10^e, without the written exponent
    int64_t exp = 0;      // the written exponent's magnitude
    char sig[MAXSIG];     // significant digits, no leading zero
};

// Adds the characters first..last of a valid token to d; a token may be fed
// in several pieces.
void feed(Decimal& d, const char* p, const char* last);

// The correctly rounded double of d. A value beyond the range of double
// gives +-HUGE_VAL; one too small for the smallest subnormal gives +-0.
double decvalue(const Decimal& d);

// The value of a complete, valid token lying in one piece first..last.
double spanvalue(const char* first, const char* last);

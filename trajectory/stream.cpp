// The buffered input stream and its token conversions (see stream.h).
//
// The buffer always ends with a NUL stop byte at buf[len]. A NUL is neither
// white space, a digit, a sign, a point nor an exponent letter, so the
// scanning loops below need no bounds test: they stop at buf[len] at the
// latest, and the caller then tells a token that ends there from one that
// runs on into the next piece of the file.
#include "trajectory/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char CTRLZ = 26;

bool iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdig(char c) { return c >= '0' && c <= '9'; }

// Lets the buffer hold nothing, at file offset pos, with no end met yet.
void emptybuf(Stream& s, int64_t pos) {
    s.base = pos;
    s.len = 0;
    s.cur = 0;
    s.stop = StreamStop::none;
    s.buf[0] = 0;
}

ssize_t readfile(int fd, char* to, size_t n) {
    ssize_t got;
    do got = read(fd, to, n);
    while (got < 0 && errno == EINTR);
    return got;
}

// Replaces the (fully consumed) buffer by the next piece of the file.
// False when the data end there: end of file, Ctrl-Z or a read error.
bool refill(Stream& s) {
    if (s.stop != StreamStop::none) return false;
    int64_t next = s.base + s.len;
    emptybuf(s, next);
    s.stop = StreamStop::eof;
    if (s.fd < 0) return false;
    if (s.fdpos != next) {
        if (lseek(s.fd, next, SEEK_SET) < 0) return false;
        s.fdpos = next;
    }
    ssize_t got = readfile(s.fd, s.buf, STREAMBUF);
    if (got <= 0) return false;
    s.fdpos += got;
    // Nothing behind a Ctrl-Z is readable: the buffer ends before it.
    const char* z = static_cast<const char*>(std::memchr(s.buf, CTRLZ, size_t(got)));
    s.len = z ? int32_t(z - s.buf) : int32_t(got);
    s.stop = z ? StreamStop::ctrlz : StreamStop::none;
    s.buf[s.len] = 0;
    return s.len > 0;
}

ScanResult result(const Stream& s, ScanStatus status) { return {streampos(s), status}; }

// Moves past white space, refilling as needed. False when the data end first.
bool skipwhite(Stream& s) {
    for (;;) {
        const char* p = s.buf + s.cur;
        while (iswhite(*p)) ++p;
        s.cur = int32_t(p - s.buf);
        if (s.cur < s.len) return true;
        if (!refill(s)) return false;
    }
}

// ---- integers ----

constexpr uint64_t INTLIM = uint64_t(INT64_MAX) + 1;  // magnitude of INT64_MIN

struct IntScan {
    bool signdone = false;  // past the place where a sign may stand
    bool neg = false;
    bool digits = false;
    uint64_t mag = 0;  // saturates at INTLIM
};

const char* stepint(IntScan& st, const char* p) {
    if (!st.signdone) {
        if (*p == '+' || *p == '-') st.neg = *p++ == '-';
        st.signdone = true;
    }
    for (; isdig(*p); ++p) {
        unsigned d = unsigned(*p - '0');
        st.mag = st.mag > (INTLIM - d) / 10 ? INTLIM : st.mag * 10 + d;
        st.digits = true;
    }
    return p;
}

int64_t intvalue(const IntScan& st) {
    if (st.neg) return st.mag >= INTLIM ? INT64_MIN : -int64_t(st.mag);
    return st.mag >= INTLIM ? INT64_MAX : int64_t(st.mag);
}

// ---- reals ----

// Where the scan of a real stands after the characters taken so far.
enum RealPhase : int8_t {
    rstart,    // nothing taken
    rsign,     // a sign
    rint,      // digits (complete)
    rpoint,    // a point with no digit before it
    rfrac,     // digits and a point, in either order (complete)
    rexp,      // the exponent letter
    rexpsign,  // the exponent's sign
    rexpdig    // exponent digits (complete)
};

bool complete(int8_t ph) { return ph == rint || ph == rfrac || ph == rexpdig; }
bool isexpletter(char c) { return c == 'e' || c == 'E'; }
bool issign(char c) { return c == '+' || c == '-'; }

// Takes characters as long as they continue a valid real and returns where
// it stopped; ph says how far the grammar got.
const char* stepreal(int8_t& ph, const char* p) {
    for (;; ++p) {
        char c = *p;
        switch (ph) {
        case rstart:
            if (issign(c)) ph = rsign;
            else if (isdig(c)) ph = rint;
            else if (c == '.') ph = rpoint;
            else return p;
            break;
        case rsign:
            if (isdig(c)) ph = rint;
            else if (c == '.') ph = rpoint;
            else return p;
            break;
        case rint:
            while (isdig(*p)) ++p;
            if (*p == '.') ph = rfrac;
            else if (isexpletter(*p)) ph = rexp;
            else return p;
            break;
        case rpoint:
            if (isdig(c)) ph = rfrac;
            else return p;
            break;
        case rfrac:
            while (isdig(*p)) ++p;
            if (isexpletter(*p)) ph = rexp;
            else return p;
            break;
        case rexp:
            if (issign(c)) ph = rexpsign;
            else if (isdig(c)) ph = rexpdig;
            else return p;
            break;
        case rexpsign:
            if (isdig(c)) ph = rexpdig;
            else return p;
            break;
        default:  // rexpdig
            while (isdig(*p)) ++p;
            return p;
        }
    }
}

// A real in normalised form 0.ddd x 10^e, gathered piece by piece from a
// token already known to be valid. Beyond MAXSIG significant digits only
// whether any further digit is nonzero matters for correct rounding (the
// halfway points between doubles have fewer digits), so they are not kept.
constexpr int MAXSIG = 800;
constexpr int64_t EXPLIM = 1'000'000'000'000'000;  // exponent digits saturate here
constexpr int64_t EXPCLAMP = 99999;                 // far beyond any double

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

void feed(Decimal& d, const char* p, const char* last) {
    for (; p < last; ++p) {
        char c = *p;
        if (isdig(c) && d.part == 2) {
            d.exp = d.exp < EXPLIM ? d.exp * 10 + (c - '0') : EXPLIM;
        } else if (isdig(c)) {
            if (d.part == 0) ++d.point;
            if (d.nsig == 0 && c == '0') --d.point;  // a leading zero only moves the point
            else if (d.nsig < MAXSIG) d.sig[d.nsig++] = c;
            else if (c != '0') d.sticky = true;
        } else if (c == '.') {
            d.part = 1;
        } else if (isexpletter(c)) {
            d.part = 2;
        } else if (c == '-') {
            (d.part == 2 ? d.expneg : d.neg) = true;
        }
    }
}

double decvalue(const Decimal& d) {
    double v = 0;
    if (d.nsig > 0) {
        int64_t e = std::clamp(d.point + (d.expneg ? -d.exp : d.exp), -EXPCLAMP, EXPCLAMP);
        char text[MAXSIG + 16];
        char* q = text;
        *q++ = '0';
        *q++ = '.';
        std::memcpy(q, d.sig, size_t(d.nsig));
        q += d.nsig;
        if (d.sticky) *q++ = '1';  // keeps the value strictly above the kept digits
        *q++ = 'e';
        q = std::to_chars(q, text + sizeof text, e).ptr;
        auto r = std::from_chars(text, q, v);
        if (r.ec == std::errc::result_out_of_range) v = e > 0 ? HUGE_VAL : 0.0;
    }
    return d.neg ? -v : v;
}

// Converts a complete token lying in one piece in the buffer.
double spanvalue(const char* first, const char* last) {
    const char* q = first + (*first == '+');  // from_chars takes no '+'
    double v = 0;
    auto r = std::from_chars(q, last, v);
    if (r.ec == std::errc() && r.ptr == last) return v;
    // Out of range: the normalised form tells overflow from underflow.
    Decimal d;
    feed(d, first, last);
    return decvalue(d);
}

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
bool eightdigits(uint64_t v) {
    return ((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

uint32_t eightvalue(uint64_t v) {
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    return uint32_t(((v & 0x000000FF000000FF) * 0x000F424000000064 +
                     ((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001) >>
                    32);
}

// A run of digits, appended to m.
const char* digitrun(const char* p, uint64_t& m) {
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

// Scans sign, digits, point and fraction, exponent with digits. Returns
// nullptr for anything else (no digit, an exponent without digits), which
// the general scan then handles.
const char* plainreal(const char* p, Plain& x) {
    x.neg = *p == '-';
    if (issign(*p)) ++p;
    const char* digits = p;
    p = digitrun(p, x.m);
    x.ndig = p - digits;
    int64_t nfrac = 0;
    if (*p == '.') {
        const char* frac = ++p;
        p = digitrun(p, x.m);
        nfrac = p - frac;
        x.ndig += nfrac;
    }
    if (x.ndig == 0) return nullptr;
    if (isexpletter(*p)) {
        const char* q = p + 1;
        bool eneg = *q == '-';
        if (issign(*q)) ++q;
        if (!isdig(*q)) return nullptr;
        for (; isdig(*q); ++q)
            if (x.e < 100000) x.e = x.e * 10 + (*q - '0');
        if (eneg) x.e = -x.e;
        p = q;
    }
    x.e -= nfrac;
    return p;
}

// Exact powers of ten: in double up to 1e22, in the 64-bit significand of
// x87 extended precision up to 1e27 (5^27 < 2^64).
const double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to 15 or 16 digits: when m fits in 53 bits and the power of ten is
// exact, one multiplication or division of two exact doubles is already the
// correctly rounded result. This needs IEEE double arithmetic without
// extended precision, as on x86-64 and ARM64.
bool doublevalue(const Plain& x, double& v) {
    if (x.ndig > 19 || x.m > (uint64_t(1) << 53) || x.e < -22 || x.e > 22) return false;
    double d = double(x.m);
    v = x.e < 0 ? d / POW10[-x.e] : d * POW10[x.e];
    return true;
}

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
const long double POW10X[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// 17 to 19 digits, the usual length of numbers written in shortest
// round-trip form: m and the power of ten are exact in the 64-bit
// significand of x87 extended precision, so one extended operation rounds
// once. Rounding that on to double is correct unless the first rounding
// landed exactly on a midpoint between two doubles (the low 11 of the 64
// significand bits are 10000000000); then from_chars decides.
// Used only where extended arithmetic really keeps 64 bits at run time: not
// so under emulators that compute it in double, nor with the FPU's
// precision control set to double.
bool extendedworks() {
    volatile long double one = 1;
    volatile long double tiny = 0x1p-63L;
    return one + tiny != one;
}

const bool EXTENDED = extendedworks();

bool extendedvalue(const Plain& x, double& v) {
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
bool extendedvalue(const Plain&, double&) { return false; }
#endif

// The value of a plain token without from_chars, where that is exact.
bool plainvalue(const Plain& x, double& v) {
    if (!doublevalue(x, v) && !extendedvalue(x, v)) return false;
    if (x.neg) v = -v;
    return true;
}

// The token runs up to the end of the buffer: gather it across refills.
ScanResult scanrealsplit(Stream& s, double& value, int8_t ph, const char* first) {
    Decimal d;
    feed(d, first, s.buf + s.len);
    s.cur = s.len;
    while (refill(s)) {
        const char* p = stepreal(ph, s.buf);
        feed(d, s.buf, p);
        s.cur = int32_t(p - s.buf);
        if (s.cur < s.len) break;
    }
    if (!complete(ph)) return result(s, ScanStatus::nomatch);
    value = decvalue(d);
    return result(s, ScanStatus::ok);
}

}  // namespace

bool streamopen(Stream& s, const char* name) {
    streamclose(s);
    if (!name) return false;
    int fd;
    do fd = open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    s.fd = fd;
    s.fdpos = 0;
    std::memset(s.buf, 0, sizeof s.buf);  // the 8-byte loads never see undefined bytes
    emptybuf(s, 0);
    return true;
}

void streamclose(Stream& s) {
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    s.fdpos = 0;
    emptybuf(s, 0);
}

bool streamisopen(const Stream& s) { return s.fd >= 0; }

int64_t streampos(const Stream& s) { return s.base + s.cur; }

bool streamsetpos(Stream& s, int64_t pos) {
    if (s.fd < 0 || pos < 0) return false;
    emptybuf(s, pos);
    return true;
}

bool streamrewind(Stream& s) { return streamsetpos(s, 0); }

ScanResult scanword(Stream& s, char* out, size_t cap, size_t* toklen) {
    if (!skipwhite(s)) return result(s, ScanStatus::end);
    size_t n = 0;
    size_t total = 0;
    do {
        const char* p = s.buf + s.cur;
        const char* last = s.buf + s.len;
        for (; p < last && !iswhite(*p); ++p, ++total)
            if (n + 1 < cap) out[n++] = *p;
        s.cur = int32_t(p - s.buf);
    } while (s.cur == s.len && refill(s));
    if (cap > 0) out[n] = 0;
    if (toklen) *toklen = total;
    return result(s, ScanStatus::ok);
}

ScanResult scanint(Stream& s, int64_t& value) {
    if (!skipwhite(s)) return result(s, ScanStatus::end);
    IntScan st;
    do s.cur = int32_t(stepint(st, s.buf + s.cur) - s.buf);
    while (s.cur == s.len && refill(s));
    if (!st.digits) return result(s, ScanStatus::nomatch);
    value = intvalue(st);
    return result(s, ScanStatus::ok);
}

ScanResult scanreal(Stream& s, double& value) {
    if (!skipwhite(s)) return result(s, ScanStatus::end);
    const char* first = s.buf + s.cur;
    const char* last = s.buf + s.len;
    Plain x;
    const char* end = plainreal(first, x);
    if (end && (end < last || s.stop != StreamStop::none)) {
        s.cur = int32_t(end - s.buf);
        double v;
        value = plainvalue(x, v) ? v : spanvalue(first, end);
        return result(s, ScanStatus::ok);
    }
    int8_t ph = rstart;
    const char* p = stepreal(ph, first);
    if (p == last && s.stop == StreamStop::none) return scanrealsplit(s, value, ph, first);
    s.cur = int32_t(p - s.buf);
    if (!complete(ph)) return result(s, ScanStatus::nomatch);
    value = spanvalue(first, p);
    return result(s, ScanStatus::ok);
}

// The token grammar of the reader (see stream.h): where a word, an integer
// or a real begins and ends in the stream, by the rules of the C formatted
// input conversions, and what happens to a token that runs on into the
// next piece of the file. The digits of a real are handed to the
// conversion in decimal.h.
//
// The buffer always ends with a NUL stop byte at buf[len]. A NUL is neither
// white space, a digit, a sign, a point nor an exponent letter, so the
// scanning loops below need no bounds test: they stop at buf[len] at the
// latest, and the caller then tells a token that ends there from one that
// runs on into the next piece of the file.
#include "trajectory/decimal.h"
#include "trajectory/format.h"
#include "trajectory/scan.h"
#include "trajectory/stream.h"

namespace {

bool issign(char c) { return c == '+' || c == '-'; }

ScanResult result(const Stream& s, ScanStatus status) { return {streampos(s), status}; }

// Moves past white space, refilling as needed. False when the data end first.
bool skipwhite(Stream& s) {
    for (;;) {
        const char* p = s.buf + s.cur;
        while (iswhite(*p)) ++p;
        s.cur = int32_t(p - s.buf);
        if (s.cur < s.len) return true;
        if (!streamrefill(s)) return false;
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

// Scans sign, digits, point and fraction, exponent with digits, gathering
// the digits for the conversion on the way. Returns nullptr for anything
// else (no digit, an exponent without digits), which the general scan then
// handles. Inlined into both callers: once a call, the gathered parts
// travel through memory, which costs a tenth of reading such a number.
[[gnu::always_inline]] inline const char* plainreal(const char* p, Plain& x) {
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

// The token runs up to the end of the buffer: gather it across refills.
ScanResult scanrealsplit(Stream& s, double& value, int8_t ph, const char* first) {
    Decimal d;
    feed(d, first, s.buf + s.len);
    s.cur = s.len;
    while (streamrefill(s)) {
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

bool wholereal(const char* first, const char* last, double& value) {
    Plain x;
    if (plainreal(first, x) != last) return false;
    double v;
    value = plainvalue(x, v) ? v : spanvalue(first, last);
    return true;
}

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
    } while (s.cur == s.len && streamrefill(s));
    if (cap > 0) out[n] = 0;
    if (toklen) *toklen = total;
    return result(s, ScanStatus::ok);
}

ScanResult scanint(Stream& s, int64_t& value) {
    if (!skipwhite(s)) return result(s, ScanStatus::end);
    IntScan st;
    do s.cur = int32_t(stepint(st, s.buf + s.cur) - s.buf);
    while (s.cur == s.len && streamrefill(s));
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

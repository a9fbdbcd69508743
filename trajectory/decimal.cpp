// The conversion of a real's digits to a double by the general way: the
// normalised decimal form and the library's exact conversion (see decimal.h).
#include "trajectory/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int64_t EXPLIM = 1'000'000'000'000'000;  // exponent digits saturate here
constexpr int64_t EXPCLAMP = 99999;                 // far beyond any double

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
bool extendedworks() {
    volatile long double one = 1;
    volatile long double tiny = 0x1p-63L;
    return one + tiny != one;
}
#endif

}  // namespace

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
const bool EXTENDED = extendedworks();
#endif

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

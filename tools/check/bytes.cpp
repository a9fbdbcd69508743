// The checker's window onto the file's bytes: what stands between and
// behind the tokens the reader converts, lines and columns, and how a
// number is written.
#include "platform/sys/sysfile.h"
#include "tools/check/check.h"

namespace checker {

// Brings offset off into the window; false at the end of the file.
bool fetch(ByteView& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len) return true;
    int64_t got = sys_readat(z.fd, z.buf, sizeof z.buf, off);
    z.base = off;
    z.len = got > 0 ? static_cast<int32_t>(got) : 0;
    return z.len > 0;
}

// Line ends in [from, to), and where the last of them stands.
static int64_t lineends(ByteView& z, int64_t from, int64_t to, int64_t& lastend) {
    int64_t n = 0;
    while (from < to && fetch(z, from)) {
        const char* p = z.buf + (from - z.base);
        const char* e = z.buf + z.len;
        if (to - from < e - p) e = p + (to - from);
        while (const char* q = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)))) {
            n++;
            lastend = z.base + (q - z.buf);
            p = q + 1;
        }
        from = z.base + (e - z.buf);
    }
    return n;
}

bool haslineend(ByteView& z, int64_t from, int64_t to) {
    int64_t lastend = -1;
    return lineends(z, from, to, lastend) > 0;
}

// The first byte from offset from on that is not white space: where the
// token of a conversion begins, or where the data end.
int64_t tokenstart(ByteView& z, int64_t from) {
    for (;; from++) {
        int c = byteat(z, from);
        if (c < 0 || c == CTRLZ || !iswhite(c)) return from;
    }
}

// Whether only blanks stand between offset off and the end of its line (or
// of the data).
bool endsline(ByteView& z, int64_t off) {
    for (;; off++) {
        int c = byteat(z, off);
        if (c < 0 || c == CTRLZ || c == '\n') return true;
        if (!iswhite(c)) return false;
    }
}

// Line and column of offset off, from 1. The line count moves on with the
// offsets asked for, so that a reading in file order costs one pass.
Place placeof(ByteView& z, int64_t off) {
    if (off < z.countedto) {
        z.countedto = 0;
        z.lines = 0;
        z.lastend = -1;
    }
    z.lines += lineends(z, z.countedto, off, z.lastend);
    z.countedto = off;
    return {z.lines + 1, off - z.lastend};
}

// The bytes from offset from up to to or the end of the token, shortened
// for a message.
void excerpt(ByteView& z, int64_t from, int64_t to, char* out, size_t cap) {
    size_t n = 0;
    int64_t off = from;
    for (int c; off < to && n + 4 < cap && (c = byteat(z, off)) >= 0 && c != CTRLZ && !iswhite(c);
         off++)
        out[n++] = c >= 32 && c != 127 ? static_cast<char>(c) : '?';
    int c = byteat(z, off);
    if (off < to && c >= 0 && c != CTRLZ && !iswhite(c)) {
        std::memcpy(out + n, "...", 3);
        n += 3;
    }
    out[n] = 0;
}

void tokentext(ByteView& z, int64_t off, char* out, size_t cap) {
    excerpt(z, off, never, out, cap);
}

// The tokens on the rest of the line from offset off.
int64_t tokensonline(ByteView& z, int64_t off) {
    int64_t n = 0;
    bool intoken = false;
    for (int c; (c = byteat(z, off)) >= 0 && c != '\n' && c != CTRLZ; off++) {
        if (!iswhite(c) && !intoken) n++;
        intoken = !iswhite(c);
    }
    return n;
}

Notation notation(ByteView& z, int64_t off) {
    Notation s;
    int c = byteat(z, off);
    if (c == '+' || c == '-') c = byteat(z, ++off);
    bool leading = true, fraction = false, zeros = true;
    int64_t fracdigits = 0;
    int intdigits = 0;  // significant digits before the point
    for (;; c = byteat(z, ++off)) {
        if (digit(c)) {
            if (c != '0') leading = false;
            if (!leading) s.sig++;
            if (!leading && !fraction) intdigits++;
            if (fraction) fracdigits++;
            if (fraction && c != '0') zeros = false;
        } else if (c == '.' && !fraction) {
            fraction = s.decimal = true;
        } else {
            break;
        }
    }
    int64_t e = 0;
    bool hasexp = c == 'e' || c == 'E';
    if (hasexp) {
        c = byteat(z, ++off);
        bool negative = c == '-';
        if (c == '+' || c == '-') c = byteat(z, ++off);
        if (digit(c)) s.decimal = true;
        for (; digit(c); c = byteat(z, ++off))
            if (e < 100000) e = e * 10 + (c - '0');
        if (negative) e = -e;
    }
    s.lastpower = e - fracdigits;
    if (fraction && zeros && !hasexp) {
        s.whole = true;
        s.sig = intdigits;
    }
    return s;
}

// The most a written number may differ from the value it was written for:
// half a unit of its last digit. A whole number without point or exponent
// carries as many significant digits as the file's other numbers show (a
// writer that drops trailing zeros writes 2.00000 as 2), and is exact in a
// file that writes none otherwise. So does one with nothing but zeros
// behind its point: a shortest round-trip writer writes 2 as "2.0" and 0
// as "0.0", exactly.
double roundingerror(ByteView& z, int64_t off, int digits) {
    Notation s = notation(z, off);
    if (s.decimal && !s.whole)
        return 0.5 * std::pow(10.0, double(std::clamp<int64_t>(s.lastpower, -400, 400)));
    if (s.sig == 0 || digits == 0) return 0;
    return 0.5 * std::pow(10.0, double(std::min(s.sig - digits, 0)));
}

}  // namespace checker

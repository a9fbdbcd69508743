// armplot-check: reads trajectory record files with the viewer's own reader
// and reports, one finding a line as FILE:LINE:COLUMN: message, what the
// viewer would silently accept or get wrong; then one summary line per file.
// Exit status 0 when every file is clean, 1 when anything was found, 2 when
// a file cannot be read.
//
// The checker walks no file format of its own: it calls the reader's
// operations (readhead, readhind, readstart, readrecord) and is told of each
// conversion they make, what value it was for and where it stood. A plain
// window onto the same bytes tells what stands between and behind tokens
// and counts lines, lazily, only as far as a finding or the record layout
// needs. Both hold one fixed buffer, so a file of any size is checked in
// constant memory.
//
// A mistake that shifts the reading of everything after it (a count, a
// number too many or too few, a swapped block) makes most later findings
// mere consequences. So the file is read more than once: a first reading
// finds the trouble, readings with a count or a keyword changed tell what
// makes the file fit, and the reading that reports names the cause first
// and only counts what follows from it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "trajectory/format.h"
#include "trajectory/traj.h"
#include "trajectory/writer.h"
#include "viewer/profile/profile.h"

namespace {

constexpr int64_t never = INT64_MAX;  // an offset that never comes: nothing happened

bool digit(int c) { return c >= '0' && c <= '9'; }

// ---- the window onto the file's bytes ----

struct ByteView {
    int fd = -1;
    int64_t base = 0;    // offset of buf[0]
    int32_t len = 0;     // bytes in buf
    int64_t countedto = 0;     // lines are counted up to here
    int64_t lines = 0;      // line ends before countedto
    int64_t lastend = -1; // offset of the last of them
    char buf[1 << 16];
};

// Brings offset off into the window; false at the end of the file.
bool fetch(ByteView& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len) return true;
    ssize_t got;
    do got = pread(z.fd, z.buf, sizeof z.buf, off);
    while (got < 0 && errno == EINTR);
    z.base = off;
    z.len = got > 0 ? static_cast<int32_t>(got) : 0;
    return z.len > 0;
}

// The byte at offset off, -1 behind the end of the file.
inline int byteat(ByteView& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len) return static_cast<unsigned char>(z.buf[off - z.base]);
    return fetch(z, off) ? static_cast<unsigned char>(z.buf[0]) : -1;
}

// Line ends in [from, to), and where the last of them stands.
int64_t lineends(ByteView& z, int64_t from, int64_t to, int64_t& lastend) {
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

struct Place {
    int64_t line, column;
};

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

void tokentext(ByteView& z, int64_t off, char* out, size_t cap) { excerpt(z, off, never, out, cap); }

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

// How a number is written: its significant digits, whether it has a point
// or an exponent, and the power of ten of its last digit.
struct Notation {
    int sig = 0;
    bool decimal = false;
    bool whole = false;  // nothing but zeros behind the point, no exponent ("2.0")
    int64_t lastpower = 0;
};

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
    if (s.decimal && !s.whole) return 0.5 * std::pow(10.0, double(std::clamp<int64_t>(s.lastpower, -400, 400)));
    if (s.sig == 0 || digits == 0) return 0;
    return 0.5 * std::pow(10.0, double(std::min(s.sig - digits, 0)));
}

// ---- findings ----

enum Kind : int8_t {
    keywordslip,  // no keyword, but one was perhaps meant
    assumption,     // read with another count or a keyword, the whole file fits
    header,        // header or counts
    cutshort,        // a section or record ends early
    notanumber,   // a token that is not a number
    comma,       // a decimal comma
    wholepoint,   // a whole number written with a point
    glued,  // a number glued to the one before
    infinite,     // a number beyond the range of double
    offscreen,        // a point outside the screen
    anglestrip,      // an angle outside the strip
    anglejump,      // an angle jump of pi or more
    coststrip,      // a cost outside the strip
    measurestrip,        // a measure outside the strip
    pasttmax,        // records past tmax
    linefit,      // a line with a number too many or too few
    swapped,  // the blocks of the start configuration swapped
    degrees,        // angles in degrees
    rigid,       // a link that changes its length
    ctrlz,       // data behind a Ctrl-Z
    kindcount
};

constexpr uint32_t bit(Kind a) { return uint32_t(1) << a; }
constexpr uint32_t allkinds = ~uint32_t(0);

// Findings of one kind beyond this many are only counted: most of them are
// the consequence of the first.
constexpr int64_t showlimit[kindcount] = {1,  1,  10, 1,  1, 1, 1, 10, 10, 10,
                                   10, 10, 10, 10, 1, 1, 1, 1,  1,  1};

// What breaks the reading or the arm: where it first happens, the reading
// goes astray. Readings with a count or a keyword changed are compared by
// it.
constexpr uint32_t derailing =
    bit(cutshort) | bit(notanumber) | bit(comma) | bit(wholepoint) | bit(linefit) | bit(rigid);

// Findings about the values of a record: where the first of them stands,
// a record with a number too many or too few first goes wrong.
constexpr uint32_t suspicious = bit(infinite) | bit(offscreen) | bit(anglestrip) | bit(anglejump) |
                                bit(coststrip) | bit(measurestrip) | bit(rigid);

// Findings that shift the reading of everything after them.
constexpr uint32_t turningpoints = bit(keywordslip) | bit(comma) | bit(wholepoint) | bit(linefit);

// A finding that other findings follow from: it is shown first, and the
// findings of the kinds in kinds in [from, to) are only counted.
struct Cause {
    Kind kind = keywordslip;
    int64_t off = 0;
    int64_t from = 0, to = never;
    uint32_t kinds = allkinds;
    const char* span = "von hier an";  // names [from, to) in the line of consequences
    int64_t consequences = 0;
    bool inferred = false;  // found by comparing readings: no reading reports it by itself
    char text[512] = {};
};

// A finding as it is shown.
struct Note {
    int64_t off;
    int8_t kind;
    char text[320];
};

// ---- how a file is read ----

enum class Way : int8_t {
    viewer,     // as the viewer reads it
    anzplus,        // with anz one more
    anzminus,       // with anz one less
    withkeyword,  // as if a keyword stood before it
    withoutcount      // as if no obstacle count stood after the keyword
};

struct Reading {
    Way way = Way::viewer;
    int8_t hflag = 0;   // withkeyword, withoutcount: the mode
    int16_t dflag = 0;
    int16_t hind = 0;   // withoutcount: the obstacle points
};

enum class Purpose : int8_t {
    digits,  // only learn how many digits the numbers carry
    test,  // run every test, show nothing
    report    // collect what is shown
};

struct Point {
    double x = 0, y = 0;
    double error = 0;  // how far the written point may lie from the real one
    int64_t off = -1;   // where its x stands
};

// One reading of the file: what it says and what was found.
struct Pass {
    Reading reading;
    Purpose purpose = Purpose::test;
    // what the file says, as read
    int8_t hflag = 0;
    int16_t dflag = 0;
    int64_t hind = 0, anz = 0, tjmp = 0;
    double dt = 0, tmax = 0;
    int64_t wordlength = 0;    // the first token's length
    int64_t anzoff = -1;       // where anz stands
    int64_t hindoff = -1;      // where the obstacle count stands
    bool headerread = false;     // the header was read to its end
    int64_t headerend = 0;      // stream position behind the header
    bool headerline = false;    // the header ends its line
    bool unfit = false;   // the reading cannot be made
    // the conversion just made: where its token begins and where it stopped
    int64_t tokenat = 0, stop = 0;
    bool glues = false;        // the last number runs on into the next token
    bool gluedwhole = false;     // ... and it was read as a whole number
    Field gluedfield = Field::keyword;
    int gluedindex = 0;
    int64_t gluedstart = 0;
    int64_t failat = -1;      // where the last failed conversion stood
    int64_t endat = -1;      // where the data ended
    bool broken = false;        // a conversion failed in the current section
    // obstacle block
    double hindx = 0;          // x of the obstacle point being read
    int64_t hindxoff = 0;
    // start configuration
    int64_t startoff = -1;
    int nstart = 0;
    double startvalues[3 * MAXANZ] = {};    // its numbers in file order
    double starterror[3 * MAXANZ] = {};
    Point startpoint[MAXANZ];
    bool startread = false;
    // records
    int64_t records = 0;
    int64_t recordat = 0, recordfrom = 0;  // where the record's first token and its conversion begin
    int64_t numbersread = 0;            // numbers of the record read
    int64_t recordodd = never;         // where the first value of the record looks wrong
    bool hasmeasure = false;
    double t = 0, tlast = 0;
    Point points[MAXANZ];
    double previous[MAXANZ] = {};  // the angles before, for the jumps
    Point record1[MAXANZ];
    int64_t record1end = 0;
    bool record1read = false;
    // layout
    bool linewise = false;   // the first record stood on lines of its own
    bool oneline = false;    // ... on one line
    bool layoutoff = false;    // the layout is no longer followed
    bool rigidtold = false;
    // A first record that misses its line is told only when the reading
    // then goes astray: else its lines are merely laid out otherwise.
    bool suspect = false;
    int64_t suspectat = 0, suspectfrom = 0;
    char suspecttext[200] = {};
    bool rigidtested = false;  // a link of some length was held against the start
    // angles
    int64_t anglecount = 0, beyond = 0;
    double maxabs = 0;
    int64_t beyondat = -1;
    double beyondvalue = 0;
    char beyondname[64] = {};
    // findings
    int64_t derail = never;  // where the reading first goes astray
    int64_t cleanrecords = 0;      // complete records before that
    int64_t findings = 0, hidden = 0;
    int64_t perkind[kindcount] = {};
    int digits = 0;         // the most significant digits a number shows
};

struct Check {
    const char* name = nullptr;
    Traj tr;
    Watch watch{};
    ByteView z;
    Pass* l = nullptr;
    int digits = 0;
    Cause causes[12];
    int ncauses = 0;
    Note notes[128];
    int nnotes = 0;
};

// The cause among the known ones that the finding of kind art at off is,
// or the one it follows from.
Cause* samecause(Check& p, Kind kind, int64_t off) {
    for (int i = 0; i < p.ncauses; i++)
        if (p.causes[i].kind == kind && p.causes[i].off == off) return &p.causes[i];
    return nullptr;
}

Cause* followsfrom(Check& p, Kind kind, int64_t off) {
    for (int i = 0; i < p.ncauses; i++) {
        Cause& u = p.causes[i];
        if (off >= u.from && off < u.to && (u.kinds & bit(kind))) return &u;
    }
    return nullptr;
}

void turningpoint(Check& p, Kind kind, int64_t off, int64_t from, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void vfinding(Check& p, Kind kind, int64_t off, int64_t from, const char* format, va_list args) {
    Pass& l = *p.l;
    if (l.suspect && (derailing & bit(kind))) {
        l.suspect = false;
        l.cleanrecords = 0;
        turningpoint(p, linefit, l.suspectat, l.suspectfrom, "%s", l.suspecttext);
    }
    l.findings++;
    if ((derailing & bit(kind)) && off < l.derail) l.derail = off;
    if ((suspicious & bit(kind)) && l.records > 0 && off >= l.recordat && off < l.recordodd)
        l.recordodd = off;
    if (l.purpose == Purpose::test) {
        // The first reading keeps its turning points: one of them may be the
        // cause of what follows.
        if (l.reading.way == Way::viewer && (turningpoints & bit(kind)) && p.ncauses < 8) {
            Cause& u = p.causes[p.ncauses++];
            u = Cause{};
            u.kind = kind;
            u.off = off;
            u.from = from;
            std::vsnprintf(u.text, sizeof u.text, format, args);
        }
        return;
    }
    if (l.purpose != Purpose::report || samecause(p, kind, off)) return;
    if (Cause* u = followsfrom(p, kind, off)) {
        u->consequences++;
        l.hidden++;
        return;
    }
    if (l.perkind[kind]++ >= showlimit[kind] || p.nnotes == int(std::size(p.notes))) {
        l.hidden++;
        return;
    }
    Note& m = p.notes[p.nnotes++];
    m.off = off;
    m.kind = kind;
    std::vsnprintf(m.text, sizeof m.text, format, args);
}

void finding(Check& p, Kind kind, int64_t off, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A finding at the token that begins at offset off.
void finding(Check& p, Kind kind, int64_t off, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfinding(p, kind, off, off, format, args);
    va_end(args);
}

// A finding after which the reading is shifted from offset from on.
void turningpoint(Check& p, Kind kind, int64_t off, int64_t from, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfinding(p, kind, off, from, format, args);
    va_end(args);
}

// ---- the keyword ----

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Edit distance, ignoring case, of two words of at most 40 characters.
int editdistance(const char* a, const char* b) {
    int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
    int d[41][41];
    for (int i = 0; i <= la; i++) d[i][0] = i;
    for (int j = 0; j <= lb; j++) d[0][j] = j;
    for (int i = 1; i <= la; i++)
        for (int j = 1; j <= lb; j++) {
            int c = d[i - 1][j - 1] + (lower(a[i - 1]) != lower(b[j - 1]));
            if (d[i - 1][j] + 1 < c) c = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < c) c = d[i][j - 1] + 1;
            d[i][j] = c;
        }
    return d[la][lb];
}

const Form keywordforms[] = {Form::hindernis, Form::periodisch, Form::konvergenz,
                                 Form::distanz};

const char* modename(int8_t hflag, int16_t dflag) {
    if (hflag == 1) return formkeyword(Form::hindernis);
    if (hflag == 2) return formkeyword(Form::periodisch);
    if (hflag == 3) return formkeyword(dflag ? Form::distanz : Form::konvergenz);
    return "ohne Schlüsselwort";
}

// A first token that is no keyword but looks like one (another case, a
// character more or less, a slip of the keys): the viewer then reads the
// file as one without obstacle, and the word as the first header field.
void nearkeyword(Check& p, const char* word, size_t wordlen) {
    const char* best = nullptr;
    int bestdist = 4;
    for (Form f : keywordforms) {
        const char* k = formkeyword(f);
        size_t lk = std::strlen(k);
        int d = wordlen <= 39 ? editdistance(word, k) : 99;
        if (wordlen > lk && std::strncmp(word, k, lk) == 0) d = 1;  // characters behind it
        if (d < bestdist) bestdist = d, best = k;
    }
    if (!best) return;
    char t[40];
    int64_t off = tokenstart(p.z, 0);
    tokentext(p.z, off, t, sizeof t);
    turningpoint(p, keywordslip, off, off, "»%s« ist kein Schlüsselwort (gemeint »%s«?): nur das "
               "genaue Wort zählt, die Datei wird als eine ohne Hindernis gelesen", t, best);
}

// ---- where values land on the screen ----

struct Screen {
    const char* program;
    const Profile* profile;
};
const Screen screens[] = {{"armplot1", &profile_svga}, {"armplot", &profile_vga}};

// A scaled value lands on a coordinate in lo..hi when its truncation
// toward zero lies there.
inline bool inrange(double v, double lo, double hi) { return v > lo - 1 && v < hi + 1; }

// Names the programs on whose screen the test fails; false when it holds
// in all of them.
template <class Test>
bool failingprograms(char* out, size_t cap, Test test) {
    out[0] = 0;
    for (const Screen& pr : screens)
        if (!test(*pr.profile)) {
            if (out[0]) std::strncat(out, " und ", cap - std::strlen(out) - 1);
            std::strncat(out, pr.program, cap - std::strlen(out) - 1);
        }
    return out[0] != 0;
}

// Whether the test holds for every program; the common case, without
// building any text.
template <class Test>
inline bool inall(Test test) {
    for (const Screen& pr : screens)
        if (!test(*pr.profile)) return false;
    return true;
}

// Names a value in a message, "Datensatz 17: Punkt 3" or "Startwinkel 2";
// the text is made only for a finding.
struct ValueName {
    const char* word;
    int64_t record;  // record from 1, 0 outside the records
    int64_t number;
};

const char* namevalue(const ValueName& n, char* out, size_t cap) {
    if (n.record > 0)
        std::snprintf(out, cap, "Datensatz %lld: %s %lld", static_cast<long long>(n.record),
                      n.word, static_cast<long long>(n.number));
    else
        std::snprintf(out, cap, "%s %lld", n.word, static_cast<long long>(n.number));
    return out;
}

// A number the reader made infinite (a decimal beyond the range of double)
// has no place on the screen.
bool finitevalue(Check& p, double v) {
    if (std::isfinite(v)) return true;
    char t[40];
    tokentext(p.z, p.l->tokenat, t, sizeof t);
    finding(p, infinite, p.l->tokenat, "»%s« liegt außerhalb des Zahlbereichs: kein Bildpunkt", t);
    return false;
}

void pointvalue(Check& p, const ValueName& what, double x, double y, int64_t off) {
    auto test = [&](const Profile& pr) {
        return inrange(pr.mx + pr.zoom * x, 0, pr.width - 1) &&
               inrange(pr.my - pr.zoom * y, 0, pr.height - 1);
    };
    char where[40], name[64];
    if (inall(test) || !failingprograms(where, sizeof where, test)) return;
    finding(p, offscreen, off, "%s (%g, %g) liegt außerhalb des Bildschirms von %s",
           namevalue(what, name, sizeof name), x, y, where);
}

// The angle strip spans -pi to pi in both profiles; only the truncation of
// the scaled angle decides about the last pixel.
void anglevalue(Check& p, const ValueName& what, double a) {
    Pass& l = *p.l;
    if (!finitevalue(p, a)) return;
    l.anglecount++;
    l.maxabs = std::max(l.maxabs, std::fabs(a));
    if (a > -pi && a < pi) return;
    if (l.beyond++ == 0) {
        l.beyondat = l.tokenat;
        l.beyondvalue = a;
        namevalue(what, l.beyondname, sizeof l.beyondname);
    }
    char where[40], name[64];
    if (failingprograms(where, sizeof where, [&](const Profile& pr) {
            double lypi = pr.halfheight / pi;
            return inrange(a * lypi, -pr.halfheight, pr.halfheight);
        }))
        finding(p, anglestrip, l.tokenat, "%s = %g liegt außerhalb des Winkelstreifens von %s "
               "(-pi bis pi)", namevalue(what, name, sizeof name), a, where);
}

// Cost and measure rise from the base row of the strip to its top.
bool instrip(const Profile& pr, double offset) { return inrange(offset, 0, 2 * pr.halfheight); }

void costvalue(Check& p, double k) {
    if (!finitevalue(p, k)) return;
    auto test = [&](const Profile& pr) { return instrip(pr, k * pr.costscale); };
    char where[40];
    if (!inall(test) && failingprograms(where, sizeof where, test))
        finding(p, coststrip, p.l->tokenat, "Datensatz %lld: Kosten %g liegen außerhalb des "
               "Streifens von %s", static_cast<long long>(p.l->records), k, where);
}

void measurevalue(Check& p, double s) {
    Pass& l = *p.l;
    if (!finitevalue(p, s)) return;
    auto distance = [&](const Profile& pr) {
        double arg = pr.distprescale * s + 1;
        return arg > 0 && instrip(pr, std::log(arg) * pr.distfactor);
    };
    auto convergence = [&](const Profile& pr) { return instrip(pr, s * pr.convscale); };
    char where[40];
    // A distance between 0 and 10^20 stays low in the strip of both
    // programs; the logarithm is needed only outside that.
    bool ok = l.dflag ? (s >= 0 && s < 1e20) || inall(distance) : inall(convergence);
    if (!ok && (l.dflag ? failingprograms(where, sizeof where, distance) : failingprograms(where, sizeof where, convergence)))
        finding(p, measurestrip, l.tokenat, "Datensatz %lld: %s %g liegt außerhalb des Streifens von %s",
               static_cast<long long>(l.records), l.dflag ? "Distanz" : "Konvergenzwert", s, where);
}

void timevalue(Check& p, double t, int64_t off) {
    Pass& l = *p.l;
    if (!(l.tmax > 0) || !std::isfinite(l.tmax)) return;
    auto test = [&](const Profile& pr) {
        return inrange(t * (pr.timewidth / l.tmax), 0, pr.width - 1);
    };
    char where[40];
    if (!inall(test) && failingprograms(where, sizeof where, test))
        finding(p, pasttmax, off, "Datensatz %lld: Zeit %g liegt hinter tmax = %g, rechts außerhalb "
               "des Streifens von %s", static_cast<long long>(l.records), t, l.tmax, where);
}

// ---- the rigid arm ----

double linklength(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Whether two lengths of one link, each from two written points, are the
// same within what writing the points may have changed.
bool samelength(const Point* a, const Point* b, int j) {
    double la = linklength(a[j], a[j + 1]), lb = linklength(b[j], b[j + 1]);
    if (!std::isfinite(la) || !std::isfinite(lb)) return true;
    double tolerance = 1e-6 * std::max(la, lb) + a[j].error + a[j + 1].error + b[j].error +
                      b[j + 1].error;
    return std::fabs(la - lb) <= tolerance;
}

// The link that ends at point i of the current record, held against the
// start configuration: an arm keeps the lengths of its links. Told once.
void checklink(Check& p, int i) {
    Pass& l = *p.l;
    if (i < 1 || !l.startread || l.rigidtold) return;
    if (linklength(l.startpoint[i - 1], l.startpoint[i]) > 0) l.rigidtested = true;
    if (samelength(l.points, l.startpoint, i - 1)) return;
    l.rigidtold = true;
    double now = linklength(l.points[i - 1], l.points[i]);
    double before = linklength(l.startpoint[i - 1], l.startpoint[i]);
    finding(p, rigid, l.points[i].off, "Datensatz %lld: Glied %d ist %.6g lang, in der "
           "Startkonfiguration%s %.6g: die Glieder eines Arms behalten ihre Länge",
           static_cast<long long>(l.records), i, now,
           l.records > 1 ? " und allen Datensätzen davor" : "", before);
}

// ---- what a conversion says ----

const char* fieldname(Field f) {
    switch (f) {
        case Field::count: return "die Zahl der Hindernispunkte";
        case Field::anz: return "anz (ganze Zahl)";
        case Field::tjmp: return "tjmp (ganze Zahl)";
        case Field::dt: return "dt (Zahl)";
        case Field::tmax: return "tmax (Zahl)";
        default: return "eine Zahl";
    }
}

// The section a value belongs to, for a message.
const char* sectionname(Check& p, Field f, char* out, size_t cap) {
    switch (f) {
        case Field::keyword:
        case Field::count:
        case Field::anz:
        case Field::tjmp:
        case Field::dt:
        case Field::tmax: return "Kopf";
        case Field::hindx:
        case Field::hindy:
        case Field::verb: return "Hindernisblock";
        case Field::startangle:
        case Field::startx:
        case Field::starty: return "Startkonfiguration";
        default:
            std::snprintf(out, cap, "Datensatz %lld", static_cast<long long>(p.l->records));
            return out;
    }
}

bool integerfield(Field f) {
    return f == Field::count || f == Field::anz || f == Field::tjmp || f == Field::verb;
}

// A number glued to the one before it is read by the viewer as a number of
// its own, where the format asks for white space between the two. When the
// one before was read as a whole number, the rest of a number written with
// a point becomes the next value, and everything after it is shifted.
void tellglued(Check& p) {
    Pass& l = *p.l;
    char t[40], wholetext[40], readtext[40];
    tokentext(p.z, l.tokenat, t, sizeof t);
    if (!l.gluedwhole || byteat(p.z, l.tokenat) != '.') {
        finding(p, glued, l.tokenat, "Zahl ohne Leerraum an die vorige angehängt: »%s« wird "
               "als eigene Zahl gelesen", t);
        return;
    }
    tokentext(p.z, l.gluedstart, wholetext, sizeof wholetext);
    excerpt(p.z, l.gluedstart, l.tokenat, readtext, sizeof readtext);
    char where[80];
    if (l.gluedfield == Field::verb)
        std::snprintf(where, sizeof where, "die Verbindungsmarke von Hindernispunkt %d", l.gluedindex);
    else if (l.gluedfield == Field::count)
        std::snprintf(where, sizeof where, "die Zahl der Hindernispunkte");
    else
        std::snprintf(where, sizeof where, "%s", l.gluedfield == Field::anz ? "anz" : "tjmp");
    turningpoint(p, wholepoint, l.tokenat, l.tokenat, "»%s« ist keine ganze Zahl, wie sie %s sein muss: "
               "der Betrachter liest »%s« und »%s« als nächste Zahl, alles danach ist um eine "
               "Stelle verschoben", wholetext, where, readtext, t);
}

// A token that is no number where one is due.
void nonumber(Check& p, const Seen& s, bool wasglued) {
    Pass& l = *p.l;
    char t[40], what[64];
    tokentext(p.z, l.tokenat, t, sizeof t);
    bool atrecordstart = s.field == Field::x && s.index == 0;
    const char* where = sectionname(p, s.field, what, sizeof what);
    if (atrecordstart)
        std::snprintf(what, sizeof what, "Datensatz %lld", static_cast<long long>(l.records + 1));
    // A comma right behind the digits of a number and before more digits
    // is a decimal comma: the number before it is read, the rest is not.
    if (t[0] == ',' && wasglued && digit(byteat(p.z, l.tokenat + 1))) {
        char wholetext[40], readtext[40];
        tokentext(p.z, l.gluedstart, wholetext, sizeof wholetext);
        excerpt(p.z, l.gluedstart, l.tokenat, readtext, sizeof readtext);
        turningpoint(p, comma, l.tokenat, l.gluedstart, "%s: Dezimalkomma in »%s«: der Betrachter "
                   "liest »%s« und ab dem Komma nichts mehr, Zahlen schreiben sich mit "
                   "Dezimalpunkt", where, wholetext, readtext);
        return;
    }
    const char* hint = t[0] == ',' ? " (Dezimalkomma statt Punkt?)" : "";
    bool inheader = std::strcmp(where, "Kopf") == 0;
    char word[80];
    if (inheader) std::snprintf(word, sizeof word, "Kopf nicht lesbar");
    else if (atrecordstart) std::snprintf(word, sizeof word, "Beginn von %s", what);
    else std::snprintf(word, sizeof word, "%s", where);
    if (s.result.pos > l.tokenat && !atrecordstart)
        finding(p, notanumber, l.tokenat, "%s: »%s« ist keine vollständige Zahl: der Betrachter "
               "überliest sie und behält den Wert davor%s", word, t, hint);
    else
        finding(p, notanumber, l.tokenat, "%s: %s erwartet, gefunden »%s«%s; der Betrachter liest "
               "ab hier nichts mehr", word, inheader ? fieldname(s.field) : "eine Zahl", t, hint);
}

// A conversion that failed. Where the reader stands still, or the data have
// ended, every later conversion fails at the same token: only the first one
// is told.
void failedconversion(Check& p, const Seen& s, bool wasglued) {
    Pass& l = *p.l;
    l.broken = true;
    if (s.field == Field::keyword) return;  // an empty file: the header tells it
    if (l.failat == l.tokenat) return;
    l.failat = l.tokenat;
    bool atend = s.result.status == ScanStatus::end;
    if (atend) l.endat = l.tokenat;
    bool inrecord = s.field >= Field::x;
    bool atrecordstart = s.field == Field::x && s.index == 0;
    if (atrecordstart && atend) return;            // the records end here, as they should
    if (!atend) {
        nonumber(p, s, wasglued);
        return;
    }
    if (inrecord) {
        finding(p, cutshort, l.recordat, "Datensatz %lld bricht ab: nur %lld von %d Zahlen vor dem "
               "Ende der Daten", static_cast<long long>(l.records),
               static_cast<long long>(l.numbersread), recordnumbers(p.tr));
        return;
    }
    switch (s.field) {
        case Field::hindx:
        case Field::hindy:
        case Field::verb:
            finding(p, cutshort, l.tokenat, "Hindernisblock endet nach %d von %lld Punkten", s.index,
                   static_cast<long long>(p.tr.hind));
            return;
        case Field::startangle:
            finding(p, cutshort, l.tokenat, "Startkonfiguration endet nach %d von %lld Winkeln",
                   s.index, static_cast<long long>(p.tr.anz - 1));
            return;
        case Field::startx:
        case Field::starty:
            finding(p, cutshort, l.tokenat, "Startkonfiguration endet nach %d von %lld Punkten",
                   s.index, static_cast<long long>(p.tr.anz));
            return;
        default:
            finding(p, cutshort, l.tokenat, "Datei endet im Kopf: %s fehlt", fieldname(s.field));
    }
}

void headervalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    int64_t v = s.integer;
    switch (s.field) {
        case Field::count:
            l.hind = v;
            l.hindoff = l.tokenat;
            if (v > MAXHIND)
                finding(p, header, l.tokenat, "%lld Hindernispunkte, höchstens %d: der Betrachter "
                       "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXHIND);
            if (v < 0) {
                finding(p, header, l.tokenat, "negative Zahl der Hindernispunkte %lld: der "
                       "Betrachter liest keinen", static_cast<long long>(v));
                l.hind = 0;
            }
            return;
        case Field::anz:
            l.anz = v;
            l.anzoff = l.tokenat;
            if (v > MAXANZ)
                finding(p, header, l.tokenat, "%lld Punkte des Arms, höchstens %d: der Betrachter "
                       "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXANZ);
            if (v < 1)
                finding(p, header, l.tokenat, "anz = %lld, der Arm braucht mindestens einen Punkt: "
                       "der Betrachter liest nichts weiter", static_cast<long long>(v));
            return;
        case Field::tjmp:
            l.tjmp = v;
            if (v < INT32_MIN || v > INT32_MAX)
                finding(p, header, l.tokenat, "tjmp = %lld passt nicht in 32 Bit",
                       static_cast<long long>(v));
            else if (v <= 0)
                finding(p, header, l.tokenat, "tjmp = %lld ist nicht positiv: die Zeit läuft nicht "
                       "vorwärts", static_cast<long long>(v));
            return;
        case Field::dt:
            l.dt = s.real;
            if (!std::isfinite(l.dt) || !(l.dt > 0))
                finding(p, header, l.tokenat, "dt = %g ist keine positive Zahl: die Zeit läuft nicht "
                       "vorwärts", l.dt);
            return;
        default:  // tmax, the last of the header
            l.tmax = s.real;
            if (!std::isfinite(l.tmax) || !(l.tmax > 0))
                finding(p, header, l.tokenat, "tmax = %g ist keine positive Zahl: die Zeitachse hat "
                       "keinen Maßstab", l.tmax);
            l.headerread = true;
            l.headerend = s.result.pos;
            l.headerline = endsline(p.z, s.result.pos);
    }
}

void obstaclevalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    if (s.field == Field::hindx) {
        l.hindx = s.real;
        l.hindxoff = l.tokenat;
        finitevalue(p, s.real);
    } else if (s.field == Field::hindy) {
        if (std::isfinite(l.hindx) && finitevalue(p, s.real))
            pointvalue(p, ValueName{"Hindernispunkt", 0, s.index}, l.hindx, s.real, l.hindxoff);
    } else if (s.integer < INT16_MIN || s.integer > INT16_MAX) {
        finding(p, header, l.tokenat, "Verbindungsmarke %lld von Hindernispunkt %d passt nicht in "
               "16 Bit", static_cast<long long>(s.integer), s.index);
    }
}

void startvalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    if (l.nstart == 0) l.startoff = l.tokenat;
    if (l.nstart < 3 * MAXANZ) {
        l.startvalues[l.nstart] = s.real;
        l.starterror[l.nstart] = roundingerror(p.z, l.tokenat, l.digits);
    }
    l.nstart++;
    if (s.field == Field::startangle) {
        l.previous[s.index] = s.real;
        anglevalue(p, ValueName{"Startwinkel", 0, s.index + 1}, s.real);
        return;
    }
    Point& q = l.startpoint[s.index];
    if (s.field == Field::startx) {
        q.x = s.real;
        q.off = l.tokenat;
        q.error = roundingerror(p.z, l.tokenat, l.digits);
        finitevalue(p, s.real);
        return;
    }
    q.y = s.real;
    double fx = q.error;
    q.error = std::hypot(fx, roundingerror(p.z, l.tokenat, l.digits));
    if (std::isfinite(q.x) && finitevalue(p, s.real))
        pointvalue(p, ValueName{"Startpunkt", 0, s.index}, q.x, q.y, q.off);
}

void recordvalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    char what[64];
    if (s.field == Field::x && s.index == 0) {
        // The first number of a record: the record begins.
        l.records++;
        l.recordat = l.tokenat;
        l.recordfrom = s.from;
        l.numbersread = 0;
        l.recordodd = never;
        l.hasmeasure = false;
        l.broken = false;
        l.tlast = l.t;
        timevalue(p, l.t, l.tokenat);
    }
    l.numbersread++;
    switch (s.field) {
        case Field::x: {
            Point& q = l.points[s.index];
            q.x = s.real;
            q.off = l.tokenat;
            q.error = roundingerror(p.z, l.tokenat, l.digits);
            finitevalue(p, s.real);
            return;
        }
        case Field::y: {
            Point& q = l.points[s.index];
            q.y = s.real;
            double fx = q.error;
            q.error = std::hypot(fx, roundingerror(p.z, l.tokenat, l.digits));
            if (std::isfinite(q.x) && finitevalue(p, s.real)) {
                pointvalue(p, ValueName{"Punkt", l.records, s.index}, q.x, q.y, q.off);
                checklink(p, s.index);
            }
            return;
        }
        case Field::angle: {
            ValueName name{"Winkel", l.records, s.index + 1};
            anglevalue(p, name, s.real);
            double dw = s.real - l.previous[s.index];
            if (std::isfinite(dw) && dw * dw >= pi * pi)
                finding(p, anglejump, l.tokenat, "%s springt um %g (pi oder mehr): der Betrachter "
                       "zeichnet hier keine Linie", namevalue(name, what, sizeof what), dw);
            l.previous[s.index] = s.real;
            return;
        }
        case Field::cost: costvalue(p, s.real); return;
        default:
            l.hasmeasure = true;
            measurevalue(p, s.real);
    }
}

// The reader tells of one conversion.
void seen(void* ctx, const Seen& s) {
    Check& p = *static_cast<Check*>(ctx);
    Pass& l = *p.l;
    l.tokenat = tokenstart(p.z, s.from);
    l.stop = s.result.pos;
    bool wasglued = l.glues;
    l.glues = false;
    bool ok = s.result.status == ScanStatus::ok;
    bool inrecord = s.field >= Field::x;
    if (l.purpose == Purpose::digits) {
        // The digits of the numbers of the arm tell how the file was written.
        if (ok && s.field >= Field::startangle) {
            Notation nt = notation(p.z, l.tokenat);
            if (nt.decimal) l.digits = std::max(l.digits, nt.sig);
        }
        return;
    }
    if (!ok) {
        failedconversion(p, s, wasglued);
        return;
    }
    if (s.field == Field::keyword) {
        l.wordlength = s.integer;
        return;
    }
    if (wasglued) tellglued(p);
    int c = byteat(p.z, s.result.pos);
    l.glues = c >= 0 && c != CTRLZ && !iswhite(c);
    l.gluedwhole = integerfield(s.field);
    l.gluedfield = s.field;
    l.gluedindex = s.index;
    l.gluedstart = l.tokenat;
    if (inrecord) recordvalue(p, s);
    else if (s.field >= Field::startangle) startvalue(p, s);
    else if (s.field >= Field::hindx) obstaclevalue(p, s);
    else headervalue(p, s);
}

// ---- the layout in lines ----

// A record that ends inside a line, where the first one stood on lines of
// its own: its line holds a number too many or too few, and every record
// after it is shifted, and so are its own values from the place of that
// number on. The finding stands where the record's values first look wrong
// (without any such, at the number left over, or at the record's start);
// all from the record's start on follows from it.
void recordlayout(Check& p) {
    Pass& l = *p.l;
    if (l.layoutoff) return;
    int64_t n = recordnumbers(p.tr);
    bool startsline = haslineend(p.z, l.recordfrom, l.recordat);
    bool closesline = endsline(p.z, l.stop);
    bool wraps = haslineend(p.z, l.recordat, l.stop);
    if (l.records == 1) {
        if (!startsline) {
            l.layoutoff = true;
        } else if (closesline) {
            l.linewise = true;
            l.oneline = !wraps;
        } else {
            // The first record ends inside a line. Lines of whole records,
            // or of a few numbers each, are a layout of their own; a line
            // of a few numbers more or less than a record (a measure, a
            // point, a point and its angle) is one that misses its record.
            l.layoutoff = true;
            int64_t m = tokensonline(p.z, l.recordat);
            if (m < 3 || std::abs(m - n) > 3 || (m > n && m % n == 0)) return;
            const char* hint = "";
            if (l.hasmeasure && m == n - 1) hint = ": fehlt das Maß am Ende?";
            if (!l.hasmeasure && m == n + 1)
                hint = ": ein Maß am Ende, doch kein Schlüsselwort, das eines ankündigt?";
            l.suspectat = l.recordodd != never ? l.recordodd
                            : m > n                ? tokenstart(p.z, l.stop)
                                                   : l.recordat;
            l.suspectfrom = l.recordat;
            std::snprintf(l.suspecttext, sizeof l.suspecttext, "die Zeile von Datensatz 1 "
                          "enthält %lld Zahlen, ein Datensatz hat %lld%s",
                          static_cast<long long>(m), static_cast<long long>(n), hint);
            l.suspect = true;
        }
        return;
    }
    if (!l.linewise || (startsline && closesline)) return;
    l.layoutoff = true;
    int64_t m = tokensonline(p.z, l.recordat);
    long long line = placeof(p.z, l.recordat).line;
    int64_t oddat = l.recordodd != never ? l.recordodd : l.recordat;
    if (l.oneline && !wraps) {
        int64_t more = m - n;
        char counttext[32];
        if (more == 1) std::snprintf(counttext, sizeof counttext, "eine Zahl");
        else std::snprintf(counttext, sizeof counttext, "%lld Zahlen", static_cast<long long>(more));
        int64_t off = l.recordodd != never ? l.recordodd : tokenstart(p.z, l.stop);
        turningpoint(p, linefit, off, l.recordat, "Zeile %lld enthält %lld Zahlen, "
                   "ein Datensatz hat %lld: %s zu viel, alles danach ist verschoben", line,
                   static_cast<long long>(m), static_cast<long long>(n), counttext);
    } else if (l.oneline) {
        turningpoint(p, linefit, oddat, l.recordat, "Zeile %lld enthält nur %lld Zahlen, ein "
                   "Datensatz hat %lld: fehlt %s? Alles danach ist verschoben", line,
                   static_cast<long long>(m), static_cast<long long>(n),
                   n - m == 1 ? "eine Zahl" : "etwas");
    } else {
        turningpoint(p, linefit, oddat, l.recordat, "Datensatz %lld endet mitten in einer Zeile, die "
                   "Datensätze davor am Zeilenende: eine Zahl zu viel oder zu wenig in seinen "
                   "Zeilen? Alles danach ist verschoben", static_cast<long long>(l.records));
    }
}

// A section of a file laid out in lines ends its line. Where it does not,
// the reading has gone astray; it is no finding of its own, but tells
// readings with a count changed apart.
void sectionend(Pass& l, ByteView& z) {
    if (l.headerline && !l.broken && !endsline(z, l.stop) && l.stop < l.derail)
        l.derail = l.stop;
}

void recordend(Check& p) {
    Pass& l = *p.l;
    if (l.purpose == Purpose::digits) return;
    int32_t tjmp = static_cast<int32_t>(std::clamp<int64_t>(l.tjmp, INT32_MIN, INT32_MAX));
    double tjmpdt = static_cast<double>(tjmp) * l.dt;
    // The time is accumulated record by record, as the viewer does.
    l.t += tjmpdt;
    if (l.broken) return;
    recordlayout(p);
    if (l.records == 1) {
        std::copy(l.points, l.points + MAXANZ, l.record1);
        l.record1read = true;
        l.record1end = l.stop;
    }
    if (l.derail == never) l.cleanrecords++;
}

// Data behind a Ctrl-Z are never read.
void afterctrlz(Check& p) {
    Pass& l = *p.l;
    if (l.endat < 0 || byteat(p.z, l.endat) != CTRLZ) return;
    for (int64_t off = l.endat + 1;; off++) {
        int c = byteat(p.z, off);
        if (c < 0) return;
        if (c != CTRLZ && !iswhite(c)) break;
    }
    finding(p, ctrlz, l.endat, "Strg-Z beendet hier die Daten, dahinter steht noch etwas: der "
           "Betrachter liest es nicht");
}

// ---- one reading ----

// Keyword, obstacle count and header in the reading's way. False when
// nothing more is read: the viewer stops with an error, or the reading
// cannot be made.
bool readheaderway(Check& p) {
    Pass& l = *p.l;
    Traj& tr = p.tr;
    switch (l.reading.way) {
        case Way::viewer:
        case Way::anzplus:
        case Way::anzminus: {
            HeadResult h = readhead(tr);
            l.hflag = tr.hflag;
            l.dflag = tr.dflag;
            if (tr.hflag == 0 && l.wordlength > 0 && l.reading.way == Way::viewer)
                nearkeyword(p, tr.string, size_t(l.wordlength));
            if (h != HeadResult::ok) return false;
            if (l.reading.way == Way::viewer) return true;
            int64_t anz = l.anz + (l.reading.way == Way::anzplus ? 1 : -1);
            if (!l.headerread || anz < 1 || anz > MAXANZ) break;
            tr.anz = int16_t(anz);
            l.anz = anz;
            return true;
        }
        case Way::withkeyword:
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            if (readobstaclecount(tr) > MAXHIND || readarmheader(tr) > MAXANZ) break;
            return l.headerread && l.anz >= 1;
        case Way::withoutcount: {
            char word[40];
            scanword(tr.robodat, word, sizeof word);
            tr.hflag = l.hflag = l.reading.hflag;
            tr.dflag = l.dflag = l.reading.dflag;
            if (readarmheader(tr) > MAXANZ || !l.headerread || l.anz < 1) break;
            tr.hind = l.reading.hind;
            l.hind = l.reading.hind;
            return true;
        }
    }
    l.unfit = true;
    return false;
}

// A reading under another assumption ends where it goes astray, or after
// its first record when nothing in it could go astray (see fitsbetter).
bool givesup(const Pass& l) {
    if (l.reading.way == Way::viewer) return false;
    return l.derail != never || (l.records >= 1 && !l.linewise && !l.rigidtested);
}

void readpass(Check& p, Pass& l) {
    Traj& tr = p.tr;
    l.digits = p.digits;
    p.l = &l;
    streamrewind(tr.robodat);
    tr.hflag = 0;
    tr.dflag = 0;
    tr.anz = 0;
    tr.hind = 0;
    tr.tjmp = 0;
    tr.dt = 0;
    tr.tmax = 0;
    p.watch = Watch{seen, &p};
    tr.watch = &p.watch;
    if (readheaderway(p)) {
        if (tr.hflag != 0) {
            l.broken = false;
            readhind(tr);
            if (tr.hind > 0) sectionend(l, p.z);
        }
        l.broken = false;
        readstart(tr);
        l.startread = !l.broken && tr.anz > 0;
        if (tr.anz > 0) sectionend(l, p.z);
        while (!givesup(l) && readrecord(tr)) recordend(p);
        afterctrlz(p);
    }
    tr.watch = nullptr;
}

// ---- what the first reading's trouble comes from ----

// Whether a reading under another assumption fits better than the viewer's:
// it reads on further without going astray, over at least two clean records
// (or one, when nothing at all goes astray), and there is something that
// could have gone astray: its records stand on lines of their own, or its
// arm has links whose lengths were held against the start configuration.
bool fitsbetter(const Pass& h, const Pass& d) {
    if (h.unfit || h.derail <= d.derail) return false;
    if (!h.linewise && !h.rigidtested) return false;
    return h.derail == never ? h.records >= 1 : h.cleanrecords >= 2;
}

// Of two readings that both fit, the one that goes astray later.
bool preferable(const Pass& a, const Pass& b) {
    if (a.derail != b.derail) return a.derail > b.derail;
    return a.cleanrecords > b.cleanrecords;
}

// How far a reading fits, for the message.
void fitreach(Check& p, const Pass& h, char* out, size_t cap) {
    if (h.derail == never)
        std::snprintf(out, cap, "passt die ganze Datei");
    else
        std::snprintf(out, cap, "passt die Datei bis Zeile %lld",
                      static_cast<long long>(placeof(p.z, h.derail).line));
}

// Reads the file under each assumption that may explain the trouble of the
// first reading d, and makes the one that fits best a cause.
void tryassumptions(Check& p, const Pass& d) {
    static Pass h, best;
    bool found = false;
    auto attempt = [&](Reading a) {
        h = Pass{};
        h.reading = a;
        readpass(p, h);
        if (fitsbetter(h, d) && (!found || preferable(h, best))) {
            best = h;
            found = true;
        }
    };
    if (d.hflag == 0 && d.anzoff == tokenstart(p.z, 0)) {
        // A file that begins with a number: perhaps it lacks its keyword.
        attempt(Reading{Way::withkeyword, 1, 0, 0});
        attempt(Reading{Way::withkeyword, 3, 1, 0});
    }
    if (d.hflag != 0)
        for (int16_t n = 0; n <= MAXHIND; n++)
            attempt(Reading{Way::withoutcount, d.hflag, d.dflag, n});
    attempt(Reading{Way::anzplus});
    attempt(Reading{Way::anzminus});
    if (!found) return;
    Cause& u = p.causes[p.ncauses++];
    u = Cause{};
    u.kind = assumption;
    u.inferred = true;
    char howfar[64];
    fitreach(p, best, howfar, sizeof howfar);
    switch (best.reading.way) {
        case Way::withkeyword:
            u.off = u.from = tokenstart(p.z, 0);
            std::snprintf(u.text, sizeof u.text, "die Datei beginnt mit einer Zahl der "
                          "Hindernispunkte und einem Hindernisblock, doch ohne Schlüsselwort "
                          "liest der Betrachter sie als Kopf des Arms: fehlt das Schlüsselwort? "
                          "Mit »%s« davor %s",
                          best.reading.hflag == 3 ? "mit_H._und_Distanz« oder »mit_H._und_Konvergenz-v"
                                              : "mit_Hindernis« oder »periodisch_mit_Hindernis",
                          howfar);
            return;
        case Way::withoutcount:
            u.off = u.from = d.hindoff;
            std::snprintf(u.text, sizeof u.text, "nach dem Schlüsselwort steht, was wie der Kopf "
                          "des Arms aussieht (anz tjmp dt tmax), der Betrachter liest hier aber "
                          "die Zahl der Hindernispunkte: fehlt sie? Mit »%d« in einer Zeile davor "
                          "%s",
                          best.reading.hind, howfar);
            return;
        default: {
            bool more = best.reading.way == Way::anzplus;
            Traj& tr = p.tr;
            tr.anz = int16_t(d.anz);
            tr.hflag = d.hflag;
            int has = recordnumbers(tr);
            tr.anz = int16_t(best.anz);
            int want = recordnumbers(tr);
            u.off = d.anzoff;
            u.from = d.headerend;
            std::snprintf(u.text, sizeof u.text, "anz = %lld, doch jeder Datensatz hält %d Zahlen "
                          "%s als ein Datensatz mit diesem anz (%d statt %d): %s Mit anz = %lld %s",
                          static_cast<long long>(d.anz), std::abs(want - has),
                          more ? "mehr" : "weniger", want, has,
                          more ? "ist anz die Zahl der Punkte, also Glieder + 1?"
                               : "zählt anz einen Punkt zu viel?",
                          static_cast<long long>(best.anz), howfar);
        }
    }
}

// The start configuration holds anz - 1 angles and then anz points. Read
// with the points first, its links may have the lengths of the records'
// arm where, read as it stands, they have not.
void swapcheck(Check& p, const Pass& d) {
    int anz = int(d.anz);
    if (anz < 2 || anz > MAXANZ || !d.startread || !d.record1read || d.nstart != 3 * anz - 1) return;
    Point swappedpoints[MAXANZ];
    for (int i = 0; i < anz; i++) {
        swappedpoints[i].x = d.startvalues[2 * i];
        swappedpoints[i].y = d.startvalues[2 * i + 1];
        swappedpoints[i].error = std::hypot(d.starterror[2 * i], d.starterror[2 * i + 1]);
    }
    bool asread = true, swappedfits = true;
    for (int j = 0; j + 1 < anz; j++) {
        asread = asread && samelength(d.startpoint, d.record1, j);
        swappedfits = swappedfits && samelength(swappedpoints, d.record1, j);
    }
    if (asread || !swappedfits) return;
    Cause& u = p.causes[p.ncauses++];
    u = Cause{};
    u.kind = swapped;
    u.inferred = true;
    u.off = u.from = d.startoff;
    u.to = d.record1end;
    u.span = "bis zum Ende von Datensatz 1";
    std::snprintf(u.text, sizeof u.text, "die Startkonfiguration passt nicht zum Arm der "
                  "Datensätze, wohl aber mit den Punkten vor den Winkeln gelesen: sind Winkel und "
                  "Punkte vertauscht? Erst kommen die %d Winkel, dann die %d Punkte", anz - 1, anz);
}

// Many angles beyond -pi..pi, at least half of them, none beyond
// -360..360: written in degrees.
void degreecheck(Check& p, const Pass& d) {
    if (d.beyond < 3 || 2 * d.beyond < d.anglecount || d.maxabs > 360) return;
    Cause& u = p.causes[p.ncauses++];
    u = Cause{};
    u.kind = degrees;
    u.inferred = true;
    u.off = u.from = d.beyondat;
    u.kinds = bit(anglestrip) | bit(anglejump);
    u.span = "zu Winkeln";
    std::snprintf(u.text, sizeof u.text, "%s = %g liegt außerhalb von -pi bis pi wie %lld von "
                  "%lld Winkeln der Datei, doch keiner außerhalb von -360 bis 360: Winkel in Grad "
                  "statt im Bogenmaß?", d.beyondname, d.beyondvalue,
                  static_cast<long long>(d.beyond), static_cast<long long>(d.anglecount));
}

// Of the candidates, in file order, those that do not follow from one
// before them become the causes.
void choosecauses(Check& p) {
    std::stable_sort(p.causes, p.causes + p.ncauses,
                     [](const Cause& a, const Cause& b) { return a.off < b.off; });
    int n = 0;
    for (int i = 0; i < p.ncauses; i++) {
        Cause& u = p.causes[i];
        bool follows = false;
        for (int k = 0; k < n; k++) {
            const Cause& a = p.causes[k];
            if (u.off >= a.from && u.off < a.to && (a.kinds & bit(u.kind))) follows = true;
        }
        if (!follows) p.causes[n++] = u;
    }
    p.ncauses = n;
}

// ---- the report ----

void drucke(Check& p, int64_t off, const char* text) {
    Place st = placeof(p.z, off);
    std::printf("%s:%lld:%lld: %s\n", p.name, static_cast<long long>(st.line),
                static_cast<long long>(st.column), text);
}

void printfindings(Check& p) {
    std::stable_sort(p.notes, p.notes + p.nnotes,
                     [](const Note& a, const Note& b) { return a.off < b.off; });
    int m = 0;
    for (int i = 0; i < p.ncauses; i++) {
        const Cause& u = p.causes[i];
        for (; m < p.nnotes && p.notes[m].off < u.off; m++)
            drucke(p, p.notes[m].off, p.notes[m].text);
        drucke(p, u.off, u.text);
        if (u.consequences > 0)
            std::printf("  … und %lld %s %s, %s daraus %s\n", static_cast<long long>(u.consequences),
                        u.consequences == 1 ? "weiterer Befund" : "weitere Befunde", u.span,
                        u.consequences == 1 ? "der" : "die", u.consequences == 1 ? "folgt" : "folgen");
    }
    for (; m < p.nnotes; m++) drucke(p, p.notes[m].off, p.notes[m].text);
}

void summary(const Check& p, const Pass& l, int64_t findings, int64_t hidden) {
    int64_t links = l.anz > 0 ? l.anz - 1 : 0;
    std::printf("%s: %s, %lld %s (%lld %s), %lld %s, %lld %s", p.name,
                modename(l.hflag, l.dflag), static_cast<long long>(l.anz),
                l.anz == 1 ? "Punkt" : "Punkte", static_cast<long long>(links),
                links == 1 ? "Glied" : "Glieder", static_cast<long long>(l.hind),
                l.hind == 1 ? "Hindernispunkt" : "Hindernispunkte",
                static_cast<long long>(l.records), l.records == 1 ? "Datensatz" : "Datensätze");
    if (l.records > 0) std::printf(", Zeit 0 bis %g", l.tlast);
    std::printf(" (tmax %g): ", l.tmax);
    if (findings == 0)
        std::printf("in Ordnung\n");
    else if (hidden == 0)
        std::printf("%lld %s\n", static_cast<long long>(findings),
                    findings == 1 ? "Befund" : "Befunde");
    else
        std::printf("%lld Befunde, %lld davon nicht einzeln gezeigt\n",
                    static_cast<long long>(findings), static_cast<long long>(hidden));
}

// 0 clean, 1 findings, 2 unreadable.
int checkfile(const char* name) {
    static Check p;
    static Pass d, r;
    p.name = name;
    p.ncauses = 0;
    p.nnotes = 0;
    p.digits = 0;
    p.z.base = p.z.len = 0;
    p.z.countedto = p.z.lines = 0;
    p.z.lastend = -1;
    if (opendat(p.tr, name) != OpenResult::ok || (p.z.fd = open(name, O_RDONLY | O_CLOEXEC)) < 0) {
        closedat(p.tr);
        std::printf("%s: Datei kann nicht gelesen werden\n", name);
        return 2;
    }
    // How many digits the numbers of the arm carry.
    d = Pass{};
    d.purpose = Purpose::digits;
    readpass(p, d);
    p.digits = d.digits;
    // The viewer's reading, with every test.
    d = Pass{};
    readpass(p, d);
    if (d.derail != never && d.headerread && d.anz >= 1 && d.anz <= MAXANZ && d.hind <= MAXHIND)
        tryassumptions(p, d);
    swapcheck(p, d);
    degreecheck(p, d);
    choosecauses(p);
    // The reading that reports, with the causes known.
    r = Pass{};
    r.purpose = Purpose::report;
    readpass(p, r);
    int64_t findings = r.findings, hidden = r.hidden;
    for (int i = 0; i < p.ncauses; i++)
        if (p.causes[i].inferred) findings++;
    printfindings(p);
    summary(p, r, findings, hidden);
    closedat(p.tr);
    close(p.z.fd);
    return findings > 0 ? 1 : 0;
}

void usage(FILE* f) {
    std::fputs("Aufruf: armplot-check DATEI...\n"
               "Prüft Trajektoriendateien und meldet, was der Betrachter stillschweigend\n"
               "hinnimmt oder falsch zeigt, als DATEI:ZEILE:SPALTE: Meldung, dann eine\n"
               "Zusammenfassung je Datei. Ein Fehler, der alles Weitere verschiebt, kommt\n"
               "zuerst; was nur aus ihm folgt, wird in einer Zeile gezählt. Ende mit 0 ohne\n"
               "Befund, 1 mit Befunden, 2 wenn eine Datei nicht gelesen werden kann.\n",
               f);
}

}  // namespace

int main(int argc, char** argv) {
    // "--" ends the options, so that a file named --help can be checked.
    int first = argc >= 2 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    if (argc <= first) {
        usage(stderr);
        return 2;
    }
    if (first == 1 && argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (first == 1 && argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("armplot-check (armplot) %s\n", ARMPLOT_VERSION);
        return 0;
    }
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    int status = 0;
    for (int i = first; i < argc; i++) {
        int r = checkfile(argv[i]);
        if (r > status) status = r;
    }
    // A report that cannot be written (full disk, closed output) is an
    // error, not a silent success.
    int err = std::fflush(stdout) != 0 ? errno : 0;
    if (err != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "armplot-check: der Bericht kann nicht geschrieben werden: %s\n",
                     std::strerror(err != 0 ? err : EIO));
        return 2;
    }
    return status;
}

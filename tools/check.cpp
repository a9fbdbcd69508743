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

constexpr int64_t nie = INT64_MAX;  // an offset that never comes: nothing happened

bool ziffer(int c) { return c >= '0' && c <= '9'; }

// ---- the window onto the file's bytes ----

struct Spur {
    int fd = -1;
    int64_t base = 0;    // offset of buf[0]
    int32_t len = 0;     // bytes in buf
    int64_t bis = 0;     // lines are counted up to here
    int64_t zeilen = 0;  // line ends before bis
    int64_t letzte = -1; // offset of the last of them
    char buf[1 << 16];
};

// Brings offset off into the window; false at the end of the file.
bool fetch(Spur& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len) return true;
    ssize_t got;
    do got = pread(z.fd, z.buf, sizeof z.buf, off);
    while (got < 0 && errno == EINTR);
    z.base = off;
    z.len = got > 0 ? static_cast<int32_t>(got) : 0;
    return z.len > 0;
}

// The byte at offset off, -1 behind the end of the file.
inline int zeichen(Spur& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len) return static_cast<unsigned char>(z.buf[off - z.base]);
    return fetch(z, off) ? static_cast<unsigned char>(z.buf[0]) : -1;
}

// Line ends in [from, to), and where the last of them stands.
int64_t zeilenenden(Spur& z, int64_t from, int64_t to, int64_t& letzte) {
    int64_t n = 0;
    while (from < to && fetch(z, from)) {
        const char* p = z.buf + (from - z.base);
        const char* e = z.buf + z.len;
        if (to - from < e - p) e = p + (to - from);
        while (const char* q = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)))) {
            n++;
            letzte = z.base + (q - z.buf);
            p = q + 1;
        }
        from = z.base + (e - z.buf);
    }
    return n;
}

bool zeilenende(Spur& z, int64_t from, int64_t to) {
    int64_t letzte = -1;
    return zeilenenden(z, from, to, letzte) > 0;
}

// The first byte from offset from on that is not white space: where the
// token of a conversion begins, or where the data end.
int64_t tokenanfang(Spur& z, int64_t from) {
    for (;; from++) {
        int c = zeichen(z, from);
        if (c < 0 || c == CTRLZ || !iswhite(c)) return from;
    }
}

// Whether only blanks stand between offset off and the end of its line (or
// of the data).
bool zeilenschluss(Spur& z, int64_t off) {
    for (;; off++) {
        int c = zeichen(z, off);
        if (c < 0 || c == CTRLZ || c == '\n') return true;
        if (!iswhite(c)) return false;
    }
}

struct Stelle {
    int64_t zeile, spalte;
};

// Line and column of offset off, from 1. The line count moves on with the
// offsets asked for, so that a reading in file order costs one pass.
Stelle stelle(Spur& z, int64_t off) {
    if (off < z.bis) {
        z.bis = 0;
        z.zeilen = 0;
        z.letzte = -1;
    }
    z.zeilen += zeilenenden(z, z.bis, off, z.letzte);
    z.bis = off;
    return {z.zeilen + 1, off - z.letzte};
}

// The bytes from offset from up to to or the end of the token, shortened
// for a message.
void auszug(Spur& z, int64_t from, int64_t to, char* out, size_t cap) {
    size_t n = 0;
    int64_t off = from;
    for (int c; off < to && n + 4 < cap && (c = zeichen(z, off)) >= 0 && c != CTRLZ && !iswhite(c);
         off++)
        out[n++] = c >= 32 && c != 127 ? static_cast<char>(c) : '?';
    int c = zeichen(z, off);
    if (off < to && c >= 0 && c != CTRLZ && !iswhite(c)) {
        std::memcpy(out + n, "...", 3);
        n += 3;
    }
    out[n] = 0;
}

void tokentext(Spur& z, int64_t off, char* out, size_t cap) { auszug(z, off, nie, out, cap); }

// The tokens on the rest of the line from offset off.
int64_t tokenaufzeile(Spur& z, int64_t off) {
    int64_t n = 0;
    bool imtoken = false;
    for (int c; (c = zeichen(z, off)) >= 0 && c != '\n' && c != CTRLZ; off++) {
        if (!iswhite(c) && !imtoken) n++;
        imtoken = !iswhite(c);
    }
    return n;
}

// How a number is written: its significant digits, whether it has a point
// or an exponent, and the power of ten of its last digit.
struct Schrift {
    int sig = 0;
    bool form = false;
    bool ganz = false;  // nothing but zeros behind the point, no exponent ("2.0")
    int64_t letzte = 0;
};

Schrift schrift(Spur& z, int64_t off) {
    Schrift s;
    int c = zeichen(z, off);
    if (c == '+' || c == '-') c = zeichen(z, ++off);
    bool fuehrend = true, bruch = false, nullen = true;
    int64_t nachkomma = 0;
    int vorkomma = 0;  // significant digits before the point
    for (;; c = zeichen(z, ++off)) {
        if (ziffer(c)) {
            if (c != '0') fuehrend = false;
            if (!fuehrend) s.sig++;
            if (!fuehrend && !bruch) vorkomma++;
            if (bruch) nachkomma++;
            if (bruch && c != '0') nullen = false;
        } else if (c == '.' && !bruch) {
            bruch = s.form = true;
        } else {
            break;
        }
    }
    int64_t e = 0;
    bool expo = c == 'e' || c == 'E';
    if (expo) {
        c = zeichen(z, ++off);
        bool neg = c == '-';
        if (c == '+' || c == '-') c = zeichen(z, ++off);
        if (ziffer(c)) s.form = true;
        for (; ziffer(c); c = zeichen(z, ++off))
            if (e < 100000) e = e * 10 + (c - '0');
        if (neg) e = -e;
    }
    s.letzte = e - nachkomma;
    if (bruch && nullen && !expo) {
        s.ganz = true;
        s.sig = vorkomma;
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
double rundung(Spur& z, int64_t off, int stellen) {
    Schrift s = schrift(z, off);
    if (s.form && !s.ganz) return 0.5 * std::pow(10.0, double(std::clamp<int64_t>(s.letzte, -400, 400)));
    if (s.sig == 0 || stellen == 0) return 0;
    return 0.5 * std::pow(10.0, double(std::min(s.sig - stellen, 0)));
}

// ---- findings ----

enum Art : int8_t {
    schluessel,  // no keyword, but one was perhaps meant
    annahme,     // read with another count or a keyword, the whole file fits
    kopf,        // header or counts
    ende,        // a section or record ends early
    keinezahl,   // a token that is not a number
    komma,       // a decimal comma
    ganzpunkt,   // a whole number written with a point
    angehaengt,  // a number glued to the one before
    endlich,     // a number beyond the range of double
    bild,        // a point outside the screen
    winkel,      // an angle outside the strip
    sprung,      // an angle jump of pi or more
    kosten,      // a cost outside the strip
    mass,        // a measure outside the strip
    zeit,        // records past tmax
    zeilen,      // a line with a number too many or too few
    vertauscht,  // the blocks of the start configuration swapped
    grad,        // angles in degrees
    starr,       // a link that changes its length
    strgz,       // data behind a Ctrl-Z
    arten
};

constexpr uint32_t bit(Art a) { return uint32_t(1) << a; }
constexpr uint32_t allearten = ~uint32_t(0);

// Findings of one kind beyond this many are only counted: most of them are
// the consequence of the first.
constexpr int64_t zeigen[arten] = {1,  1,  10, 1,  1, 1, 1, 10, 10, 10,
                                   10, 10, 10, 10, 1, 1, 1, 1,  1,  1};

// What breaks the reading or the arm: where it first happens, the reading
// goes astray. Readings with a count or a keyword changed are compared by
// it.
constexpr uint32_t stoerungen =
    bit(ende) | bit(keinezahl) | bit(komma) | bit(ganzpunkt) | bit(zeilen) | bit(starr);

// Findings about the values of a record: where the first of them stands,
// a record with a number too many or too few first goes wrong.
constexpr uint32_t auffaellig = bit(endlich) | bit(bild) | bit(winkel) | bit(sprung) |
                                bit(kosten) | bit(mass) | bit(starr);

// Findings that shift the reading of everything after them.
constexpr uint32_t wendepunkte = bit(schluessel) | bit(komma) | bit(ganzpunkt) | bit(zeilen);

// A finding that other findings follow from: it is shown first, and the
// findings of the kinds in arten in [von, bis) are only counted.
struct Ursache {
    Art art = schluessel;
    int64_t off = 0;
    int64_t von = 0, bis = nie;
    uint32_t arten = allearten;
    const char* bereich = "von hier an";  // names [von, bis) in the line of consequences
    int64_t folgen = 0;
    bool eingesetzt = false;  // found by comparing readings: no reading reports it by itself
    char text[512] = {};
};

// A finding as it is shown.
struct Meldung {
    int64_t off;
    int8_t art;
    char text[320];
};

// ---- how a file is read ----

enum class Weise : int8_t {
    betrachter,     // as the viewer reads it
    anzplus,        // with anz one more
    anzminus,       // with anz one less
    mitschluessel,  // as if a keyword stood before it
    ohneanzahl      // as if no obstacle count stood after the keyword
};

struct Lesart {
    Weise weise = Weise::betrachter;
    int8_t hflag = 0;   // mitschluessel, ohneanzahl: the mode
    int16_t dflag = 0;
    int16_t hind = 0;   // ohneanzahl: the obstacle points
};

enum class Zweck : int8_t {
    stellen,  // only learn how many digits the numbers carry
    pruefen,  // run every test, show nothing
    melden    // collect what is shown
};

struct Punkt {
    double x = 0, y = 0;
    double fehler = 0;  // how far the written point may lie from the real one
    int64_t off = -1;   // where its x stands
};

// One reading of the file: what it says and what was found.
struct Lauf {
    Lesart art;
    Zweck zweck = Zweck::pruefen;
    // what the file says, as read
    int8_t hflag = 0;
    int16_t dflag = 0;
    int64_t hind = 0, anz = 0, tjmp = 0;
    double dt = 0, tmax = 0;
    int64_t wortlaenge = 0;    // the first token's length
    int64_t anzoff = -1;       // where anz stands
    int64_t hindoff = -1;      // where the obstacle count stands
    bool kopfganz = false;     // the header was read to its end
    int64_t kopfende = 0;      // stream position behind the header
    bool kopfzeile = false;    // the header ends its line
    bool ungeeignet = false;   // the reading cannot be made
    // the conversion just made: where its token begins and where it stopped
    int64_t anfang = 0, bis = 0;
    bool klebt = false;        // the last number runs on into the next token
    bool klebganz = false;     // ... and it was read as a whole number
    Field klebfeld = Field::keyword;
    int klebindex = 0;
    int64_t klebanfang = 0;
    int64_t fehlbei = -1;      // where the last failed conversion stood
    int64_t endebei = -1;      // where the data ended
    bool bruch = false;        // a conversion failed in the current section
    // obstacle block
    double hindx = 0;          // x of the obstacle point being read
    int64_t hindxoff = 0;
    // start configuration
    int64_t startoff = -1;
    int nstart = 0;
    double startwert[3 * MAXANZ] = {};    // its numbers in file order
    double startfehler[3 * MAXANZ] = {};
    Punkt startpunkt[MAXANZ];
    bool startganz = false;
    // records
    int64_t saetze = 0;
    int64_t satzoff = 0, satzvon = 0;  // where the record's first token and its conversion begin
    int64_t satzzahlen = 0;            // numbers of the record read
    int64_t satzauffall = nie;         // where the first value of the record looks wrong
    bool mitmass = false;
    double t = 0, tletzt = 0;
    Punkt ort[MAXANZ];
    double alt[MAXANZ] = {};  // the angles before, for the jumps
    Punkt satz1[MAXANZ];
    int64_t satz1ende = 0;
    bool satz1ganz = false;
    // layout
    bool zeilentreu = false;   // the first record stood on lines of its own
    bool einzeilig = false;    // ... on one line
    bool zeilenaus = false;    // the layout is no longer followed
    bool starrgemeldet = false;
    // A first record that misses its line is told only when the reading
    // then goes astray: else its lines are merely laid out otherwise.
    bool verdacht = false;
    int64_t verdachtoff = 0, verdachtvon = 0;
    char verdachttext[200] = {};
    bool starrgeprueft = false;  // a link of some length was held against the start
    // angles
    int64_t winkelzahl = 0, jenseits = 0;
    double maxbetrag = 0;
    int64_t jenseitsoff = -1;
    double jenseitswert = 0;
    char jenseitsname[64] = {};
    // findings
    int64_t stoerung = nie;  // where the reading first goes astray
    int64_t sauber = 0;      // complete records before that
    int64_t befunde = 0, verborgen = 0;
    int64_t je[arten] = {};
    int stellen = 0;         // the most significant digits a number shows
};

struct Pruefung {
    const char* name = nullptr;
    Traj tr;
    Watch watch{};
    Spur z;
    Lauf* l = nullptr;
    int stellen = 0;
    Ursache ursachen[12];
    int nursachen = 0;
    Meldung meldungen[128];
    int nmeldungen = 0;
};

// The cause among the known ones that the finding of kind art at off is,
// or the one it follows from.
Ursache* gleich(Pruefung& p, Art art, int64_t off) {
    for (int i = 0; i < p.nursachen; i++)
        if (p.ursachen[i].art == art && p.ursachen[i].off == off) return &p.ursachen[i];
    return nullptr;
}

Ursache* folgtaus(Pruefung& p, Art art, int64_t off) {
    for (int i = 0; i < p.nursachen; i++) {
        Ursache& u = p.ursachen[i];
        if (off >= u.von && off < u.bis && (u.arten & bit(art))) return &u;
    }
    return nullptr;
}

void wendepunkt(Pruefung& p, Art art, int64_t off, int64_t von, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void vbefund(Pruefung& p, Art art, int64_t off, int64_t von, const char* format, va_list args) {
    Lauf& l = *p.l;
    if (l.verdacht && (stoerungen & bit(art))) {
        l.verdacht = false;
        l.sauber = 0;
        wendepunkt(p, zeilen, l.verdachtoff, l.verdachtvon, "%s", l.verdachttext);
    }
    l.befunde++;
    if ((stoerungen & bit(art)) && off < l.stoerung) l.stoerung = off;
    if ((auffaellig & bit(art)) && l.saetze > 0 && off >= l.satzoff && off < l.satzauffall)
        l.satzauffall = off;
    if (l.zweck == Zweck::pruefen) {
        // The first reading keeps its turning points: one of them may be the
        // cause of what follows.
        if (l.art.weise == Weise::betrachter && (wendepunkte & bit(art)) && p.nursachen < 8) {
            Ursache& u = p.ursachen[p.nursachen++];
            u = Ursache{};
            u.art = art;
            u.off = off;
            u.von = von;
            std::vsnprintf(u.text, sizeof u.text, format, args);
        }
        return;
    }
    if (l.zweck != Zweck::melden || gleich(p, art, off)) return;
    if (Ursache* u = folgtaus(p, art, off)) {
        u->folgen++;
        l.verborgen++;
        return;
    }
    if (l.je[art]++ >= zeigen[art] || p.nmeldungen == int(std::size(p.meldungen))) {
        l.verborgen++;
        return;
    }
    Meldung& m = p.meldungen[p.nmeldungen++];
    m.off = off;
    m.art = art;
    std::vsnprintf(m.text, sizeof m.text, format, args);
}

void befund(Pruefung& p, Art art, int64_t off, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A finding at the token that begins at offset off.
void befund(Pruefung& p, Art art, int64_t off, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vbefund(p, art, off, off, format, args);
    va_end(args);
}

// A finding after which the reading is shifted from offset von on.
void wendepunkt(Pruefung& p, Art art, int64_t off, int64_t von, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vbefund(p, art, off, von, format, args);
    va_end(args);
}

// ---- the keyword ----

char klein(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Edit distance, ignoring case, of two words of at most 40 characters.
int abstand(const char* a, const char* b) {
    int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
    int d[41][41];
    for (int i = 0; i <= la; i++) d[i][0] = i;
    for (int j = 0; j <= lb; j++) d[0][j] = j;
    for (int i = 1; i <= la; i++)
        for (int j = 1; j <= lb; j++) {
            int c = d[i - 1][j - 1] + (klein(a[i - 1]) != klein(b[j - 1]));
            if (d[i - 1][j] + 1 < c) c = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < c) c = d[i][j - 1] + 1;
            d[i][j] = c;
        }
    return d[la][lb];
}

const Form schluesselformen[] = {Form::hindernis, Form::periodisch, Form::konvergenz,
                                 Form::distanz};

const char* modusname(int8_t hflag, int16_t dflag) {
    if (hflag == 1) return formkeyword(Form::hindernis);
    if (hflag == 2) return formkeyword(Form::periodisch);
    if (hflag == 3) return formkeyword(dflag ? Form::distanz : Form::konvergenz);
    return "ohne Schlüsselwort";
}

// A first token that is no keyword but looks like one (another case, a
// character more or less, a slip of the keys): the viewer then reads the
// file as one without obstacle, and the word as the first header field.
void beinahe(Pruefung& p, const char* wort, size_t laenge) {
    const char* best = nullptr;
    int bestd = 4;
    for (Form f : schluesselformen) {
        const char* k = formkeyword(f);
        size_t lk = std::strlen(k);
        int d = laenge <= 39 ? abstand(wort, k) : 99;
        if (laenge > lk && std::strncmp(wort, k, lk) == 0) d = 1;  // characters behind it
        if (d < bestd) bestd = d, best = k;
    }
    if (!best) return;
    char t[40];
    int64_t off = tokenanfang(p.z, 0);
    tokentext(p.z, off, t, sizeof t);
    wendepunkt(p, schluessel, off, off, "»%s« ist kein Schlüsselwort (gemeint »%s«?): nur das "
               "genaue Wort zählt, die Datei wird als eine ohne Hindernis gelesen", t, best);
}

// ---- where values land on the screen ----

struct Profil {
    const char* programm;
    const Profile* p;
};
const Profil profile[] = {{"armplot1", &profile_svga}, {"armplot", &profile_vga}};

// A scaled value lands on a coordinate in lo..hi when its truncation
// toward zero lies there.
inline bool innen(double v, double lo, double hi) { return v > lo - 1 && v < hi + 1; }

// Names the programs on whose screen the test fails; false when it holds
// in all of them.
template <class Test>
bool programme(char* out, size_t cap, Test test) {
    out[0] = 0;
    for (const Profil& pr : profile)
        if (!test(*pr.p)) {
            if (out[0]) std::strncat(out, " und ", cap - std::strlen(out) - 1);
            std::strncat(out, pr.programm, cap - std::strlen(out) - 1);
        }
    return out[0] != 0;
}

// Whether the test holds for every program; the common case, without
// building any text.
template <class Test>
inline bool alle(Test test) {
    for (const Profil& pr : profile)
        if (!test(*pr.p)) return false;
    return true;
}

// Names a value in a message, "Datensatz 17: Punkt 3" or "Startwinkel 2";
// the text is made only for a finding.
struct Name {
    const char* wort;
    int64_t satz;  // record from 1, 0 outside the records
    int64_t nr;
};

const char* nenne(const Name& n, char* out, size_t cap) {
    if (n.satz > 0)
        std::snprintf(out, cap, "Datensatz %lld: %s %lld", static_cast<long long>(n.satz),
                      n.wort, static_cast<long long>(n.nr));
    else
        std::snprintf(out, cap, "%s %lld", n.wort, static_cast<long long>(n.nr));
    return out;
}

// A number the reader made infinite (a decimal beyond the range of double)
// has no place on the screen.
bool endlichwert(Pruefung& p, double v) {
    if (std::isfinite(v)) return true;
    char t[40];
    tokentext(p.z, p.l->anfang, t, sizeof t);
    befund(p, endlich, p.l->anfang, "»%s« liegt außerhalb des Zahlbereichs: kein Bildpunkt", t);
    return false;
}

void punkt(Pruefung& p, const Name& was, double x, double y, int64_t off) {
    auto test = [&](const Profile& pr) {
        return innen(pr.mx + pr.zoom * x, 0, pr.width - 1) &&
               innen(pr.my - pr.zoom * y, 0, pr.height - 1);
    };
    char wo[40], name[64];
    if (alle(test) || !programme(wo, sizeof wo, test)) return;
    befund(p, bild, off, "%s (%g, %g) liegt außerhalb des Bildschirms von %s",
           nenne(was, name, sizeof name), x, y, wo);
}

// The angle strip spans -pi to pi in both profiles; only the truncation of
// the scaled angle decides about the last pixel.
void winkelwert(Pruefung& p, const Name& was, double a) {
    Lauf& l = *p.l;
    if (!endlichwert(p, a)) return;
    l.winkelzahl++;
    l.maxbetrag = std::max(l.maxbetrag, std::fabs(a));
    if (a > -pi && a < pi) return;
    if (l.jenseits++ == 0) {
        l.jenseitsoff = l.anfang;
        l.jenseitswert = a;
        nenne(was, l.jenseitsname, sizeof l.jenseitsname);
    }
    char wo[40], name[64];
    if (programme(wo, sizeof wo, [&](const Profile& pr) {
            double lypi = pr.halfheight / pi;
            return innen(a * lypi, -pr.halfheight, pr.halfheight);
        }))
        befund(p, winkel, l.anfang, "%s = %g liegt außerhalb des Winkelstreifens von %s "
               "(-pi bis pi)", nenne(was, name, sizeof name), a, wo);
}

// Cost and measure rise from the base row of the strip to its top.
bool streifen(const Profile& pr, double offset) { return innen(offset, 0, 2 * pr.halfheight); }

void kostenwert(Pruefung& p, double k) {
    if (!endlichwert(p, k)) return;
    auto test = [&](const Profile& pr) { return streifen(pr, k * pr.costscale); };
    char wo[40];
    if (!alle(test) && programme(wo, sizeof wo, test))
        befund(p, kosten, p.l->anfang, "Datensatz %lld: Kosten %g liegen außerhalb des "
               "Streifens von %s", static_cast<long long>(p.l->saetze), k, wo);
}

void masswert(Pruefung& p, double s) {
    Lauf& l = *p.l;
    if (!endlichwert(p, s)) return;
    auto distanz = [&](const Profile& pr) {
        double arg = pr.distprescale * s + 1;
        return arg > 0 && streifen(pr, std::log(arg) * pr.distfactor);
    };
    auto konvergenz = [&](const Profile& pr) { return streifen(pr, s * pr.convscale); };
    char wo[40];
    // A distance between 0 and 10^20 stays low in the strip of both
    // programs; the logarithm is needed only outside that.
    bool ok = l.dflag ? (s >= 0 && s < 1e20) || alle(distanz) : alle(konvergenz);
    if (!ok && (l.dflag ? programme(wo, sizeof wo, distanz) : programme(wo, sizeof wo, konvergenz)))
        befund(p, mass, l.anfang, "Datensatz %lld: %s %g liegt außerhalb des Streifens von %s",
               static_cast<long long>(l.saetze), l.dflag ? "Distanz" : "Konvergenzwert", s, wo);
}

void zeitwert(Pruefung& p, double t, int64_t off) {
    Lauf& l = *p.l;
    if (!(l.tmax > 0) || !std::isfinite(l.tmax)) return;
    auto test = [&](const Profile& pr) {
        return innen(t * (pr.timewidth / l.tmax), 0, pr.width - 1);
    };
    char wo[40];
    if (!alle(test) && programme(wo, sizeof wo, test))
        befund(p, zeit, off, "Datensatz %lld: Zeit %g liegt hinter tmax = %g, rechts außerhalb "
               "des Streifens von %s", static_cast<long long>(l.saetze), t, l.tmax, wo);
}

// ---- the rigid arm ----

double laenge(const Punkt& a, const Punkt& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Whether two lengths of one link, each from two written points, are the
// same within what writing the points may have changed.
bool gleichlang(const Punkt* a, const Punkt* b, int j) {
    double la = laenge(a[j], a[j + 1]), lb = laenge(b[j], b[j + 1]);
    if (!std::isfinite(la) || !std::isfinite(lb)) return true;
    double toleranz = 1e-6 * std::max(la, lb) + a[j].fehler + a[j + 1].fehler + b[j].fehler +
                      b[j + 1].fehler;
    return std::fabs(la - lb) <= toleranz;
}

// The link that ends at point i of the current record, held against the
// start configuration: an arm keeps the lengths of its links. Told once.
void glied(Pruefung& p, int i) {
    Lauf& l = *p.l;
    if (i < 1 || !l.startganz || l.starrgemeldet) return;
    if (laenge(l.startpunkt[i - 1], l.startpunkt[i]) > 0) l.starrgeprueft = true;
    if (gleichlang(l.ort, l.startpunkt, i - 1)) return;
    l.starrgemeldet = true;
    double jetzt = laenge(l.ort[i - 1], l.ort[i]);
    double vorher = laenge(l.startpunkt[i - 1], l.startpunkt[i]);
    befund(p, starr, l.ort[i].off, "Datensatz %lld: Glied %d ist %.6g lang, in der "
           "Startkonfiguration%s %.6g: die Glieder eines Arms behalten ihre Länge",
           static_cast<long long>(l.saetze), i, jetzt,
           l.saetze > 1 ? " und allen Datensätzen davor" : "", vorher);
}

// ---- what a conversion says ----

const char* feldname(Field f) {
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
const char* abschnitt(Pruefung& p, Field f, char* out, size_t cap) {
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
            std::snprintf(out, cap, "Datensatz %lld", static_cast<long long>(p.l->saetze));
            return out;
    }
}

bool ganzzahlig(Field f) {
    return f == Field::count || f == Field::anz || f == Field::tjmp || f == Field::verb;
}

// A number glued to the one before it is read by the viewer as a number of
// its own, where the format asks for white space between the two. When the
// one before was read as a whole number, the rest of a number written with
// a point becomes the next value, and everything after it is shifted.
void angeklebt(Pruefung& p) {
    Lauf& l = *p.l;
    char t[40], ganz[40], gelesen[40];
    tokentext(p.z, l.anfang, t, sizeof t);
    if (!l.klebganz || zeichen(p.z, l.anfang) != '.') {
        befund(p, angehaengt, l.anfang, "Zahl ohne Leerraum an die vorige angehängt: »%s« wird "
               "als eigene Zahl gelesen", t);
        return;
    }
    tokentext(p.z, l.klebanfang, ganz, sizeof ganz);
    auszug(p.z, l.klebanfang, l.anfang, gelesen, sizeof gelesen);
    char wo[80];
    if (l.klebfeld == Field::verb)
        std::snprintf(wo, sizeof wo, "die Verbindungsmarke von Hindernispunkt %d", l.klebindex);
    else if (l.klebfeld == Field::count)
        std::snprintf(wo, sizeof wo, "die Zahl der Hindernispunkte");
    else
        std::snprintf(wo, sizeof wo, "%s", l.klebfeld == Field::anz ? "anz" : "tjmp");
    wendepunkt(p, ganzpunkt, l.anfang, l.anfang, "»%s« ist keine ganze Zahl, wie sie %s sein muss: "
               "der Betrachter liest »%s« und »%s« als nächste Zahl, alles danach ist um eine "
               "Stelle verschoben", ganz, wo, gelesen, t);
}

// A token that is no number where one is due.
void keinezahlda(Pruefung& p, const Seen& s, bool klebte) {
    Lauf& l = *p.l;
    char t[40], was[64];
    tokentext(p.z, l.anfang, t, sizeof t);
    bool beginn = s.field == Field::x && s.index == 0;
    const char* wo = abschnitt(p, s.field, was, sizeof was);
    if (beginn)
        std::snprintf(was, sizeof was, "Datensatz %lld", static_cast<long long>(l.saetze + 1));
    // A comma right behind the digits of a number and before more digits
    // is a decimal comma: the number before it is read, the rest is not.
    if (t[0] == ',' && klebte && ziffer(zeichen(p.z, l.anfang + 1))) {
        char ganz[40], gelesen[40];
        tokentext(p.z, l.klebanfang, ganz, sizeof ganz);
        auszug(p.z, l.klebanfang, l.anfang, gelesen, sizeof gelesen);
        wendepunkt(p, komma, l.anfang, l.klebanfang, "%s: Dezimalkomma in »%s«: der Betrachter "
                   "liest »%s« und ab dem Komma nichts mehr, Zahlen schreiben sich mit "
                   "Dezimalpunkt", wo, ganz, gelesen);
        return;
    }
    const char* hinweis = t[0] == ',' ? " (Dezimalkomma statt Punkt?)" : "";
    bool kopfteil = std::strcmp(wo, "Kopf") == 0;
    char wort[80];
    if (kopfteil) std::snprintf(wort, sizeof wort, "Kopf nicht lesbar");
    else if (beginn) std::snprintf(wort, sizeof wort, "Beginn von %s", was);
    else std::snprintf(wort, sizeof wort, "%s", wo);
    if (s.result.pos > l.anfang && !beginn)
        befund(p, keinezahl, l.anfang, "%s: »%s« ist keine vollständige Zahl: der Betrachter "
               "überliest sie und behält den Wert davor%s", wort, t, hinweis);
    else
        befund(p, keinezahl, l.anfang, "%s: %s erwartet, gefunden »%s«%s; der Betrachter liest "
               "ab hier nichts mehr", wort, kopfteil ? feldname(s.field) : "eine Zahl", t, hinweis);
}

// A conversion that failed. Where the reader stands still, or the data have
// ended, every later conversion fails at the same token: only the first one
// is told.
void fehlschlag(Pruefung& p, const Seen& s, bool klebte) {
    Lauf& l = *p.l;
    l.bruch = true;
    if (s.field == Field::keyword) return;  // an empty file: the header tells it
    if (l.fehlbei == l.anfang) return;
    l.fehlbei = l.anfang;
    bool amende = s.result.status == ScanStatus::end;
    if (amende) l.endebei = l.anfang;
    bool imsatz = s.field >= Field::x;
    bool beginn = s.field == Field::x && s.index == 0;
    if (beginn && amende) return;            // the records end here, as they should
    if (!amende) {
        keinezahlda(p, s, klebte);
        return;
    }
    if (imsatz) {
        befund(p, ende, l.satzoff, "Datensatz %lld bricht ab: nur %lld von %d Zahlen vor dem "
               "Ende der Daten", static_cast<long long>(l.saetze),
               static_cast<long long>(l.satzzahlen), recordnumbers(p.tr));
        return;
    }
    switch (s.field) {
        case Field::hindx:
        case Field::hindy:
        case Field::verb:
            befund(p, ende, l.anfang, "Hindernisblock endet nach %d von %lld Punkten", s.index,
                   static_cast<long long>(p.tr.hind));
            return;
        case Field::startangle:
            befund(p, ende, l.anfang, "Startkonfiguration endet nach %d von %lld Winkeln",
                   s.index, static_cast<long long>(p.tr.anz - 1));
            return;
        case Field::startx:
        case Field::starty:
            befund(p, ende, l.anfang, "Startkonfiguration endet nach %d von %lld Punkten",
                   s.index, static_cast<long long>(p.tr.anz));
            return;
        default:
            befund(p, ende, l.anfang, "Datei endet im Kopf: %s fehlt", feldname(s.field));
    }
}

void kopfwert(Pruefung& p, const Seen& s) {
    Lauf& l = *p.l;
    int64_t v = s.integer;
    switch (s.field) {
        case Field::count:
            l.hind = v;
            l.hindoff = l.anfang;
            if (v > MAXHIND)
                befund(p, kopf, l.anfang, "%lld Hindernispunkte, höchstens %d: der Betrachter "
                       "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXHIND);
            if (v < 0) {
                befund(p, kopf, l.anfang, "negative Zahl der Hindernispunkte %lld: der "
                       "Betrachter liest keinen", static_cast<long long>(v));
                l.hind = 0;
            }
            return;
        case Field::anz:
            l.anz = v;
            l.anzoff = l.anfang;
            if (v > MAXANZ)
                befund(p, kopf, l.anfang, "%lld Punkte des Arms, höchstens %d: der Betrachter "
                       "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXANZ);
            if (v < 1)
                befund(p, kopf, l.anfang, "anz = %lld, der Arm braucht mindestens einen Punkt: "
                       "der Betrachter liest nichts weiter", static_cast<long long>(v));
            return;
        case Field::tjmp:
            l.tjmp = v;
            if (v < INT32_MIN || v > INT32_MAX)
                befund(p, kopf, l.anfang, "tjmp = %lld passt nicht in 32 Bit",
                       static_cast<long long>(v));
            else if (v <= 0)
                befund(p, kopf, l.anfang, "tjmp = %lld ist nicht positiv: die Zeit läuft nicht "
                       "vorwärts", static_cast<long long>(v));
            return;
        case Field::dt:
            l.dt = s.real;
            if (!std::isfinite(l.dt) || !(l.dt > 0))
                befund(p, kopf, l.anfang, "dt = %g ist keine positive Zahl: die Zeit läuft nicht "
                       "vorwärts", l.dt);
            return;
        default:  // tmax, the last of the header
            l.tmax = s.real;
            if (!std::isfinite(l.tmax) || !(l.tmax > 0))
                befund(p, kopf, l.anfang, "tmax = %g ist keine positive Zahl: die Zeitachse hat "
                       "keinen Maßstab", l.tmax);
            l.kopfganz = true;
            l.kopfende = s.result.pos;
            l.kopfzeile = zeilenschluss(p.z, s.result.pos);
    }
}

void hinderniswert(Pruefung& p, const Seen& s) {
    Lauf& l = *p.l;
    if (s.field == Field::hindx) {
        l.hindx = s.real;
        l.hindxoff = l.anfang;
        endlichwert(p, s.real);
    } else if (s.field == Field::hindy) {
        if (std::isfinite(l.hindx) && endlichwert(p, s.real))
            punkt(p, Name{"Hindernispunkt", 0, s.index}, l.hindx, s.real, l.hindxoff);
    } else if (s.integer < INT16_MIN || s.integer > INT16_MAX) {
        befund(p, kopf, l.anfang, "Verbindungsmarke %lld von Hindernispunkt %d passt nicht in "
               "16 Bit", static_cast<long long>(s.integer), s.index);
    }
}

void startwert(Pruefung& p, const Seen& s) {
    Lauf& l = *p.l;
    if (l.nstart == 0) l.startoff = l.anfang;
    if (l.nstart < 3 * MAXANZ) {
        l.startwert[l.nstart] = s.real;
        l.startfehler[l.nstart] = rundung(p.z, l.anfang, l.stellen);
    }
    l.nstart++;
    if (s.field == Field::startangle) {
        l.alt[s.index] = s.real;
        winkelwert(p, Name{"Startwinkel", 0, s.index + 1}, s.real);
        return;
    }
    Punkt& q = l.startpunkt[s.index];
    if (s.field == Field::startx) {
        q.x = s.real;
        q.off = l.anfang;
        q.fehler = rundung(p.z, l.anfang, l.stellen);
        endlichwert(p, s.real);
        return;
    }
    q.y = s.real;
    double fx = q.fehler;
    q.fehler = std::hypot(fx, rundung(p.z, l.anfang, l.stellen));
    if (std::isfinite(q.x) && endlichwert(p, s.real))
        punkt(p, Name{"Startpunkt", 0, s.index}, q.x, q.y, q.off);
}

void satzwert(Pruefung& p, const Seen& s) {
    Lauf& l = *p.l;
    char was[64];
    if (s.field == Field::x && s.index == 0) {
        // The first number of a record: the record begins.
        l.saetze++;
        l.satzoff = l.anfang;
        l.satzvon = s.from;
        l.satzzahlen = 0;
        l.satzauffall = nie;
        l.mitmass = false;
        l.bruch = false;
        l.tletzt = l.t;
        zeitwert(p, l.t, l.anfang);
    }
    l.satzzahlen++;
    switch (s.field) {
        case Field::x: {
            Punkt& q = l.ort[s.index];
            q.x = s.real;
            q.off = l.anfang;
            q.fehler = rundung(p.z, l.anfang, l.stellen);
            endlichwert(p, s.real);
            return;
        }
        case Field::y: {
            Punkt& q = l.ort[s.index];
            q.y = s.real;
            double fx = q.fehler;
            q.fehler = std::hypot(fx, rundung(p.z, l.anfang, l.stellen));
            if (std::isfinite(q.x) && endlichwert(p, s.real)) {
                punkt(p, Name{"Punkt", l.saetze, s.index}, q.x, q.y, q.off);
                glied(p, s.index);
            }
            return;
        }
        case Field::angle: {
            Name name{"Winkel", l.saetze, s.index + 1};
            winkelwert(p, name, s.real);
            double dw = s.real - l.alt[s.index];
            if (std::isfinite(dw) && dw * dw >= pi * pi)
                befund(p, sprung, l.anfang, "%s springt um %g (pi oder mehr): der Betrachter "
                       "zeichnet hier keine Linie", nenne(name, was, sizeof was), dw);
            l.alt[s.index] = s.real;
            return;
        }
        case Field::cost: kostenwert(p, s.real); return;
        default:
            l.mitmass = true;
            masswert(p, s.real);
    }
}

// The reader tells of one conversion.
void gesehen(void* ctx, const Seen& s) {
    Pruefung& p = *static_cast<Pruefung*>(ctx);
    Lauf& l = *p.l;
    l.anfang = tokenanfang(p.z, s.from);
    l.bis = s.result.pos;
    bool klebte = l.klebt;
    l.klebt = false;
    bool ok = s.result.status == ScanStatus::ok;
    bool imsatz = s.field >= Field::x;
    if (l.zweck == Zweck::stellen) {
        // The digits of the numbers of the arm tell how the file was written.
        if (ok && s.field >= Field::startangle) {
            Schrift sch = schrift(p.z, l.anfang);
            if (sch.form) l.stellen = std::max(l.stellen, sch.sig);
        }
        return;
    }
    if (!ok) {
        fehlschlag(p, s, klebte);
        return;
    }
    if (s.field == Field::keyword) {
        l.wortlaenge = s.integer;
        return;
    }
    if (klebte) angeklebt(p);
    int c = zeichen(p.z, s.result.pos);
    l.klebt = c >= 0 && c != CTRLZ && !iswhite(c);
    l.klebganz = ganzzahlig(s.field);
    l.klebfeld = s.field;
    l.klebindex = s.index;
    l.klebanfang = l.anfang;
    if (imsatz) satzwert(p, s);
    else if (s.field >= Field::startangle) startwert(p, s);
    else if (s.field >= Field::hindx) hinderniswert(p, s);
    else kopfwert(p, s);
}

// ---- the layout in lines ----

// A record that ends inside a line, where the first one stood on lines of
// its own: its line holds a number too many or too few, and every record
// after it is shifted, and so are its own values from the place of that
// number on. The finding stands where the record's values first look wrong
// (without any such, at the number left over, or at the record's start);
// all from the record's start on follows from it.
void satzlage(Pruefung& p) {
    Lauf& l = *p.l;
    if (l.zeilenaus) return;
    int64_t n = recordnumbers(p.tr);
    bool beginnt = zeilenende(p.z, l.satzvon, l.satzoff);
    bool schluss = zeilenschluss(p.z, l.bis);
    bool umbruch = zeilenende(p.z, l.satzoff, l.bis);
    if (l.saetze == 1) {
        if (!beginnt) {
            l.zeilenaus = true;
        } else if (schluss) {
            l.zeilentreu = true;
            l.einzeilig = !umbruch;
        } else {
            // The first record ends inside a line. Lines of whole records,
            // or of a few numbers each, are a layout of their own; a line
            // of a few numbers more or less than a record (a measure, a
            // point, a point and its angle) is one that misses its record.
            l.zeilenaus = true;
            int64_t m = tokenaufzeile(p.z, l.satzoff);
            if (m < 3 || std::abs(m - n) > 3 || (m > n && m % n == 0)) return;
            const char* hinweis = "";
            if (l.mitmass && m == n - 1) hinweis = ": fehlt das Maß am Ende?";
            if (!l.mitmass && m == n + 1)
                hinweis = ": ein Maß am Ende, doch kein Schlüsselwort, das eines ankündigt?";
            l.verdachtoff = l.satzauffall != nie ? l.satzauffall
                            : m > n                ? tokenanfang(p.z, l.bis)
                                                   : l.satzoff;
            l.verdachtvon = l.satzoff;
            std::snprintf(l.verdachttext, sizeof l.verdachttext, "die Zeile von Datensatz 1 "
                          "enthält %lld Zahlen, ein Datensatz hat %lld%s",
                          static_cast<long long>(m), static_cast<long long>(n), hinweis);
            l.verdacht = true;
        }
        return;
    }
    if (!l.zeilentreu || (beginnt && schluss)) return;
    l.zeilenaus = true;
    int64_t m = tokenaufzeile(p.z, l.satzoff);
    long long zeile = stelle(p.z, l.satzoff).zeile;
    int64_t auffall = l.satzauffall != nie ? l.satzauffall : l.satzoff;
    if (l.einzeilig && !umbruch) {
        int64_t mehr = m - n;
        char anzahl[32];
        if (mehr == 1) std::snprintf(anzahl, sizeof anzahl, "eine Zahl");
        else std::snprintf(anzahl, sizeof anzahl, "%lld Zahlen", static_cast<long long>(mehr));
        int64_t off = l.satzauffall != nie ? l.satzauffall : tokenanfang(p.z, l.bis);
        wendepunkt(p, zeilen, off, l.satzoff, "Zeile %lld enthält %lld Zahlen, "
                   "ein Datensatz hat %lld: %s zu viel, alles danach ist verschoben", zeile,
                   static_cast<long long>(m), static_cast<long long>(n), anzahl);
    } else if (l.einzeilig) {
        wendepunkt(p, zeilen, auffall, l.satzoff, "Zeile %lld enthält nur %lld Zahlen, ein "
                   "Datensatz hat %lld: fehlt %s? Alles danach ist verschoben", zeile,
                   static_cast<long long>(m), static_cast<long long>(n),
                   n - m == 1 ? "eine Zahl" : "etwas");
    } else {
        wendepunkt(p, zeilen, auffall, l.satzoff, "Datensatz %lld endet mitten in einer Zeile, die "
                   "Datensätze davor am Zeilenende: eine Zahl zu viel oder zu wenig in seinen "
                   "Zeilen? Alles danach ist verschoben", static_cast<long long>(l.saetze));
    }
}

// A section of a file laid out in lines ends its line. Where it does not,
// the reading has gone astray; it is no finding of its own, but tells
// readings with a count changed apart.
void abschnittsende(Lauf& l, Spur& z) {
    if (l.kopfzeile && !l.bruch && !zeilenschluss(z, l.bis) && l.bis < l.stoerung)
        l.stoerung = l.bis;
}

void satzende(Pruefung& p) {
    Lauf& l = *p.l;
    if (l.zweck == Zweck::stellen) return;
    int32_t tjmp = static_cast<int32_t>(std::clamp<int64_t>(l.tjmp, INT32_MIN, INT32_MAX));
    double tjmpdt = static_cast<double>(tjmp) * l.dt;
    // The time is accumulated record by record, as the viewer does.
    l.t += tjmpdt;
    if (l.bruch) return;
    satzlage(p);
    if (l.saetze == 1) {
        std::copy(l.ort, l.ort + MAXANZ, l.satz1);
        l.satz1ganz = true;
        l.satz1ende = l.bis;
    }
    if (l.stoerung == nie) l.sauber++;
}

// Data behind a Ctrl-Z are never read.
void hinterstrgz(Pruefung& p) {
    Lauf& l = *p.l;
    if (l.endebei < 0 || zeichen(p.z, l.endebei) != CTRLZ) return;
    for (int64_t off = l.endebei + 1;; off++) {
        int c = zeichen(p.z, off);
        if (c < 0) return;
        if (c != CTRLZ && !iswhite(c)) break;
    }
    befund(p, strgz, l.endebei, "Strg-Z beendet hier die Daten, dahinter steht noch etwas: der "
           "Betrachter liest es nicht");
}

// ---- one reading ----

// Keyword, obstacle count and header in the reading's way. False when
// nothing more is read: the viewer stops with an error, or the reading
// cannot be made.
bool kopflesen(Pruefung& p) {
    Lauf& l = *p.l;
    Traj& tr = p.tr;
    switch (l.art.weise) {
        case Weise::betrachter:
        case Weise::anzplus:
        case Weise::anzminus: {
            HeadResult h = readhead(tr);
            l.hflag = tr.hflag;
            l.dflag = tr.dflag;
            if (tr.hflag == 0 && l.wortlaenge > 0 && l.art.weise == Weise::betrachter)
                beinahe(p, tr.string, size_t(l.wortlaenge));
            if (h != HeadResult::ok) return false;
            if (l.art.weise == Weise::betrachter) return true;
            int64_t anz = l.anz + (l.art.weise == Weise::anzplus ? 1 : -1);
            if (!l.kopfganz || anz < 1 || anz > MAXANZ) break;
            tr.anz = int16_t(anz);
            l.anz = anz;
            return true;
        }
        case Weise::mitschluessel:
            tr.hflag = l.hflag = l.art.hflag;
            tr.dflag = l.dflag = l.art.dflag;
            if (readobstaclecount(tr) > MAXHIND || readarmheader(tr) > MAXANZ) break;
            return l.kopfganz && l.anz >= 1;
        case Weise::ohneanzahl: {
            char wort[40];
            scanword(tr.robodat, wort, sizeof wort);
            tr.hflag = l.hflag = l.art.hflag;
            tr.dflag = l.dflag = l.art.dflag;
            if (readarmheader(tr) > MAXANZ || !l.kopfganz || l.anz < 1) break;
            tr.hind = l.art.hind;
            l.hind = l.art.hind;
            return true;
        }
    }
    l.ungeeignet = true;
    return false;
}

// A reading under another assumption ends where it goes astray, or after
// its first record when nothing in it could go astray (see passtbesser).
bool abbrechen(const Lauf& l) {
    if (l.art.weise == Weise::betrachter) return false;
    return l.stoerung != nie || (l.saetze >= 1 && !l.zeilentreu && !l.starrgeprueft);
}

void lies(Pruefung& p, Lauf& l) {
    Traj& tr = p.tr;
    l.stellen = p.stellen;
    p.l = &l;
    streamrewind(tr.robodat);
    tr.hflag = 0;
    tr.dflag = 0;
    tr.anz = 0;
    tr.hind = 0;
    tr.tjmp = 0;
    tr.dt = 0;
    tr.tmax = 0;
    p.watch = Watch{gesehen, &p};
    tr.watch = &p.watch;
    if (kopflesen(p)) {
        if (tr.hflag != 0) {
            l.bruch = false;
            readhind(tr);
            if (tr.hind > 0) abschnittsende(l, p.z);
        }
        l.bruch = false;
        readstart(tr);
        l.startganz = !l.bruch && tr.anz > 0;
        if (tr.anz > 0) abschnittsende(l, p.z);
        while (!abbrechen(l) && readrecord(tr)) satzende(p);
        hinterstrgz(p);
    }
    tr.watch = nullptr;
}

// ---- what the first reading's trouble comes from ----

// Whether a reading under another assumption fits better than the viewer's:
// it reads on further without going astray, over at least two clean records
// (or one, when nothing at all goes astray), and there is something that
// could have gone astray: its records stand on lines of their own, or its
// arm has links whose lengths were held against the start configuration.
bool passtbesser(const Lauf& h, const Lauf& d) {
    if (h.ungeeignet || h.stoerung <= d.stoerung) return false;
    if (!h.zeilentreu && !h.starrgeprueft) return false;
    return h.stoerung == nie ? h.saetze >= 1 : h.sauber >= 2;
}

// Of two readings that both fit, the one that goes astray later.
bool vorzuziehen(const Lauf& a, const Lauf& b) {
    if (a.stoerung != b.stoerung) return a.stoerung > b.stoerung;
    return a.sauber > b.sauber;
}

// How far a reading fits, for the message.
void wieweit(Pruefung& p, const Lauf& h, char* out, size_t cap) {
    if (h.stoerung == nie)
        std::snprintf(out, cap, "passt die ganze Datei");
    else
        std::snprintf(out, cap, "passt die Datei bis Zeile %lld",
                      static_cast<long long>(stelle(p.z, h.stoerung).zeile));
}

// Reads the file under each assumption that may explain the trouble of the
// first reading d, and makes the one that fits best a cause.
void annahmen(Pruefung& p, const Lauf& d) {
    static Lauf h, best;
    bool gefunden = false;
    auto versuche = [&](Lesart a) {
        h = Lauf{};
        h.art = a;
        lies(p, h);
        if (passtbesser(h, d) && (!gefunden || vorzuziehen(h, best))) {
            best = h;
            gefunden = true;
        }
    };
    if (d.hflag == 0 && d.anzoff == tokenanfang(p.z, 0)) {
        // A file that begins with a number: perhaps it lacks its keyword.
        versuche(Lesart{Weise::mitschluessel, 1, 0, 0});
        versuche(Lesart{Weise::mitschluessel, 3, 1, 0});
    }
    if (d.hflag != 0)
        for (int16_t n = 0; n <= MAXHIND; n++)
            versuche(Lesart{Weise::ohneanzahl, d.hflag, d.dflag, n});
    versuche(Lesart{Weise::anzplus});
    versuche(Lesart{Weise::anzminus});
    if (!gefunden) return;
    Ursache& u = p.ursachen[p.nursachen++];
    u = Ursache{};
    u.art = annahme;
    u.eingesetzt = true;
    char weit[64];
    wieweit(p, best, weit, sizeof weit);
    switch (best.art.weise) {
        case Weise::mitschluessel:
            u.off = u.von = tokenanfang(p.z, 0);
            std::snprintf(u.text, sizeof u.text, "die Datei beginnt mit einer Zahl der "
                          "Hindernispunkte und einem Hindernisblock, doch ohne Schlüsselwort "
                          "liest der Betrachter sie als Kopf des Arms: fehlt das Schlüsselwort? "
                          "Mit »%s« davor %s",
                          best.art.hflag == 3 ? "mit_H._und_Distanz« oder »mit_H._und_Konvergenz-v"
                                              : "mit_Hindernis« oder »periodisch_mit_Hindernis",
                          weit);
            return;
        case Weise::ohneanzahl:
            u.off = u.von = d.hindoff;
            std::snprintf(u.text, sizeof u.text, "nach dem Schlüsselwort steht, was wie der Kopf "
                          "des Arms aussieht (anz tjmp dt tmax), der Betrachter liest hier aber "
                          "die Zahl der Hindernispunkte: fehlt sie? Mit »%d« in einer Zeile davor "
                          "%s",
                          best.art.hind, weit);
            return;
        default: {
            bool mehr = best.art.weise == Weise::anzplus;
            Traj& tr = p.tr;
            tr.anz = int16_t(d.anz);
            tr.hflag = d.hflag;
            int hat = recordnumbers(tr);
            tr.anz = int16_t(best.anz);
            int soll = recordnumbers(tr);
            u.off = d.anzoff;
            u.von = d.kopfende;
            std::snprintf(u.text, sizeof u.text, "anz = %lld, doch jeder Datensatz hält %d Zahlen "
                          "%s als ein Datensatz mit diesem anz (%d statt %d): %s Mit anz = %lld %s",
                          static_cast<long long>(d.anz), std::abs(soll - hat),
                          mehr ? "mehr" : "weniger", soll, hat,
                          mehr ? "ist anz die Zahl der Punkte, also Glieder + 1?"
                               : "zählt anz einen Punkt zu viel?",
                          static_cast<long long>(best.anz), weit);
        }
    }
}

// The start configuration holds anz - 1 angles and then anz points. Read
// with the points first, its links may have the lengths of the records'
// arm where, read as it stands, they have not.
void vertauschung(Pruefung& p, const Lauf& d) {
    int anz = int(d.anz);
    if (anz < 2 || anz > MAXANZ || !d.startganz || !d.satz1ganz || d.nstart != 3 * anz - 1) return;
    Punkt getauscht[MAXANZ];
    for (int i = 0; i < anz; i++) {
        getauscht[i].x = d.startwert[2 * i];
        getauscht[i].y = d.startwert[2 * i + 1];
        getauscht[i].fehler = std::hypot(d.startfehler[2 * i], d.startfehler[2 * i + 1]);
    }
    bool wiegelesen = true, vertauscht_ = true;
    for (int j = 0; j + 1 < anz; j++) {
        wiegelesen = wiegelesen && gleichlang(d.startpunkt, d.satz1, j);
        vertauscht_ = vertauscht_ && gleichlang(getauscht, d.satz1, j);
    }
    if (wiegelesen || !vertauscht_) return;
    Ursache& u = p.ursachen[p.nursachen++];
    u = Ursache{};
    u.art = vertauscht;
    u.eingesetzt = true;
    u.off = u.von = d.startoff;
    u.bis = d.satz1ende;
    u.bereich = "bis zum Ende von Datensatz 1";
    std::snprintf(u.text, sizeof u.text, "die Startkonfiguration passt nicht zum Arm der "
                  "Datensätze, wohl aber mit den Punkten vor den Winkeln gelesen: sind Winkel und "
                  "Punkte vertauscht? Erst kommen die %d Winkel, dann die %d Punkte", anz - 1, anz);
}

// Many angles beyond -pi..pi, at least half of them, none beyond
// -360..360: written in degrees.
void gradmass(Pruefung& p, const Lauf& d) {
    if (d.jenseits < 3 || 2 * d.jenseits < d.winkelzahl || d.maxbetrag > 360) return;
    Ursache& u = p.ursachen[p.nursachen++];
    u = Ursache{};
    u.art = grad;
    u.eingesetzt = true;
    u.off = u.von = d.jenseitsoff;
    u.arten = bit(winkel) | bit(sprung);
    u.bereich = "zu Winkeln";
    std::snprintf(u.text, sizeof u.text, "%s = %g liegt außerhalb von -pi bis pi wie %lld von "
                  "%lld Winkeln der Datei, doch keiner außerhalb von -360 bis 360: Winkel in Grad "
                  "statt im Bogenmaß?", d.jenseitsname, d.jenseitswert,
                  static_cast<long long>(d.jenseits), static_cast<long long>(d.winkelzahl));
}

// Of the candidates, in file order, those that do not follow from one
// before them become the causes.
void ursachenwahl(Pruefung& p) {
    std::stable_sort(p.ursachen, p.ursachen + p.nursachen,
                     [](const Ursache& a, const Ursache& b) { return a.off < b.off; });
    int n = 0;
    for (int i = 0; i < p.nursachen; i++) {
        Ursache& u = p.ursachen[i];
        bool folgt = false;
        for (int k = 0; k < n; k++) {
            const Ursache& a = p.ursachen[k];
            if (u.off >= a.von && u.off < a.bis && (a.arten & bit(u.art))) folgt = true;
        }
        if (!folgt) p.ursachen[n++] = u;
    }
    p.nursachen = n;
}

// ---- the report ----

void drucke(Pruefung& p, int64_t off, const char* text) {
    Stelle st = stelle(p.z, off);
    std::printf("%s:%lld:%lld: %s\n", p.name, static_cast<long long>(st.zeile),
                static_cast<long long>(st.spalte), text);
}

void ausgabe(Pruefung& p) {
    std::stable_sort(p.meldungen, p.meldungen + p.nmeldungen,
                     [](const Meldung& a, const Meldung& b) { return a.off < b.off; });
    int m = 0;
    for (int i = 0; i < p.nursachen; i++) {
        const Ursache& u = p.ursachen[i];
        for (; m < p.nmeldungen && p.meldungen[m].off < u.off; m++)
            drucke(p, p.meldungen[m].off, p.meldungen[m].text);
        drucke(p, u.off, u.text);
        if (u.folgen > 0)
            std::printf("  … und %lld %s %s, %s daraus %s\n", static_cast<long long>(u.folgen),
                        u.folgen == 1 ? "weiterer Befund" : "weitere Befunde", u.bereich,
                        u.folgen == 1 ? "der" : "die", u.folgen == 1 ? "folgt" : "folgen");
    }
    for (; m < p.nmeldungen; m++) drucke(p, p.meldungen[m].off, p.meldungen[m].text);
}

void zusammenfassung(const Pruefung& p, const Lauf& l, int64_t befunde, int64_t verborgen) {
    int64_t glieder = l.anz > 0 ? l.anz - 1 : 0;
    std::printf("%s: %s, %lld %s (%lld %s), %lld %s, %lld %s", p.name,
                modusname(l.hflag, l.dflag), static_cast<long long>(l.anz),
                l.anz == 1 ? "Punkt" : "Punkte", static_cast<long long>(glieder),
                glieder == 1 ? "Glied" : "Glieder", static_cast<long long>(l.hind),
                l.hind == 1 ? "Hindernispunkt" : "Hindernispunkte",
                static_cast<long long>(l.saetze), l.saetze == 1 ? "Datensatz" : "Datensätze");
    if (l.saetze > 0) std::printf(", Zeit 0 bis %g", l.tletzt);
    std::printf(" (tmax %g): ", l.tmax);
    if (befunde == 0)
        std::printf("in Ordnung\n");
    else if (verborgen == 0)
        std::printf("%lld %s\n", static_cast<long long>(befunde),
                    befunde == 1 ? "Befund" : "Befunde");
    else
        std::printf("%lld Befunde, %lld davon nicht einzeln gezeigt\n",
                    static_cast<long long>(befunde), static_cast<long long>(verborgen));
}

// 0 clean, 1 findings, 2 unreadable.
int pruefe(const char* name) {
    static Pruefung p;
    static Lauf d, r;
    p.name = name;
    p.nursachen = 0;
    p.nmeldungen = 0;
    p.stellen = 0;
    p.z.base = p.z.len = 0;
    p.z.bis = p.z.zeilen = 0;
    p.z.letzte = -1;
    if (opendat(p.tr, name) != OpenResult::ok || (p.z.fd = open(name, O_RDONLY | O_CLOEXEC)) < 0) {
        closedat(p.tr);
        std::printf("%s: Datei kann nicht gelesen werden\n", name);
        return 2;
    }
    // How many digits the numbers of the arm carry.
    d = Lauf{};
    d.zweck = Zweck::stellen;
    lies(p, d);
    p.stellen = d.stellen;
    // The viewer's reading, with every test.
    d = Lauf{};
    lies(p, d);
    if (d.stoerung != nie && d.kopfganz && d.anz >= 1 && d.anz <= MAXANZ && d.hind <= MAXHIND)
        annahmen(p, d);
    vertauschung(p, d);
    gradmass(p, d);
    ursachenwahl(p);
    // The reading that reports, with the causes known.
    r = Lauf{};
    r.zweck = Zweck::melden;
    lies(p, r);
    int64_t befunde = r.befunde, verborgen = r.verborgen;
    for (int i = 0; i < p.nursachen; i++)
        if (p.ursachen[i].eingesetzt) befunde++;
    ausgabe(p);
    zusammenfassung(p, r, befunde, verborgen);
    closedat(p.tr);
    close(p.z.fd);
    return befunde > 0 ? 1 : 0;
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
        int r = pruefe(argv[i]);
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

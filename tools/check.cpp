// armplot-check: reads trajectory record files with the viewer's own
// tokenizer and reports, one finding a line as FILE:LINE:COLUMN: message,
// what the viewer would silently accept or get wrong; then one summary line
// per file. Exit status 0 when every file is clean, 1 when anything was
// found, 2 when a file cannot be read.
//
// The file is read once through the reader's stream, in the order and with
// the conversions the viewer uses. A second, plain window onto the same
// bytes follows behind it: it tells what stands between and behind tokens
// and counts lines, lazily, only as far as a finding or the record layout
// needs. Both hold one fixed buffer, so a file of any size is checked in
// constant memory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "trajectory/stream.h"
#include "trajectory/writer.h"
#include "viewer/profile/profile.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr int64_t maxanz = 50;
constexpr int64_t maxhind = 50;
constexpr int ctrlz = 26;

bool iswhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// Moves the line count on to offset to.
void vorruecken(Spur& z, int64_t to) {
    if (to < z.bis) {
        z.bis = 0;
        z.zeilen = 0;
        z.letzte = -1;
    }
    z.zeilen += zeilenenden(z, z.bis, to, z.letzte);
    z.bis = to;
}

// The first byte from offset from on that is not white space: where the
// token of a conversion begins, or where the data end.
int64_t tokenanfang(Spur& z, int64_t from) {
    for (;; from++) {
        int c = zeichen(z, from);
        if (c < 0 || c == ctrlz || !iswhite(c)) return from;
    }
}

struct Stelle {
    int64_t zeile, spalte;
};

// Line and column of offset off, from 1. The line count stays where it is,
// so that places inside the current record cost only their own stretch.
Stelle stelle(Spur& z, int64_t off) {
    int64_t bis = z.bis, zeilen = z.zeilen, letzte = z.letzte;
    if (off < bis) bis = 0, zeilen = 0, letzte = -1;
    zeilen += zeilenenden(z, bis, off, letzte);
    return {zeilen + 1, off - letzte};
}

// The token at offset off, shortened for a message.
void tokentext(Spur& z, int64_t off, char* out, size_t cap) {
    size_t n = 0;
    for (int c; n + 4 < cap && (c = zeichen(z, off)) >= 0 && c != ctrlz && !iswhite(c); off++)
        out[n++] = c >= 32 && c != 127 ? static_cast<char>(c) : '?';
    int c = zeichen(z, off);
    if (c >= 0 && c != ctrlz && !iswhite(c)) {
        std::memcpy(out + n, "...", 3);
        n += 3;
    }
    out[n] = 0;
}

// ---- findings ----

enum Art {
    schluessel,  // no keyword, but one was perhaps meant
    kopf,        // header or counts
    ende,        // a section or record ends early
    keinezahl,   // a token that is not a number
    angehaengt,  // a number glued to the one before
    endlich,     // a number beyond the range of double
    bild,        // a point outside the screen
    winkel,      // an angle outside the strip
    sprung,      // an angle jump of pi or more
    kosten,      // a cost outside the strip
    mass,        // a measure outside the strip
    zeit,        // records past tmax
    zeilen,      // a record that breaks the one-record-a-line layout
    strgz,       // data behind a Ctrl-Z
    arten
};

// Findings of one kind beyond this many are only counted: most of them are
// the consequence of the first.
constexpr int64_t zeigen[arten] = {1, 10, 1, 1, 10, 10, 10, 10, 10, 10, 10, 1, 1, 1};

struct Pruefung {
    const char* name = nullptr;
    Stream s;
    Spur z;
    int64_t befunde = 0;
    int64_t verborgen = 0;
    int64_t je[arten] = {};
    // the conversion just made: where it began and how it ended
    int64_t von = 0;
    int64_t bis = 0;
    ScanStatus status = ScanStatus::ok;
    bool klebt = false;  // the last number runs on into the next token
    // what the file says
    int8_t hflag = 0;
    int16_t dflag = 0;
    int64_t hind = 0, anz = 0, tjmp = 0;
    double dt = 0, tmax = 0;
    int64_t saetze = 0;
    double tletzt = 0;
};

void befund(Pruefung& p, Art art, int64_t von, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A finding at the token of the conversion that began at offset von.
void befund(Pruefung& p, Art art, int64_t von, const char* format, ...) {
    p.befunde++;
    if (p.je[art]++ >= zeigen[art]) {
        p.verborgen++;
        return;
    }
    Stelle st = stelle(p.z, tokenanfang(p.z, von));
    std::printf("%s:%lld:%lld: ", p.name, static_cast<long long>(st.zeile),
                static_cast<long long>(st.spalte));
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
}

// ---- reading through the stream ----

// After each conversion: a number glued to the one before it is read by
// the viewer as a number of its own, where the format asks for white space
// between the two.
void folge(Pruefung& p, int64_t von, ScanResult r) {
    bool klebt = p.klebt;
    p.von = von;
    p.bis = r.pos;
    p.status = r.status;
    p.klebt = false;
    if (r.status != ScanStatus::ok) return;
    if (klebt) {
        char t[40];
        tokentext(p.z, von, t, sizeof t);
        befund(p, angehaengt, von, "Zahl ohne Leerraum an die vorige angehängt: »%s« wird "
               "als eigene Zahl gelesen", t);
    }
    int c = zeichen(p.z, r.pos);
    p.klebt = c >= 0 && c != ctrlz && !iswhite(c);
}

bool real(Pruefung& p, double& v) {
    int64_t von = streampos(p.s);
    folge(p, von, scanreal(p.s, v));
    return p.status == ScanStatus::ok;
}

bool ganz(Pruefung& p, int64_t& v) {
    int64_t von = streampos(p.s);
    folge(p, von, scanint(p.s, v));
    return p.status == ScanStatus::ok;
}

// A token that is no number where one is due: the viewer reads nothing
// after it.
void keinezahlda(Pruefung& p, const char* wo, const char* was) {
    char t[40];
    tokentext(p.z, tokenanfang(p.z, p.von), t, sizeof t);
    const char* hinweis = t[0] == ',' ? " (Dezimalkomma statt Punkt?)" : "";
    befund(p, keinezahl, p.von, "%s: %s erwartet, gefunden »%s«%s; der Betrachter liest ab "
           "hier nichts mehr", wo, was, t, hinweis);
}

// A section that ends early or holds no number where one is due: the
// viewer keeps the values it had and reads no records.
bool abbruch(Pruefung& p, const char* abschnitt, int64_t gelesen, int64_t soll,
             const char* einheit) {
    if (p.status == ScanStatus::end)
        befund(p, ende, p.von, "%s endet nach %lld von %lld %s", abschnitt,
               static_cast<long long>(gelesen), static_cast<long long>(soll), einheit);
    else
        keinezahlda(p, abschnitt, "eine Zahl");
    return false;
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
    tokentext(p.z, tokenanfang(p.z, 0), t, sizeof t);
    befund(p, schluessel, 0, "»%s« ist kein Schlüsselwort (gemeint »%s«?): nur das genaue "
           "Wort zählt, die Datei wird als eine ohne Hindernis gelesen", t, best);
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
    tokentext(p.z, tokenanfang(p.z, p.von), t, sizeof t);
    befund(p, endlich, p.von, "»%s« liegt außerhalb des Zahlbereichs: kein Bildpunkt", t);
    return false;
}

void punkt(Pruefung& p, const Name& was, double x, double y, int64_t von) {
    auto test = [&](const Profile& pr) {
        return innen(pr.mx + pr.zoom * x, 0, pr.width - 1) &&
               innen(pr.my - pr.zoom * y, 0, pr.height - 1);
    };
    char wo[40], name[64];
    if (alle(test) || !programme(wo, sizeof wo, test)) return;
    befund(p, bild, von, "%s (%g, %g) liegt außerhalb des Bildschirms von %s",
           nenne(was, name, sizeof name), x, y, wo);
}

// The angle strip spans -pi to pi in both profiles; only the truncation of
// the scaled angle decides about the last pixel.
void winkelwert(Pruefung& p, const Name& was, double a) {
    if (!endlichwert(p, a)) return;
    if (a > -pi && a < pi) return;
    char wo[40], name[64];
    if (programme(wo, sizeof wo, [&](const Profile& pr) {
            double lypi = pr.halfheight / pi;
            return innen(a * lypi, -pr.halfheight, pr.halfheight);
        }))
        befund(p, winkel, p.von, "%s = %g liegt außerhalb des Winkelstreifens von %s "
               "(-pi bis pi)", nenne(was, name, sizeof name), a, wo);
}

// Cost and measure rise from the base row of the strip to its top.
bool streifen(const Profile& pr, double offset) { return innen(offset, 0, 2 * pr.halfheight); }

void kostenwert(Pruefung& p, int64_t satz, double k) {
    if (!endlichwert(p, k)) return;
    auto test = [&](const Profile& pr) { return streifen(pr, k * pr.costscale); };
    char wo[40];
    if (!alle(test) && programme(wo, sizeof wo, test))
        befund(p, kosten, p.von, "Datensatz %lld: Kosten %g liegen außerhalb des Streifens "
               "von %s", static_cast<long long>(satz), k, wo);
}

void masswert(Pruefung& p, int64_t satz, double s) {
    if (!endlichwert(p, s)) return;
    auto distanz = [&](const Profile& pr) {
        double arg = pr.distprescale * s + 1;
        return arg > 0 && streifen(pr, std::log(arg) * pr.distfactor);
    };
    auto konvergenz = [&](const Profile& pr) { return streifen(pr, s * pr.convscale); };
    char wo[40];
    // A distance between 0 and 10^20 stays low in the strip of both
    // programs; the logarithm is needed only outside that.
    bool ok = p.dflag ? (s >= 0 && s < 1e20) || alle(distanz) : alle(konvergenz);
    if (!ok && (p.dflag ? programme(wo, sizeof wo, distanz) : programme(wo, sizeof wo, konvergenz)))
        befund(p, mass, p.von, "Datensatz %lld: %s %g liegt außerhalb des Streifens von %s",
               static_cast<long long>(satz), p.dflag ? "Distanz" : "Konvergenzwert", s, wo);
}

void zeitwert(Pruefung& p, int64_t satz, double t, int64_t von) {
    if (!(p.tmax > 0) || !std::isfinite(p.tmax)) return;
    auto test = [&](const Profile& pr) {
        return innen(t * (pr.timewidth / p.tmax), 0, pr.width - 1);
    };
    char wo[40];
    if (!alle(test) && programme(wo, sizeof wo, test))
        befund(p, zeit, von, "Datensatz %lld: Zeit %g liegt hinter tmax = %g, rechts außerhalb "
               "des Streifens von %s", static_cast<long long>(satz), t, p.tmax, wo);
}

// ---- the sections of the file ----

// A header field that is not there: the viewer keeps its old values and
// reads nothing of the file.
bool kopffehlt(Pruefung& p, const char* was) {
    if (p.status == ScanStatus::end)
        befund(p, ende, p.von, "Datei endet im Kopf: %s fehlt", was);
    else
        keinezahlda(p, "Kopf nicht lesbar", was);
    return false;
}

void schluesselwort(Pruefung& p) {
    char wort[40];
    size_t laenge = 0;
    scanword(p.s, wort, sizeof wort, &laenge);
    for (Form f : schluesselformen) {
        const char* k = formkeyword(f);
        if (laenge == std::strlen(k) && std::strcmp(wort, k) == 0) {
            p.hflag = f == Form::hindernis ? 1 : f == Form::periodisch ? 2 : 3;
            p.dflag = f == Form::distanz ? 1 : 0;
        }
    }
    // Without a keyword the first token is read again as the first header
    // field.
    if (p.hflag == 0) {
        if (laenge > 0) beinahe(p, wort, laenge);
        streamrewind(p.s);
    }
}

bool hindernisanzahl(Pruefung& p) {
    if (!ganz(p, p.hind)) return kopffehlt(p, "die Zahl der Hindernispunkte");
    if (p.hind > maxhind) {
        befund(p, kopf, p.von, "%lld Hindernispunkte, höchstens %lld: der Betrachter bricht "
               "mit einer Fehlermeldung ab", static_cast<long long>(p.hind),
               static_cast<long long>(maxhind));
        return false;
    }
    if (p.hind < 0) {
        befund(p, kopf, p.von, "negative Zahl der Hindernispunkte %lld: der Betrachter liest "
               "keinen", static_cast<long long>(p.hind));
        p.hind = 0;
    }
    return true;
}

// Keyword, obstacle count and header. False when the viewer would read no
// further: it stops with an error, or nothing after it can be read.
bool kopfteil(Pruefung& p) {
    schluesselwort(p);
    if (p.hflag != 0 && !hindernisanzahl(p)) return false;
    if (!ganz(p, p.anz)) return kopffehlt(p, "anz (ganze Zahl)");
    int64_t anzvon = p.von;
    if (!ganz(p, p.tjmp)) return kopffehlt(p, "tjmp (ganze Zahl)");
    int64_t tjmpvon = p.von;
    if (!real(p, p.dt)) return kopffehlt(p, "dt (Zahl)");
    int64_t dtvon = p.von;
    if (!real(p, p.tmax)) return kopffehlt(p, "tmax (Zahl)");
    if (p.anz > maxanz) {
        befund(p, kopf, anzvon, "%lld Punkte des Arms, höchstens %lld: der Betrachter bricht "
               "mit einer Fehlermeldung ab", static_cast<long long>(p.anz),
               static_cast<long long>(maxanz));
        return false;
    }
    if (p.anz < 1) {
        befund(p, kopf, anzvon, "anz = %lld, der Arm braucht mindestens einen Punkt: der "
               "Betrachter liest nichts weiter", static_cast<long long>(p.anz));
        return false;
    }
    if (p.tjmp < INT32_MIN || p.tjmp > INT32_MAX)
        befund(p, kopf, tjmpvon, "tjmp = %lld passt nicht in 32 Bit",
               static_cast<long long>(p.tjmp));
    else if (p.tjmp <= 0)
        befund(p, kopf, tjmpvon, "tjmp = %lld ist nicht positiv: die Zeit läuft nicht vorwärts",
               static_cast<long long>(p.tjmp));
    if (!std::isfinite(p.dt) || !(p.dt > 0))
        befund(p, kopf, dtvon, "dt = %g ist keine positive Zahl: die Zeit läuft nicht vorwärts",
               p.dt);
    if (!std::isfinite(p.tmax) || !(p.tmax > 0))
        befund(p, kopf, p.von, "tmax = %g ist keine positive Zahl: die Zeitachse hat keinen "
               "Maßstab", p.tmax);
    return true;
}

// x and y of a point, checked for the screen.
bool punktlesen(Pruefung& p, const Name& was) {
    double x = 0, y = 0;
    if (!real(p, x)) return false;
    int64_t xvon = p.von;
    bool xok = endlichwert(p, x);
    if (!real(p, y)) return false;
    if (endlichwert(p, y) && xok) punkt(p, was, x, y, xvon);
    return true;
}

bool hindernisblock(Pruefung& p) {
    for (int64_t i = 0; i < p.hind; i++) {
        int64_t verb = 0;
        if (!punktlesen(p, Name{"Hindernispunkt", 0, i}) || !ganz(p, verb))
            return abbruch(p, "Hindernisblock", i, p.hind, "Punkten");
        if (verb < INT16_MIN || verb > INT16_MAX)
            befund(p, kopf, p.von, "Verbindungsmarke %lld von Hindernispunkt %lld passt "
                   "nicht in 16 Bit", static_cast<long long>(verb), static_cast<long long>(i));
    }
    return true;
}

struct Arm {
    double winkel[maxanz - 1];
};

// Angles first, then points; alt receives the angles, from which the first
// record's angle jumps are measured.
bool startkonfiguration(Pruefung& p, Arm& alt) {
    int64_t winkelzahl = p.anz - 1;
    for (int64_t i = 0; i < winkelzahl; i++) {
        if (!real(p, alt.winkel[i]))
            return abbruch(p, "Startkonfiguration", i, winkelzahl, "Winkeln");
        winkelwert(p, Name{"Startwinkel", 0, i + 1}, alt.winkel[i]);
    }
    for (int64_t i = 0; i < p.anz; i++)
        if (!punktlesen(p, Name{"Startpunkt", 0, i}))
            return abbruch(p, "Startkonfiguration", i, p.anz, "Punkten");
    return true;
}

// How a record lies in the lines: whether a line end comes before its
// first number, and whether one comes inside it. Moves the line count on
// to its first number, so that places in it are found from there.
struct Lage {
    bool neuezeile, umbruch;
};

Lage satzlage(Spur& z, int64_t von, int64_t bis) {
    vorruecken(z, von);
    int64_t vorher = z.zeilen;
    int64_t anfang = tokenanfang(z, von);
    vorruecken(z, anfang);
    int64_t letzte = z.letzte;
    return {z.zeilen > vorher, zeilenenden(z, anfang, bis, letzte) > 0};
}

// The tokens on the rest of the line from offset off.
int64_t tokenaufzeile(Spur& z, int64_t off) {
    int64_t n = 0;
    bool imtoken = false;
    for (int c; (c = zeichen(z, off)) >= 0 && c != '\n' && c != ctrlz; off++) {
        if (!iswhite(c) && !imtoken) n++;
        imtoken = !iswhite(c);
    }
    return n;
}

struct Satzlage {
    bool erster = true;
    bool einzeilig = false;  // the first record stood alone on its line
};

// The values of one record after its first number x, with their checks.
// False when the record breaks off.
bool satzwerte(Pruefung& p, Arm& alt, int64_t satz, double x) {
    int64_t n = 3 * p.anz + (p.hflag == 3 ? 1 : 0);
    int64_t xvon = p.von;
    bool xok = endlichwert(p, x);
    int64_t start = p.von;
    char was[64];
    for (int64_t i = 1; i < n; i++) {
        double v = 0;
        if (!real(p, v)) {
            if (p.status == ScanStatus::end)
                befund(p, ende, start, "Datensatz %lld bricht ab: nur %lld von %lld Zahlen vor "
                       "dem Ende der Daten", static_cast<long long>(satz),
                       static_cast<long long>(i), static_cast<long long>(n));
            else {
                std::snprintf(was, sizeof was, "Datensatz %lld", static_cast<long long>(satz));
                keinezahlda(p, was, "eine Zahl");
            }
            return false;
        }
        if (i < 2 * p.anz) {
            if (i % 2 == 0) {
                x = v;
                xvon = p.von;
                xok = endlichwert(p, v);
            } else if (endlichwert(p, v) && xok) {
                punkt(p, Name{"Punkt", satz, i / 2}, x, v, xvon);
            }
        } else if (i < 3 * p.anz - 1) {
            int64_t j = i - 2 * p.anz;
            Name name{"Winkel", satz, j + 1};
            winkelwert(p, name, v);
            double dw = v - alt.winkel[j];
            if (std::isfinite(dw) && dw * dw >= pi * pi)
                befund(p, sprung, p.von, "%s springt um %g (pi oder mehr): der Betrachter "
                       "zeichnet hier keine Linie", nenne(name, was, sizeof was), dw);
            alt.winkel[j] = v;
        } else if (i == 3 * p.anz - 1) {
            kostenwert(p, satz, v);
        } else {
            masswert(p, satz, v);
        }
    }
    return true;
}

void ersteszeile(Pruefung& p, int64_t start) {
    int64_t n = 3 * p.anz + (p.hflag == 3 ? 1 : 0);
    int64_t aufzeile = tokenaufzeile(p.z, tokenanfang(p.z, start));
    if (aufzeile >= n || aufzeile < 3) return;
    const char* hinweis = "";
    if (p.hflag == 3 && aufzeile == n - 1) hinweis = ": fehlt das Maß am Ende?";
    befund(p, zeilen, start, "die Zeile von Datensatz 1 enthält %lld Zahlen, ein Datensatz hat %lld%s",
           static_cast<long long>(aufzeile), static_cast<long long>(n), hinweis);
}

// One record. False at the end of the records.
bool datensatz(Pruefung& p, Arm& alt, double t, Satzlage& lage) {
    int64_t satz = p.saetze + 1;
    double x = 0;
    if (!real(p, x)) {
        if (p.status == ScanStatus::nomatch) {
            char was[64];
            std::snprintf(was, sizeof was, "Beginn von Datensatz %lld", static_cast<long long>(satz));
            keinezahlda(p, was, "eine Zahl");
        }
        return false;
    }
    int64_t start = p.von;
    p.saetze++;
    p.tletzt = t;
    zeitwert(p, satz, t, start);
    if (!satzwerte(p, alt, satz, x)) return false;
    // Records one a line, as the first one is: a record that breaks the
    // pattern points to a number too many or too few before it. A first
    // record that begins a line but runs on into the next one may have a
    // measure too few or too many for the keyword.
    Lage l = satzlage(p.z, start, p.bis);
    bool allein = l.neuezeile && !l.umbruch;
    if (lage.erster) {
        lage.einzeilig = allein;
        lage.erster = false;
        if (l.neuezeile && l.umbruch) ersteszeile(p, start);
    } else if (lage.einzeilig && !allein) {
        befund(p, zeilen, start, "Datensatz %lld steht nicht allein auf seiner Zeile wie der "
               "erste: eine Zahl zu viel oder zu wenig davor?", static_cast<long long>(satz));
    }
    return true;
}

void datensaetze(Pruefung& p, Arm& alt) {
    double tjmpdt = static_cast<double>(static_cast<int32_t>(p.tjmp)) * p.dt;
    double t = 0;
    Satzlage lage;
    // The time is accumulated record by record, as the viewer does.
    while (datensatz(p, alt, t, lage)) t += tjmpdt;
}

// Data behind a Ctrl-Z are never read.
void hinterstrgz(Pruefung& p) {
    if (p.status != ScanStatus::end || zeichen(p.z, p.bis) != ctrlz) return;
    for (int64_t off = p.bis + 1;; off++) {
        int c = zeichen(p.z, off);
        if (c < 0) return;
        if (c != ctrlz && !iswhite(c)) break;
    }
    befund(p, strgz, p.bis, "Strg-Z beendet hier die Daten, dahinter steht noch etwas: der "
           "Betrachter liest es nicht");
}

void zusammenfassung(const Pruefung& p) {
    const char* modus = "ohne Schlüsselwort";
    if (p.hflag == 1) modus = formkeyword(Form::hindernis);
    if (p.hflag == 2) modus = formkeyword(Form::periodisch);
    if (p.hflag == 3) modus = formkeyword(p.dflag ? Form::distanz : Form::konvergenz);
    int64_t glieder = p.anz > 0 ? p.anz - 1 : 0;
    std::printf("%s: %s, %lld Punkte (%lld %s), %lld Hindernispunkte, %lld %s", p.name, modus,
                static_cast<long long>(p.anz), static_cast<long long>(glieder),
                glieder == 1 ? "Glied" : "Glieder", static_cast<long long>(p.hind),
                static_cast<long long>(p.saetze), p.saetze == 1 ? "Datensatz" : "Datensätze");
    if (p.saetze > 0) std::printf(", Zeit 0 bis %g", p.tletzt);
    std::printf(" (tmax %g): ", p.tmax);
    if (p.befunde == 0)
        std::printf("in Ordnung\n");
    else if (p.verborgen == 0)
        std::printf("%lld %s\n", static_cast<long long>(p.befunde),
                    p.befunde == 1 ? "Befund" : "Befunde");
    else
        std::printf("%lld Befunde, %lld davon nicht einzeln gezeigt\n",
                    static_cast<long long>(p.befunde), static_cast<long long>(p.verborgen));
}

// 0 clean, 1 findings, 2 unreadable.
int pruefe(const char* name) {
    static Pruefung p;
    p = Pruefung{};
    p.name = name;
    if (!streamopen(p.s, name) || (p.z.fd = open(name, O_RDONLY | O_CLOEXEC)) < 0) {
        streamclose(p.s);
        std::printf("%s: Datei kann nicht gelesen werden\n", name);
        return 2;
    }
    Arm alt{};
    if (kopfteil(p) && (p.hflag == 0 || hindernisblock(p)) && startkonfiguration(p, alt))
        datensaetze(p, alt);
    hinterstrgz(p);
    zusammenfassung(p);
    streamclose(p.s);
    close(p.z.fd);
    return p.befunde > 0 ? 1 : 0;
}

void usage(FILE* f) {
    std::fputs("Aufruf: armplot-check DATEI...\n"
               "Prüft Trajektoriendateien und meldet, was der Betrachter stillschweigend\n"
               "hinnimmt oder falsch zeigt, als DATEI:ZEILE:SPALTE: Meldung, dann eine\n"
               "Zusammenfassung je Datei. Ende mit 0 ohne Befund, 1 mit Befunden,\n"
               "2 wenn eine Datei nicht gelesen werden kann.\n",
               f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("armplot-check (armplot) %s\n", ARMPLOT_VERSION);
        return 0;
    }
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    int status = 0;
    for (int i = 1; i < argc; i++) {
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

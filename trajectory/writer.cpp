// Writing a trajectory record file section by section, with the checks that
// keep the file readable: counts within the reader's limits, records of the
// size the header announces, a measure only where the form has one, and only
// finite numbers, since the reader has no spelling for nan or infinity.
#include "trajectory/writer.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "trajectory/format.h"

namespace {

constexpr size_t maxtoken = 32;  // longest number text, with its separator

// Record the first error; later errors are the consequence of the first.
bool fail(Writer& w, const char* format, ...) {
    if (!w.failed) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(w.fehler, sizeof w.fehler, format, args);
        va_end(args);
        w.failed = true;
    }
    return false;
}

bool handon(Writer& w) {
    if (w.len == 0) return true;
    bool ok = w.sink ? w.sink(w.ctx, w.buf, w.len)
                     : std::fwrite(w.buf, 1, w.len, w.file) == w.len;
    w.len = 0;
    if (!ok) return fail(w, "Schreiben fehlgeschlagen");
    return true;
}

// Make room for one more token.
bool room(Writer& w) {
    if (w.len + maxtoken > sizeof w.buf) return handon(w);
    return true;
}

void put(Writer& w, const char* text) {
    size_t n = std::strlen(text);
    if (w.len + n > sizeof w.buf) handon(w);
    std::memcpy(w.buf + w.len, text, n);
    w.len += n;
}

// The number and a separator after it (a blank, or a line end).
void putnum(Writer& w, double v, char sep) {
    room(w);
    auto r = std::to_chars(w.buf + w.len, w.buf + sizeof w.buf - 1, v);
    w.len = r.ptr - w.buf;
    w.buf[w.len++] = sep;
}

void putint(Writer& w, long v, char sep) {
    room(w);
    auto r = std::to_chars(w.buf + w.len, w.buf + sizeof w.buf - 1, v);
    w.len = r.ptr - w.buf;
    w.buf[w.len++] = sep;
}

bool usable(Writer& w, Stage expected, const char* what) {
    if (w.failed) return false;
    if (w.stage != expected)
        return fail(w, "%s an falscher Stelle der Datei", what);
    return true;
}

bool finite(Writer& w, const double* v, int n, const char* what) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return fail(w, "%s: Zahl %d ist nicht endlich", what, i + 1);
    return true;
}

bool finitepoints(Writer& w, const double (*ort)[2], int n, const char* what) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(ort[i][0]) || !std::isfinite(ort[i][1]))
            return fail(w, "%s: Punkt %d ist nicht endlich", what, i + 1);
    return true;
}

bool sizes(Writer& w, int nort, int nwinkel, const char* what) {
    if (nort != w.anz)
        return fail(w, "%s: %d Punkte, der Kopf verlangt %d", what, nort, w.anz);
    if (nwinkel != w.anz - 1)
        return fail(w, "%s: %d Gelenkwinkel, der Kopf verlangt %d", what,
                    nwinkel, w.anz - 1);
    return true;
}

void putpoints(Writer& w, const double (*ort)[2], int n, char last) {
    for (int i = 0; i < n; i++) {
        putnum(w, ort[i][0], ' ');
        putnum(w, ort[i][1], i == n - 1 ? last : ' ');
    }
}

void putangles(Writer& w, const double* winkel, int n, char last) {
    for (int i = 0; i < n; i++) putnum(w, winkel[i], i == n - 1 ? last : ' ');
}

// After the last obstacle point (or the header, when there is none) the
// start configuration is due.
void afterhind(Writer& w) {
    if (w.hindgeschrieben == w.hind) w.stage = Stage::start;
}

}  // namespace

// Form names the rows of FORMS in their order.
static_assert(NFORMS == int(Form::distanz) + 1);
static_assert(FORMS[int(Form::ohne)].mode == MODE_PLAIN);
static_assert(FORMS[int(Form::hindernis)].mode == MODE_OBSTACLE);
static_assert(FORMS[int(Form::periodisch)].mode == MODE_PERIODIC);
static_assert(FORMS[int(Form::konvergenz)].measure == Measure::convergence);
static_assert(FORMS[int(Form::distanz)].measure == Measure::distance);

const char* formkeyword(Form form) {
    int i = int(form);
    return i >= 0 && i < NFORMS ? FORMS[i].keyword : "";
}

bool formhatmass(Form form) {
    int i = int(form);
    return i >= 0 && i < NFORMS && FORMS[i].measure != Measure::none;
}

void writeopen(Writer& w, FILE* file) {
    w = Writer{};
    w.file = file;
}

void writeopen(Writer& w, Sink sink, void* ctx) {
    w = Writer{};
    w.sink = sink;
    w.ctx = ctx;
}

bool writehead(Writer& w, Form form, int anz, int hind, int32_t tjmp, double dt,
               double tmax) {
    if (!usable(w, Stage::head, "Kopf")) return false;
    if (anz < 1 || anz > MAXANZ)
        return fail(w, "Kopf: %d Punkte des Arms, erlaubt sind 1 bis %d", anz,
                    MAXANZ);
    if (form == Form::ohne && hind != 0)
        return fail(w, "Kopf: Hindernispunkte verlangen ein Schlüsselwort");
    if (hind < 0 || hind > MAXHIND)
        return fail(w, "Kopf: %d Hindernispunkte, erlaubt sind 0 bis %d", hind,
                    MAXHIND);
    if (!std::isfinite(dt)) return fail(w, "Kopf: dt ist nicht endlich");
    if (!std::isfinite(tmax) || !(tmax > 0))
        return fail(w, "Kopf: tmax muss eine positive Zahl sein");
    w.form = form;
    w.anz = static_cast<int16_t>(anz);
    w.hind = static_cast<int16_t>(hind);
    if (form != Form::ohne) {
        put(w, formkeyword(form));
        put(w, "\n");
        putint(w, hind, '\n');
    }
    putint(w, anz, ' ');
    putint(w, tjmp, ' ');
    putnum(w, dt, ' ');
    putnum(w, tmax, '\n');
    w.stage = form == Form::ohne ? Stage::start : Stage::hind;
    afterhind(w);
    return !w.failed;
}

bool writehindpoint(Writer& w, double x, double y, int verb) {
    if (!usable(w, Stage::hind, "Hindernispunkt")) return false;
    double p[2] = {x, y};
    if (!finite(w, p, 2, "Hindernispunkt")) return false;
    if (verb < -32768 || verb > 32767)
        return fail(w, "Hindernispunkt: Verbindungsmarke %d zu groß", verb);
    putnum(w, x, ' ');
    putnum(w, y, ' ');
    putint(w, verb, '\n');
    w.hindgeschrieben++;
    afterhind(w);
    return !w.failed;
}

bool writestart(Writer& w, const double* winkel, int nwinkel,
                const double (*ort)[2], int nort) {
    if (w.stage == Stage::hind && !w.failed)
        return fail(w, "Startkonfiguration: erst %d von %d Hindernispunkten "
                       "geschrieben", w.hindgeschrieben, w.hind);
    if (!usable(w, Stage::start, "Startkonfiguration")) return false;
    if (!sizes(w, nort, nwinkel, "Startkonfiguration")) return false;
    if (!finite(w, winkel, nwinkel, "Startkonfiguration") ||
        !finitepoints(w, ort, nort, "Startkonfiguration"))
        return false;
    // With a single point there is no angle, and no line for the angles.
    if (nwinkel > 0) putangles(w, winkel, nwinkel, '\n');
    putpoints(w, ort, nort, '\n');
    w.stage = Stage::records;
    return !w.failed;
}

bool writerecord(Writer& w, const double (*ort)[2], int nort,
                 const double* winkel, int nwinkel, double kosten,
                 const double* singul) {
    if (!usable(w, Stage::records, "Datensatz")) return false;
    if (!sizes(w, nort, nwinkel, "Datensatz")) return false;
    if (formhatmass(w.form) && !singul)
        return fail(w, "Datensatz: das Maß fehlt, die Form %s verlangt es",
                    formkeyword(w.form));
    if (!formhatmass(w.form) && singul)
        return fail(w, "Datensatz: ein Maß ist in dieser Form nicht vorgesehen");
    if (!finitepoints(w, ort, nort, "Datensatz") ||
        !finite(w, winkel, nwinkel, "Datensatz") ||
        !finite(w, &kosten, 1, "Datensatz: Kosten") ||
        (singul && !finite(w, singul, 1, "Datensatz: Maß")))
        return false;
    putpoints(w, ort, nort, ' ');
    putangles(w, winkel, nwinkel, ' ');
    if (singul) {
        putnum(w, kosten, ' ');
        putnum(w, *singul, '\n');
    } else {
        putnum(w, kosten, '\n');
    }
    w.saetze++;
    return !w.failed;
}

bool writeclose(Writer& w) {
    if (w.stage == Stage::closed) return !w.failed;
    if (!w.failed && w.stage != Stage::records)
        fail(w, "Datei endet vor der Startkonfiguration");
    handon(w);
    if (w.file && std::fflush(w.file) != 0)
        fail(w, "Schreiben fehlgeschlagen");
    w.stage = Stage::closed;
    return !w.failed;
}

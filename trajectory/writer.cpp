// The writer library (see writer.h): the checks that keep the file readable
// and clean for the checker (counts within the reader's limits, records of
// the size the header announces, a measure only where the form has one, a
// time that runs forward, only finite numbers, since the reader has no
// spelling for nan or infinity), and the text, handed on per call or in
// buffer-sized pieces.
#include "trajectory/writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "trajectory/format.h"

namespace armplot {

namespace {

// The shortest text that restores a double has at most 24 characters, as in
// -2.2250738585072014e-308, and a 64-bit integer at most 20, so either fits with its separator.
constexpr size_t maxtoken = 32;  // longest number text, with its separator

// The message is cut to 199 characters and a NUL. va_end has to come before the throw, since
// nothing after the throw runs.
[[noreturn]] void refuse(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Error(text);
}

void finite(std::span<const double> v, const char* what) {
    for (size_t i = 0; i < v.size(); i++)
        if (!std::isfinite(v[i])) refuse("%s: Zahl %zu ist nicht endlich", what, i + 1);
}

void finite(std::span<const Point> p, const char* what) {
    for (size_t i = 0; i < p.size(); i++)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y))
            refuse("%s: Punkt %zu ist nicht endlich", what, i + 1);
}

// points is at least 1 once head has accepted it, so points - 1 cannot wrap in the cast to size_t.
// An arm of 3 points needs 2 angles, an arm of 1 point none.
void sizes(size_t npoints, size_t nangles, int points, const char* what) {
    if (npoints != size_t(points))
        refuse("%s: %zu Punkte, der Kopf verlangt %d", what, npoints, points);
    if (nangles != size_t(points - 1))
        refuse("%s: %zu Gelenkwinkel, der Kopf verlangt %d", what, nangles, points - 1);
}

int openfile(const char* path) {
    int fd;
    // O_TRUNC empties an existing file right here, before any header has been checked. An open
    // interrupted by a signal is tried again.
    do fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) refuse("%s kann nicht geschrieben werden: %s", path, std::strerror(errno));
    return fd;
}

}  // namespace

// Form names the rows of FORMS in their order.
static_assert(NFORMS == int(Form::distance) + 1);
// keyword, has_measure and head use a Form as an index into FORMS, so reordering either one alone
// must stop the build.
static_assert(FORMS[int(Form::plain)].mode == MODE_PLAIN);
static_assert(FORMS[int(Form::obstacle)].mode == MODE_OBSTACLE);
static_assert(FORMS[int(Form::periodic)].mode == MODE_PERIODIC);
static_assert(FORMS[int(Form::convergence)].measure == Measure::convergence);
static_assert(FORMS[int(Form::distance)].measure == Measure::distance);

const char* keyword(Form form) {
    int i = int(form);
    return i >= 0 && i < NFORMS ? FORMS[i].keyword : "";
}

bool has_measure(Form form) {
    int i = int(form);
    return i >= 0 && i < NFORMS && FORMS[i].measure != Measure::none;
}

Writer::Writer(const char* path, Buffering buffering) : fd_(openfile(path)), buffering_(buffering) {}

Writer::Writer(const std::string& path, Buffering buffering) : Writer(path.c_str(), buffering) {}

Writer::Writer(std::FILE* stream, Buffering buffering) : stream_(stream), buffering_(buffering) {
    if (!stream) throw Error("Writer: kein offener Datenstrom");
}

// A destructor must not let an Error escape, so a failed last write or a file that ended too early
// goes unreported here.
Writer::~Writer() {
    try {
        close();
    } catch (const Error&) {
        // The caller who wants to know calls close() itself.
    }
    if (fd_ >= 0) ::close(fd_);
}

// ---- the text ----

void Writer::writefailed() {
    // The stored text makes the failure permanent: expect, flush and close throw it again, so
    // nothing is appended behind a gap. The buffered text is dropped.
    failure_ = "Schreiben fehlgeschlagen";
    len_ = 0;
    throw Error(failure_);
}

void Writer::writeall(const char* data, size_t n) {
    if (stream_) {
        if (std::fwrite(data, 1, n, stream_) != n) writefailed();
        return;
    }
    // write may take only part of the data: of 100 bytes it may accept 60, and the next turn
    // offers the other 40. A return of 0 counts as failure, which keeps the loop from spinning.
    while (n > 0) {
        ssize_t got = ::write(fd_, data, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) writefailed();
        data += got;
        n -= size_t(got);
    }
}

void Writer::handon() {
    size_t n = len_;
    len_ = 0;
    if (n > 0) writeall(buf_, n);
    // The flush is needed even with an empty buffer, because put may already have passed text to
    // the stream, where stdio can still hold it.
    if (stream_ && std::fflush(stream_) != 0) writefailed();
}

void Writer::done() {
    if (buffering_ == Buffering::each_record) handon();
}

void Writer::put(const char* text, size_t n) {
    // Text that no longer fits sends the whole buffer out first, so a token is never split between
    // two pieces. n itself must not exceed the size of buf_, and the stream is not flushed here.
    if (len_ + n > sizeof buf_) {
        size_t k = len_;
        len_ = 0;
        writeall(buf_, k);
    }
    std::memcpy(buf_ + len_, text, n);
    len_ += n;
}

// The number and a separator after it (a blank, or a line end).
void Writer::number(double v, char sep) {
    char text[maxtoken];
    // One byte is kept back from to_chars for the separator. The shortest form that reads back to
    // the same double is written, so 0.5 becomes "0.5" and 20.0 becomes "20".
    auto r = std::to_chars(text, text + sizeof text - 1, v);
    *r.ptr++ = sep;
    put(text, size_t(r.ptr - text));
}

void Writer::integer(long v, char sep) {
    char text[maxtoken];
    auto r = std::to_chars(text, text + sizeof text - 1, v);
    *r.ptr++ = sep;
    put(text, size_t(r.ptr - text));
}

// ---- the sections ----

void Writer::expect(Stage stage, const char* what) const {
    // An earlier write failure takes precedence over any complaint about order, as it is the real
    // cause of whatever follows.
    if (!failure_.empty()) throw Error(failure_);
    if (stage_ == Stage::obstacle && stage == Stage::start)
        refuse("%s: erst %d von %d Hindernispunkten geschrieben", what, obstacle_written_,
               obstacle_);
    if (stage_ == Stage::closed) refuse("%s: die Datei ist schon geschlossen", what);
    if (stage_ != stage) refuse("%s an falscher Stelle der Datei", what);
}

// After the last obstacle point (or the header, when there is none) the
// start configuration is due.
void Writer::after_obstacle() {
    // With no obstacle points 0 equals 0, so head moves straight on to the start configuration.
    if (obstacle_written_ == obstacle_) stage_ = Stage::start;
}

// Every check comes before the first put, so a refused header leaves no text and no changed state,
// and head can be called again with better values.
void Writer::head(Form form, int points, int obstacle_points, int32_t tjmp, double dt,
                  double tmax) {
    expect(Stage::head, "Kopf");
    if (points < 1 || points > MAXANZ)
        refuse("Kopf: %d Punkte des Arms, erlaubt sind 1 bis %d", points, MAXANZ);
    if (form == Form::plain && obstacle_points != 0)
        refuse("Kopf: Hindernispunkte verlangen ein Schlüsselwort");
    if (obstacle_points < 0 || obstacle_points > MAXHIND)
        refuse("Kopf: %d Hindernispunkte, erlaubt sind 0 bis %d", obstacle_points, MAXHIND);
    if (tjmp <= 0) refuse("Kopf: tjmp = %d, die Zeit muss vorwärts laufen", int(tjmp));
    if (!std::isfinite(dt) || !(dt > 0)) refuse("Kopf: dt muss eine positive Zahl sein");
    if (!std::isfinite(tmax) || !(tmax > 0)) refuse("Kopf: tmax muss eine positive Zahl sein");
    form_ = form;
    points_ = points;
    obstacle_ = obstacle_points;
    // A plain file begins directly with the header, for instance "3 10 0.5 20". The reader takes a
    // first token that is no keyword as the number of arm points, so no obstacle count may stand
    // before it.
    if (form != Form::plain) {
        const char* k = keyword(form);
        put(k, std::strlen(k));
        put("\n", 1);
        integer(obstacle_points, '\n');
    }
    integer(points, ' ');
    integer(tjmp, ' ');
    number(dt, ' ');
    number(tmax, '\n');
    stage_ = form == Form::plain ? Stage::start : Stage::obstacle;
    after_obstacle();
    done();
}

void Writer::obstacle_point(double x, double y, bool joined) {
    expect(Stage::obstacle, "Hindernispunkt");
    const Point p[1] = {{x, y}};
    finite(p, "Hindernispunkt");
    number(x, ' ');
    number(y, ' ');
    integer(joined ? 1 : 0, '\n');
    obstacle_written_++;
    after_obstacle();
    done();
}

// Angles come before points here, the reverse of a record, because readstart reads them in that
// order. Three points give one line of 2 angles and one line of 6 coordinates.
void Writer::start(std::span<const double> angles, std::span<const Point> points) {
    expect(Stage::start, "Startkonfiguration");
    sizes(points.size(), angles.size(), points_, "Startkonfiguration");
    finite(angles, "Startkonfiguration");
    finite(points, "Startkonfiguration");
    // With a single point there is no angle, and no line for the angles.
    for (size_t i = 0; i < angles.size(); i++)
        number(angles[i], i + 1 == angles.size() ? '\n' : ' ');
    for (size_t i = 0; i < points.size(); i++) {
        number(points[i].x, ' ');
        number(points[i].y, i + 1 == points.size() ? '\n' : ' ');
    }
    stage_ = Stage::records;
    done();
}

void Writer::recordchecks(std::span<const Point> points, std::span<const double> angles,
                          double cost, const double* measure) const {
    expect(Stage::records, "Datensatz");
    sizes(points.size(), angles.size(), points_, "Datensatz");
    // The reader takes a fixed number of values per record, 9 for three points or 10 with a
    // measure. One too many or too few would shift every record after it.
    if (has_measure(form_) && !measure)
        refuse("Datensatz: das Maß fehlt, die Form %s verlangt es", keyword(form_));
    if (!has_measure(form_) && measure)
        refuse("Datensatz: ein Maß ist in dieser Form nicht vorgesehen");
    finite(points, "Datensatz");
    finite(angles, "Datensatz");
    if (!std::isfinite(cost)) refuse("Datensatz: die Kosten sind nicht endlich");
    if (measure && !std::isfinite(*measure)) refuse("Datensatz: das Maß ist nicht endlich");
}

void Writer::putrecord(std::span<const Point> points, std::span<const double> angles, double cost,
                       const double* measure) {
    for (const Point& p : points) {
        number(p.x, ' ');
        number(p.y, ' ');
    }
    for (double a : angles) number(a, ' ');
    number(cost, measure ? ' ' : '\n');
    if (measure) number(*measure, '\n');
    // Counted before done, so the count includes records that still wait in the buffer.
    records_++;
    done();
}

void Writer::record(std::span<const Point> points, std::span<const double> angles, double cost) {
    recordchecks(points, angles, cost, nullptr);
    putrecord(points, angles, cost, nullptr);
}

void Writer::record(std::span<const Point> points, std::span<const double> angles, double cost,
                    double measure) {
    recordchecks(points, angles, cost, &measure);
    putrecord(points, angles, cost, &measure);
}

void Writer::flush() {
    if (!failure_.empty()) throw Error(failure_);
    if (stage_ != Stage::closed) handon();
}

void Writer::close() {
    if (stage_ == Stage::closed) return;
    bool early = stage_ != Stage::records;
    // Set before anything can throw, so a second call, such as the destructor's, returns at once
    // and does not repeat the error.
    stage_ = Stage::closed;
    if (failure_.empty()) {
        try {
            handon();
        } catch (const Error&) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            throw;
        }
    }
    if (fd_ >= 0) {
        // fd_ is cleared whatever close returns, since the number may soon belong to another file.
        // An error here can be a delayed write error, so it counts as a failed write. A stream
        // passed in by the caller stays open.
        int r = ::close(fd_);
        fd_ = -1;
        if (r != 0 && failure_.empty()) writefailed();
    }
    if (!failure_.empty()) throw Error(failure_);
    // Reported last, when the text so far is written and the file closed. A file with a start
    // configuration but no records is accepted.
    if (early) throw Error("Datei endet vor der Startkonfiguration");
}

}  // namespace armplot

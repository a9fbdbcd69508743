// The compiled part of the Python package armplot: Writer over the writer
// library, read() over the viewer's own reader (so Python gets exactly the
// doubles the viewer draws), and FormatError with the checker's first
// finding for a file the reader cannot take as it was written.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tools/check/check.h"
#include "trajectory/traj.h"
#include "trajectory/writer.h"

namespace py = pybind11;

namespace {

// Raised with the checker's first finding.
struct FormatProblem {
    // A plain struct, not a std::exception, so its text reaches Python only through the translator
    // registered in the module block.
    std::string what;
};

// The order is a rule: formof casts the index of a name straight to armplot::Form, so "periodic"
// at index 2 becomes Form value 2. The loop bound there must grow with this list, and formname
// below has to return the same spellings.
const char* formnames[] = {"plain", "obstacle", "periodic", "convergence", "distance"};

armplot::Form formof(const std::string& name) {
    for (int i = 0; i < 5; i++)
        if (name == formnames[i]) return static_cast<armplot::Form>(i);
    throw py::value_error("form: plain, obstacle, periodic, convergence oder distance, nicht " + name);
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A path as str or os.PathLike.
std::string pathof(py::object path) { return py::str(py::module_::import("os").attr("fspath")(path)); }

// ---- the writer ----

class PyWriter {
public:
    // The writer is fed in a fixed order: head, obstacle points, start configuration. The head
    // announces obstacle.size() points and the loop then writes exactly that many. With points
    // None the count is taken from start_points, so an array of shape (3, 2) gives 3.
    PyWriter(py::object path, const std::string& form, py::object points, int32_t tjmp,
             double dt, double tmax, const std::vector<std::tuple<double, double, bool>>& obstacle,
             Doubles start_angles, Doubles start_points, bool bulk)
        : w_(std::make_unique<armplot::Writer>(
              pathof(path), bulk ? armplot::Buffering::bulk : armplot::Buffering::each_record)) {
        int n = points.is_none() ? int(pointcount(start_points)) : points.cast<int>();
        w_->head(formof(form), n, int(obstacle.size()), tjmp, dt, tmax);
        for (const auto& [x, y, joined] : obstacle) w_->obstacle_point(x, y, joined);
        w_->start(angles(start_angles), take(start_points));
    }

    // The measure is optional by overload: None calls the form without one, so a missing measure
    // is never turned into a number here.
    void record(Doubles points, Doubles angle, double cost, py::object measure) {
        auto p = take(points);
        auto a = angles(angle);
        if (measure.is_none())
            w_->record(p, a, cost);
        else
            w_->record(p, a, cost, measure.cast<double>());
    }

    void flush() { w_->flush(); }
    void close() { w_->close(); }
    int64_t records() const { return w_->records(); }

private:
    static size_t pointcount(const Doubles& a) {
        if (a.ndim() != 2 || a.shape(1) != 2)
            throw py::value_error("Punkte: eine Folge von Paaren (x, y) erwartet");
        return size_t(a.shape(0));
    }
    // Copies the pairs into pts_ and returns a view of it, valid only until the next call, which
    // overwrites the buffer. An empty sequence arrives with one dimension, which pointcount would
    // refuse, so size 0 is handled first. The flat indexing relies on the c_style layout of
    // Doubles: [[1, 2], [3, 4]] lies in memory as 1, 2, 3, 4.
    std::span<const armplot::Point> take(const Doubles& a) {
        size_t n = a.size() == 0 ? 0 : pointcount(a);
        pts_.resize(n);
        const double* d = a.data();
        for (size_t i = 0; i < n; i++) pts_[i] = {d[2 * i], d[2 * i + 1]};
        return pts_;
    }
    // Unlike take, this copies nothing: the span points into the array and is valid only while the
    // caller holds it. A single number has no dimension and passes as one angle.
    static std::span<const double> angles(const Doubles& a) {
        if (a.ndim() > 1) throw py::value_error("Winkel: eine Folge von Zahlen erwartet");
        return {a.data(), size_t(a.size())};
    }

    std::unique_ptr<armplot::Writer> w_;
    std::vector<armplot::Point> pts_;
};

// ---- the reader ----

struct Content {
    std::string form;
    int points = 0;
    int32_t tjmp = 0;
    double dt = 0, tmax = 0;
    std::vector<std::tuple<double, double, bool>> obstacle;
    std::vector<double> start_angles;
    std::vector<std::tuple<double, double>> start_points;
    // Flat, record after record: each record adds 2 * points positions, points - 1 angles and one
    // cost and time. Ten records of 3 points give 60 positions and 20 angles. measure stays empty
    // unless hasmeasure is set.
    std::vector<double> positions, angles, cost, measure, time;
    int64_t records = 0;
    bool hasmeasure = false;
};

// Counts, while it is set as the reader's watch, the conversions that
// failed and the head values the viewer reads but cannot use: a negative
// obstacle count (read as none), a time step or tmax that is not positive.
struct Failures {
    int64_t n = 0;
    static void seen(void* ctx, const Seen& s) {
        bool bad = s.result.status != ScanStatus::ok;
        if (!bad && s.field == Field::count) bad = s.integer < 0;
        if (!bad && s.field == Field::tjmp) bad = s.integer <= 0;
        // Written as !(real > 0) so that a value that is not a number counts as bad too; infinity
        // is caught by isfinite.
        if (!bad && (s.field == Field::dt || s.field == Field::tmax))
            bad = !std::isfinite(s.real) || !(s.real > 0);
        if (bad) static_cast<Failures*>(ctx)->n++;
    }
};

// Whether only white space follows offset from up to the end of the file.
bool onlywhite(int fd, int64_t from) {
    char buf[4096];
    for (;;) {
        // pread takes its own offset and leaves the descriptor's file position where the reader
        // had it.
        ssize_t got = pread(fd, buf, sizeof buf, from);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        for (ssize_t i = 0; i < got; i++)
            if (!iswhite(buf[i])) return false;
        from += got;
    }
}

const char* formname(const Traj& tr) {
    switch (tr.hflag) {
        case MODE_OBSTACLE: return "obstacle";
        case MODE_PERIODIC: return "periodic";
        case MODE_MEASURE: return tr.dflag ? "distance" : "convergence";
        default: return "plain";
    }
}

// Reads the file as the viewer does. False where it cannot be taken as
// written: a limit the viewer refuses, a head, obstacle block or start
// configuration that breaks off, a record cut short, anything that is no
// number where a record begins, text behind a Ctrl-Z.
bool readall(Traj& tr, Content& c) {
    Failures f;
    Watch watch{Failures::seen, &f};
    tr.watch = &watch;
    // At least one point is required because the code below takes anz - 1 as the number of angles.
    bool ok = readhead(tr) == HeadResult::ok && tr.anz >= 1;
    if (ok) {
        readhind(tr);
        readstart(tr);
    }
    // The record loop runs unwatched: it ends with a read that fails, and that must not count
    // against the file.
    tr.watch = nullptr;
    if (!ok || f.n > 0) return false;
    c.form = formname(tr);
    c.points = tr.anz;
    c.tjmp = tr.tjmp;
    c.dt = tr.dt;
    c.tmax = tr.tmax;
    for (int i = 0; i < tr.hind; i++) c.obstacle.emplace_back(tr.hindp[i][0], tr.hindp[i][1], tr.verb[i] != 0);
    c.start_angles.assign(tr.winkelalt, tr.winkelalt + tr.anz - 1);
    for (int i = 0; i < tr.anz; i++) c.start_points.emplace_back(tr.ortalt[i][0], tr.ortalt[i][1]);
    c.hasmeasure = tr.hflag == MODE_MEASURE;
    markpos(tr);
    const int anz = tr.anz;
    // File time between two records: tjmp 5 and dt 0.01 give times 0, 0.05, 0.1. The times are
    // summed up step by step, so replacing the sum by a product could change their last bits.
    const double step = static_cast<double>(tr.tjmp) * tr.dt;
    double t = 0;
    int64_t last = -1;
    for (;;) {
        // Noted before the read, so that last ends up as the start of the last record that was
        // read, not of the failed attempt after it.
        int64_t at = streampos(tr.robodat);
        if (!readrecord(tr)) break;
        last = at;
        c.positions.insert(c.positions.end(), &tr.ort[0][0], &tr.ort[0][0] + 2 * anz);
        c.angles.insert(c.angles.end(), tr.winkel, tr.winkel + anz - 1);
        c.cost.push_back(tr.kosten);
        if (c.hasmeasure) c.measure.push_back(tr.singul);
        c.time.push_back(t);
        t = t + step;
        c.records++;
    }
    const Stream& s = tr.robodat;
    // base + len is the file offset of the Ctrl-Z, so the search starts one byte behind it: with
    // base 4096 and len 10 it starts at 4107.
    if (s.stop == StreamStop::ctrlz && !onlywhite(s.fd, s.base + s.len + 1)) return false;
    if (s.stop == StreamStop::none) return false;  // a token that is no number
    // The last record read again number by number: all its numbers there.
    if (last >= 0) {
        // f.n is still 0 here, so a count after this read comes from this record alone. The values
        // already stored in c are not touched.
        streamsetpos(tr.robodat, last);
        tr.watch = &watch;
        readrecord(tr);
        tr.watch = nullptr;
        if (f.n > 0) return false;
    }
    return true;
}

// Hands the doubles to numpy without copying: the vector moves to the heap, and the capsule, kept
// as the array's base, deletes it when the last reference goes. The product of shape must equal
// the vector's size.
py::array_t<double> toarray(std::vector<double>&& v, std::initializer_list<py::ssize_t> shape) {
    auto* held = new std::vector<double>(std::move(v));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<double>*>(p); });
    return py::array_t<double>(std::vector<py::ssize_t>(shape), held->data(), owner);
}

py::object readtrajectory(py::object pathlike) {
    const std::string path = pathof(pathlike);
    auto c = std::make_unique<Content>();
    bool ok;
    bool opened;
    {
        // Other Python threads run while the file is read, so nothing in this block may touch a
        // Python object; the path was converted before it and the result is built after it.
        py::gil_scoped_release free;
        auto tr = std::make_unique<Traj>();
        opened = opendat(*tr, path.c_str()) == OpenResult::ok;
        ok = opened && readall(*tr, *c);
        closedat(*tr);
    }
    struct stat st;
    // Only a path that cannot be found ends here, and ENOENT makes Python raise FileNotFoundError.
    // A file that is there but did not open goes on to the checker below.
    if (!opened && stat(path.c_str(), &st) != 0) {
        errno = ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    if (!ok) {
        std::string first;
        // The checker goes through the file again by its path; where it has no finding, the
        // general message stands in.
        checker::checkfirst(path.c_str(), first);
        throw FormatProblem{first.empty() ? path + ": Datei kann nicht gelesen werden" : first};
    }
    py::module_ types = py::module_::import("types");
    py::object r = types.attr("SimpleNamespace")();
    r.attr("form") = c->form;
    r.attr("points") = c->points;
    r.attr("tjmp") = c->tjmp;
    r.attr("dt") = c->dt;
    r.attr("tmax") = c->tmax;
    r.attr("obstacle") = c->obstacle;
    r.attr("start_angles") = c->start_angles;
    r.attr("start_points") = c->start_points;
    py::ssize_t n = c->records, p = c->points;
    // The vectors are moved out of c, so n and p had to be taken before. Ten records of 3 points
    // give the shapes (10, 3, 2) and (10, 2).
    r.attr("positions") = toarray(std::move(c->positions), {n, p, 2});
    r.attr("angles") = toarray(std::move(c->angles), {n, p - 1});
    r.attr("cost") = toarray(std::move(c->cost), {n});
    r.attr("measure") = c->hasmeasure ? py::object(toarray(std::move(c->measure), {n})) : py::none();
    r.attr("time") = toarray(std::move(c->time), {n});
    return r;
}

}  // namespace

PYBIND11_MODULE(_armplot, m) {
    m.doc() = "Trajectory files of the armplot viewer: writing and reading";
    // Static because the translator, a lambda without captures, uses both objects after this block
    // has ended. FormatError derives from Error and Error from ValueError, so a caller catching
    // Error gets both.
    static py::exception<armplot::Error> error(m, "Error", PyExc_ValueError);
    static py::exception<FormatProblem> formaterror(m, "FormatError", error.ptr());
    // An exception matching neither handler leaves the lambda again, and pybind11 offers it to the
    // next translator.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const FormatProblem& e) {
            PyErr_SetString(formaterror.ptr(), e.what.c_str());
        } catch (const armplot::Error& e) {
            PyErr_SetString(error.ptr(), e.what());
        }
    });

    // Everything after path is keyword-only, which lets dt, tmax and the start values stay
    // required although they follow arguments with defaults.
    py::class_<PyWriter>(m, "Writer")
        .def(py::init<py::object, const std::string&, py::object, int32_t, double, double,
                      const std::vector<std::tuple<double, double, bool>>&, Doubles, Doubles, bool>(),
             py::arg("path"), py::kw_only(), py::arg("form") = "plain", py::arg("points") = py::none(),
             py::arg("tjmp") = 1, py::arg("dt"), py::arg("tmax"),
             py::arg("obstacle") = std::vector<std::tuple<double, double, bool>>{},
             py::arg("start_angles"), py::arg("start_points"), py::arg("bulk") = false)
        .def("record", &PyWriter::record, py::kw_only(), py::arg("points"), py::arg("angles"),
             py::arg("cost"), py::arg("measure") = py::none())
        .def("flush", &PyWriter::flush)
        .def("close", &PyWriter::close)
        .def_property_readonly("records", &PyWriter::records)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](PyWriter& w, py::object type, py::object, py::object) {
            // An error in the block is not hidden by one of closing.
            if (type.is_none()) {
                // After a block without an error, a failure to close does reach the caller.
                w.close();
            } else {
                try {
                    w.close();
                } catch (const armplot::Error&) {
                }
            }
            // False tells Python to let an exception from the block go on.
            return false;
        });

    m.def("read", &readtrajectory, py::arg("path"),
          "Reads a trajectory file as the viewer does; FormatError for a file it cannot take as written");
}

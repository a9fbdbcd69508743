// The writer library: files written in each of the five forms read back
// through the reader bit for bit and are clean for the checker, each record
// is in the file when record() returns unless the writer was made for bulk
// output, and it refuses what the format cannot hold with a message naming
// the problem, leaving the file readable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/runprog.h"
#include "trajectory/traj.h"
#include "trajectory/writer.h"

namespace {

using armplot::Form;
using armplot::Point;

// Copies the representation out with memcpy so that comparisons are exact: 0.0 == -0.0 holds for
// doubles, but their bit patterns differ in the sign bit, and a lost sign would otherwise pass
// unnoticed.
uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Doubles that are hard to write and read back: signed zeros, subnormals,
// the extremes, decimal fractions without an exact binary form, and then
// arbitrary bit patterns across the whole exponent range.
struct Values {
    // State of a xorshift generator. It must not be zero, since shifts and xors of zero give zero
    // again and take() would then return 0.0 for ever. The fixed seed makes each new Values
    // deliver the same sequence, so a failure can be repeated.
    uint64_t state = 0x243F6A8885A308D3ull;
    size_t next = 0;
    // Hands out the 17 special values in order, then reinterprets generator states as doubles, so
    // that exponents are spread over the whole range instead of clustering around ordinary sizes.
    double take() {
        static const double special[] = {
            0.0, -0.0, 0.1, -0.2, 1.0 / 3, 5e-324, -4.9406564584124654e-324,
            DBL_MIN, DBL_MAX, -DBL_MAX, 2.2250738585072009e-308, 1e23,
            9007199254740993.0, 123456789.125, 3.141592653589793, 1e-7, 6.02e23};
        if (next < sizeof special / sizeof special[0]) return special[next++];
        for (;;) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            double v;
            std::memcpy(&v, &state, sizeof v);
            // Infinities and NaNs are skipped, as the writer refuses them. They need an exponent
            // of all ones, one pattern in 2048, so the loop rarely turns twice.
            if (std::isfinite(v)) return v;
        }
    }
};

// Sized for the largest arm; only the first anz points and anz - 1 angles are filled and compared.
// singul gets a value in every form but is written only where the form has a measure.
struct Record {
    Point ort[MAXANZ];
    double winkel[MAXANZ - 1];
    double kosten;
    double singul;
};

// The expected content of one file: writecontent() turns it into calls of the writer, and
// readback() holds what the reader delivers against it. Of the arrays only the first hind, anz or
// anz - 1 entries count.
struct Content {
    Form form;
    int anz;
    int hind;
    int32_t tjmp;
    double dt, tmax;
    double hindp[MAXHIND][2];
    bool verb[MAXHIND];
    double winkel[MAXANZ - 1];
    Point ort[MAXANZ];
    std::vector<Record> records;

    // Cuts the fixed arrays down to the lengths the header announces, which the writer checks. anz
    // must be at least 1: with 1 the span of angles is empty, with 0 the size would wrap around to
    // a huge number.
    std::span<const double> angles(const double* w) const { return {w, size_t(anz - 1)}; }
    std::span<const Point> points(const Point* p) const { return {p, size_t(anz)}; }
};

// Draws all numbers from one fresh Values, so equal arguments give equal content. The order of the
// draws decides where the special values land: with anz 5 and hind 4, dt takes the first, the
// obstacle the next 8, the start angles 4 and the first two start points the last 4. The records
// then get arbitrary bit patterns.
std::unique_ptr<Content> makecontent(Form form, int anz, int hind, int nrec) {
    auto c = std::make_unique<Content>();
    Values v;
    c->form = form;
    c->anz = anz;
    c->hind = hind;
    c->tjmp = 7;
    // The first value is 0.0, so dt becomes exactly DBL_MIN: still positive, as a time step has to
    // be, yet at the edge of the normal range.
    c->dt = std::fabs(v.take()) + DBL_MIN;  // the first values are the hard ones
    c->tmax = 2.5e-3;
    for (int i = 0; i < hind; i++) {
        c->hindp[i][0] = v.take();
        c->hindp[i][1] = v.take();
        // Points 0 and 3 get false, 1 and 2 true, so an obstacle of two or more points shows both
        // values of the mark.
        c->verb[i] = i % 3 != 0;
    }
    for (int i = 0; i < anz - 1; i++) c->winkel[i] = v.take();
    // Braces evaluate their elements from left to right, so x is drawn before y on every compiler;
    // a function call's arguments would not promise that.
    for (int i = 0; i < anz; i++) c->ort[i] = {v.take(), v.take()};
    c->records.resize(nrec);
    for (Record& r : c->records) {
        for (int i = 0; i < anz; i++) r.ort[i] = {v.take(), v.take()};
        for (int i = 0; i < anz - 1; i++) r.winkel[i] = v.take();
        r.kosten = v.take();
        // Drawn even for forms without a measure, so that the numbers depend on the counts alone
        // and not on the form.
        r.singul = v.take();
    }
    return c;
}

// Picks the overload by the form, because the writer throws both for a measure the form does not
// have and for one that is missing.
void writerecord(armplot::Writer& w, const Content& c, const Record& r) {
    if (armplot::has_measure(c.form))
        w.record(c.points(r.ort), c.angles(r.winkel), r.kosten, r.singul);
    else
        w.record(c.points(r.ort), c.angles(r.winkel), r.kosten);
}

// Makes the calls in the one order the writer accepts: head, exactly hind obstacle points, start,
// then records. Closing explicitly lets an error at the end reach the caller as an exception.
void writecontent(armplot::Writer& w, const Content& c) {
    w.head(c.form, c.anz, c.hind, c.tjmp, c.dt, c.tmax);
    for (int i = 0; i < c.hind; i++) w.obstacle_point(c.hindp[i][0], c.hindp[i][1], c.verb[i]);
    w.start(c.angles(c.winkel), c.points(c.ort));
    for (const Record& r : c.records) writerecord(w, c, r);
    w.close();
}

// Turns a writer's error into a test failure instead of letting it escape, and returns the path so
// that the call can stand inside readback(). The writer is destroyed before the function returns,
// so the file is closed when reading begins.
std::string writetofile(const Content& c, const std::string& path,
                        armplot::Buffering b = armplot::Buffering::each_record) {
    try {
        auto w = std::make_unique<armplot::Writer>(path, b);
        writecontent(*w, c);
    } catch (const armplot::Error& e) {
        ADD_FAILURE() << e.what();
    }
    return path;
}

// Compares bit patterns but adds the decimal values to the message, as the integers alone would
// tell a reader little. Both arguments appear twice, so they must be free of side effects.
#define EXPECT_SAME(a, b) EXPECT_EQ(bits(a), bits(b)) << (a) << " vs " << (b)

// Reads in the order of the file, since each reader call continues where the one before stopped.
// It returns void because the ASSERT macros leave the function by a plain return; they end this
// comparison only, not the calling test.
void readback(const Content& c, const std::string& path) {
    auto tr = std::make_unique<Traj>();
    ASSERT_EQ(opendat(*tr, path.c_str()), OpenResult::ok);
    ASSERT_EQ(readhead(*tr), HeadResult::ok);
    // Indexed by the numeric value of Form, so it depends on the order of the enumerators.
    // Convergence and distance share mode 3 and are told apart by dflag.
    const int hflag[] = {0, 1, 2, 3, 3};
    EXPECT_EQ(tr->hflag, hflag[static_cast<int>(c.form)]);
    EXPECT_EQ(tr->dflag, c.form == Form::distance ? 1 : 0);
    EXPECT_EQ(tr->anz, c.anz);
    EXPECT_EQ(tr->hind, c.hind);
    EXPECT_EQ(tr->tjmp, c.tjmp);
    EXPECT_SAME(tr->dt, c.dt);
    EXPECT_SAME(tr->tmax, c.tmax);
    // Only a file with a keyword has an obstacle block, even if its count is 0.
    if (tr->hflag != 0) readhind(*tr);
    for (int i = 0; i < c.hind; i++) {
        EXPECT_SAME(tr->hindp[i][0], c.hindp[i][0]);
        EXPECT_SAME(tr->hindp[i][1], c.hindp[i][1]);
        EXPECT_EQ(tr->verb[i], c.verb[i] ? 1 : 0);
    }
    readstart(*tr);
    for (int i = 0; i < c.anz - 1; i++) EXPECT_SAME(tr->winkelalt[i], c.winkel[i]);
    for (int i = 0; i < c.anz; i++) {
        EXPECT_SAME(tr->ortalt[i][0], c.ort[i].x);
        EXPECT_SAME(tr->ortalt[i][1], c.ort[i].y);
    }
    markpos(*tr);
    for (const Record& r : c.records) {
        // Fatal, because without a record there is nothing in tr that could sensibly be compared
        // with r.
        ASSERT_TRUE(readrecord(*tr));
        for (int i = 0; i < c.anz; i++) {
            EXPECT_SAME(tr->ort[i][0], r.ort[i].x);
            EXPECT_SAME(tr->ort[i][1], r.ort[i].y);
        }
        for (int i = 0; i < c.anz - 1; i++) EXPECT_SAME(tr->winkel[i], r.winkel[i]);
        EXPECT_SAME(tr->kosten, r.kosten);
        if (armplot::has_measure(c.form)) {
            EXPECT_SAME(tr->singul, r.singul);
        }
    }
    EXPECT_FALSE(readrecord(*tr)) << "data beyond the last record";
    closedat(*tr);
}

// The loops over all forms run through this list, so a new form has to be added here as well as to
// the hflag table in readback().
const Form allforms[] = {Form::plain, Form::obstacle, Form::periodic, Form::convergence,
                         Form::distance};

// Writes the same content in both buffering modes. Buffering may change when text arrives in the
// file but not the text, so the two files must also agree byte for byte.
TEST(WriterRoundTrip, EveryFormReadsBackBitForBit) {
    std::string dir = tempdir();
    for (Form form : allforms) {
        SCOPED_TRACE(static_cast<int>(form));
        // The plain form has no keyword and therefore no place for an obstacle: the writer would
        // refuse a count other than 0.
        auto c = makecontent(form, 5, form == Form::plain ? 0 : 4, 200);
        readback(*c, writetofile(*c, dir + "/f.dat"));
        readback(*c, writetofile(*c, dir + "/b.dat", armplot::Buffering::bulk));
        EXPECT_EQ(readfile(dir + "/f.dat"), readfile(dir + "/b.dat"));
    }
}

// The edges of the counts: an arm of one point has no angle at all, a
// keyword with no obstacle point goes straight on to the start
// configuration, and the largest arm and obstacle still fit.
TEST(WriterRoundTrip, CountsAtTheirLimits) {
    struct Case {
        Form form;
        int anz, hind, nrec;
    };
    // With one point a plain record is just x, y and cost, and a distance record has the measure
    // as a fourth number. 50 is the largest count accepted for both arm and obstacle, 51 being
    // refused below. With no records, the first readrecord() has to report the end already.
    const Case cases[] = {
        {Form::plain, 1, 0, 3},        {Form::distance, 1, 0, 3},
        {Form::obstacle, 2, 0, 1},     {Form::convergence, 50, 50, 20},
        {Form::plain, 50, 0, 0},       {Form::periodic, 3, 1, 2},
    };
    std::string dir = tempdir();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "anz " << k.anz << " hind " << k.hind);
        auto c = makecontent(k.form, k.anz, k.hind, k.nrec);
        // All cases share one path, so the writer has to replace the old file: the case without
        // records follows a much longer one, whose remains would show up as data beyond the last
        // record.
        readback(*c, writetofile(*c, dir + "/f.dat"));
    }
}

// A plausible run in every form: an arm of unit links swinging next to a
// square, within the screens and strips of both viewers. The checker has
// nothing to say about any of them.
TEST(WriterClean, TheCheckerFindsNothingInAnyForm) {
    std::string dir = tempdir();
    for (Form form : allforms) {
        SCOPED_TRACE(static_cast<int>(form));
        std::string path = dir + "/run" + std::to_string(static_cast<int>(form)) + ".dat";
        {
            // The inner block destroys the writer, and so closes the file, before the checker is
            // started on it.
            armplot::Writer w(path);
            int hind = form == Form::plain ? 0 : 4;
            // Each record advances the time by 3 * 0.01 = 0.03. The first stands at 0 and the
            // thirtieth at 29 * 0.03 = 0.87, inside tmax = 1; many more records would bring the
            // checker's finding about times behind tmax.
            w.head(form, 4, hind, 3, 0.01, 1.0);
            const Point square[4] = {{1.2, 1.2}, {1.6, 1.2}, {1.6, 1.6}, {1.2, 1.6}};
            for (int i = 0; i < hind; i++) w.obstacle_point(square[i].x, square[i].y, true);
            double a[3] = {0.1, 0.2, -0.1};
            Point p[4];
            // Computes p from a and must run again after each change of a. The angles are relative
            // and add up: 0.1, 0.2, -0.1 give the directions 0.1, 0.3, 0.2. Each link is a cosine
            // and sine pair and so has length 1, which matters because the checker compares the
            // links of every record with the start.
            auto arm = [&] {
                double phi = 0;
                p[0] = {0, 0};
                for (int i = 0; i < 3; i++) {
                    phi += a[i];
                    p[i + 1] = {p[i].x + std::cos(phi), p[i].y + std::sin(phi)};
                }
            };
            arm();
            w.start(a, p);
            for (int k = 0; k < 30; k++) {
                // Small steps keep clear of the checker's limits of pi for angles and jumps. The
                // largest jump is that of a[2] from the start to the first record, from -0.1 to
                // 1/3.
                a[0] = 0.1 + 0.01 * k, a[1] = 0.2 - 0.013 * k, a[2] = 1.0 / (k + 3);
                arm();
                // Runs from 0.9 down to 0.32 and so never falls below zero, the base of the cost
                // strip.
                double cost = 0.9 - 0.02 * k;
                if (armplot::has_measure(form))
                    w.record(p, a, cost, 0.3 / (k + 1));
                else
                    w.record(p, a, cost);
            }
        }  // closed by going out of scope
        ProgResult r = runprog("armplot-check", {path});
        EXPECT_EQ(r.status, 0) << r.out;
        // The count shows that the checker got through all the records, which a clean result alone
        // would not prove if it had stopped early.
        EXPECT_NE(r.out.find("30 Datensätze"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("in Ordnung"), std::string::npos) << r.out;
    }
}

// Each call's text is in the file when the call returns: through the
// writer's own file and through a stream of the caller's with a buffer of
// its own. A bulk writer holds back until flush().
TEST(WriterDelivery, EachRecordIsInTheFileWhenRecordReturns) {
    std::string dir = tempdir();
    auto c = makecontent(Form::distance, 3, 2, 5);
    struct Target {
        const char* name;
        bool stream;
    };
    for (Target t : {Target{"path", false}, Target{"stream", true}}) {
        SCOPED_TRACE(t.name);
        std::string path = dir + "/" + t.name + ".dat";
        FILE* f = t.stream ? std::fopen(path.c_str(), "w") : nullptr;
        // The buffer of 64 KB is far larger than the whole file, so nothing would appear on disk
        // by itself: text found there proves that the writer flushed the stream. setvbuf() has to
        // come before the first output.
        if (f) std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
        auto w = f ? std::make_unique<armplot::Writer>(f) : std::make_unique<armplot::Writer>(path);
        w->head(c->form, c->anz, c->hind, c->tjmp, c->dt, c->tmax);
        // rfind() with position 0 tests for a prefix. After head() alone the file must already
        // hold the keyword, the obstacle count 2 and the beginning of the arm's header, anz 3 and
        // tjmp 7.
        EXPECT_EQ(readfile(path).rfind("mit_H._und_Distanz\n2\n3 7 ", 0), 0u) << readfile(path);
        for (int i = 0; i < c->hind; i++) w->obstacle_point(c->hindp[i][0], c->hindp[i][1], true);
        w->start(c->angles(c->winkel), c->points(c->ort));
        size_t before = readfile(path).size();
        EXPECT_GT(before, 0u);
        for (const Record& r : c->records) {
            writerecord(*w, *c, r);
            std::string now = readfile(path);
            EXPECT_GT(now.size(), before);
            EXPECT_EQ(now.back(), '\n') << "a record only in part";
            before = now.size();
        }
        w->close();
        // Destroys the writer before the stream is examined, so that its destructor is covered
        // too. F_GETFD then gives -1 if the descriptor has been closed.
        w.reset();
        // The caller's stream stays open and usable.
        if (f) {
            EXPECT_NE(fcntl(fileno(f), F_GETFD), -1) << "the writer closed the stream's file";
            EXPECT_EQ(std::fclose(f), 0);
        }
    }
}

TEST(WriterDelivery, BulkHoldsBackUntilFlushAndStaysBounded) {
    std::string dir = tempdir();
    std::string path = dir + "/bulk.dat";
    auto c = makecontent(Form::obstacle, 6, 5, 3000);
    armplot::Writer w(path, armplot::Buffering::bulk);
    w.head(c->form, c->anz, c->hind, c->tjmp, c->dt, c->tmax);
    for (int i = 0; i < c->hind; i++) w.obstacle_point(c->hindp[i][0], c->hindp[i][1], false);
    w.start(c->angles(c->winkel), c->points(c->ort));
    writerecord(w, *c, c->records[0]);
    // Head, obstacle, start and one record together are too short to fill the buffer, so an empty
    // file shows that they are being held back.
    EXPECT_EQ(readfile(path).size(), 0u) << "a bulk writer writes at once";
    w.flush();
    size_t flushed = readfile(path).size();
    EXPECT_GT(flushed, 0u);
    // Many records go out in pieces of the buffer's size while it writes.
    for (size_t k = 1; k < c->records.size(); k++) writerecord(w, *c, c->records[k]);
    size_t during = readfile(path).size();
    EXPECT_GT(during, flushed);
    w.close();
    size_t all = readfile(path).size();
    EXPECT_GT(all, during);
    // What close() still had to write may be at most 16384 bytes. The text held back thus stays
    // bounded and does not grow with the 3000 records of 18 numbers each.
    EXPECT_LT(all - during, 16384u + 1);
    EXPECT_EQ(w.records(), 3000);
}

// A write that fails is an error, at the record in the default mode.
TEST(WriterDelivery, AFullDeviceIsReported) {
    // On Linux this device can be opened like a file, but every write to it fails for lack of
    // space.
    FILE* f = std::fopen("/dev/full", "w");
    if (!f) GTEST_SKIP() << "no /dev/full";
    // Without a buffer in the stream the failure shows at the write itself. head() is the first
    // call to write, so it must be the one that throws.
    std::setvbuf(f, nullptr, _IONBF, 0);
    armplot::Writer w(f);
    try {
        w.head(Form::plain, 2, 0, 1, 0.1, 1.0);
        ADD_FAILURE() << "no error";
    } catch (const armplot::Error& e) {
        EXPECT_NE(std::strstr(e.what(), "Schreiben fehlgeschlagen"), nullptr) << e.what();
    }
    // Every later call says so too.
    EXPECT_THROW(w.flush(), armplot::Error);
    EXPECT_THROW(w.close(), armplot::Error);
    std::fclose(f);
}

// The folders above the file do not exist, so the constructor itself has to throw; reaching the
// next line means that it returned.
TEST(WriterOpen, APathThatCannotBeCreatedThrows) {
    std::string dir = tempdir();
    try {
        armplot::Writer w(dir + "/no/such/folder/run.dat");
        ADD_FAILURE() << "no error";
    } catch (const armplot::Error& e) {
        EXPECT_NE(std::strstr(e.what(), "kann nicht geschrieben werden"), nullptr) << e.what();
    }
}

// One refusal per case: the call throws with a message containing the
// given words; nothing of it reached the file, and the writer goes on.
struct Refusal {
    const char* name;
    const char* words;
    // Makes the calls that lead up to the refusal and the refused call last. Those before it must
    // be legal, as the test cannot tell which of them threw, except by the words.
    std::function<void(armplot::Writer&)> act;
};

double nan_() { return std::numeric_limits<double>::quiet_NaN(); }
double inf_() { return std::numeric_limits<double>::infinity(); }

// An arm of three points and its two angles, matching the header of head3(). They stand at
// namespace scope so that the lambdas in the table can use them without a capture.
const Point p3[3] = {{0, 0}, {1, 0}, {2, 0}};
const double w2[2] = {0.5, -0.5};

// A valid header for three points, with one obstacle point in each form that has a keyword.
// start() is refused until that point has been given.
void head3(armplot::Writer& w, Form f) { w.head(f, 3, f == Form::plain ? 0 : 1, 1, 0.1, 1.0); }
// Brings the writer to the state in which record() is the next legal call, so that a refusal after
// it can only concern the record.
void upto_records(armplot::Writer& w, Form f) {
    head3(w, f);
    if (f != Form::plain) w.obstacle_point(1, 1, true);
    w.start(w2, p3);
}

const Refusal refusals[] = {
    {"51 points", "51 Punkte", [](armplot::Writer& w) { w.head(Form::plain, 51, 0, 1, 0.1, 1); }},
    {"0 points", "0 Punkte", [](armplot::Writer& w) { w.head(Form::obstacle, 0, 0, 1, 0.1, 1); }},
    {"51 obstacle points", "51 Hindernispunkte",
     [](armplot::Writer& w) { w.head(Form::obstacle, 3, 51, 1, 0.1, 1); }},
    {"negative obstacle count", "-1 Hindernispunkte",
     [](armplot::Writer& w) { w.head(Form::obstacle, 3, -1, 1, 0.1, 1); }},
    {"obstacle without keyword", "Schlüsselwort",
     [](armplot::Writer& w) { w.head(Form::plain, 3, 2, 1, 0.1, 1); }},
    {"tjmp zero", "tjmp", [](armplot::Writer& w) { w.head(Form::plain, 3, 0, 0, 0.1, 1); }},
    {"dt negative", "dt", [](armplot::Writer& w) { w.head(Form::plain, 3, 0, 1, -0.1, 1); }},
    {"dt infinite", "dt", [](armplot::Writer& w) { w.head(Form::plain, 3, 0, 1, inf_(), 1); }},
    {"tmax zero", "tmax", [](armplot::Writer& w) { w.head(Form::plain, 3, 0, 1, 0.1, 0); }},
    {"tmax nan", "tmax", [](armplot::Writer& w) { w.head(Form::plain, 3, 0, 1, 0.1, nan_()); }},
    {"head twice", "falscher Stelle", [](armplot::Writer& w) {
         head3(w, Form::plain);
         head3(w, Form::plain);
     }},
    {"obstacle point nan", "Hindernispunkt", [](armplot::Writer& w) {
         head3(w, Form::obstacle);
         w.obstacle_point(nan_(), 0, true);
     }},
    {"start before obstacle", "0 von 1 Hindernispunkten", [](armplot::Writer& w) {
         head3(w, Form::obstacle);
         w.start(w2, p3);
     }},
    {"start with 2 points", "2 Punkte, der Kopf verlangt 3", [](armplot::Writer& w) {
         head3(w, Form::plain);
         // One angle and two points suit each other but not the header's three points: the lengths
         // are held against the header, not merely against one another.
         w.start(std::span(w2, 1), std::span(p3, 2));
     }},
    {"start angle infinite", "nicht endlich", [](armplot::Writer& w) {
         head3(w, Form::plain);
         const double a[2] = {0, -inf_()};
         w.start(a, p3);
     }},
    {"record before start", "falscher Stelle", [](armplot::Writer& w) {
         head3(w, Form::plain);
         w.record(p3, w2, 1);
     }},
    {"record with 4 points", "4 Punkte", [](armplot::Writer& w) {
         upto_records(w, Form::plain);
         const Point p4[4] = {};
         const double a3[3] = {};
         w.record(p4, a3, 1);
     }},
    {"record with 1 angle", "1 Gelenkwinkel", [](armplot::Writer& w) {
         // The number of points is right here, so only a separate check of the angles can refuse
         // the call.
         upto_records(w, Form::plain);
         w.record(p3, std::span(w2, 1), 1);
     }},
    {"measure in a form without", "Maß", [](armplot::Writer& w) {
         upto_records(w, Form::periodic);
         w.record(p3, w2, 1, 0.25);
     }},
    {"measure missing", "Maß fehlt", [](armplot::Writer& w) {
         upto_records(w, Form::distance);
         w.record(p3, w2, 1);
     }},
    {"record point nan", "Punkt 3 ist", [](armplot::Writer& w) {  // the third, counted from 1
         upto_records(w, Form::plain);
         const Point p[3] = {{0, 0}, {1, 0}, {2, nan_()}};
         w.record(p, w2, 1);
     }},
    {"cost infinite", "Kosten", [](armplot::Writer& w) {
         upto_records(w, Form::obstacle);
         w.record(p3, w2, inf_());
     }},
    {"measure nan", "Maß", [](armplot::Writer& w) {
         upto_records(w, Form::convergence);
         w.record(p3, w2, 1, nan_());
     }},
    {"close before start", "vor der Startkonfiguration", [](armplot::Writer& w) {
         head3(w, Form::plain);
         w.close();
     }},
};

// Runs each case on a fresh writer. Legal calls before the refused one may have left whole lines
// in the file, so it need not be empty, but it must not contain part of a line.
TEST(WriterRefuses, WhatTheFormatCannotHold) {
    std::string dir = tempdir();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::string path = dir + "/r.dat";
        armplot::Writer w(path);
        std::string before;
        try {
            r.act(w);
            ADD_FAILURE() << "no error";
        } catch (const armplot::Error& e) {
            EXPECT_NE(std::strstr(e.what(), r.words), nullptr) << e.what();
        }
        // Nothing of the refused call reached the file: no nan, no inf.
        std::string text = readfile(path);
        // A plain search is enough, since none of the format's keywords contains these letters.
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        // A refused first head() leaves the file empty, and back() must not be called on an empty
        // string.
        if (!text.empty()) {
            EXPECT_EQ(text.back(), '\n') << text;
        }
    }
    // After a refused record the writer goes on, and the file is whole.
    std::string path = dir + "/on.dat";
    {
        armplot::Writer w(path);
        upto_records(w, Form::plain);
        EXPECT_THROW(w.record(p3, w2, nan_()), armplot::Error);
        w.record(p3, w2, 0.5);
    }
    // Only the second record is there: the refused one left neither its points and angles nor an
    // empty line, although only its last value, the cost, was bad.
    EXPECT_EQ(readfile(path), "3 1 0.1 1\n0.5 -0.5\n0 0 1 0 2 0\n0 0 1 0 2 0 0.5 -0.5 0.5\n");
}

// The text itself: one section a line, in the order of the format, with
// numbers in their shortest form.
TEST(WriterText, LayoutOfASmallFile) {
    std::string path = tempdir() + "/small.dat";
    {
        armplot::Writer w(path);
        // The order of the arguments is not that of the file: the obstacle count 4 gets a line of
        // its own after the keyword, and 3, 5, 0.02 and 1 follow on the next.
        w.head(Form::distance, 3, 4, 5, 0.02, 1.0);
        w.obstacle_point(1.0, 0.5, true);
        w.obstacle_point(1.5, 0.5, true);
        w.obstacle_point(1.5, 1.0, true);
        w.obstacle_point(1.0, 1.0, false);
        const double winkel0[2] = {0, 0};
        const Point start[3] = {{0, 0}, {1, 0}, {2, 0}};
        w.start(winkel0, start);
        const Point ort[3] = {{0, 0}, {1, 0}, {1.995, 0.0998}};
        const double winkel[2] = {0, 0.1};
        w.record(ort, winkel, 0.82, 0.31);
    }
    // Shortest form means that 1.0 is written as 1, without point or zeros. A record is one line
    // with the points as x y pairs, then the angles, the cost 0.82 and, in this form, the measure
    // 0.31.
    EXPECT_EQ(readfile(path),
              "mit_H._und_Distanz\n4\n3 5 0.02 1\n"
              "1 0.5 1\n1.5 0.5 1\n1.5 1 1\n1 1 0\n"
              "0 0\n0 0 1 0 2 0\n"
              "0 0 1 0 1.995 0.0998 0 0.1 0.82 0.31\n");
}

}  // namespace

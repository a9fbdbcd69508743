// The writer library: files written in each of the five forms read back
// through the reader bit for bit, the writer streams its text, and it refuses
// what the format cannot hold with a message naming the problem.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/runprog.h"
#include "trajectory/traj.h"
#include "trajectory/writer.h"

namespace {

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Doubles that are hard to write and read back: signed zeros, subnormals,
// the extremes, decimal fractions without an exact binary form, and then
// arbitrary bit patterns across the whole exponent range.
struct Values {
    uint64_t state = 0x243F6A8885A308D3ull;
    size_t next = 0;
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
            if (std::isfinite(v)) return v;
        }
    }
};

struct Record {
    double ort[MAXANZ][2];
    double winkel[MAXANZ - 1];
    double kosten;
    double singul;
};

struct Content {
    Form form;
    int anz;
    int hind;
    int32_t tjmp;
    double dt, tmax;
    double hindp[MAXHIND][2];
    int verb[MAXHIND];
    double winkel[MAXANZ - 1];
    double ort[MAXANZ][2];
    std::vector<Record> records;
};

std::unique_ptr<Content> makecontent(Form form, int anz, int hind, int nrec) {
    auto c = std::make_unique<Content>();
    Values v;
    c->form = form;
    c->anz = anz;
    c->hind = hind;
    c->tjmp = -7;
    c->dt = v.take();
    c->tmax = 2.5e-3;
    for (int i = 0; i < hind; i++) {
        c->hindp[i][0] = v.take();
        c->hindp[i][1] = v.take();
        c->verb[i] = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : -32768);
    }
    for (int i = 0; i < anz - 1; i++) c->winkel[i] = v.take();
    for (int i = 0; i < anz; i++) c->ort[i][0] = v.take(), c->ort[i][1] = v.take();
    c->records.resize(nrec);
    for (Record& r : c->records) {
        for (int i = 0; i < anz; i++) r.ort[i][0] = v.take(), r.ort[i][1] = v.take();
        for (int i = 0; i < anz - 1; i++) r.winkel[i] = v.take();
        r.kosten = v.take();
        r.singul = v.take();
    }
    return c;
}

void writecontent(Writer& w, const Content& c) {
    ASSERT_TRUE(writehead(w, c.form, c.anz, c.hind, c.tjmp, c.dt, c.tmax)) << w.fehler;
    for (int i = 0; i < c.hind; i++)
        ASSERT_TRUE(writehindpoint(w, c.hindp[i][0], c.hindp[i][1], c.verb[i])) << w.fehler;
    ASSERT_TRUE(writestart(w, c.winkel, c.anz - 1, c.ort, c.anz)) << w.fehler;
    for (const Record& r : c.records)
        ASSERT_TRUE(writerecord(w, r.ort, c.anz, r.winkel, c.anz - 1, r.kosten,
                                formhatmass(c.form) ? &r.singul : nullptr))
            << w.fehler;
    ASSERT_TRUE(writeclose(w)) << w.fehler;
}

std::string writetofile(const Content& c, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    auto w = std::make_unique<Writer>();
    writeopen(*w, f);
    writecontent(*w, c);
    std::fclose(f);
    return path;
}

#define EXPECT_SAME(a, b) EXPECT_EQ(bits(a), bits(b)) << (a) << " vs " << (b)

void readback(const Content& c, const std::string& path) {
    auto tr = std::make_unique<Traj>();
    ASSERT_EQ(opendat(*tr, path.c_str()), OpenResult::ok);
    ASSERT_EQ(readhead(*tr), HeadResult::ok);
    const int hflag[] = {0, 1, 2, 3, 3};
    EXPECT_EQ(tr->hflag, hflag[static_cast<int>(c.form)]);
    EXPECT_EQ(tr->dflag, c.form == Form::distanz ? 1 : 0);
    EXPECT_EQ(tr->anz, c.anz);
    EXPECT_EQ(tr->hind, c.hind);
    EXPECT_EQ(tr->tjmp, c.tjmp);
    EXPECT_SAME(tr->dt, c.dt);
    EXPECT_SAME(tr->tmax, c.tmax);
    if (tr->hflag != 0) readhind(*tr);
    for (int i = 0; i < c.hind; i++) {
        EXPECT_SAME(tr->hindp[i][0], c.hindp[i][0]);
        EXPECT_SAME(tr->hindp[i][1], c.hindp[i][1]);
        EXPECT_EQ(tr->verb[i], c.verb[i]);
    }
    readstart(*tr);
    for (int i = 0; i < c.anz - 1; i++) EXPECT_SAME(tr->winkelalt[i], c.winkel[i]);
    for (int i = 0; i < c.anz; i++) {
        EXPECT_SAME(tr->ortalt[i][0], c.ort[i][0]);
        EXPECT_SAME(tr->ortalt[i][1], c.ort[i][1]);
    }
    markpos(*tr);
    for (const Record& r : c.records) {
        ASSERT_TRUE(readrecord(*tr));
        for (int i = 0; i < c.anz; i++) {
            EXPECT_SAME(tr->ort[i][0], r.ort[i][0]);
            EXPECT_SAME(tr->ort[i][1], r.ort[i][1]);
        }
        for (int i = 0; i < c.anz - 1; i++) EXPECT_SAME(tr->winkel[i], r.winkel[i]);
        EXPECT_SAME(tr->kosten, r.kosten);
        if (formhatmass(c.form)) {
            EXPECT_SAME(tr->singul, r.singul);
        }
    }
    EXPECT_FALSE(readrecord(*tr)) << "data beyond the last record";
    closedat(*tr);
}

const Form allforms[] = {Form::ohne, Form::hindernis, Form::periodisch, Form::konvergenz,
                         Form::distanz};

TEST(WriterRoundTrip, EveryFormReadsBackBitForBit) {
    std::string dir = tempdir();
    for (Form form : allforms) {
        SCOPED_TRACE(static_cast<int>(form));
        auto c = makecontent(form, 5, form == Form::ohne ? 0 : 4, 200);
        readback(*c, writetofile(*c, dir + "/f.dat"));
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
    const Case cases[] = {
        {Form::ohne, 1, 0, 3},       {Form::distanz, 1, 0, 3},
        {Form::hindernis, 2, 0, 1},  {Form::konvergenz, 50, 50, 20},
        {Form::ohne, 50, 0, 0},      {Form::periodisch, 3, 1, 2},
    };
    std::string dir = tempdir();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "anz " << k.anz << " hind " << k.hind);
        auto c = makecontent(k.form, k.anz, k.hind, k.nrec);
        readback(*c, writetofile(*c, dir + "/f.dat"));
    }
}

struct Collect {
    std::string text;
    size_t calls = 0;
    size_t largest = 0;
};

bool collect(void* ctx, const char* data, size_t len) {
    auto* c = static_cast<Collect*>(ctx);
    c->text.append(data, len);
    c->calls++;
    if (len > c->largest) c->largest = len;
    return true;
}

// Through a sink the writer gives the same text as through a stream, in
// pieces no larger than its own buffer, handed on while it writes.
TEST(WriterSink, SameTextInBoundedPieces) {
    auto c = makecontent(Form::distanz, 6, 5, 3000);
    std::string dir = tempdir();
    std::string viafile = readfile(writetofile(*c, dir + "/f.dat"));

    Collect got;
    auto w = std::make_unique<Writer>();
    writeopen(*w, collect, &got);
    ASSERT_TRUE(writehead(*w, c->form, c->anz, c->hind, c->tjmp, c->dt, c->tmax));
    for (int i = 0; i < c->hind; i++)
        ASSERT_TRUE(writehindpoint(*w, c->hindp[i][0], c->hindp[i][1], c->verb[i]));
    ASSERT_TRUE(writestart(*w, c->winkel, c->anz - 1, c->ort, c->anz));
    for (const Record& r : c->records)
        ASSERT_TRUE(writerecord(*w, r.ort, c->anz, r.winkel, c->anz - 1, r.kosten, &r.singul));
    size_t before = got.text.size();
    EXPECT_GT(before, viafile.size() / 2) << "text held back until the end";
    ASSERT_TRUE(writeclose(*w));
    EXPECT_EQ(got.text, viafile);
    EXPECT_LE(got.largest, sizeof w->buf);
    EXPECT_GT(got.calls, viafile.size() / sizeof w->buf);
}

bool refuse(void*, const char*, size_t) { return false; }

TEST(WriterSink, FailingSinkIsReported) {
    auto w = std::make_unique<Writer>();
    writeopen(*w, refuse, nullptr);
    double ort[2][2] = {{0, 0}, {1, 0}};
    double winkel[1] = {0};
    ASSERT_TRUE(writehead(*w, Form::ohne, 2, 0, 1, 0.1, 1.0));
    ASSERT_TRUE(writestart(*w, winkel, 1, ort, 2));
    EXPECT_FALSE(writeclose(*w));
    EXPECT_NE(std::strstr(w->fehler, "Schreiben"), nullptr) << w->fehler;
}

// One refusal per case: the call fails with a message containing the given
// words, and the text written before stays a readable file.
struct Refusal {
    const char* name;
    const char* words;
    bool (*act)(Writer&);
};

double nan_() { return std::numeric_limits<double>::quiet_NaN(); }
double inf_() { return std::numeric_limits<double>::infinity(); }

double p3[3][2] = {{0, 0}, {1, 0}, {2, 0}};
double w2[2] = {0.5, -0.5};
double m = 0.25;

bool head3(Writer& w, Form f) { return writehead(w, f, 3, f == Form::ohne ? 0 : 1, 1, 0.1, 1.0); }
bool upto_records(Writer& w, Form f) {
    return head3(w, f) && (f == Form::ohne || writehindpoint(w, 1, 1, 1)) &&
           writestart(w, w2, 2, p3, 3);
}

const Refusal refusals[] = {
    {"51 points", "51 Punkte", [](Writer& w) { return writehead(w, Form::ohne, 51, 0, 1, 0.1, 1); }},
    {"0 points", "0 Punkte", [](Writer& w) { return writehead(w, Form::hindernis, 0, 0, 1, 0.1, 1); }},
    {"51 obstacle points", "51 Hindernispunkte",
     [](Writer& w) { return writehead(w, Form::hindernis, 3, 51, 1, 0.1, 1); }},
    {"negative obstacle count", "-1 Hindernispunkte",
     [](Writer& w) { return writehead(w, Form::hindernis, 3, -1, 1, 0.1, 1); }},
    {"obstacle without keyword", "Schlüsselwort",
     [](Writer& w) { return writehead(w, Form::ohne, 3, 2, 1, 0.1, 1); }},
    {"tmax zero", "tmax", [](Writer& w) { return writehead(w, Form::ohne, 3, 0, 1, 0.1, 0); }},
    {"tmax nan", "tmax", [](Writer& w) { return writehead(w, Form::ohne, 3, 0, 1, 0.1, nan_()); }},
    {"dt infinite", "dt", [](Writer& w) { return writehead(w, Form::ohne, 3, 0, 1, inf_(), 1); }},
    {"obstacle point nan", "Hindernispunkt",
     [](Writer& w) { return head3(w, Form::hindernis) && writehindpoint(w, nan_(), 0, 1); }},
    {"start before obstacle", "0 von 1 Hindernispunkten",
     [](Writer& w) { return head3(w, Form::hindernis) && writestart(w, w2, 2, p3, 3); }},
    {"start with 2 points", "2 Punkte, der Kopf verlangt 3",
     [](Writer& w) { return head3(w, Form::ohne) && writestart(w, w2, 1, p3, 2); }},
    {"start angle infinite", "nicht endlich", [](Writer& w) {
         double a[2] = {0, -inf_()};
         return head3(w, Form::ohne) && writestart(w, a, 2, p3, 3);
     }},
    {"record before start", "falscher Stelle",
     [](Writer& w) { return head3(w, Form::ohne) && writerecord(w, p3, 3, w2, 2, 1, nullptr); }},
    {"record with 4 points", "4 Punkte", [](Writer& w) {
         double p4[4][2] = {};
         double a3[3] = {};
         return upto_records(w, Form::ohne) && writerecord(w, p4, 4, a3, 3, 1, nullptr);
     }},
    {"record with 1 angle", "1 Gelenkwinkel",
     [](Writer& w) { return upto_records(w, Form::ohne) && writerecord(w, p3, 3, w2, 1, 1, nullptr); }},
    {"measure without measure form", "Maß",
     [](Writer& w) { return upto_records(w, Form::periodisch) && writerecord(w, p3, 3, w2, 2, 1, &m); }},
    {"measure missing", "Maß fehlt",
     [](Writer& w) { return upto_records(w, Form::distanz) && writerecord(w, p3, 3, w2, 2, 1, nullptr); }},
    {"record point nan", "Punkt 3 ist", [](Writer& w) {  // the third, counted from 1
         double p[3][2] = {{0, 0}, {1, 0}, {2, nan_()}};
         return upto_records(w, Form::ohne) && writerecord(w, p, 3, w2, 2, 1, nullptr);
     }},
    {"cost infinite", "Kosten",
     [](Writer& w) { return upto_records(w, Form::hindernis) && writerecord(w, p3, 3, w2, 2, inf_(), nullptr); }},
    {"measure nan", "Maß", [](Writer& w) {
         double s = nan_();
         return upto_records(w, Form::konvergenz) && writerecord(w, p3, 3, w2, 2, 1, &s);
     }},
    {"close before start", "vor der Startkonfiguration",
     [](Writer& w) { return head3(w, Form::ohne) && writeclose(w); }},
};

TEST(WriterRefuses, WhatTheFormatCannotHold) {
    std::string dir = tempdir();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::string path = dir + "/r.dat";
        FILE* f = std::fopen(path.c_str(), "wb");
        auto w = std::make_unique<Writer>();
        writeopen(*w, f);
        EXPECT_FALSE(r.act(*w));
        EXPECT_TRUE(w->failed);
        EXPECT_NE(std::strstr(w->fehler, r.words), nullptr) << w->fehler;
        // Once refused, the writer takes nothing more.
        EXPECT_FALSE(writerecord(*w, p3, 3, w2, 2, 1, nullptr));
        EXPECT_FALSE(writeclose(*w));
        std::fclose(f);
        // Nothing of the refused item reached the file: no nan, no inf.
        std::string text = readfile(path);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
}

// The text itself: one section a line, in the order of the format, with
// numbers in their shortest form.
TEST(WriterText, LayoutOfASmallFile) {
    Collect got;
    auto w = std::make_unique<Writer>();
    writeopen(*w, collect, &got);
    double start[3][2] = {{0, 0}, {1, 0}, {2, 0}};
    double winkel0[2] = {0, 0};
    double ort[3][2] = {{0, 0}, {1, 0}, {1.995, 0.0998}};
    double winkel[2] = {0, 0.1};
    double dist = 0.31;
    ASSERT_TRUE(writehead(*w, Form::distanz, 3, 4, 5, 0.02, 1.0));
    ASSERT_TRUE(writehindpoint(*w, 1.0, 0.5, 1));
    ASSERT_TRUE(writehindpoint(*w, 1.5, 0.5, 1));
    ASSERT_TRUE(writehindpoint(*w, 1.5, 1.0, 1));
    ASSERT_TRUE(writehindpoint(*w, 1.0, 1.0, 0));
    ASSERT_TRUE(writestart(*w, winkel0, 2, start, 3));
    ASSERT_TRUE(writerecord(*w, ort, 3, winkel, 2, 0.82, &dist));
    ASSERT_TRUE(writeclose(*w));
    EXPECT_EQ(got.text,
              "mit_H._und_Distanz\n4\n3 5 0.02 1\n"
              "1 0.5 1\n1.5 0.5 1\n1.5 1 1\n1 1 0\n"
              "0 0\n0 0 1 0 2 0\n"
              "0 0 1 0 1.995 0.0998 0 0.1 0.82 0.31\n");
}

}  // namespace

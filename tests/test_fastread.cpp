// Tests of the fast ways of reading records: the whole-record scanners and
// the read-ahead threads must give exactly what reading number by number
// gives. Hard numbers are compared with strtod; whole files (the fixtures,
// the examples, generated files of every mode, and made-up files with
// everything odd in them) are read in the viewer's calling order with every
// way of reading, with blocks small enough to cut tokens, records and a
// Ctrl-Z at every offset, and the transcripts compared with the one of the
// reader that takes every number with scanreal.
//
// ARMPLOT_EXACT_TOKENS=N runs the strtod comparison on N hard tokens instead
// of the default count.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/runprog.h"
#include "trajectory/ahead.h"
#include "trajectory/scan.h"
#include "trajectory/traj.h"

namespace {

namespace fs = std::filesystem;

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

struct Rng {
    uint64_t s;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    uint64_t below(uint64_t n) { return next() % n; }
};

// A way of reading: the scanner, the threads in all, the block size of
// reading ahead (0: the normal one).
struct Way {
    ScanKind kind;
    int threads;
    int32_t block;
};

std::string name(const Way& w) {
    const char* k[] = {"none", "generic", "sse41", "avx2"};
    return std::string(k[int(w.kind)]) + "/" + std::to_string(w.threads) + "/" + std::to_string(w.block);
}

// Chooses a way for the Traj opened next; false when this processor lacks it.
bool use(const Way& w) {
    if (!scanuse(w.kind)) return false;
    aheadtuning(w.block, w.threads);
    return true;
}

// Back to what a program has.
struct Restore {
    ScanKind kind = scankind();
    ~Restore() {
        scanuse(kind);
        aheadtuning(0, 0);
    }
};

const Way REFERENCE{ScanKind::none, 1, 0};

// The fast ways: each scanner alone, and reading ahead with blocks of
// several sizes (the tiny ones are for the small files further down).
std::vector<Way> fastways() {
    std::vector<Way> ways = {{ScanKind::generic, 1, 0}, {ScanKind::sse41, 1, 0}, {ScanKind::avx2, 1, 0},
                             {ScanKind::generic, 3, 61}, {ScanKind::sse41, 2, 997}, {ScanKind::avx2, 8, 0}};
    for (int32_t b : {13, 256, 4096}) ways.push_back({scankind(), 4, b});
    return ways;
}

// ---- hard numbers against strtod ----

std::string printed(const char* fmt, int digits, long double v) {
    char buf[1200];
    std::snprintf(buf, sizeof buf, fmt, digits, v);
    return buf;
}

double randomfinite(Rng& r) {
    for (;;) {
        double d = std::bit_cast<double>(r.next());
        if (std::isfinite(d)) return d;
    }
}

// The exact midpoint between d > 0 and the next double up, and the long
// doubles on either side of it (exact in x87 extended precision), printed
// with all their digits.
void midpoints(double d, int digits, std::vector<std::string>& out) {
    long double up = std::nextafter(d, HUGE_VAL);
    long double mid = (static_cast<long double>(d) + up) / 2;
    for (long double v : {mid, std::nextafter(mid, 0.0L), std::nextafter(mid, HUGE_VALL)})
        out.push_back(printed("%.*Le", digits, v));
}

std::string digitstring(Rng& r, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('0' + r.below(10));
    return s;
}

std::vector<std::string> hardtokens(size_t count, uint64_t seed) {
    Rng r{seed};
    const char* edges[] = {
        "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",
        "1.7976931348623159e308", "179769313486231580793728971405303415079934132710037826936173778980444"
        "968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902"
        "000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444"
        "365510704342711559699508093042880177904174497791.9999", "1e308", "1e309", "9e307",
        "2.2250738585072014e-308", "2.2250738585072011e-308", "2.225073858507201e-308",
        "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "7.4109846876186982e-324", "1e-323", "1e-324", "3e-324", "1e-400", "1e400",
        "0e0", "0.0", "-0", "+0.000", "00000000000000000000000001", "9007199254740993",
        "9007199254740992.5", "9007199254740993.00000000000000000000001", "4503599627370496.5",
        "4503599627370497.5", "0.1", "0.3", "123456789012345678901234567890", "1e23", "8.589973e9",
    };
    std::vector<std::string> t;
    while (t.size() < count) {
        size_t before = t.size();
        switch (r.below(9)) {
        case 0:
        case 1:  // random bit patterns in shortest-ish and full forms
            t.push_back(printed("%.*Lg", 15 + int(r.below(3)), randomfinite(r)));
            break;
        case 2:  // subnormals
            t.push_back(printed("%.*Lg", 15 + int(r.below(3)),
                                std::bit_cast<double>(r.next() & 0x800FFFFFFFFFFFFFull)));
            break;
        case 3:  // exact midpoints and their neighbours, moderate exponents
            midpoints(std::ldexp(1.0 + double(r.below(1ull << 52)) / 0x1p52, int(r.below(120)) - 40), 80, t);
            break;
        case 4:  // long digit strings with a point somewhere and an exponent
        {
            std::string m = digitstring(r, 17 + r.below(300));
            m.insert(r.below(m.size() + 1), ".");
            if (m == ".") m = "0";
            t.push_back(m + "e" + std::to_string(int(r.below(700)) - 350));
            break;
        }
        case 5:  // the range edges
            t.push_back(edges[r.below(std::size(edges))]);
            break;
        case 6:  // numbers as computations print them, and short odd shapes
        {
            const char* shapes[] = {"0", ".5", "5.", "+7", "-.5e-3", "1E5", "007.50", "12e-0", "1e+2"};
            if (r.below(3) == 0) t.push_back(shapes[r.below(std::size(shapes))]);
            else t.push_back(printed("%.*Lg", 1 + int(r.below(8)), (double(r.below(2000000)) - 1e6) / 1e5));
            break;
        }
        case 7:  // 16 to 19 digits, where one rounding in extended precision may land on a midpoint
            t.push_back(digitstring(r, 1) + "." + digitstring(r, 15 + r.below(4)));
            break;
        default:  // rarely: midpoints near and below the smallest normal, hundreds of digits
            if (r.below(8) == 0)
                midpoints(std::bit_cast<double>(1 + r.below(1ull << 53)), 780, t);
            break;
        }
        for (size_t i = before; i < t.size(); ++i)
            if (t[i][0] != '-' && t[i][0] != '+' && r.below(4) == 0) t[i].insert(0, r.below(2) ? "-" : "+");
    }
    t.resize(count - count % 3);
    return t;
}

// The tokens as the records of an arm of one point (x, y, cost), with white
// space of every kind between them.
std::string recordfile(const std::vector<std::string>& tokens, Rng& r) {
    const char* white[] = {" ", "  ", "\t", "\n", "\r\n", " \n\t "};
    std::string text = "1 1 0.1 1\n0 0\n";
    for (const std::string& t : tokens) text += t + white[r.below(std::size(white))];
    return text;
}

// The file opened and read up to its first record, as the viewer does.
std::unique_ptr<Traj> atrecords(const std::string& file) {
    auto tr = std::make_unique<Traj>();
    EXPECT_EQ(opendat(*tr, file.c_str()), OpenResult::ok);
    EXPECT_EQ(readhead(*tr), HeadResult::ok);
    readstart(*tr);
    markpos(*tr);
    return tr;
}

std::vector<double> readvalues(const std::string& file) {
    auto tr = atrecords(file);
    std::vector<double> v;
    while (readrecord(*tr)) {
        v.push_back(tr->ort[0][0]);
        v.push_back(tr->ort[0][1]);
        v.push_back(tr->kosten);
    }
    closedat(*tr);
    return v;
}

// The tokens written as records into a file and read back by every way:
// each value has strtod's bits.
void readasstrtod(const char* filename, const std::vector<std::string>& tokens, Rng& r,
                  const std::vector<Way>& ways) {
    std::string file = writefile(tempdir(), filename, recordfile(tokens, r));
    std::vector<uint64_t> want;
    for (const std::string& t : tokens) want.push_back(bits(std::strtod(t.c_str(), nullptr)));
    Restore restore;
    for (const Way& w : ways) {
        if (!use(w)) continue;
        SCOPED_TRACE(name(w));
        std::vector<double> got = readvalues(file);
        ASSERT_EQ(got.size(), tokens.size());
        size_t wrong = 0;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (bits(got[i]) != want[i] && ++wrong <= 5)
                ADD_FAILURE() << tokens[i] << ": " << std::hexfloat << got[i] << " instead of "
                              << std::bit_cast<double>(want[i]);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(Exactness, HardTokensReadAsStrtodReadsThem) {
    size_t count = 30000;
    if (const char* n = std::getenv("ARMPLOT_EXACT_TOKENS")) count = std::max<size_t>(3, std::strtoull(n, nullptr, 10));
    Rng r{7};
    std::vector<Way> ways = {REFERENCE};
    for (const Way& w : fastways()) ways.push_back(w);
    readasstrtod("hard.dat", hardtokens(count, 20261223), r, ways);
}

// Tokens of the shapes the quick conversion takes and those just beyond it
// (up to 9 digits before the point, up to 8 behind it, leading zeros, a
// point at either end), with nothing else in the file, so that whole
// windows of them take the quick way; now and then a plus sign, which
// sends its window the careful way.
TEST(Exactness, PlainTokensReadAsStrtodReadsThem) {
    Rng r{20261224};
    std::vector<std::string> tokens;
    while (tokens.size() < 60000) {
        std::string t = r.below(3) == 0 ? "-" : r.below(200) == 0 ? "+" : "";
        size_t before = r.below(10), behind = r.below(10);
        if (before + behind == 0) before = 1;
        t += digitstring(r, before);
        if (behind > 0 || r.below(4) == 0) t += "." + digitstring(r, behind > 0 ? behind - 1 : 0);
        if (t.back() == '.' && before == 0) t += "5";
        tokens.push_back(t);
    }
    readasstrtod("plain.dat", tokens, r, fastways());
}

// ---- the scanners on their own ----

// A token counts only with a white byte behind it before the data end,
// whatever lies behind the data end; and tokens are taken only where they
// begin before the limit.
TEST(Scanners, DataEndAndLimit) {
    Restore restore;
    for (ScanKind k : {ScanKind::generic, ScanKind::sse41, ScanKind::avx2}) {
        if (!scanuse(k)) continue;
        SCOPED_TRACE(int(k));
        for (size_t lead = 0; lead < 70; lead += 23) {
            std::string text = std::string(lead, ' ') + "1.5 -2.25\t3 4 5 ";
            std::string buf = text + std::string(200, ' ');
            const char* p = buf.data();
            const char* three = p + text.find('3');
            double v[8];
            int32_t ends[8];
            TokenRun r = scantokens(p, three + 1, three + 1, 8, v, ends, p);  // "3" touches the end
            EXPECT_EQ(r.n, 2);
            EXPECT_TRUE(r.stopped);
            EXPECT_EQ(r.at, three);
            EXPECT_EQ(v[1], -2.25);
            EXPECT_EQ(ends[1], int32_t(three - p) - 1);
            r = scantokens(p, three + 1, p + buf.size(), 8, v, ends, p);  // "3" begins before the limit
            EXPECT_EQ(r.n, 3);
            EXPECT_FALSE(r.stopped);
            EXPECT_EQ(v[2], 3);
            r = scantokens(p, three, p + buf.size(), 8, v, ends, p);  // it does not
            EXPECT_EQ(r.n, 2);
            r = scantokens(p, p + buf.size(), p + buf.size(), 4, v, ends, p);  // at most maxn
            EXPECT_EQ(r.n, 4);
            EXPECT_EQ(r.at, p + ends[3]);
        }
    }
}

// ---- whole files, every way against number by number ----

struct Transcript {
    std::vector<uint64_t> head;      // results, counts, positions, start values
    std::vector<uint64_t> records;   // one mix of everything per record read
};

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull + (h >> 29); }

uint64_t state(const Traj& tr) {
    uint64_t h = 1;
    for (const auto& p : tr.ort) h = mix(mix(h, bits(p[0])), bits(p[1]));
    for (double w : tr.winkel) h = mix(h, bits(w));
    h = mix(mix(h, bits(tr.kosten)), bits(tr.singul));
    return mix(h, uint64_t(streampos(tr.robodat)));
}

// One pass as the viewer makes it, the records up to the end (or a limit),
// and what comes after: the periodic replay after the first pass.
void onepass(Traj& tr, Transcript& t, bool replay) {
    if (tr.hflag != 0) readhind(tr);
    readstart(tr);
    for (const auto& p : tr.hindp) t.head.push_back(mix(bits(p[0]), bits(p[1])));
    for (const auto& p : tr.ortalt) t.head.push_back(mix(bits(p[0]), bits(p[1])));
    markpos(tr);
    t.head.push_back(uint64_t(tr.rpos));
    t.head.push_back(readrecord(tr));
    t.head.push_back(state(tr));
    restorepos(tr);
    t.head.push_back(uint64_t(streampos(tr.robodat)));
    int n = 0;
    while (n < 20000 && readrecord(tr)) {
        t.records.push_back(state(tr));
        ++n;
    }
    t.head.push_back(uint64_t(n));
    t.head.push_back(state(tr));
    for (int i = 0; replay && i < 2 * n + 5 && i < 5000; ++i) {
        readcyclic(tr);
        t.records.push_back(state(tr));
    }
}

Transcript transcript(const std::string& file, const Way& w) {
    Transcript t;
    EXPECT_TRUE(use(w));
    auto tr = std::make_unique<Traj>();
    if (opendat(*tr, file.c_str()) != OpenResult::ok) return t;
    HeadResult head = readhead(*tr);
    t.head = {uint64_t(head), uint64_t(tr->hflag), uint64_t(tr->anz), uint64_t(tr->hind)};
    if (head == HeadResult::ok) {
        onepass(*tr, t, true);
        rereadhead(*tr);
        t.head.push_back(uint64_t(streampos(tr->robodat)));
        onepass(*tr, t, false);
    }
    closedat(*tr);
    return t;
}

// Every way reads the file exactly as the reference does.
void sameeverywhere(const std::string& file, const std::vector<Way>& ways) {
    SCOPED_TRACE(file);
    Restore restore;
    Transcript want = transcript(file, REFERENCE);
    for (const Way& w : ways) {
        if (!scanuse(w.kind)) continue;
        SCOPED_TRACE(name(w));
        int64_t blocks = aheadblocks();
        Transcript got = transcript(file, w);
        // Reading ahead runs wherever two blocks lie behind the first record.
        if (w.threads > 1 && w.block > 0 && fs::file_size(file) > 300 + 2 * uint64_t(w.block) &&
            !want.records.empty()) {
            EXPECT_GT(aheadblocks(), blocks);
        }
        EXPECT_EQ(got.head, want.head);
        ASSERT_EQ(got.records.size(), want.records.size());
        for (size_t i = 0; i < want.records.size(); ++i)
            ASSERT_EQ(got.records[i], want.records[i]) << "record " << i;
    }
}

std::vector<std::string> datafiles(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".dat") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SameValues, FixturesAndExamples) {
    std::vector<std::string> files;
    for (const char* dir : {"/tests/data/reader", "/tests/data/check", "/examples"})
        for (const std::string& f : datafiles(std::string(ARMPLOT_SRC) + dir)) files.push_back(f);
    ASSERT_GE(files.size(), 30u);
    for (const std::string& f : files) sameeverywhere(f, fastways());
}

TEST(SameValues, GeneratedFilesOfEveryMode) {
    std::string dir = tempdir();
    for (const char* mode : {"plain", "obstacle", "periodic", "convergence", "distance"}) {
        for (const char* links : {"1", "9"}) {
            std::string file = dir + "/" + mode + links + ".dat";
            ProgResult gen = runprog("armplot-gen", {"--mode", mode, "--links", links, "--records", "300",
                                                     "--output", file});
            ASSERT_EQ(gen.status, 0) << gen.err;
            sameeverywhere(file, fastways());
        }
    }
}

// Made-up record files with what the fast ways must leave to number-by-number
// reading: a Ctrl-Z, a word, two tokens run together, exponents, a token
// longer than the bytes read behind a block, a record broken off at the end,
// a number cut off by the end of the file, a NUL byte. Every block size from
// 1 on cuts them at every offset.
TEST(SameValues, OddFilesCutAtEveryOffset) {
    std::string head = "mit_H._und_Distanz 1 2 1 0.5 1  0.5 0.5 1  0.1  0 0 1.5 -2\n";
    std::string rec = "0.25 -1.5 1 2.75 0.1 0.9 0.3\n";
    std::string many;
    for (int i = 0; i < 12; ++i) many += rec;
    const std::string longtoken = "1." + std::string(1500, '7');
    const std::string bodies[] = {
        many + rec + CTRLZ + rec,
        many + "1 2 3 4 -5e-1 6E+2 7.5e3\n" + rec + "abc " + rec,
        many + "1.5-2 3 4 5 6 7\n" + rec,
        many + longtoken + " 2 3 4 5 6 7\n" + rec,
        many + "1 2 3 4",
        many + "1 2 3 4 5 6 7.25",
        many + "1 2 3" + std::string(1, '\0') + "4 5 6 7\n" + rec,
        many + rec + "\r\n\t \x1a",
        "  " + many + "-.5 +.5 5. .5e1 -0 +0 00.1000\n" + rec,
        many + "1 2 - 5 6 7 8\n" + rec + "3 -. 4 + . 5 6 7 8 9\n" + rec,
        many + "1 2.5.5 3 4 5 6 7\n" + rec + "1 2 3 ..5 4 5 6 7\n" + rec,
    };
    // At every field of a record in turn: a token that a formatted read
    // takes only in part, so that the reading number by number takes over
    // at that field.
    std::vector<std::string> glued;
    for (const char* odd : {"7x", "1.5-2", "8e"}) {
        std::string text = many;
        for (int field = 0; field < 7; ++field) {
            for (int j = 0; j < 7; ++j) text += (j == field ? std::string(odd) : std::to_string(j)) + " ";
            text += "\n" + rec;
        }
        glued.push_back(text);
    }
    std::vector<Way> ways;
    for (int32_t b = 1; b <= 24; ++b) ways.push_back({scankind(), 3, b});
    for (int32_t b : {40, 64, 200}) ways.push_back({ScanKind::generic, 2, b});
    for (ScanKind k : {ScanKind::generic, ScanKind::sse41, ScanKind::avx2}) ways.push_back({k, 1, 0});
    std::string dir = tempdir();
    int i = 0;
    std::vector<std::string> all(std::begin(bodies), std::end(bodies));
    all.insert(all.end(), glued.begin(), glued.end());
    for (const std::string& body : all) {
        std::string file = writefile(dir, "odd" + std::to_string(i++) + ".dat", head + body);
        sameeverywhere(file, ways);
        // The same with the header shifted, so that the blocks begin elsewhere.
        file = writefile(dir, "odd" + std::to_string(i++) + ".dat", " \n" + head + body);
        sameeverywhere(file, ways);
    }
}

// Stretches of records written with exponents (which the one-thread reader
// then reads number by number for a while, longer after every such
// stretch) between stretches of plain numbers, of lengths around the
// lengths of those pauses: every way reads them as the reference does,
// through the replay and the second pass too.
TEST(SameValues, StretchesOfExponentsBetweenPlainNumbers) {
    std::string text = "mit_H._und_Distanz 1 3 1 0.5 1  0.5 0.5 1  0.1 0.2  0 0 1.5 -2 0.25 0.5\n";
    Rng r{5};
    const int stretches[] = {1, 3, 15, 16, 17, 40, 2, 33, 70, 140, 5, 300, 600, 1, 900, 7, 1300, 50};
    bool exponents = false;
    char num[40];
    for (int len : stretches) {
        for (int i = 0; i < len; ++i) {
            for (int f = 0; f < 10; ++f) {
                double x = double(int64_t(r.below(2000000)) - 1000000) / 1024.0;
                std::snprintf(num, sizeof num, exponents ? "%.9e " : "%.6g ", x);
                text += num;
            }
            text += "\n";
        }
        exponents = !exponents;
    }
    std::string file = writefile(tempdir(), "stretches.dat", text);
    std::vector<Way> ways;
    for (ScanKind k : {ScanKind::generic, ScanKind::sse41, ScanKind::avx2}) ways.push_back({k, 1, 0});
    ways.push_back({scankind(), 3, 1024});
    sameeverywhere(file, ways);
}

// A second file opened into the same reader, of the same shape as the
// first but with other values, after the first one was left right after its
// first record (as a file quit at its start key is): every value is the
// second file's own. The first file's numbers carry exponents, so that its
// batch makes the reader go number by number for a while.
TEST(SameValues, AnotherFileOpenedAfterAFileLeftEarly) {
    std::string head = "mit_H._und_Distanz 1 3 1 0.5 1  0.5 0.5 1  0.1 0.2  0 0 1.5 -2 0.25 0.5\n";
    std::string first = head, second = head;
    char num[40];
    for (int i = 0; i < 300; ++i) {
        for (int f = 0; f < 10; ++f) {
            std::snprintf(num, sizeof num, "%.9e ", 1.0 + i + f / 16.0);
            first += num;
            std::snprintf(num, sizeof num, "%.9e ", 2.0 + i + f / 16.0);
            second += num;
        }
        first += "\n";
        second += "\n";
    }
    std::string dir = tempdir();
    std::string a = writefile(dir, "a.dat", first), b = writefile(dir, "b.dat", second);
    Restore restore;
    std::vector<double> want;
    for (const Way& w : {REFERENCE, Way{scankind(), 1, 0}}) {
        SCOPED_TRACE(name(w));
        ASSERT_TRUE(use(w));
        auto tr = atrecords(a);
        readrecord(*tr);
        restorepos(*tr);
        closedat(*tr);
        ASSERT_EQ(opendat(*tr, b.c_str()), OpenResult::ok);
        ASSERT_EQ(readhead(*tr), HeadResult::ok);
        readstart(*tr);
        std::vector<double> got;
        while (readrecord(*tr)) {
            got.push_back(tr->ort[0][0]);
            got.push_back(tr->kosten);
            got.push_back(tr->singul);
        }
        closedat(*tr);
        if (w.kind == ScanKind::none) want = got;
        else EXPECT_EQ(got, want);
    }
}

// Reading ahead goes on only while the stream stands where it left it: a
// number read directly from the stream in between is read as number by
// number, and so is everything after it.
TEST(SameValues, StreamUsedInBetween) {
    std::string text = "2 1 0.5 1  0.5  0 0 1 0\n";
    for (int i = 0; i < 400; ++i) text += std::to_string(i) + " 1 2 3 0.5 0.25\n";
    std::string file = writefile(tempdir(), "between.dat", text);
    Restore restore;
    std::vector<double> want;
    for (const Way& w : {REFERENCE, Way{scankind(), 4, 16}}) {
        ASSERT_TRUE(use(w));
        auto tr = atrecords(file);
        std::vector<double> got;
        for (int i = 0; i < 300 && readrecord(*tr); ++i) {
            got.push_back(tr->ort[0][0]);
            got.push_back(double(streampos(tr->robodat)));
            if (i % 50 == 7) {
                double x = 0;
                scanreal(tr->robodat, x);  // shifts the fields of everything behind
                got.push_back(x);
            }
            if (i % 90 == 11) {
                restorepos(*tr);
                got.push_back(-1);
            }
        }
        closedat(*tr);
        if (w.kind == ScanKind::none) want = got;
        else EXPECT_EQ(got, want);
    }
}

// A file that grows while it is read: what reading ahead read before it
// grew ends at the old end, and the rest is read as number by number reads
// it, also a number that the old end cut off.
TEST(SameValues, FileGrowingWhileRead) {
    std::string text = "1 1 0.1 1\n0 0\n";
    for (int i = 0; i < 3000; ++i) text += std::to_string(i) + ".5 " + std::to_string(i % 7) + " 0.25\n";
    const size_t cuts[] = {text.size() / 2, text.size() / 2 + 3, text.size() - 5};
    Restore restore;
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::vector<double> want;
        for (const Way& w : {REFERENCE, Way{scankind(), 4, 256}, Way{scankind(), 2, 0}}) {
            ASSERT_TRUE(use(w));
            std::string file = writefile(tempdir(), "grows.dat", text.substr(0, cut));
            auto tr = atrecords(file);
            std::vector<double> got;
            // Up to shortly before the old end: reading ahead has met it by then.
            while (streampos(tr->robodat) + 40 < int64_t(cut) && readrecord(*tr)) got.push_back(tr->ort[0][0]);
            FILE* f = std::fopen(file.c_str(), "ab");
            std::fputs(text.c_str() + cut, f);
            std::fclose(f);
            while (readrecord(*tr)) got.push_back(tr->ort[0][0]);
            got.push_back(double(streampos(tr->robodat)));
            closedat(*tr);
            if (w.kind == ScanKind::none) want = got;
            else EXPECT_EQ(got, want) << name(w);
        }
    }
}

// ---- the thread count and the pictures of every count ----

TEST(Threads, CpuQuotaTexts) {
    struct Case { const char* text; int cpus; };
    const Case cases[] = {
        {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
        {"100000 100000", 1}, {"1 100000", 1}, {"", 0}, {"junk", 0}, {"12x 100000", 0},
        {"100000 0", 0}, {"-5 100000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cpumaxcpus(c.text), c.cpus) << '"' << c.text << '"';
}

// Restricted to one processor and to two, the process counts those; any
// cgroup quota can only lower the count.
TEST(Threads, UsableProcessorsFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int full = usablecpus();
    EXPECT_GE(full, 1);
    EXPECT_LE(full, CPU_COUNT(&all));
    std::vector<int> mine;
    for (int c = 0; c < CPU_SETSIZE && mine.size() < 2; ++c)
        if (CPU_ISSET(c, &all)) mine.push_back(c);
    for (size_t n = 1; n <= mine.size(); ++n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < n; ++i) CPU_SET(mine[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(usablecpus(), std::min(int(n), full));
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}

// Reading ahead gives the values of reading number by number, and the
// bands of the drawing threads the pixels of drawing line by line, so a
// whole playback draws the same picture with any count of threads, and
// whether it draws every arm or only those that stay. The
// generated files are large enough for reading ahead to take place.
TEST(Threads, SamePictureWithOneTwoAndEightThreadsAndEveryArmDrawn) {
    std::string dir = tempdir();
    std::vector<std::string> files;
    for (const char* mode : {"plain", "obstacle", "periodic", "convergence", "distance"}) {
        std::string file = dir + "/" + mode + ".dat";
        ProgResult gen = runprog("armplot-gen", {"--mode", mode, "--links", "9", "--records", "20000",
                                                 "--output", file});
        ASSERT_EQ(gen.status, 0) << gen.err;
        files.push_back(file);
    }
    // An arm that moves far with every record, so that every record draws
    // and the lines go to the bands of the drawing threads (the file is
    // more than the 4 MiB below which the drawing stays on one thread).
    std::string moving = dir + "/moving.dat";
    ProgResult gen = runprog("armplot-gen", {"--mode", "periodic", "--links", "12", "--records", "14000",
                                             "--every", "20", "--output", moving});
    ASSERT_EQ(gen.status, 0) << gen.err;
    files.push_back(moving);
    for (const char* sub : {"/tests/data/reader", "/examples"})
        for (const std::string& f : datafiles(std::string(ARMPLOT_SRC) + sub)) files.push_back(f);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        std::string first;
        // A key script that could pause (it never reaches its pause) has
        // every arm drawn as it comes, not only the arms that stay.
        struct Way { const char* threads; const char* keys; };
        for (Way w : {Way{"1", "x x"}, Way{"2", "x x"}, Way{"8", "x x"}, Way{"1", "x x pause@99999999"},
                      Way{"8", "x x pause@99999999"}}) {
            std::string snap = dir + "/snap" + w.threads + ".bmp";
            ProgResult r = runprog("armplot1", {f}, {std::string("ARMPLOT_KEYS=") + w.keys, "ARMPLOT_SNAPSHOT=" + snap,
                                                     std::string("ARMPLOT_THREADS=") + w.threads});
            std::string got = std::to_string(r.status) + "\n" + r.out + "\n" + r.err + "\n" + readfile(snap);
            std::remove(snap.c_str());
            if (first.empty()) first = got;
            else EXPECT_TRUE(got == first) << "ARMPLOT_THREADS=" << w.threads << " keys " << w.keys;
        }
    }
}

}  // namespace

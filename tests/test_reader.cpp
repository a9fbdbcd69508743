// Tests of the trajectory reader: the stream and its token conversions, the
// keyword and header with their limits, obstacle block, start configuration,
// records, positions, the periodic replay and the repeat of a file's head.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "trajectory/traj.h"

namespace {

namespace fs = std::filesystem;

// One temporary directory for the whole run, removed at exit.
struct TempDir {
    fs::path path;
    // mkdtemp replaces the six X in place, so the template has to be a writable string, and templ
    // holds the real name afterwards. If it fails, path stays empty, and a file name joined to it
    // becomes relative to the working directory.
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "armplot_reader_XXXXXX").string();
        path = mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
    }
    // An empty path means that no directory was made, so nothing may be removed. The overload with
    // an error code reports a failed removal through ec, since an exception leaving a destructor
    // would end the program.
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The directory is made on the first call, not at program start, and the static object's
// destructor removes it when the program exits.
const fs::path& tmpdir() {
    static TempDir dir;
    return dir.path;
}

// Writes text byte for byte and returns the full path. A second call with the same name cuts the
// existing file to zero length and fills it again, so a stream still open on it sees the new
// content.
std::string writefile(const std::string& name, const std::string& text) {
    fs::path p = tmpdir() / name;
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes it.
    // The file is therefore complete before the caller gets its path.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p.string();
}

// Comparing bit patterns tells -0.0 from 0.0, which == treats as equal, so a lost sign on "-0" or
// "-1e-999" shows up.
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// A stream over a file written from text.
struct OpenStream {
    Stream s{};
    explicit OpenStream(const std::string& text) {
        // A constructor cannot hold an ASSERT, because that macro returns from the function it
        // stands in. A failed open is therefore recorded here and the test goes on. The file name
        // is the same for every OpenStream, so the one built last owns the content.
        EXPECT_TRUE(streamopen(s, writefile("stream.dat", text).c_str()));
    }
    ~OpenStream() { streamclose(s); }
};

// A trajectory opened on a file written from text.
struct OpenTraj {
    Traj tr{};
    explicit OpenTraj(const std::string& text, const char* name = "traj.dat") {
        // opendat alone is done here. The head, the obstacles and the start configuration remain
        // for the test to read, in that order.
        EXPECT_EQ(opendat(tr, writefile(name, text).c_str()), OpenResult::ok);
    }
    ~OpenTraj() { closedat(tr); }
};

const double UNTOUCHED = 7.25;  // preset of a target that a failed conversion must keep

// ---- conversions ----

struct RealCase {
    const char* name;
    // A std::string with its own length, as one case carries a nul byte that would cut a C string
    // short.
    std::string text;
    ScanStatus status;
    double value;       // UNTOUCHED when the conversion must fail
    int64_t pos;        // where the conversion stops
    // The second conversion shows what the first one left behind. After "1e 2" the first has used
    // up "1e" and failed at offset 2, and the second reads the 2 and stops at 4. After "abc" both
    // fail at offset 0, since a letter is not used up.
    ScanStatus status2; // a second conversion right after
    int64_t pos2;
};

constexpr ScanStatus OK = ScanStatus::ok;
constexpr ScanStatus NOMATCH = ScanStatus::nomatch;
constexpr ScanStatus END = ScanStatus::end;
constexpr double INF = HUGE_VAL;

// Each text is converted twice from one stream and then once more with a blank added. Characters
// that could begin a number stay consumed even when the conversion fails, so "1e+x" stops at 3 and
// the next attempt fails at that same place.
TEST(Conversion, RealTokens) {
    const RealCase cases[] = {
        {"plain", "1.5", OK, 1.5, 3, END, 3},
        {"white first", " \t\r\n\v\f-2.5e+2 ", OK, -250, 13, END, 14},
        {"crlf between", "1\r\n2", OK, 1, 1, OK, 4},
        {"tab between", "3\t\t4", OK, 3, 1, OK, 4},
        {"plus and point first", "+.5e-1", OK, 0.05, 6, END, 6},
        {"capital exponent", "1E-3", OK, 0.001, 4, END, 4},
        {"leading zeros", "00012", OK, 12, 5, END, 5},
        {"point then digits", ".5", OK, 0.5, 2, END, 2},
        {"digits then point", "5. 6", OK, 5, 2, OK, 4},
        {"exponent letter only", "1e 2", NOMATCH, UNTOUCHED, 2, OK, 4},
        {"exponent sign only", "1e+", NOMATCH, UNTOUCHED, 3, END, 3},
        {"exponent sign then letter", "1e+x", NOMATCH, UNTOUCHED, 3, NOMATCH, 3},
        {"lone minus", "-", NOMATCH, UNTOUCHED, 1, END, 1},
        {"lone plus", "+ 1", NOMATCH, UNTOUCHED, 1, OK, 3},
        {"lone point", ".", NOMATCH, UNTOUCHED, 1, END, 1},
        {"sign and point", "-.e5", NOMATCH, UNTOUCHED, 2, NOMATCH, 2},
        {"trailing letters", "1.5abc", OK, 1.5, 3, NOMATCH, 3},
        {"second point", "1.2.3", OK, 1.2, 3, OK, 5},
        {"letter", "abc", NOMATCH, UNTOUCHED, 0, NOMATCH, 0},
        {"nan", "nan", NOMATCH, UNTOUCHED, 0, NOMATCH, 0},
        {"inf", "-inf", NOMATCH, UNTOUCHED, 1, NOMATCH, 1},
        {"hexadecimal", "0x1p3", OK, 0, 1, NOMATCH, 1},
        {"nul byte", std::string("1\0" "2", 3), OK, 1, 1, NOMATCH, 1},
        {"empty file", "", END, UNTOUCHED, 0, END, 0},
        {"white only", " \r\n\t ", END, UNTOUCHED, 5, END, 5},
        {"ctrl-z first", "\x1a" "5", END, UNTOUCHED, 0, END, 0},
        {"ctrl-z after white", "  \x1a 5", END, UNTOUCHED, 2, END, 2},
        {"ctrl-z inside number", "12\x1a" "34", OK, 12, 2, END, 2},
        {"ctrl-z inside exponent", "1e\x1a" "5", NOMATCH, UNTOUCHED, 2, END, 2},
        {"ctrl-z between numbers", "1 \x1a 2", OK, 1, 1, END, 2},
        {"overflow", "1e999", OK, INF, 5, END, 5},
        {"negative overflow", "-1e999", OK, -INF, 6, END, 6},
        {"underflow", "1e-999", OK, 0.0, 6, END, 6},
        {"negative underflow", "-1e-999", OK, -0.0, 7, END, 7},
        {"huge exponent", "1e99999999999999999999999", OK, INF, 25, END, 25},
        {"zero with huge exponent", "0e99999999999999999999", OK, 0.0, 22, END, 22},
        {"largest", "1.7976931348623157e308", OK, DBL_MAX, 22, END, 22},
        {"smallest subnormal", "4.9406564584124654e-324", OK,
         std::numeric_limits<double>::denorm_min(), 23, END, 23},
        {"negative zero", "-0", OK, -0.0, 2, END, 2},
        {"midpoint, ties to even down", "9007199254740993", OK, 9007199254740992.0, 16, END, 16},
        {"midpoint, ties to even up", "900719925474099.5e1", OK, 9007199254740996.0, 19, END, 19},
        {"just below a midpoint", "9007199254740992.999", OK, 9007199254740992.0, 20, END, 20},
        {"19 digits next to a midpoint", "1.779873393231593437", OK, 1.7798733932315935, 20, END, 20},
        {"19 digits next to another", "1.057321480699160765", OK, 1.0573214806991607, 20, END, 20},
        {"correct rounding", "0.1000000000000000055511151231257827", OK, 0.1, 36, END, 36},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStream in(c.text);
        // The preset makes a write by a failed conversion visible: the expected value of those
        // cases is the preset itself.
        double v = UNTOUCHED;
        ScanResult r = scanreal(in.s, v);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(bits(v), bits(c.value)) << v;
        EXPECT_EQ(r.pos, c.pos);
        // The position in the result and the position of the stream have to agree, so that a
        // caller may save either one.
        EXPECT_EQ(streampos(in.s), c.pos);
        double w = 0;
        ScanResult r2 = scanreal(in.s, w);
        EXPECT_EQ(r2.status, c.status2);
        EXPECT_EQ(r2.pos, c.pos2);
        // With no token in the text, the added blank would itself be skipped and shift the end:
        // the empty text would stop at 1, not at 0. These cases are therefore left out of the
        // second round.
        if (c.status == END) continue;
        // A token at the very end of the file is gathered as if it went on
        // into a next load; with a blank behind it, it is taken in one piece.
        OpenStream blank(c.text + " ");
        // From here on the first stream must not be read, because blank has rewritten the file
        // that both have open.
        v = UNTOUCHED;
        r = scanreal(blank.s, v);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(bits(v), bits(c.value)) << v;
        EXPECT_EQ(r.pos, c.pos);
    }
}

// One integer conversion. The values are 64 bits wide, so that a count too large for its final
// type still arrives with its true size and can be compared with a limit.
struct IntCase {
    const char* name;
    const char* text;
    ScanStatus status;
    int64_t value;  // -1 when the conversion must fail
    int64_t pos;
};

// A value beyond 64 bits ends at the nearest limit while all its digits are still used up: the 23
// nines give INT64_MAX and stop at 23. A point or an exponent letter ends the integer, so "1e5" is
// 1 and stops at 1.
TEST(Conversion, IntegerTokens) {
    const IntCase cases[] = {
        {"plain", "42", OK, 42, 2},
        {"negative", "\n\t-17 ", OK, -17, 5},
        {"plus", "+7", OK, 7, 2},
        {"leading zeros", "00012", OK, 12, 5},
        {"above 16 bits", "65537", OK, 65537, 5},
        {"above 32 bits", "2147483648", OK, 2147483648LL, 10},
        {"largest", "9223372036854775807", OK, INT64_MAX, 19},
        {"smallest", "-9223372036854775808", OK, INT64_MIN, 20},
        {"saturates up", "9223372036854775808", OK, INT64_MAX, 19},
        {"saturates far up", "99999999999999999999999", OK, INT64_MAX, 23},
        {"saturates down", "-99999999999999999999999", OK, INT64_MIN, 24},
        {"stops at point", "12.5", OK, 12, 2},
        {"stops at exponent", "1e5", OK, 1, 1},
        {"lone minus", "-", NOMATCH, -1, 1},
        {"lone plus", "+ 5", NOMATCH, -1, 1},
        {"letter", "x1", NOMATCH, -1, 0},
        {"empty", "", END, -1, 0},
        {"ctrl-z inside", "1\x1a" "2", OK, 1, 1},
        {"ctrl-z first", " \x1a" "2", END, -1, 1},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStream in(c.text);
        // Minus one is the preset here, and none of the successful cases has it as its value.
        int64_t v = -1;
        ScanResult r = scanint(in.s, v);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(r.pos, c.pos);
    }
}

// One word conversion. The stored text and toklen are kept apart because a long word is cut to fit
// the buffer while toklen still counts all of it, which lets a caller notice the cut.
struct WordCase {
    const char* name;
    std::string text;
    ScanStatus status;
    std::string stored;
    size_t toklen;
    int64_t pos;
};

TEST(Conversion, WordTokens) {
    // 13 characters and 37 more make 50, which is longer than the 39 that fit into the 40 bytes
    // beside the closing nul.
    const std::string fifty = "mit_Hindernis" + std::string(37, 'x');
    const WordCase cases[] = {
        {"first of two", "  hello world", OK, "hello", 5, 7},
        {"line ends around", "\r\n\tx\r\n", OK, "x", 1, 4},
        {"cut to 39", fifty, OK, fifty.substr(0, 39), 50, 50},
        {"ctrl-z inside", "ab\x1a" "cd", OK, "ab", 2, 2},
        {"empty", "", END, "untouched", 0, 0},
        {"white only", " \n ", END, "untouched", 0, 3},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStream in(c.text);
        // At the end of the data the word has to keep this text, so the target may not be emptied
        // before a token is found.
        char word[40] = "untouched";
        size_t toklen = 0;
        ScanResult r = scanword(in.s, word, sizeof word, &toklen);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::string(word), c.stored);
        EXPECT_EQ(toklen, c.toklen);
        EXPECT_EQ(r.pos, c.pos);
    }
}

// Tokens that cross the end of a buffer load, split after every character,
// at the first and the second refill.
TEST(Conversion, TokensAcrossBufferEnds) {
    // The value and the status must be the same wherever the token is cut, so one expectation
    // serves for all split places.
    struct Split {
        std::string token;
        ScanStatus status;
        double value;
    };
    const Split reals[] = {
        {"-1.234567890123456789e-12", OK, -1.234567890123456789e-12},
        {"+.5E+1", OK, 5},
        {"123456", OK, 123456},
        {"1e+", NOMATCH, UNTOUCHED},
    };
    for (int32_t boundary : {STREAMBUF, 2 * STREAMBUF}) {
        for (const Split& t : reals) {
            // k counts the characters in front of the load end. It runs from 1 to one less than
            // the length, so that both sides get at least one character.
            for (size_t k = 1; k < t.token.size(); ++k) {
                SCOPED_TRACE(t.token + " split after " + std::to_string(k) + " at " +
                             std::to_string(boundary));
                // With k = 3 the token "123456" begins three bytes before the boundary: "123"
                // closes one load and "456" opens the next.
                int64_t start = boundary - int64_t(k);
                OpenStream in(std::string(size_t(start), ' ') + t.token + " 7");
                double v = UNTOUCHED;
                ScanResult r = scanreal(in.s, v);
                EXPECT_EQ(r.status, t.status);
                EXPECT_EQ(bits(v), bits(t.value));
                EXPECT_EQ(r.pos, start + int64_t(t.token.size()));
                // Reading the 7 behind the token proves that the refill neither lost nor repeated
                // a character. This holds after the failed "1e+" too, which is used up whole.
                EXPECT_EQ(scanreal(in.s, v).status, OK);
                EXPECT_EQ(v, 7);
            }
        }
        // Twelve digits need more than 32 bits, so an accumulator that is too narrow would fail
        // here as well.
        const std::string num = "-123456789012";
        for (size_t k = 1; k < num.size(); ++k) {
            SCOPED_TRACE("integer split after " + std::to_string(k));
            OpenStream in(std::string(size_t(boundary) - k, ' ') + num + " 7");
            int64_t v = 0;
            EXPECT_EQ(scanint(in.s, v).status, OK);
            EXPECT_EQ(v, -123456789012LL);
            EXPECT_EQ(streampos(in.s), boundary - int64_t(k) + int64_t(num.size()));
        }
        // 24 characters, the longest of the keywords, and still short enough for the 40 byte
        // buffer to take it whole.
        const std::string word = "periodisch_mit_Hindernis";
        for (size_t k = 1; k < word.size(); ++k) {
            SCOPED_TRACE("word split after " + std::to_string(k));
            OpenStream in(std::string(size_t(boundary) - k, ' ') + word + " 7");
            char w[40] = {};
            size_t toklen = 0;
            EXPECT_EQ(scanword(in.s, w, sizeof w, &toklen).status, OK);
            EXPECT_EQ(std::string(w), word);
            EXPECT_EQ(toklen, word.size());
        }
        {
            SCOPED_TRACE("ctrl-z as the first byte of a load");
            // The three digits fill the last bytes before the boundary, so the ctrl-z lies exactly
            // at offset boundary. The number has to end there as it would at a blank, and the
            // position must not move past the mark.
            OpenStream in(std::string(size_t(boundary) - 3, ' ') + "125" + CTRLZ + "9");
            double v = 0;
            EXPECT_EQ(scanreal(in.s, v).status, OK);
            EXPECT_EQ(v, 125);
            EXPECT_EQ(scanreal(in.s, v).status, END);
            EXPECT_EQ(streampos(in.s), boundary);
        }
    }
}

// Long numbers, each once within one load and once across a load end; the
// first is longer than a whole load.
TEST(Conversion, LongNumbersRoundCorrectly) {
    // A thousand zeros push the deciding digit far beyond what a double or a 64 bit integer can
    // hold. In "9007199254740993." the single 1 behind them turns a tie, which goes down to
    // ...992, into a value above the middle, which goes up to ...994.
    const std::string zeros(1000, '0');
    struct Long {
        const char* name;
        std::string token;
        double value;
    };
    const Long cases[] = {
        {"longer than a load", std::string(1, '1') + std::string(40000, '0') + "e-40000", 1.0},
        {"many leading fraction zeros", "0." + zeros + "1e1001", 1.0},
        {"halfway, ties to even", "9007199254740993." + zeros, 9007199254740992.0},
        {"just above halfway", "9007199254740993." + zeros + "1", 9007199254740994.0},
        {"many nines", std::string(2000, '9') + "e-2000", 1.0},
        {"long subnormal", "0." + std::string(323, '0') + "49406564584124654" + zeros,
         std::numeric_limits<double>::denorm_min()},
    };
    for (const Long& c : cases) {
        // The second start puts the middle of the token on the end of the first load. For a token
        // more than twice as long as a load the difference would be negative, so it is held at 1
        // or more.
        for (int64_t start : {int64_t(0), std::max<int64_t>(1, STREAMBUF - int64_t(c.token.size()) / 2)}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(start));
            OpenStream in(std::string(size_t(start), ' ') + c.token + " 3");
            double v = UNTOUCHED;
            ScanResult r = scanreal(in.s, v);
            EXPECT_EQ(r.status, OK);
            EXPECT_EQ(bits(v), bits(c.value)) << v;
            // The whole token has to be used up, including digits that no longer change the value.
            EXPECT_EQ(r.pos, start + int64_t(c.token.size()));
        }
    }
}

// Many short numbers of every shape, checked against std::from_chars as the
// correctly rounded reference; the file spans several buffer loads.
TEST(Conversion, ShortNumbersAgreeWithFromChars) {
    // The fixed seed gives the same tokens on each run, so a failure can be repeated.
    uint64_t seed = 12345;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper bits are taken because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 33) % n;
    };
    std::vector<std::string> tokens;
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        // One token in three gets a minus. Of the others one in four gets a plus, which makes one
        // in six overall, and half of the tokens have no sign.
        std::string t = next(3) == 0 ? "-" : next(4) == 0 ? "+" : "";
        size_t ndig = 1 + next(20);
        // The point goes in front of digit number point, counted from 0. With ndig = 1 a 0 gives a
        // token like ".5", while 1 and 2 give none. A token with the point behind its last digit
        // does not arise here.
        size_t point = next(ndig + 2);  // past the digits: no point
        for (size_t d = 0; d < ndig; ++d) {
            if (d == point) t += '.';
            // The first digit is forced to zero in a third of the tokens, on top of the zeros
            // drawn by chance, to get enough leading zeros.
            t += char('0' + (d == 0 && next(3) == 0 ? 0 : next(10)));
        }
        if (next(2)) {
            t += next(2) ? 'e' : 'E';
            // The exponent lies between -30 and 30. With at most 20 digits the values stay far
            // inside the range of a double, so the reference conversion cannot report a range
            // error.
            t += std::to_string(int(next(61)) - 30);
        }
        tokens.push_back(t);
        text += t + (i % 7 ? " " : "\r\n");
    }
    // Guards the purpose of the test: a shorter text would cross too few load ends.
    ASSERT_GT(text.size(), size_t(4 * STREAMBUF));
    OpenStream in(text);
    for (const std::string& t : tokens) {
        // std::from_chars does not accept a leading plus, so the pointer steps over it. A minus is
        // left in place.
        const char* q = t.data() + (t[0] == '+');
        double want = 0;
        ASSERT_EQ(std::from_chars(q, t.data() + t.size(), want).ec, std::errc()) << t;
        double got = UNTOUCHED;
        // These checks stop the test at the first failure, since one token read wrongly could put
        // all later ones out of step.
        ASSERT_EQ(scanreal(in.s, got).status, OK) << t;
        ASSERT_EQ(bits(got), bits(want)) << t;
    }
}

// ---- the stream ----

TEST(Stream, OpenFailsForMissingFileAndDirectory) {
    Traj tr{};
    EXPECT_EQ(opendat(tr, (tmpdir() / "no_such_file.dat").c_str()), OpenResult::cannotopen);
    EXPECT_FALSE(streamisopen(tr.robodat));
    // A plain open for reading can succeed on a directory under POSIX, so this has to be refused
    // explicitly or by a failing read.
    EXPECT_EQ(opendat(tr, tmpdir().c_str()), OpenResult::cannotopen);
    EXPECT_FALSE(streamisopen(tr.robodat));
    // An empty file is no error when opening. Its end shows at the first conversion.
    EXPECT_EQ(opendat(tr, writefile("empty.dat", "").c_str()), OpenResult::ok);
    EXPECT_TRUE(streamisopen(tr.robodat));
    closedat(tr);
    EXPECT_FALSE(streamisopen(tr.robodat));
}

TEST(Stream, OpenFailsForUnreadableFile) {
    std::string locked = writefile("locked.dat", "1 2 3 4");
    fs::permissions(locked, fs::perms::none);
    // A user such as root may read the file in spite of its permissions. The open would then
    // succeed, and the test would say nothing.
    if (access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights to read any file";
    Traj tr{};
    EXPECT_EQ(opendat(tr, locked.c_str()), OpenResult::cannotopen);
    EXPECT_FALSE(streamisopen(tr.robodat));
}

TEST(Stream, SetposReturnsExactlyAndClearsTheEnd) {
    // The offsets used below: the 1 ends at 1, 22 starts at 2, and the text is 13 bytes long.
    OpenStream in("1 22 333\n4444");
    double v = 0;
    scanreal(in.s, v);
    int64_t mark = streampos(in.s);
    EXPECT_EQ(mark, 1);
    while (scanreal(in.s, v).status == OK) {}
    EXPECT_EQ(streampos(in.s), 13);
    EXPECT_EQ(scanreal(in.s, v).status, END);  // the end stays

    // The stream has met its end by now. Setting the position has to drop that state as well, or
    // the next conversion would report the end again without reading.
    ASSERT_TRUE(streamsetpos(in.s, mark));
    EXPECT_EQ(scanreal(in.s, v).status, OK);
    EXPECT_EQ(v, 22);

    ASSERT_TRUE(streamsetpos(in.s, 13));  // back to the end itself
    EXPECT_EQ(scanreal(in.s, v).status, END);
    ASSERT_TRUE(streamrewind(in.s));
    EXPECT_EQ(scanreal(in.s, v).status, OK);
    EXPECT_EQ(v, 1);
    // A negative offset is refused through the return value.
    EXPECT_FALSE(streamsetpos(in.s, -1));
}

TEST(Stream, NothingBehindCtrlZIsRead) {
    // The ctrl-z stands at offset 4. The position stays on it, not behind it, so repeated attempts
    // cannot slip past to the 3.
    OpenStream in(std::string("1 2 ") + CTRLZ + " 3 4");
    double v = 0;
    EXPECT_EQ(scanreal(in.s, v).status, OK);
    EXPECT_EQ(scanreal(in.s, v).status, OK);
    EXPECT_EQ(scanreal(in.s, v).status, END);
    // Still the 2 from the conversion before, as reaching the end writes nothing.
    EXPECT_EQ(v, 2);
    EXPECT_EQ(streampos(in.s), 4);
    EXPECT_EQ(scanreal(in.s, v).status, END);
    EXPECT_EQ(streampos(in.s), 4);
    ASSERT_TRUE(streamsetpos(in.s, 2));
    EXPECT_EQ(scanreal(in.s, v).status, OK);
    EXPECT_EQ(scanreal(in.s, v).status, END);
    EXPECT_EQ(v, 2);
}

// ---- head ----

TEST(Reader, ExampleFileReadsCompletely) {
    Traj tr{};
    ASSERT_EQ(opendat(tr, ARMPLOT_SRC "/tests/data/reader/distanz.dat"), OpenResult::ok);
    ASSERT_EQ(readhead(tr), HeadResult::ok);
    EXPECT_STREQ(tr.string, "mit_H._und_Distanz");
    EXPECT_EQ(tr.hflag, 3);
    EXPECT_EQ(tr.dflag, 1);
    EXPECT_EQ(tr.hind, 4);
    EXPECT_EQ(tr.anz, 3);
    EXPECT_EQ(tr.tjmp, 5);
    // Exact comparison is right here: the reader rounds correctly, so "0.02" gives the same double
    // as the literal in this source.
    EXPECT_EQ(tr.dt, 0.02);
    EXPECT_EQ(tr.tmax, 1.0);

    readhind(tr);
    // The file lists four corners, and the fifth row equals the first. readhind closes the outline
    // by copying point 0 to the entry behind the last one, which is why the array needs one entry
    // more than the highest count.
    const double square[5][2] = {{1.0, 0.5}, {1.5, 0.5}, {1.5, 1.0}, {1.0, 1.0}, {1.0, 0.5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tr.hindp[i][0], square[i][0]) << i;
        EXPECT_EQ(tr.hindp[i][1], square[i][1]) << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tr.verb[i], 1);

    readstart(tr);
    EXPECT_EQ(tr.winkelalt[0], 0);
    EXPECT_EQ(tr.winkelalt[1], 0);
    EXPECT_EQ(tr.ortalt[1][0], 1);
    EXPECT_EQ(tr.ortalt[2][0], 2);
    EXPECT_EQ(tr.ortalt[2][1], 0);

    // The mark has to be set after readstart and before the first readrecord. Only then does
    // restorepos lead back to the first record.
    markpos(tr);
    ASSERT_TRUE(readrecord(tr));
    EXPECT_EQ(tr.ort[2][0], 1.995);
    EXPECT_EQ(tr.ort[2][1], 0.0998);
    EXPECT_EQ(tr.winkel[1], 0.1);
    EXPECT_EQ(tr.kosten, 0.82);
    EXPECT_EQ(tr.singul, 0.31);
    ASSERT_TRUE(readrecord(tr));
    EXPECT_EQ(tr.ort[2][0], 1.980);
    EXPECT_EQ(tr.winkel[1], 0.2);
    EXPECT_EQ(tr.kosten, 0.79);
    EXPECT_EQ(tr.singul, 0.28);
    EXPECT_FALSE(readrecord(tr));
    // The attempt that found no further record leaves the last values standing.
    EXPECT_EQ(tr.kosten, 0.79);

    restorepos(tr);
    ASSERT_TRUE(readrecord(tr));
    EXPECT_EQ(tr.kosten, 0.82);
    closedat(tr);
}

// A watch is told of every conversion in file order: which value it was
// for, the value as stored, and a place that brackets exactly the token.
TEST(Reader, WatchSeesEveryConversionInFileOrder) {
    struct Log {
        std::vector<Seen> seen;
        // A static member fits the plain function pointer in Watch. The log itself comes back
        // through the untyped context pointer.
        static void add(void* ctx, const Seen& s) { static_cast<Log*>(ctx)->seen.push_back(s); }
    } log;
    Watch watch{Log::add, &log};
    const char* path = ARMPLOT_SRC "/tests/data/reader/distanz.dat";
    Traj tr{};
    // Set before opendat, which has to leave it alone, since nothing sets it again before the
    // reads below.
    tr.watch = &watch;
    ASSERT_EQ(opendat(tr, path), OpenResult::ok);
    ASSERT_EQ(readhead(tr), HeadResult::ok);
    readhind(tr);
    readstart(tr);
    ASSERT_TRUE(readrecord(tr));
    ASSERT_TRUE(readrecord(tr));
    EXPECT_FALSE(readrecord(tr));
    closedat(tr);

    std::vector<std::pair<Field, int>> want = {{Field::keyword, 0}, {Field::count, 0}, {Field::anz, 0},
                                               {Field::tjmp, 0},    {Field::dt, 0},    {Field::tmax, 0}};
    for (int i = 0; i < 4; ++i)
        for (Field f : {Field::hindx, Field::hindy, Field::verb}) want.push_back({f, i});
    // The start configuration gives its angles before its points, whereas a record gives the
    // points first. Three points have two angles between them.
    want.push_back({Field::startangle, 0});
    want.push_back({Field::startangle, 1});
    for (int i = 0; i < 3; ++i) {
        want.push_back({Field::startx, i});
        want.push_back({Field::starty, i});
    }
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            want.push_back({Field::x, i});
            want.push_back({Field::y, i});
        }
        want.push_back({Field::angle, 0});
        want.push_back({Field::angle, 1});
        want.push_back({Field::cost, 0});
        want.push_back({Field::measure, 0});
    }
    // The third readrecord makes a single attempt, for the x of point 0, and gives up when that
    // finds no number.
    want.push_back({Field::x, 0});  // the end of the data
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(log.seen.size(), want.size());

    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream tokens(text);
    // The last entry is left out, because no token belongs to the failed attempt at the end.
    for (size_t k = 0; k + 1 < want.size(); ++k) {
        const Seen& s = log.seen[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(s.field, want[k].first);
        EXPECT_EQ(s.index, want[k].second);
        ASSERT_EQ(s.result.status, ScanStatus::ok);
        std::string token;
        tokens >> token;
        // s.from lies before the white space that the conversion skipped and result.pos lies
        // directly behind the token. Once the leading blanks and line ends are dropped, exactly
        // the token must remain.
        std::string between = text.substr(size_t(s.from), size_t(s.result.pos - s.from));
        EXPECT_EQ(between.substr(between.find_first_not_of(" \n")), token);
    }
    EXPECT_EQ(log.seen[1].integer, 4);
    EXPECT_EQ(log.seen[2].integer, 3);
    EXPECT_EQ(log.seen[0].integer, 18);  // the keyword's length
    EXPECT_EQ(log.seen[want.size() - 2].real, 0.28);
    EXPECT_EQ(log.seen.back().result.status, ScanStatus::end);
    EXPECT_EQ(log.seen.back().result.pos, int64_t(text.size()));
}

// The pieces of the head on their own, and the size of a record by mode.
TEST(Reader, HeadPiecesAndRecordSize) {
    OpenTraj t("-3 4 2 0.5 9\n");
    // The count comes back as written, -3, while tr.hind gets 0. The caller can so test the true
    // number, and loops over hind stay in range.
    EXPECT_EQ(readobstaclecount(t.tr), -3);
    EXPECT_EQ(t.tr.hind, 0);
    EXPECT_EQ(readarmheader(t.tr), 4);
    EXPECT_EQ(t.tr.anz, 4);
    EXPECT_EQ(t.tr.tjmp, 2);
    EXPECT_EQ(t.tr.dt, 0.5);
    EXPECT_EQ(t.tr.tmax, 9);
    for (int8_t hflag : {0, 1, 2, 3}) {
        t.tr.hflag = hflag;
        // Four points make 8 coordinates, 3 angles and 1 cost, which is 12. Mode 3 adds one more
        // value, the measure.
        EXPECT_EQ(recordnumbers(t.tr), hflag == 3 ? 13 : 12);
    }
    // hflag is still 3 from the loop. The plain sum would be 0 - 1 + 1 + 1 = 1 here, so an arm
    // without points needs its own answer of 0.
    t.tr.anz = 0;
    EXPECT_EQ(recordnumbers(t.tr), 0);
}

struct KeywordCase {
    const char* name;
    std::string text;
    int8_t hflag;
    int16_t dflag;
    std::string string;
    int16_t hind;
    int16_t anz;
};

// A token counts as a keyword only if all of its characters agree. Otherwise reading starts again
// at that token as the header: "4 5 0.02 1.0" gives anz 4, and a misspelt word gives no number, so
// anz stays 0. The case with a nul looks right as a C string, so the token's full length has to be
// compared as well.
TEST(Reader, KeywordIsWholeExactFirstToken) {
    const std::string rest = " 2\n3 5 0.02 1.0\n";
    const std::string fifty = "mit_Hindernis" + std::string(37, 'x');
    const KeywordCase cases[] = {
        {"obstacle", "mit_Hindernis" + rest, 1, 0, "mit_Hindernis", 2, 3},
        {"periodic", "periodisch_mit_Hindernis" + rest, 2, 0, "periodisch_mit_Hindernis", 2, 3},
        {"convergence", "mit_H._und_Konvergenz-v" + rest, 3, 0, "mit_H._und_Konvergenz-v", 2, 3},
        {"distance", "mit_H._und_Distanz" + rest, 3, 1, "mit_H._und_Distanz", 2, 3},
        {"blank lines first", "\r\n\n  \t\nmit_Hindernis" + rest, 1, 0, "mit_Hindernis", 2, 3},
        {"case differs", "Mit_Hindernis" + rest, 0, 0, "Mit_Hindernis", 0, 0},
        {"one char more", "mit_Hindernis:" + rest, 0, 0, "mit_Hindernis:", 0, 0},
        {"one char less", "mit_Hinderni" + rest, 0, 0, "mit_Hinderni", 0, 0},
        {"nul inside", std::string("mit_Hindernis\0x", 15) + rest, 0, 0, "mit_Hindernis", 0, 0},
        {"50 chars", fifty + rest, 0, 0, fifty.substr(0, 39), 0, 0},
        {"no token", " \n\n", 0, 0, "", 0, 0},
        {"number first", "4 5 0.02 1.0", 0, 0, "4", 0, 4},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTraj f(c.text);
        // An unknown word is not reported as an error. The caller sees it from hflag and anz.
        EXPECT_EQ(readhead(f.tr), HeadResult::ok);
        EXPECT_EQ(f.tr.hflag, c.hflag);
        EXPECT_EQ(f.tr.dflag, c.dflag);
        EXPECT_EQ(std::string(f.tr.string), c.string);
        EXPECT_EQ(f.tr.hind, c.hind);
        EXPECT_EQ(f.tr.anz, c.anz);
    }
}

TEST(Reader, WithoutKeywordTheFirstTokenIsTheHeader) {
    // Two points have one angle, so a record holds four coordinates, the angle 0.5 and the cost
    // 0.75.
    OpenTraj f("2 7 0.5 4.0\n0.25\n0 0 1 0\n1 2 3 4 0.5 0.75\n");
    f.tr.hind = 9;  // left over from a file before
    ASSERT_EQ(readhead(f.tr), HeadResult::ok);
    EXPECT_EQ(f.tr.hflag, 0);
    EXPECT_EQ(f.tr.anz, 2);
    EXPECT_EQ(f.tr.tjmp, 7);
    EXPECT_EQ(f.tr.dt, 0.5);
    EXPECT_EQ(f.tr.tmax, 4.0);
    // Without a keyword no obstacle count is read, and readhead leaves the old one alone. Code
    // that uses hind has to look at hflag first.
    EXPECT_EQ(f.tr.hind, 9);
    readstart(f.tr);
    EXPECT_EQ(f.tr.winkelalt[0], 0.25);
    EXPECT_EQ(f.tr.ortalt[1][0], 1);
    ASSERT_TRUE(readrecord(f.tr));
    EXPECT_EQ(f.tr.ort[1][1], 4);
    EXPECT_EQ(f.tr.winkel[0], 0.5);
    EXPECT_EQ(f.tr.kosten, 0.75);
    EXPECT_FALSE(readrecord(f.tr));
}

// One pair of counts, kept as text so that numbers too long for any integer type can be tried.
struct LimitCase {
    std::string hind;  // empty: no keyword, so no obstacle count
    std::string anz;
    HeadResult result;
    int16_t storedhind;
    int16_t storedanz;
};

// The stored counts have 16 bits, and narrowing before the test would let wrong files through:
// 65537 would become 1, 2147483648 would become 0 and -65535 would become 1. The limit is
// therefore tested on the wide value, and what is stored is held between 0 and 50.
TEST(Reader, LimitsAreTestedOnTheValuesAsWritten) {
    const HeadResult OKH = HeadResult::ok;
    const HeadResult HIND = HeadResult::toomanyobstacles;
    const HeadResult ANZ = HeadResult::toomanyjoints;
    const LimitCase cases[] = {
        {"50", "50", OKH, 50, 50},
        {"51", "50", HIND, 50, 0},
        {"50", "51", ANZ, 50, 50},
        {"51", "51", HIND, 50, 0},
        {"65537", "3", HIND, 50, 0},
        {"2147483648", "3", HIND, 50, 0},
        {"99999999999999999999", "3", HIND, 50, 0},
        {"3", "65537", ANZ, 3, 50},
        {"3", "2147483648", ANZ, 3, 50},
        {"", "51", ANZ, 0, 50},
        {"", "65537", ANZ, 0, 50},
        {"0", "3", OKH, 0, 3},
        {"-3", "3", OKH, 0, 3},
        {"-65535", "3", OKH, 0, 3},
        {"3", "0", OKH, 3, 0},
        {"3", "-5", OKH, 3, 0},
        {"3", "-65535", OKH, 3, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE("hind " + c.hind + " anz " + c.anz);
        // The count is followed by a line end, so the reading stands one byte before the end of
        // head once the count is taken: for "51" head has 17 bytes and the position is 16.
        std::string head = c.hind.empty() ? "" : "mit_Hindernis\n" + c.hind + "\n";
        OpenTraj f(head + c.anz + " 5 0.02 1.0\n");
        EXPECT_EQ(readhead(f.tr), c.result);
        EXPECT_EQ(f.tr.hind, c.storedhind);
        EXPECT_EQ(f.tr.anz, c.storedanz);
        if (c.result == HIND) {  // the header is not read
            EXPECT_EQ(streampos(f.tr.robodat), int64_t(head.size()) - 1);
        }
    }
}

// ---- counts at and below the bottom of their range ----

TEST(Reader, NoArmPointsReadsNothing) {
    const char* files[] = {
        "mit_Hindernis 0 0 5 0.02 1.0  1 2 3 4 5 6 7 8",
        "mit_Hindernis 0 -5 5 0.02 1.0  1 2 3 4 5 6 7 8",
        "kein Kopf 1 2 3 4 5 6 7 8",  // header unreadable: anz stays 0
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        OpenTraj f(text);
        f.tr.kosten = UNTOUCHED;
        EXPECT_EQ(readhead(f.tr), HeadResult::ok);
        EXPECT_EQ(f.tr.anz, 0);
        // Numbers follow directly in the first two texts, so a loop that ran once too often would
        // move this position.
        int64_t at = streampos(f.tr.robodat);
        if (f.tr.hflag) readhind(f.tr);
        readstart(f.tr);
        markpos(f.tr);
        EXPECT_FALSE(readrecord(f.tr));
        // With no values in a record the replay has nothing to go back to. It has to return and
        // must not keep searching.
        readcyclic(f.tr);
        EXPECT_EQ(streampos(f.tr.robodat), at);
        EXPECT_EQ(f.tr.kosten, UNTOUCHED);
    }
}

TEST(Reader, NoObstaclePointCopiesPointZeroOntoItself) {
    for (const char* count : {"0", "-2"}) {
        SCOPED_TRACE(count);
        OpenTraj f(std::string("mit_Hindernis ") + count + " 2 5 0.02 1.0  0.3  0 0 1 0\n");
        // These entries stand for older contents. With hind = 0 the closing copy goes from entry 0
        // to entry 0, so all of them have to survive.
        f.tr.hindp[0][0] = 4;
        f.tr.hindp[0][1] = 5;
        f.tr.hindp[1][0] = 6;
        ASSERT_EQ(readhead(f.tr), HeadResult::ok);
        EXPECT_EQ(f.tr.hind, 0);
        int64_t at = streampos(f.tr.robodat);
        readhind(f.tr);
        // The next number is the start angle 0.3. Had readhind taken a value, the start
        // configuration would be shifted.
        EXPECT_EQ(streampos(f.tr.robodat), at);
        EXPECT_EQ(f.tr.hindp[0][0], 4);
        EXPECT_EQ(f.tr.hindp[0][1], 5);
        EXPECT_EQ(f.tr.hindp[1][0], 6);
        readstart(f.tr);  // follows the header directly
        EXPECT_EQ(f.tr.winkelalt[0], 0.3);
        EXPECT_EQ(f.tr.ortalt[1][0], 1);
    }
}

TEST(Reader, OnePointArm) {
    {
        // One point has no angle, so the start configuration is one pair and a record is x, y and
        // the cost.
        OpenTraj f("1 5 0.02 1.0\n 3 4\n 5 6 0.5\n 7 8 0.25\n");
        ASSERT_EQ(readhead(f.tr), HeadResult::ok);
        readstart(f.tr);
        EXPECT_EQ(f.tr.ortalt[0][0], 3);
        EXPECT_EQ(f.tr.ortalt[0][1], 4);
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.ort[0][0], 5);
        EXPECT_EQ(f.tr.kosten, 0.5);
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.ort[0][1], 8);
        EXPECT_EQ(f.tr.kosten, 0.25);
        EXPECT_FALSE(readrecord(f.tr));
    }
    {
        // The same arm in the distance mode, where each record ends with a fourth number, the
        // measure.
        OpenTraj f("mit_H._und_Distanz 0 1 5 .02 1  3 4  5 6 .5 .1  7 8 .25 .2");
        ASSERT_EQ(readhead(f.tr), HeadResult::ok);
        readhind(f.tr);
        readstart(f.tr);
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.kosten, 0.5);
        EXPECT_EQ(f.tr.singul, 0.1);
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.ort[0][0], 7);
        EXPECT_EQ(f.tr.singul, 0.2);
        EXPECT_FALSE(readrecord(f.tr));
    }
}

// ---- records ----

// Arm of two points: header, start configuration, then the records.
const std::string TWOPOINTS = "2 1 0.1 1.0\n0.5\n0 0 1 0\n1 2 3 4 0.7 0.9\n";

// Brings a freshly opened trajectory to its first record and marks the place. It does not call
// readhind, so it suits files without a keyword or with an obstacle count of 0.
OpenTraj* startrecords(OpenTraj& f) {
    EXPECT_EQ(readhead(f.tr), HeadResult::ok);
    readstart(f.tr);
    markpos(f.tr);
    return &f;
}

// Once the first number of a record is there, readrecord returns true even if the record stops
// short. Here 5 6 7 replace three coordinates, while the fourth keeps its 4 and the angle and cost
// keep 0.7 and 0.9. The 8 and 9 behind the letters are not used for the remaining fields.
TEST(Records, BrokenRecordIsDeliveredWithTheRestUnchanged) {
    const char* tails[] = {"5 6 7", "5 6 7 abc 8 9"};
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        OpenTraj f(TWOPOINTS + tail);
        startrecords(f);
        ASSERT_TRUE(readrecord(f.tr));
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.ort[0][0], 5);
        EXPECT_EQ(f.tr.ort[0][1], 6);
        EXPECT_EQ(f.tr.ort[1][0], 7);
        EXPECT_EQ(f.tr.ort[1][1], 4);
        EXPECT_EQ(f.tr.winkel[0], 0.7);
        EXPECT_EQ(f.tr.kosten, 0.9);
    }
}

TEST(Records, NoNumberWhereARecordBeginsEndsTheData) {
    struct Tail {
        const char* text;
        int64_t stop;  // where the reading stands afterwards, behind the first record
    };
    // The minus in "-x" is used up before the conversion fails, hence the stop at 1, while a
    // letter stays unread. The three white characters are skipped on the way to the end of the
    // file.
    const Tail tails[] = {{"xyz 1 2 3 4 5 6", 0}, {"-x 1 2 3 4 5 6", 1}, {"  \n", 3}};
    for (const Tail& t : tails) {
        SCOPED_TRACE(t.text);
        OpenTraj f(TWOPOINTS + t.text);
        startrecords(f);
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_FALSE(readrecord(f.tr));
        // A second attempt must fail at the same place and not find the numbers behind the
        // letters.
        EXPECT_FALSE(readrecord(f.tr));
        EXPECT_EQ(streampos(f.tr.robodat), int64_t(TWOPOINTS.size()) + t.stop);
        EXPECT_EQ(f.tr.ort[0][0], 1);
        EXPECT_EQ(f.tr.kosten, 0.9);
    }
}

TEST(Records, PositionsAfterTheEndAndAfterCtrlZ) {
    for (std::string tail : {std::string(), std::string("\r\n") + CTRLZ + "5 6 7 8 0.1 0.2"}) {
        SCOPED_TRACE(tail.empty() ? "end of file" : "ctrl-z");
        OpenTraj f(TWOPOINTS + tail);
        startrecords(f);
        int64_t first = f.tr.rpos;
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_FALSE(readrecord(f.tr));
        markpos(f.tr);
        // The line end in front of the ctrl-z has been skipped, which makes two bytes. The mark
        // itself is not passed.
        EXPECT_EQ(f.tr.rpos, int64_t(TWOPOINTS.size()) + (tail.empty() ? 0 : 2));
        restorepos(f.tr);
        EXPECT_FALSE(readrecord(f.tr));
        EXPECT_EQ(f.tr.kosten, 0.9);
        // rpos is an ordinary offset, so a position saved earlier can be put back by hand. This
        // has to work after the end was reached.
        f.tr.rpos = first;
        restorepos(f.tr);
        // Cleared so that the 0.9 below can come only from a new reading, not from the values left
        // over.
        f.tr.kosten = 0;
        ASSERT_TRUE(readrecord(f.tr));
        EXPECT_EQ(f.tr.kosten, 0.9);
    }
}

// Many records with values that need all 17 digits, in lines of mixed white
// space, so that numbers of every kind cross the buffer ends.
TEST(Records, ManyRecordsReadBackExactly) {
    const int anz = 10;
    const int records = 1500;
    // Dividing by 3 gives values without a short decimal form. They lie between -40 and about
    // -22.6, and %.17g writes enough digits for each double to come back unchanged.
    auto value = [](int rec, int k) { return std::ldexp(double(rec * 131 + k * 7919 + 1), -13) / 3.0 - 40.0; };
    std::string text = "mit_Hindernis 0 10 1 0.1 1\r\n";
    // 29 zeros serve as the start configuration of ten points: 9 angles and 20 coordinates.
    for (int i = 0; i < 3 * anz - 1; ++i) text += "0 ";
    char num[40];
    for (int rec = 0; rec < records; ++rec) {
        text += "\r\n";
        // A record has 30 numbers. Numbers 0 to 19 are the coordinates in pairs, 20 to 28 the
        // angles and 29 the cost, and the checks below use the same order.
        for (int k = 0; k < 3 * anz; ++k) {
            std::snprintf(num, sizeof num, "%.17g%s", value(rec, k), k % 4 == 3 ? "\t" : " ");
            text += num;
        }
    }
    ASSERT_GT(text.size(), size_t(4 * STREAMBUF));
    OpenTraj f(text);
    startrecords(f);
    for (int rec = 0; rec < records; ++rec) {
        ASSERT_TRUE(readrecord(f.tr)) << rec;
        for (int i = 0; i < anz; ++i) {
            ASSERT_EQ(f.tr.ort[i][0], value(rec, 2 * i)) << rec;
            ASSERT_EQ(f.tr.ort[i][1], value(rec, 2 * i + 1)) << rec;
        }
        for (int i = 0; i < anz - 1; ++i) ASSERT_EQ(f.tr.winkel[i], value(rec, 2 * anz + i)) << rec;
        ASSERT_EQ(f.tr.kosten, value(rec, 3 * anz - 1)) << rec;
    }
    EXPECT_FALSE(readrecord(f.tr));
}

// ---- periodic replay ----

TEST(Cyclic, GoesBackToTheFirstRecordWhereTheDataEnd) {
    struct Case {
        const char* name;
        std::string records;
        // In the case without records the replay goes back, finds nothing and must stop after
        // that, so the preset remains. For the broken last record the cost cannot show the change,
        // because that record has no cost of its own and 0.1 simply stays.
        std::vector<double> kosten;  // after each readcyclic; UNTOUCHED: nothing read
    };
    const std::string r1 = "1 2 3 4 0.5 0.1\n";
    const std::string r2 = "5 6 7 8 0.6 0.2\n";
    const Case cases[] = {
        {"two records", r1 + r2, {0.1, 0.2, 0.1, 0.2, 0.1}},
        {"one record", r1, {0.1, 0.1, 0.1}},
        {"no record", "\n", {UNTOUCHED, UNTOUCHED, UNTOUCHED}},
        {"ctrl-z behind the first", r1 + CTRLZ + r2, {0.1, 0.1, 0.1}},
        {"letters behind the second", r1 + r2 + "zz", {0.1, 0.2, 0.1, 0.2}},
        {"broken last record", r1 + "9 9 9", {0.1, 0.1, 0.1, 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTraj f("periodisch_mit_Hindernis 1  2 1 .1 1  0 0 1  0.5  0 0 1 0\n" + c.records);
        ASSERT_EQ(readhead(f.tr), HeadResult::ok);
        readhind(f.tr);
        readstart(f.tr);
        // The mark belongs right before the first record, as this is where the replay returns to.
        // It has to be set before the first readcyclic.
        markpos(f.tr);
        f.tr.kosten = UNTOUCHED;
        for (size_t i = 0; i < c.kosten.size(); ++i) {
            readcyclic(f.tr);
            EXPECT_EQ(f.tr.kosten, c.kosten[i]) << "call " << i;
        }
    }
    // Looks at the coordinates, where the broken record does show: its 9 8 7 replace three of
    // them.
    OpenTraj f("periodisch_mit_Hindernis 0  2 1 .1 1  0.5  0 0 1 0\n" + r1 + "9 8 7");
    startrecords(f);
    readcyclic(f.tr);
    readcyclic(f.tr);  // the broken record: only its first values change
    EXPECT_EQ(f.tr.ort[0][0], 9);
    EXPECT_EQ(f.tr.ort[1][0], 7);
    EXPECT_EQ(f.tr.ort[1][1], 4);
    // The data end behind the broken record, so this call goes back, and the first record
    // overwrites the mixture completely.
    readcyclic(f.tr);
    EXPECT_EQ(f.tr.ort[0][0], 1);
    EXPECT_EQ(f.tr.ort[1][1], 4);
}

// ---- repeat ----

struct Pass {
    // What one run over a file delivers, kept so that two runs can be compared. The arrays have
    // the reader's own sizes, with the extra obstacle entry for the closing point.
    double hindp[MAXHIND + 1][2];
    double ortalt[MAXANZ][2];
    int64_t rpos;
    std::vector<double> records;  // every value of every record, in order
};

// Expects the stream directly behind the head and leaves it at the end of the data. Obstacles are
// read only if a keyword was found, as the file has no such block otherwise.
Pass readpass(Traj& tr) {
    Pass p{};
    if (tr.hflag) readhind(tr);
    readstart(tr);
    markpos(tr);
    std::memcpy(p.hindp, tr.hindp, sizeof p.hindp);
    std::memcpy(p.ortalt, tr.ortalt, sizeof p.ortalt);
    p.rpos = tr.rpos;
    while (readrecord(tr)) {
        for (int i = 0; i < tr.anz; ++i) p.records.insert(p.records.end(), tr.ort[i], tr.ort[i] + 2);
        // anz - 1 cannot be negative here, since readrecord returns false for an arm without
        // points.
        p.records.insert(p.records.end(), tr.winkel, tr.winkel + tr.anz - 1);
        p.records.push_back(tr.kosten);
        // Also stored for files that have no measure. It then repeats whatever the field held
        // before, which is the same in both passes.
        p.records.push_back(tr.singul);
    }
    return p;
}

TEST(Repeat, SecondPassReadsTheSame) {
    const char* withkeyword = ARMPLOT_SRC "/tests/data/reader/distanz.dat";
    std::string without = writefile("ohne.dat", "3 5 0.02 1.0\n0 0\n0 0 1 0 2 0\n"
                                                "0 0 1 0 1.995 0.0998 0 0.1 0.82\n"
                                                "0 0 1 0 1.980 0.199 0 0.2 0.79\n");
    for (const char* name : {withkeyword, without.c_str()}) {
        SCOPED_TRACE(name);
        Traj tr{};
        ASSERT_EQ(opendat(tr, name), OpenResult::ok);
        ASSERT_EQ(readhead(tr), HeadResult::ok);
        int64_t afterhead = streampos(tr.robodat);
        Pass first = readpass(tr);
        // Each record gives 6 coordinates, 2 angles, the cost and the measure, so two of them make
        // 20 values. This also makes sure that the comparison below is not between two empty
        // lists.
        ASSERT_EQ(first.records.size(), 2u * (3 * 2 + 2 + 2));  // two records of 3 points

        int8_t hflag = tr.hflag;
        // Wiped so that the checks below prove that rereadhead read the values again. hflag is
        // kept and compared with its old value.
        tr.anz = tr.hind = 0;
        tr.dt = tr.tmax = 0;
        // The stream stands at the end of the data here, so rereadhead has to go back to the
        // beginning itself and stop where readhead did.
        rereadhead(tr);
        EXPECT_EQ(streampos(tr.robodat), afterhead);
        EXPECT_EQ(tr.hflag, hflag);
        EXPECT_EQ(tr.anz, 3);
        EXPECT_EQ(tr.hind, hflag ? 4 : 0);
        EXPECT_EQ(tr.dt, 0.02);
        EXPECT_EQ(tr.tmax, 1.0);
        Pass second = readpass(tr);
        EXPECT_EQ(second.rpos, first.rpos);
        EXPECT_EQ(std::memcmp(second.hindp, first.hindp, sizeof first.hindp), 0);
        EXPECT_EQ(std::memcmp(second.ortalt, first.ortalt, sizeof first.ortalt), 0);
        EXPECT_EQ(second.records, first.records);
        closedat(tr);
    }
}

// The counts passed their limits on the first reading, but the file may hold others when it is
// read again. rereadhead must hold them between 0 and 50 once more, or the following reads would
// write past the arrays. Unlike readhead, it goes on to the header after too many obstacles, so
// anz becomes 50 as well.
TEST(Repeat, FileChangedInBetweenKeepsCountsInRange) {
    struct Change {
        std::string counts;
        int16_t hind;
        int16_t anz;
    };
    const Change changes[] = {{"99 99", 50, 50}, {"65537 70000", 50, 50}, {"-4 -4", 0, 0}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.counts);
        std::string name = writefile("changed.dat", "mit_Hindernis 2 2 1 .1 1  0 0 1 1 1 1  0.5 0 0 1 0");
        Traj tr{};
        ASSERT_EQ(opendat(tr, name.c_str()), OpenResult::ok);
        ASSERT_EQ(readhead(tr), HeadResult::ok);
        std::string big = "mit_Hindernis " + c.counts + " 1 .1 1\n";
        // With both counts at 50 the obstacles take 150 numbers, the start configuration 149 and a
        // record 150. The 2000 numbers are enough for all of them.
        for (int i = 0; i < 2000; ++i) big += "1.5 ";
        // Overwrites the file while tr still has it open, so the stream has to load the new
        // content when it goes back.
        writefile("changed.dat", big);
        rereadhead(tr);
        EXPECT_EQ(tr.hind, c.hind);
        EXPECT_EQ(tr.anz, c.anz);
        readhind(tr);
        readstart(tr);
        markpos(tr);
        // With anz = 0 there is no record to deliver, however many numbers follow.
        EXPECT_EQ(readrecord(tr), c.anz > 0);
        readcyclic(tr);
        closedat(tr);
    }
}

}  // namespace

// Bad input end to end: files that are empty, cut short, out of range, full
// of odd bytes or not files at all, each through both real programs with the
// outcome it must give (message and exit status, or a clean playback), and
// a file that changes between two passes of the repeat key. Every run has a
// time limit: a run that hangs fails.
//
// Where a file must read exactly like another one (a Ctrl-Z ends the data as
// the end of the file does; a token that cannot begin a number ends the data
// there; CR line ends are white space like LF), the two snapshots must be the
// same picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "tests/support/guardedrun.h"
#include "tests/support/runprog.h"
#include "tests/support/scenerun.h"
#include "viewer/driver.h"

using namespace std::string_literals;

namespace {

const std::string openmsg = "\nFehler beim Öffnen von ";
const std::string openend = "!  Falscher Dateiname?\n";
const std::string obstmsg = "\nAnzahl der Hindernispunkte ist zu groß! MAXHIND erhöhen!\n";
const std::string jointmsg = "\nAnzahl der Gelenke ist zu groß! MAXANZ erhöhen!\n";

// A complete file of mode 3 with a distance: 3 points, a square obstacle,
// two records; one section per string so that a fault can be put into each.
const std::string kw = "mit_H._und_Distanz\n";
const std::string count = "4\n";
const std::string header = "3 5 0.02 1.0\n";
const std::string obstacle = "1.0 0.5 1\n1.5 0.5 1\n1.5 1.0 1\n1.0 1.0 1\n";
const std::string start = "0 0\n0 0 1 0 2 0\n";
const std::string records =
    "0 0 1 0 1.995 0.0998 0 0.1 0.82 0.31\n0 0 1 0 1.980 0.199 0 0.2 0.79 0.28\n";
const std::string good = kw + count + header + obstacle + start + records;

// A periodic file whose replay runs until q@12.
const std::string periodic =
    "periodisch_mit_Hindernis\n0\n3 1 0.1 1\n0 0\n0 0 1 0 2 0\n"
    "0 0 1 0 1.9 0.5 0 0.2 0.5\n0 0 0.9 0.3 1.7 0.9 0.3 0.2 0.4\n0 0 0.8 0.5 1.4 1.2 0.5 0.2 0.3\n";

// What is read after a Ctrl-Z would move the arm far away.
const std::string junk = "\x1a 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7\n";

std::string replaceall(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
    return s;
}

// text with extra put in at the n-th character.
std::string insertat(const std::string& text, size_t n, const std::string& extra) {
    return text.substr(0, n) + extra + text.substr(n);
}

// A file without keyword for an arm of anz points (a complete start
// configuration and one record when anz is in range).
std::string armcount(long long anz) {
    std::string s = std::to_string(anz) + " 1 0.1 1\n";
    if (anz < 1 || anz > 50) return s;
    for (long long i = 0; i + 1 < anz; ++i) s += "0 ";
    for (long long i = 0; i < anz; ++i) s += std::to_string(0.05 * double(i)) + " 0 ";
    s += "\n";
    for (long long i = 0; i < anz; ++i) s += std::to_string(0.05 * double(i)) + " 0.1 ";
    for (long long i = 0; i + 1 < anz; ++i) s += "0.1 ";
    return s + "0.5\n";
}

// A file with obstacle for hind points around the arm.
std::string obstaclecount(long long hind) {
    std::string s = "mit_Hindernis\n" + std::to_string(hind) + "\n3 1 0.1 1\n";
    if (hind > 50) return s;
    for (long long i = 0; i < hind; ++i) s += std::to_string(-1 - 0.02 * double(i)) + " 1 1\n";
    return s + start + "0 0 1 0 1.9 0.5 0 0.2 0.5\n";
}

enum class Outcome { clean, obstacles, joints };

struct Row {
    std::string what;
    std::string text;
    Outcome outcome;
    std::optional<std::string> sameas;  // a file that must give the same picture
};

std::vector<Row> rows() {
    const std::string tenmb(10 << 20, '1');
    std::vector<Row> t = {
        {"empty file", "", Outcome::clean, {}},
        {"only white space", " \n\t\r\n  \n", Outcome::clean, std::string()},
        {"only a keyword, no line end", "mit_Hindernis", Outcome::clean, {}},
        {"a periodic keyword and nothing else", "periodisch_mit_Hindernis\n", Outcome::clean, {}},
        {"keyword and obstacle count, no header", kw + count, Outcome::clean, {}},
        {"header with letters", "3 abc 0.02 1\n" + start + records, Outcome::clean, std::string("3 ")},
        {"first token letters", "abc 3 5 0.02 1\n" + start, Outcome::clean, std::string()},
        {"nan as tmax", kw + count + "3 5 0.02 nan\n" + obstacle + start + records, Outcome::clean,
         kw + count + "3 5 0.02 "},
        {"NaN in the obstacle block", kw + count + header + "1.0 NaN 1\n" + start, Outcome::clean,
         kw + count + header + "1.0 "},
        {"Infinity in the start configuration", kw + count + header + obstacle + "0 Infinity\n" + records,
         Outcome::clean, kw + count + header + obstacle + "0 "},
        {"inf as a record's first number", good + "inf 0 1 0 2 0 0 0 0.5 0.3\n", Outcome::clean, good},
        {"-inf inside a record", good + "0 0 1 0 -inf 0 0 0 0.5 0.3\n", Outcome::clean,
         good + "0 0 1 0 -"},
        {"1e999 as tmax", kw + count + "3 5 0.02 1e999\n" + obstacle + start + records, Outcome::clean, {}},
        {"1e999 as dt", kw + count + "3 5 1e999 1\n" + obstacle + start + records, Outcome::clean, {}},
        {"1e999 and -1e999 in a record", good + "0 0 1 0 1e999 -1e999 0 1e999 -1e999 1e999\n",
         Outcome::clean, {}},
        {"1e-999 reads as 0", good + "0 0 1 0 1e-999 0 0 0 0.5 0.3\n", Outcome::clean,
         good + "0 0 1 0 0 0 0 0 0.5 0.3\n"},
        {"10 MB of digits as the first token", tenmb, Outcome::joints, {}},
        {"10 MB of letters as the first token", std::string(10 << 20, 'x'), Outcome::clean, std::string()},
        {"10 MB number of tiny value in a record", good + "0 0 1 0 0." + tenmb.substr(1) + "e-20000000 0 0 0 0.5 0.3\n",
         Outcome::clean, good + "0 0 1 0 0 0 0 0 0.5 0.3\n"},
        {"10 MB number beyond double in a record", good + "0 0 1 0 " + tenmb + " 0 0 0 0.5 0.3\n",
         Outcome::clean, good + "0 0 1 0 1e999 0 0 0 0.5 0.3\n"},
        {"a file of NUL bytes", std::string(4096, '\0'), Outcome::clean, std::string()},
        {"a NUL in the middle of a record", good + "0 0 1 \0 0 2 0 0 0 0.5 0.3\n"s + records,
         Outcome::clean, good + "0 0 1 "},
        {"CR-only line ends", replaceall(good, "\n", "\r"), Outcome::clean, good},
        {"CR LF line ends", replaceall(good, "\n", "\r\n"), Outcome::clean, good},
        {"Ctrl-Z inside the keyword", insertat(good, 6, junk), Outcome::clean, good.substr(0, 6)},
        {"Ctrl-Z after the keyword", kw + junk + count + header, Outcome::clean, kw},
        {"Ctrl-Z in the obstacle count", kw + "4" + junk, Outcome::clean, kw + "4"},
        {"Ctrl-Z in the header", kw + count + "3 5 " + junk + "0.02 1.0\n", Outcome::clean, kw + count + "3 5 "},
        {"Ctrl-Z in the obstacle block", kw + count + header + "1.0 0.5 1\n1.5" + junk + obstacle,
         Outcome::clean, kw + count + header + "1.0 0.5 1\n1.5"},
        {"Ctrl-Z in the start configuration", kw + count + header + obstacle + "0 0\n0 0 1" + junk + start,
         Outcome::clean, kw + count + header + obstacle + "0 0\n0 0 1"},
        {"Ctrl-Z inside a record", insertat(good, good.size() - 12, junk), Outcome::clean,
         good.substr(0, good.size() - 12)},
        {"Ctrl-Z after the last record", good + junk + records, Outcome::clean, good},
        {"Ctrl-Z ends a periodic file's replay", periodic + junk + "0 0 1 0 2 0 0 0 0.5\n", Outcome::clean, periodic},
    };
    for (long long n : {-1LL, 0LL, 50LL, 51LL, 32767LL, 65536LL, 1LL << 31}) {
        t.push_back({"anz " + std::to_string(n), armcount(n), n > 50 ? Outcome::joints : Outcome::clean, {}});
        t.push_back({"hind " + std::to_string(n), obstaclecount(n), n > 50 ? Outcome::obstacles : Outcome::clean, {}});
    }
    return t;
}

std::string expectedout(Outcome o) {
    switch (o) {
        case Outcome::clean: return "";
        case Outcome::obstacles: return obstmsg;
        case Outcome::joints: return jointmsg;
    }
    return "?";
}

// The file named lauf.dat in a directory of its own, so that two files
// compared by their pictures show the same name label; removed with its
// snapshot afterwards, as some of them are large.
struct Placed {
    std::string dir, file, snap;
    explicit Placed(const std::string& text)
        : dir(tempdir()), file(writefile(dir, "lauf.dat", text)), snap(dir + "/snap.bmp") {}
    ~Placed() {
        unlink(file.c_str());
        unlink(snap.c_str());
        rmdir(dir.c_str());
    }
};

// Start key, a q for a replay and the final key.
const std::string keys = "ARMPLOT_KEYS=x q@12 x";

GuardedResult runwithsnapshot(const char* prog, const Placed& p) {
    return guardedrun(prog, {p.file}, {{keys, "ARMPLOT_SNAPSHOT=" + p.snap}});
}

TEST(BadInput, TableThroughBothPrograms) {
    for (const Row& row : rows()) {
        Placed p(row.text);
        for (const char* prog : {"armplot1", "armplot"}) {
            SCOPED_TRACE(std::string(prog) + ": " + row.what);
            GuardedResult r = runwithsnapshot(prog, p);
            ASSERT_FALSE(r.hung);
            EXPECT_EQ(r.signal, 0) << r.err;
            EXPECT_EQ(r.status, row.outcome == Outcome::clean ? 0 : 1) << r.err;
            EXPECT_EQ(r.out, expectedout(row.outcome));
            EXPECT_EQ(r.err, "");
            if (!row.sameas) continue;
            Placed ref(*row.sameas);
            EXPECT_EQ(runwithsnapshot(prog, ref).status, 0);
            std::string a = readfile(p.snap), b = readfile(ref.snap);
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == b) << "the picture differs from that of the file it must read like";
        }
    }
}

TEST(BadInput, NotAFileOrNotReadable) {
    std::string dir = tempdir();
    std::string sub = dir + "/lauf.dat";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    for (const char* prog : {"armplot1", "armplot"}) {
        GuardedResult r = guardedrun(prog, {sub}, {{keys}});
        EXPECT_EQ(r.status, 1) << prog;
        EXPECT_EQ(r.out, openmsg + sub + openend) << prog;
    }
    if (!canswitchuser()) GTEST_SKIP() << "not run as root: cannot run the programs as user nobody";
    // As the unprivileged user nobody: a file of mode 000 in a directory
    // that nobody may enter cannot be read; the same file with mode 644 can.
    chmod(dir.c_str(), 0755);
    std::string f = writefile(dir, "geheim.dat", good);
    for (mode_t mode : {mode_t(0000), mode_t(0200), mode_t(0644)}) {
        ASSERT_EQ(chmod(f.c_str(), mode), 0);
        for (const char* prog : {"armplot1", "armplot"}) {
            SCOPED_TRACE(std::string(prog) + " mode " + std::to_string(mode));
            Guards g{{keys}};
            g.asnobody = true;
            GuardedResult r = guardedrun(prog, {f}, g);
            ASSERT_FALSE(r.hung);
            bool readable = mode == 0644;
            EXPECT_EQ(r.status, readable ? 0 : 1) << r.err;
            EXPECT_EQ(r.out, readable ? "" : openmsg + f + openend);
        }
    }
}

// Data that cannot be read again from the start (a FIFO with or without a
// writer, a pipe) or that never ends (devices such as zero and full) are
// refused by the viewer as a file that cannot be opened, and the checker
// calls them unreadable: the two agree. A regular file reached through
// /proc/self/fd is still a file. The devices are private nodes made in the
// test's folder.
TEST(BadInput, DataThatIsNotAFile) {
    std::string dir = tempdir();
    std::string lonely = dir + "/ohne-schreiber", fed = dir + "/mit-schreiber";
    ASSERT_EQ(mkfifo(lonely.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(fed.c_str(), 0644), 0);
    // The test holds the FIFO open for writing, with a whole file in it.
    int writer = open(fed.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, good.data(), good.size()), ssize_t(good.size()));
    // A pipe and a regular file the programs inherit, named by descriptor.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    ASSERT_EQ(write(pipefd[1], good.data(), good.size()), ssize_t(good.size()));
    int regular = open(writefile(dir, "lauf.dat", good).c_str(), O_RDONLY);
    ASSERT_GE(regular, 0);
    auto byfd = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
    struct Input {
        std::string what, path;
        bool readable;
    };
    std::vector<Input> inputs = {
        {"FIFO without a writer", lonely, false},
        {"FIFO with a writer and data", fed, false},
        {"pipe", byfd(pipefd[0]), false},
        {"regular file by descriptor", byfd(regular), true},
    };
    struct Node {
        const char* name;
        unsigned minor;
    };
    bool nodes = true;
    for (Node n : {Node{"zero", 5}, Node{"full", 7}, Node{"null", 3}}) {
        std::string path = dir + "/" + n.name;
        nodes = nodes && mknod(path.c_str(), S_IFCHR | 0644, makedev(1, n.minor)) == 0;
        if (nodes) inputs.push_back({std::string("character device ") + n.name, path, false});
    }
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.what);
        Guards g{{keys}};
        g.seconds = 20;
        for (const char* prog : {"armplot1", "armplot"}) {
            GuardedResult r = guardedrun(prog, {in.path}, g);
            ASSERT_FALSE(r.hung) << prog;
            EXPECT_EQ(r.status, in.readable ? 0 : 1) << prog;
            EXPECT_EQ(r.out, in.readable ? "" : openmsg + in.path + openend) << prog;
            EXPECT_EQ(r.err, "") << prog;
        }
        GuardedResult r = guardedrun("armplot-check", {in.path}, g);
        ASSERT_FALSE(r.hung) << "armplot-check";
        if (in.readable) {
            EXPECT_NE(r.status, 2) << r.out;
            EXPECT_NE(r.out.find(" Datensätze"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, in.path + ": Datei kann nicht gelesen werden: sie lässt sich nicht "
                             "wieder von vorn lesen (eine Pipe, eine FIFO oder ein Gerät)\n");
        }
    }
    close(writer);
    close(pipefd[0]);
    close(pipefd[1]);
    close(regular);
    if (!nodes) GTEST_SKIP() << "mknod not allowed here: the device cases were left out";
}

// A file rewritten by another program while the viewer shows it: before the
// repeat key (the head is read again from the changed file) or right after
// it (the next pass reads the changed body under the old head). The counts
// stay within the arrays and each pass ends.
struct Change {
    const char* what;
    bool beforerepeat;  // written before endplayback reads the repeat key
    std::string text;   // the file's new content
    int16_t anz, hind;  // the counts of the second pass
    int32_t records;    // records the second pass plays
};

// Rewrites the file in place, as an editor that keeps the file does: the
// viewer's open stream sees the new content.
void rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(BadInput, FileChangesBetweenTwoPasses) {
    std::string more = good;
    for (int i = 0; i < 3; ++i) more += "0 0 1 0.1 1.9 0.5 0 0.2 0.5 0.2\n";
    std::string toomany = kw + "70\n65536 5 0.02 1\n";
    for (int i = 0; i < 5000; ++i) toomany += "0.5 ";
    const Change changes[] = {
        {"grows by records before the repeat", true, more, 3, 4, 5},
        {"grows by records after the repeat", false, more, 3, 4, 5},
        {"counts beyond the limits before the repeat", true, toomany, 50, 50, 32},
        {"negative counts before the repeat", true, kw + "-3\n-1 5 0.02 1\n" + start + records, 0, 0, 0},
        {"shrinks to nothing before the repeat", true, "", 3, 4, 0},
        {"shrinks into the obstacle block after the repeat", false,
         good.substr(0, (kw + count + header).size() + 5), 3, 4, 0},
        {"shrinks into the first record after the repeat", false,
         good.substr(0, good.size() - records.size() + 9), 3, 4, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::string f = writefile(tempdir(), "lauf.dat", good);
        SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x w x x");
        drawscene(s.r);
        playback(s.r);
        EXPECT_EQ(s.r.play.nt, 2);
        if (c.beforerepeat) rewrite(f, c.text);
        ASSERT_EQ(endplayback(s.r), Next::repeat);
        if (!c.beforerepeat) rewrite(f, c.text);
        EXPECT_EQ(s.tr.anz, c.anz);
        EXPECT_EQ(s.tr.hind, c.hind);
        drawscene(s.r);
        playback(s.r);
        EXPECT_EQ(s.r.play.nt, c.records);
        EXPECT_EQ(endplayback(s.r), Next::on);
        EXPECT_FALSE(s.dev.con.closed) << "the final key ended the file, the script was not used up";
    }
}

// The programs' entry called twice in one process, as the fuzzer does: the
// second run, on an empty file, must draw what a fresh program draws, not
// the arm of the file before.
TEST(BadInput, ARunInTheSameProcessStartsFresh) {
    std::string dir = tempdir();
    std::string full = writefile(dir, "voll.dat", good);
    std::string empty = writefile(dir, "lauf.dat", "");
    std::string inprocess = dir + "/in.bmp", fresh = dir + "/fresh.bmp";
    setenv("ARMPLOT_SCREEN", "headless", 1);
    setenv("ARMPLOT_KEYS", "x x", 1);
    for (const std::string& f : {full, empty}) {
        setenv("ARMPLOT_SNAPSHOT", inprocess.c_str(), 1);
        std::vector<std::string> args{"armplot1", f};
        std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
        EXPECT_EQ(armplot_main(2, argv.data(), armplot1_deliverable), 0) << f;
    }
    GuardedResult r = guardedrun("armplot1", {empty}, {{"ARMPLOT_KEYS=x x", "ARMPLOT_SNAPSHOT=" + fresh}});
    EXPECT_EQ(r.status, 0);
    std::string a = readfile(inprocess), b = readfile(fresh);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the second run in the process shows traces of the first";
}

}  // namespace

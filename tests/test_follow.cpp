// Follow mode: the reader's complete-record rule and its notice of a
// replaced or shortened file, the device's change notification, and both
// programs end to end while this test, as the optimiser, writes the file
// piece by piece: records and numbers cut across two writes, a file
// replaced or cut short, several files, the key script's end, a long run's
// descriptors, watches and memory, and the cost and latency of waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/watch.h"
#include "plot/profile.h"
#include "tests/support/guardedrun.h"
#include "tests/support/runprog.h"
#include "trajectory/follow.h"
#include "trajectory/writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

double secondssince(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

void appendto(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}

// ---- the reader ----

// 3 points: a start configuration of 2 angles and 3 points, records of
// 3 points, 2 angles and the cost.
const std::string head = "3 5 0.02 1.0\n0 0\n0 0 1 0 2 0\n";
const std::string rec1 = "0 0 1 0 1.995 0.0998 0 0.1 0.82\n";

// A file opened and read up to its first record, as the scene leaves it.
struct Reader {
    std::unique_ptr<Traj> tr = std::make_unique<Traj>();
    std::string path;
    explicit Reader(const std::string& text) {
        path = writefile(tempdir(), "lauf.dat", text);
        EXPECT_EQ(opendat(*tr, path.c_str()), OpenResult::ok);
        readhead(*tr);
        readhind(*tr);
        readstart(*tr);
        markpos(*tr);
    }
};

TEST(FollowReader, ARecordIsTakenOnlyOnceItIsComplete) {
    struct Case {
        const char* what;
        std::string tail;     // what follows the head at first
        GrowRead first;
        std::string more;     // appended afterwards ("" for nothing)
        GrowRead second;      // the next reading after that
        double kosten;        // cost of the record taken, when one is
    };
    const GrowRead R = GrowRead::record, N = GrowRead::notyet, E = GrowRead::end;
    const Case cases[] = {
        {"nothing yet", "", N, rec1, R, 0.82},
        {"only line ends", "\n \n", N, rec1, R, 0.82},
        {"a complete record", rec1, R, "", N, 0.82},
        {"last number without white space", "0 0 1 0 1.995 0.0998 0 0.1 0.82", N, "5\n", R, 0.825},
        {"a number cut inside", "0 0 1 0 1.9", N, "95 0.0998 0 0.1 0.7\n", R, 0.7},
        {"numbers missing", "0 0 1 0 1.995 0.0998 0 0.1", N, " 0.6\n", R, 0.6},
        {"an exponent without digits", "0 0 1 0 1.995 0.0998 0 0.1 8e", N, "-1\n", R, 0.8},
        {"a sign alone", "-", N, "0 0 1 0 1.995 0.0998 0 0.1 0.5\n", R, 0.5},
        {"Ctrl-Z ends a number for good", "0 0 1 0 1.995 0.0998 0 0.1 0.82\x1a", R, "", E, 0.82},
        {"a record cut off by Ctrl-Z is taken as without following",
         "0 0 1 0 1.995 0.0998 0 0.1\x1a", R, "", E, 0},
        {"no number where a record begins", "x", E, "", E, 0},
        {"a record broken by a letter is taken as without following", "0 0 1 0 1.995 x", R, "", E, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader rd(head + c.tail);
        Traj& tr = *rd.tr;
        int64_t start = streampos(tr.robodat);
        EXPECT_EQ(readcomplete(tr), c.first);
        if (c.first == N) {
            EXPECT_EQ(streampos(tr.robodat), start) << "back at the record's start";
        }
        if (c.first == R && c.more.empty() && c.kosten != 0) {
            EXPECT_EQ(tr.kosten, c.kosten);
        }
        if (!c.more.empty()) appendto(rd.path, c.more);
        EXPECT_EQ(readcomplete(tr), c.second);
        if (c.second == R) {
            EXPECT_EQ(tr.kosten, c.kosten);
            EXPECT_EQ(tr.ort[2][0], 1.995);
        }
    }
}

TEST(FollowReader, RecordsBeyondTheBufferAndAGrowingTail) {
    // More than one buffer of complete records, then a record in pieces.
    std::string text = head;
    int n = 0;
    for (; text.size() < 3 * STREAMBUF; ++n)
        text += "0 0 1 0 1.5 0.5 0.1 0.2 " + std::to_string(n) + "\n";
    Reader rd(text + "0 0 1 0 1.5 0.5 0.1 0.2 12");
    Traj& tr = *rd.tr;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(readcomplete(tr), GrowRead::record) << i;
        ASSERT_EQ(tr.kosten, i);
    }
    EXPECT_EQ(readcomplete(tr), GrowRead::notyet);
    appendto(rd.path, "3");
    EXPECT_EQ(readcomplete(tr), GrowRead::notyet);
    appendto(rd.path, "\n");
    EXPECT_EQ(readcomplete(tr), GrowRead::record);
    EXPECT_EQ(tr.kosten, 123);
    EXPECT_EQ(readcomplete(tr), GrowRead::notyet);
}

TEST(FollowReader, FileReplacedOrCutShortUnderItsName) {
    Reader rd(head + rec1 + rec1);
    Traj& tr = *rd.tr;
    ASSERT_EQ(readcomplete(tr), GrowRead::record);
    ASSERT_EQ(readcomplete(tr), GrowRead::record);
    ASSERT_EQ(readcomplete(tr), GrowRead::notyet);
    const char* name = rd.path.c_str();
    EXPECT_EQ(filechange(tr, name), FileChange::same);
    appendto(rd.path, rec1);
    EXPECT_EQ(filechange(tr, name), FileChange::same) << "grown";
    int64_t read = tr.robodat.fdpos;
    ASSERT_EQ(truncate(name, read), 0);
    EXPECT_EQ(filechange(tr, name), FileChange::same) << "cut to what was read";
    ASSERT_EQ(truncate(name, read - 1), 0);
    EXPECT_EQ(filechange(tr, name), FileChange::truncated);
    ASSERT_EQ(truncate(name, 0), 0);
    EXPECT_EQ(filechange(tr, name), FileChange::truncated);
    // Replaced: another file moved onto the name; a gap without a file
    // counts as the same file until one is there again.
    std::string other = rd.path + ".neu";
    std::ofstream(other) << head;
    ASSERT_EQ(rename(other.c_str(), name), 0);
    EXPECT_EQ(filechange(tr, name), FileChange::replaced);
    ASSERT_EQ(opendat(tr, name), OpenResult::ok);
    EXPECT_EQ(filechange(tr, name), FileChange::same);
    ASSERT_EQ(unlink(name), 0);
    EXPECT_EQ(filechange(tr, name), FileChange::same) << "no file at the name for the moment";
    std::ofstream(rd.path) << head;
    EXPECT_EQ(filechange(tr, name), FileChange::replaced) << "created anew";
}

TEST(FollowReader, HeadIsCompleteOnlyWithItsLastNumberEnded) {
    // With keyword, obstacle block and start configuration; every cut of
    // it is incomplete until a byte follows the last number.
    const std::string full = "mit_Hindernis\n3\n3 5 0.02 1.0\n1 1 1\n2 1 1\n2 2 0\n0 0\n0 0 1 0 2 0\n";
    Reader rd(full);
    Traj& tr = *rd.tr;
    ASSERT_EQ(tr.hflag, 1);
    const size_t lastend = full.size() - 1;  // the line end behind the last number
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        ASSERT_EQ(truncate(rd.path.c_str(), 0), 0);
        appendto(rd.path, full.substr(0, cut));
        int64_t pos = -1;
        bool complete = headcomplete(tr, pos);
        EXPECT_EQ(complete, cut > lastend) << "cut at " << cut;
        if (complete) {
            EXPECT_EQ(pos, tr.rpos);
        }
    }
}

// Before the file is shown: every cut of a file's head, obstacle block and
// start configuration waits, a keyword cut short included (read whole it
// would be taken for a file without keyword); what ends for good does not.
TEST(FollowReader, AFileIsWaitedForUntilItsHeadIsComplete) {
    const std::string full = "mit_Hindernis\n3\n3 5 0.02 1.0\n1 1 1\n2 1 1\n2 2 0\n0 0\n0 0 1 0 2 0\n";
    std::string dir = tempdir();
    std::string path = dir + "/lauf.dat";
    auto tr = std::make_unique<Traj>();
    EXPECT_EQ(filewait(*tr, path.c_str()), FileWait::missing);
    EXPECT_EQ(filewait(*tr, dir.c_str()), FileWait::refused);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        writefile(dir, "lauf.dat", full.substr(0, cut));
        closedat(*tr);
        FileWait got = filewait(*tr, path.c_str());
        EXPECT_EQ(got, cut == full.size() ? FileWait::ready : FileWait::incomplete) << "cut at " << cut;
        EXPECT_EQ(streampos(tr->robodat), 0);
    }
    for (const char* ends : {"mit_Hindernis\n3\n3 5 x", "mit_Hindernis\n3\n3 5 0.02 1.0\n1 1\x1a"}) {
        writefile(dir, "lauf.dat", ends);
        closedat(*tr);
        EXPECT_EQ(filewait(*tr, path.c_str()), FileWait::ready) << ends;
    }
    closedat(*tr);
}

// Where the data end for good, line and column as the checker counts them.
TEST(FollowReader, WhereTheDataEndForGood) {
    struct Case {
        const char* tail;
        bool ctrlz;
        int64_t line, column;
        const char* token;
    };
    const Case cases[] = {
        {"x1 2 3\n", false, 4, 1, "x1"},
        {"0 0 1 0 2 0 0 0.1 0.5\n   -abc\n", false, 5, 4, "-abc"},
        {"0 0 1 0 2 0 0 0.1 0.5\n \x1a 7 7", true, 5, 2, ""},
        {"0 0 1 0 2 0 0 0.1 0.5\n0 0 1 0 2 0 0 0.1 0.5 ,5\n", false, 5, 23, ",5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        Reader rd(head + c.tail);
        Traj& tr = *rd.tr;
        GrowRead got;
        int64_t at;
        do {
            at = streampos(tr.robodat);
            got = readcomplete(tr);
        } while (got == GrowRead::record);
        ASSERT_EQ(got, GrowRead::end);
        DataEnd e = dataend(tr, at);
        EXPECT_EQ(e.ctrlz, c.ctrlz);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        EXPECT_STREQ(e.token, c.token);
        EXPECT_EQ(streampos(tr.robodat), at);
    }
}

// ---- the device's notification ----

TEST(FollowWatch, ChangesOfTheFileEndTheWaitOthersInTheFolderDoNot) {
    std::string dir = tempdir();
    std::string path = writefile(dir, "lauf.dat", head);
    FileWatch w;
    ASSERT_TRUE(watchstart(w, path.c_str()));
    EXPECT_TRUE(watching(w, path.c_str()));
    auto t = clock_type::now();
    EXPECT_FALSE(watchwait(w, 60)) << "nothing happened";
    EXPECT_GE(secondssince(t), 0.05);
    struct Change {
        const char* what;
        void (*make)(const std::string& dir, const std::string& path);
        bool ours;
    };
    const Change changes[] = {
        {"appended", [](const std::string&, const std::string& p) { appendto(p, rec1); }, true},
        {"cut short", [](const std::string&, const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 3), 0); }, true},
        {"another file of the folder",
         [](const std::string& d, const std::string&) { appendto(d + "/anders.dat", rec1); }, false},
        {"replaced by a move",
         [](const std::string& d, const std::string& p) {
             writefile(d, "neu.tmp", head);
             ASSERT_EQ(rename((d + "/neu.tmp").c_str(), p.c_str()), 0);
         },
         true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            c.make(dir, path);
        });
        t = clock_type::now();
        bool got = watchwait(w, c.ours ? 3000 : 200);
        double took = secondssince(t);
        writer.join();
        EXPECT_EQ(got, c.ours);
        if (c.ours) {
            EXPECT_LT(took, 1.0);
        } else {
            EXPECT_GE(took, 0.19) << "an event about another file ended the wait";
        }
        watchtake(w);
    }
    watchstop(w);
    EXPECT_FALSE(watching(w, path.c_str()));
    // Without notification the wait only runs out.
    t = clock_type::now();
    EXPECT_FALSE(watchwait(w, 30));
    EXPECT_GE(secondssince(t), 0.025);
}

// ---- the programs ----

// A program started in the background, headless, with its key script and
// snapshot; a program that hangs is ended after two minutes.
Started start(const std::string& prog, const std::vector<std::string>& args, const std::string& keys,
              const std::string& snapshot) {
    Guards g;
    g.env = {"ARMPLOT_KEYS=" + keys, "ARMPLOT_SNAPSHOT=" + snapshot};
    g.seconds = 120;
    return guardedstart(prog, args, g);
}

// Waits for the program to end; one that is still running after the given
// time is killed (status -1).
ProgResult finish(Started& r, double seconds) {
    GuardedResult g = guardedwait(r, seconds);
    return ProgResult{g.out, g.err, g.status};
}

// Where the program's open descriptor of the file stands (-1 when it has
// the file not open): how far it has read the file.
int64_t readpos(pid_t pid, const std::string& path) {
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code lec;
        if (std::filesystem::read_symlink(e.path(), lec).string() != path) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + e.path().filename().string());
        std::string key;
        int64_t pos = -1;
        while (info >> key)
            if (key == "pos:" && info >> pos) return pos;
    }
    return -1;
}

// Waits until the program has read the file up to size bytes; false after
// a few seconds.
bool waitread(pid_t pid, const std::string& path, int64_t size) {
    auto t = clock_type::now();
    while (readpos(pid, path) < size) {
        if (secondssince(t) > 10) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The CPU time the process has used, in clock ticks (utime + stime).
long cputicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 3 .. 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) rest >> field;
    rest >> utime >> stime;
    return utime + stime;
}

std::string generate(const std::string& dir, const std::string& name, const std::string& mode, int records,
                     int seed, int links = 4) {
    std::string path = dir + "/" + name;
    ProgResult gen = runprog("armplot-gen", {"--mode", mode, "--links", std::to_string(links), "--records",
                                             std::to_string(records), "--seed", std::to_string(seed), "--output", path});
    EXPECT_EQ(gen.status, 0) << gen.err;
    return readfile(path);
}

// The length of the head, obstacle block and start configuration with the
// line end behind them: where the first record begins, found by the reader.
size_t headlength(const std::string& text) {
    Reader rd(text);
    return size_t(rd.tr->rpos) + 1;
}

// Pieces of random length from..to, cut at any byte: inside numbers, right
// behind them, between them, at line ends.
std::vector<size_t> cutsfrom(size_t from, size_t to, size_t maxpiece, unsigned seed) {
    std::vector<size_t> cuts;
    unsigned x = seed;
    for (size_t at = from; at < to;) {
        x = x * 1103515245u + 12345u;
        at = std::min(to, at + 1 + (x >> 8) % maxpiece);
        cuts.push_back(at);
    }
    return cuts;
}

bool isdigitat(const std::string& s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Writes text[from..] to the file in pieces that end at the cuts. After
// each piece it waits until the program has read it, so that the program
// meets the end of every piece, and pauses a little (unless pause is off).
bool writepieces(pid_t pid, const std::string& path, const std::string& text, size_t from,
                 const std::vector<size_t>& cuts, bool pause = true) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return false;
    unsigned x = 7;
    bool ok = true;
    for (size_t cut : cuts) {
        ok = ok && write(fd, text.data() + from, cut - from) == ssize_t(cut - from);
        from = cut;
        struct stat st;
        fstat(fd, &st);
        ok = ok && waitread(pid, path, st.st_size);
        if (!ok) break;
        x = x * 1103515245u + 12345u;
        if (pause) std::this_thread::sleep_for(std::chrono::milliseconds((x >> 8) % 12));
    }
    close(fd);
    return ok;
}

// The picture of the complete file played without following: the file
// under the same base name (the scene shows it) in a folder of its own.
std::string plainpicture(const std::string& prog, const std::string& name, const std::string& text,
                         const std::vector<std::string>& extra, const std::string& keys) {
    std::string dir = tempdir();
    std::string path = writefile(dir, name, text);
    std::vector<std::string> args{path};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgResult res = runprog(prog, args, {"ARMPLOT_KEYS=" + keys, "ARMPLOT_SNAPSHOT=" + dir + "/bild.bmp"});
    EXPECT_EQ(res.status, 0) << res.out << res.err;
    return readfile(dir + "/bild.bmp");
}

// A key script that starts the playback and ends the following only after
// the file's end for good (a Ctrl-Z) has ended it, or after a long time.
const std::string FOLLOWKEYS = "x q@100000 x";

TEST(Follow, AFileWrittenInPiecesEndsAsTheCompleteFile) {
    struct Case {
        const char* prog;
        const char* mode;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"armplot1", "obstacle", {}},
        {"armplot1", "distance", {"/3"}},
        {"armplot1", "periodic", {"/2"}},
        {"armplot", "plain", {}},
        {"armplot", "convergence", {"/n"}},
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " " + c.mode);
        std::string dir = tempdir();
        std::string text = generate(dir, "voll.dat", c.mode, 30, int(++seed));
        std::string path = dir + "/lauf.dat";
        size_t first = headlength(text);
        std::vector<size_t> cuts = cutsfrom(first, text.size(), 90, seed);
        // The pieces end inside numbers and right behind them, too.
        bool inside = false, behind = false;
        for (size_t cut : cuts) {
            inside = inside || (isdigitat(text, cut - 1) && isdigitat(text, cut));
            behind = behind || (isdigitat(text, cut - 1) && text[cut] == ' ');
        }
        ASSERT_TRUE(inside && behind) << "choose another seed";
        writefile(dir, "lauf.dat", text.substr(0, first));
        std::vector<std::string> args{"--follow", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Started run = start(c.prog, args, FOLLOWKEYS, dir + "/bild.bmp");
        ASSERT_TRUE(waitread(run.pid, path, int64_t(first)));
        EXPECT_TRUE(writepieces(run.pid, path, text, first, cuts));
        appendto(path, "\x1a");
        ProgResult res = finish(run, 30);
        EXPECT_EQ(res.status, 0) << res.err;
        EXPECT_EQ(res.out, "");
        // The Ctrl-Z ended the following: standard error says where.
        size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(res.err, path + ":" + std::to_string(lines + 1) +
                               ":1: Strg-Z beendet die Daten: die Datei wird nicht weiter verfolgt\n");
        std::string followed = readfile(dir + "/bild.bmp");
        ASSERT_FALSE(followed.empty());
        EXPECT_TRUE(followed == plainpicture(c.prog, "lauf.dat", text, c.options, "x"))
            << "the followed picture differs from the complete file's";
    }
}

// The optimiser starts after the viewer: the file is not there yet, is
// empty, holds half the keyword or half the header. The viewer waits, and
// the picture is that of the complete file.
TEST(Follow, AFileThatComesLateOrBeginsHalfWrittenIsWaitedFor) {
    struct Case {
        const char* what;
        const char* mode;
        size_t first;  // bytes there when the viewer starts; npos: no file
    };
    const Case cases[] = {
        {"no file yet", "obstacle", std::string::npos},
        {"an empty file", "distance", 0},
        {"half the keyword", "obstacle", 8},
        {"half the header", "convergence", 30},
        {"no keyword, half the header", "plain", 3},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = tempdir();
        std::string text = generate(dir, "voll.dat", c.mode, 25, int(++seed));
        std::string path = dir + "/lauf.dat";
        if (c.first != std::string::npos) writefile(dir, "lauf.dat", text.substr(0, c.first));
        Started run = start("armplot1", {"--follow", path}, FOLLOWKEYS, dir + "/bild.bmp");
        // The viewer is waiting by now; the rest comes in two pieces, the
        // second with the records.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        size_t from = c.first == std::string::npos ? 0 : c.first;
        size_t mid = headlength(text) + 5;
        appendto(path, text.substr(from, mid - from));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        appendto(path, text.substr(mid) + "\x1a");
        ProgResult res = finish(run, 30);
        EXPECT_EQ(res.status, 0) << res.err;
        EXPECT_EQ(res.out, "");
        std::string followed = readfile(dir + "/bild.bmp");
        ASSERT_FALSE(followed.empty());
        EXPECT_TRUE(followed == plainpicture("armplot1", "lauf.dat", text, {}, "x"))
            << "the followed picture differs from the complete file's";
    }
}

// An optimiser of its own with the writer library, started after the
// viewer, one record every few milliseconds: each record is in the file
// when record() returns, so the viewer shows the run as it goes, and the
// picture is that of the complete file.
TEST(Follow, AProgramWithTheWriterLibraryIsWatchedWhileItWrites) {
    std::string dir = tempdir();
    std::string path = dir + "/lauf.dat";
    Started run = start("armplot1", {"--follow", path}, FOLLOWKEYS, dir + "/bild.bmp");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int64_t> sizes;
    {
        armplot::Writer w(path);
        w.head(armplot::Form::obstacle, 3, 4, 1, 0.01, 1.0);
        for (armplot::Point p : {armplot::Point{1.2, 1.2}, {1.6, 1.2}, {1.6, 1.6}, {1.2, 1.6}})
            w.obstacle_point(p.x, p.y, true);
        double a[2] = {0, 0};
        armplot::Point pts[3];
        auto arm = [&] {
            pts[0] = {0, 0};
            pts[1] = {std::cos(a[0]), std::sin(a[0])};
            pts[2] = {pts[1].x + std::cos(a[0] + a[1]), pts[1].y + std::sin(a[0] + a[1])};
        };
        arm();
        w.start(a, pts);
        for (int k = 0; k < 60; k++) {
            a[0] = 0.01 * k, a[1] = 0.02 * k;
            arm();
            w.record(pts, a, 1.0 - 0.009 * k);
            struct stat st;
            stat(path.c_str(), &st);
            sizes.push_back(st.st_size);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    for (size_t k = 1; k < sizes.size(); k++) EXPECT_GT(sizes[k], sizes[k - 1]) << "record " << k;
    std::string text = readfile(path);
    appendto(path, "\x1a");
    ProgResult res = finish(run, 30);
    EXPECT_EQ(res.status, 0) << res.err;
    std::string followed = readfile(dir + "/bild.bmp");
    ASSERT_FALSE(followed.empty());
    EXPECT_TRUE(followed == plainpicture("armplot1", "lauf.dat", text, {}, "x"))
        << "the followed picture differs from the complete file's";
}

// The following ends at a token that is no number: standard error names
// its line and column as the checker does, and a used-up script ends a
// wait for a file that never comes with the message of a missing file.
TEST(Follow, AnEndForGoodIsNamedWithLineAndColumn) {
    std::string dir = tempdir();
    std::string path = writefile(dir, "lauf.dat", head + rec1 + "0 0 1 0 x1 2 0 0.1 0.8\n");
    ProgResult res = runprog("armplot1", {"--follow", path}, {"ARMPLOT_KEYS=x q@50 x"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.err, path + ":5:9: »x1« ist keine Zahl: die Daten enden hier, die Datei wird nicht "
                              "weiter verfolgt\n");
    ProgResult check = runprog("armplot-check", {path});
    EXPECT_EQ(check.out.rfind(path + ":5:9: ", 0), 0u) << check.out;
    res = runprog("armplot1", {"--follow", dir + "/nie.dat"}, {"ARMPLOT_KEYS="});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.out, "\nFehler beim Öffnen von " + dir + "/nie.dat!  Falscher Dateiname?\n");
}

TEST(Follow, AReplacedOrShortenedFileStartsAnewWithoutStartKey) {
    struct Case {
        const char* prog;
        bool replace;  // else the file is cut to nothing and written anew
    };
    const Case cases[] = {{"armplot1", true}, {"armplot1", false}, {"armplot", true}, {"armplot", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + (c.replace ? " replaced" : " cut short"));
        std::string dir = tempdir();
        // The second run is shorter than the first, so a file cut short and
        // written anew is shorter than what was read whenever it is looked at.
        std::string first = generate(dir, "eins.dat", "distance", 30, 3);
        std::string second = generate(dir, "zwei.dat", "distance", 12, 4, 5);
        ASSERT_LT(second.size(), first.size());
        std::string path = writefile(dir, "lauf.dat", first);
        Started run = start(c.prog, {"--follow", path}, FOLLOWKEYS, dir + "/bild.bmp");
        ASSERT_TRUE(waitread(run.pid, path, int64_t(first.size())));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The new run's head comes in two pieces, cut inside a number of the
        // header; its records in pieces as before.
        size_t headcut = second.find('\n', second.find('\n') + 1) + 7;
        ASSERT_TRUE(second[headcut - 1] == '.' && isdigitat(second, headcut)) << "inside the header's dt";
        std::vector<size_t> cuts{headcut};
        std::vector<size_t> more = cutsfrom(headcut, second.size(), 120, 5);
        cuts.insert(cuts.end(), more.begin(), more.end());
        if (c.replace) {
            std::string tmp = writefile(dir, "lauf.neu", "");
            ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(truncate(path.c_str(), 0), 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(writepieces(run.pid, path, second, 0, cuts));
        appendto(path, "\x1a");
        ProgResult res = finish(run, 30);
        EXPECT_EQ(res.status, 0) << res.err;
        std::string followed = readfile(dir + "/bild.bmp");
        ASSERT_FALSE(followed.empty());
        // The first file's picture is painted over; a start key would have
        // taken the q of the key script and left the new records undrawn.
        EXPECT_TRUE(followed == plainpicture(c.prog, "lauf.dat", second, {}, "x"))
            << "the picture differs from that of the new run alone";
    }
}

TEST(Follow, SeveralFilesAreFollowedInTurnUntilQ) {
    std::string dir = tempdir();
    generate(dir, "a.dat", "obstacle", 20, 1);
    generate(dir, "b.dat", "convergence", 25, 2);
    std::string a = dir + "/a.dat", b = dir + "/b.dat";
    for (const char* prog : {"armplot1", "armplot"}) {
        SCOPED_TRACE(prog);
        // q comes some waits after the last record of each file.
        auto t = clock_type::now();
        ProgResult res = runprog(prog, {"--follow", a, b, "/n"},
                                 {"ARMPLOT_KEYS=x q@40 x x q@45 x", "ARMPLOT_SNAPSHOT=" + dir + "/f.bmp"});
        double took = secondssince(t);
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.out + res.err, "");
        EXPECT_LT(took, 10.0);
        res = runprog(prog, {a, b, "/n"}, {"ARMPLOT_KEYS=x x x x", "ARMPLOT_SNAPSHOT=" + dir + "/p.bmp"});
        EXPECT_EQ(res.status, 0);
        EXPECT_TRUE(readfile(dir + "/f.bmp") == readfile(dir + "/p.bmp"));
    }
}

TEST(Follow, AUsedUpKeyScriptEndsTheFollowing) {
    std::string dir = tempdir();
    generate(dir, "lauf.dat", "plain", 15, 1);
    std::string path = dir + "/lauf.dat";
    ProgResult res = runprog("armplot1", {"--follow", path},
                             {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/f.bmp"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.out + res.err, "");
    res = runprog("armplot1", {path}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/p.bmp"});
    EXPECT_TRUE(readfile(dir + "/f.bmp") == readfile(dir + "/p.bmp"));
}

TEST(Follow, OptionsStandBeforeTheFilesAndDoubleDashEndsThem) {
    std::string dir = tempdir();
    std::string path = writefile(dir, "lauf.dat", head + rec1);
    ProgResult none = runprog("armplot1", {});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::string openmsg = "\nFehler beim Öffnen von ";
    const Case cases[] = {
        {"no file after the option: the usage text", {"--follow"}, none.out, 0},
        {"the option twice", {"--follow", "--follow", path}, "", 0},
        {"-- ends the options", {"--", "--follow"}, openmsg + "--follow!  Falscher Dateiname?\n", 1},
        // Following, a missing file is waited for: an empty key script ends
        // the wait at once.
        {"after --follow too", {"--follow", "--", "--"}, openmsg + "--!  Falscher Dateiname?\n", 1},
        {"behind a file it is a file name", {path, "--follow"}, openmsg + "--follow!  Falscher Dateiname?\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool waits = c.args.size() == 3 && c.args[2] == "--";
        ProgResult res = runprog("armplot1", c.args, {waits ? "ARMPLOT_KEYS=" : "ARMPLOT_KEYS=x x"});
        EXPECT_EQ(res.out, c.out);
        EXPECT_EQ(res.status, c.status);
    }
}

// ---- a long run ----

// What a running program holds: its open descriptors, the inotify watches
// of all of them and its resident memory.
struct Holds {
    int fds = 0;
    int watches = 0;
    long rsskb = 0;
};

Holds holds(pid_t pid) {
    Holds h;
    std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        ++h.fds;
        std::ifstream info(proc + "/fdinfo/" + e.path().filename().string());
        for (std::string line; std::getline(info, line);) h.watches += line.rfind("inotify wd:", 0) == 0;
    }
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) h.rsskb = std::atol(line.c_str() + 6);
    return h;
}

// What the program holds once it has set up the given number of watches
// (or what it holds after 10 s).
Holds waitwatches(pid_t pid, int watches) {
    auto t = clock_type::now();
    Holds h = holds(pid);
    while (h.watches < watches && secondssince(t) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h = holds(pid);
    }
    return h;
}

// Waits until the program has gone back to the start of the file at path,
// as it does when it has noticed that the file was cut short.
bool waitrestart(pid_t pid, const std::string& path) {
    auto t = clock_type::now();
    while (readpos(pid, path) != 0) {
        if (secondssince(t) > 10) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(FollowLong, AThousandNewRunsAndAMillionRecordsKeepDescriptorsWatchesAndMemoryFlat) {
    // Four runs of 1000 records, taken in turn: 1001 files under one name,
    // the one before cut to nothing in place or replaced by a move every
    // other time, each written in pieces cut anywhere.
    const int files = 1001, records = 1000;
    std::string dir = tempdir();
    std::vector<std::string> texts;
    std::vector<size_t> heads;
    for (int k = 0; k < 4; ++k) {
        texts.push_back(generate(dir, "run" + std::to_string(k) + ".dat", "plain", records, k + 1, 2));
        heads.push_back(headlength(texts.back()));
    }
    std::string path = writefile(dir, "lauf.dat", texts[0].substr(0, heads[0]));
    Started run = start("armplot1", {"--follow", path}, "x q@2000000000 x", dir + "/bild.bmp");
    ASSERT_TRUE(waitread(run.pid, path, int64_t(heads[0])));
    Holds first, warm, middle, last;
    auto t = clock_type::now();
    for (int i = 0; i < files; ++i) {
        const std::string& text = texts[i % 4];
        size_t head = heads[i % 4];
        if (i > 0 && i % 2 == 1) {
            std::string tmp = writefile(dir, "lauf.neu", text.substr(0, head));
            ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
        } else if (i > 0) {
            ASSERT_EQ(truncate(path.c_str(), 0), 0);
            ASSERT_TRUE(waitrestart(run.pid, path)) << "file " << i << ": the cut was not noticed";
            appendto(path, text.substr(0, head));
        }
        ASSERT_TRUE(waitread(run.pid, path, int64_t(head))) << "file " << i << ": its head was not read";
        ASSERT_TRUE(writepieces(run.pid, path, text, head, cutsfrom(head, text.size(), 20000, unsigned(i) + 1),
                                false))
            << "file " << i << ": its records were not read";
        // The program has read the first file once its read position is at
        // the end; its watches come when it next waits there.
        if (i == 0) first = waitwatches(run.pid, 2);
        if (i == 10) warm = holds(run.pid);
        if (i == files / 2) middle = holds(run.pid);
        if (i == files - 1) last = holds(run.pid);
    }
    double took = secondssince(t);
    appendto(path, "\x1a");
    ProgResult res = finish(run, 30);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, "");
    // The Ctrl-Z behind the last file ended the following: standard error
    // says where.
    const std::string& lasttext = texts[(files - 1) % 4];
    size_t lines = size_t(std::count(lasttext.begin(), lasttext.end(), '\n'));
    EXPECT_EQ(res.err, path + ":" + std::to_string(lines + 1) +
                           ":1: Strg-Z beendet die Daten: die Datei wird nicht weiter verfolgt\n");
    for (const auto& [what, h] : {std::pair{"first file", first}, {"file 10", warm}, {"file 500", middle},
                                  {"last file", last}})
        std::printf("after the %s: %d descriptors, %d watches, VmRSS %ld kB\n", what, h.fds, h.watches, h.rsskb);
    std::printf("%d files of %d records followed in %.1f s\n", files, records, took);
    EXPECT_EQ(last.fds, first.fds);
    EXPECT_EQ(last.watches, first.watches);
    EXPECT_EQ(first.watches, 2) << "the file and its folder";
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer keeps freed memory back for a while; its leak check at
    // the end stands in for this there.
    EXPECT_LE(last.rsskb - warm.rsskb, 256) << "resident memory grew from file 10 on";
    EXPECT_LE(last.rsskb - middle.rsskb, 128) << "resident memory grew in the second half";
#endif
    std::string followed = readfile(dir + "/bild.bmp");
    ASSERT_FALSE(followed.empty());
    EXPECT_TRUE(followed == plainpicture("armplot1", "lauf.dat", texts[(files - 1) % 4], {}, "x"))
        << "the picture differs from that of the last file alone";
}

// ---- real time (label timing) ----

TEST(FollowTiming, WaitingCostsNoCpuAndQEndsItAfterItsPolls) {
    std::string dir = tempdir();
    generate(dir, "lauf.dat", "distance", 10, 1);
    std::string path = dir + "/lauf.dat";
    // 150 polls: 10 for the records, the rest waits of at most 20 ms.
    const int polls = 150;
    std::vector<Started> runs;
    for (const char* prog : {"armplot1", "armplot"})
        runs.push_back(start(prog, {"--follow", path}, "x q@" + std::to_string(polls) + " x", ""));
    auto t = clock_type::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<long> before;
    for (const Started& r : runs) before.push_back(cputicks(r.pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    long hz = sysconf(_SC_CLK_TCK);
    for (size_t i = 0; i < runs.size(); ++i) {
        long used = cputicks(runs[i].pid) - before[i];
        std::printf("CPU time while waiting 2 s: %ld ticks of 1/%ld s\n", used, hz);
        EXPECT_LE(used, hz / 25) << "more than 2 % of the time";  // 4 ticks at 100 Hz
    }
    for (Started& r : runs) {
        ProgResult res = finish(r, 20);
        EXPECT_EQ(res.status, 0);
    }
    double took = secondssince(t);
    std::printf("q after %d polls came after %.2f s\n", polls, took);
    EXPECT_LT(took, polls * 0.020 * 1.5 + 1.0);
}

TEST(FollowTiming, ANewRecordIsReadWithin100Milliseconds) {
    for (const char* prog : {"armplot1", "armplot"}) {
        SCOPED_TRACE(prog);
        std::string dir = tempdir();
        std::string text = generate(dir, "voll.dat", "obstacle", 25, 9);
        size_t first = headlength(text);
        std::string path = writefile(dir, "lauf.dat", text.substr(0, first));
        Started run = start(prog, {"--follow", path}, FOLLOWKEYS, dir + "/bild.bmp");
        ASSERT_TRUE(waitread(run.pid, path, int64_t(first)));
        int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        std::vector<double> ms;
        for (size_t at = first; at < text.size();) {
            size_t end = text.find('\n', at) + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the program waits
            auto t = clock_type::now();
            ASSERT_EQ(write(fd, text.data() + at, end - at), ssize_t(end - at));
            ASSERT_TRUE(waitread(run.pid, path, int64_t(end)));
            ms.push_back(secondssince(t) * 1000);
            at = end;
        }
        close(fd);
        appendto(path, "\x1a");
        ProgResult res = finish(run, 30);
        EXPECT_EQ(res.status, 0);
        // Read means drawn: the picture is that of the complete file.
        EXPECT_TRUE(readfile(dir + "/bild.bmp") == plainpicture(prog, "lauf.dat", text, {}, "x"));
        std::sort(ms.begin(), ms.end());
        std::printf("%s: %zu records, from the write to the read: median %.2f ms, max %.2f ms\n", prog,
                    ms.size(), ms[ms.size() / 2], ms.back());
        EXPECT_LT(ms.back(), 100.0);
    }
}

// --fit on a followed file that grows beyond its first fit: an arm that
// grows from 0.04 to 12 units, in records that run past tmax. The picture
// is fitted anew whenever an arm leaves the workspace or a record the time
// axis, so at the end the whole tip path lies in the workspace below the
// strip and still fills a good part of it, and the cost curve ends inside
// the strip.
TEST(Follow, FitIsTakenAgainWhenAnArmLeavesTheWorkspace) {
    const int n = 80;
    // tmax 20: the records run past the strip's time axis as well.
    std::string text = "mit_Hindernis\n1\n3 1 1 20\n0.01 0.01 0\n0 0\n0 0 0.02 0 0.04 0\n";
    std::vector<size_t> ends;
    for (int k = 0; k < n; ++k) {
        // The arm turns and grows until record 50 and stands after it.
        double a = 4.4 * std::min(k, 50) / 50.0, len = 0.02 * std::pow(300.0, std::min(k, 50) / 50.0);
        char rec[256];
        std::snprintf(rec, sizeof rec, "0 0 %.17g %.17g %.17g %.17g %.17g 0 0.1\n", len * std::cos(a),
                      len * std::sin(a), 2 * len * std::cos(a), 2 * len * std::sin(a), a);
        text += rec;
        ends.push_back(text.size());
    }
    for (const char* prog : {"armplot1", "armplot"}) {
        SCOPED_TRACE(prog);
        std::string dir = tempdir();
        std::string path = dir + "/lauf.dat";
        size_t first = ends[9];
        writefile(dir, "lauf.dat", text.substr(0, first));
        Started run = start(prog, {"--follow", "--fit", path}, FOLLOWKEYS, dir + "/bild.bmp");
        ASSERT_TRUE(waitread(run.pid, path, int64_t(first)));
        std::vector<size_t> cuts(ends.begin() + 10, ends.end());
        EXPECT_TRUE(writepieces(run.pid, path, text, first, cuts, false));
        appendto(path, "\x1a");
        ProgResult res = finish(run, 30);
        EXPECT_EQ(res.status, 0) << res.err;
        Picture pic;
        ASSERT_TRUE(readbmp4(dir + "/bild.bmp", pic));
        const Profile& pr = std::string(prog) == "armplot1" ? profile_svga : profile_vga;
        int l = pic.width, t = pic.height, r = -1, b = -1;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (pic.at(x, y) == 12) {  // tip path and base cross
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                }
        EXPECT_GT(t, pr.baserow) << "the tip path runs into the strip";
        EXPECT_GT(l, 0);
        EXPECT_LT(r, pic.width - 1);
        EXPECT_LT(b, pic.height - 1);
        EXPECT_GT(b - t, 0.4 * (pic.height - pr.baserow)) << "the path fills the workspace";
        int costright = -1;  // the cost curve ends inside the strip
        for (int y = 0; y <= pr.baserow; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (pic.at(x, y) == 14) costright = std::max(costright, x);
        EXPECT_GT(costright, pic.width / 2);
        EXPECT_LT(costright, pic.width - 1) << "the time axis is fitted to the last record";
    }
}

}  // namespace

// ---- standard input ----

namespace {

std::vector<std::string> filesin(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

// A program with a pipe as standard input, TMPDIR a folder of its own; the
// test writes the pipe's other end (writefd), closing it ends the input.
struct Piped {
    Started run;
    int writefd = -1;
};

Piped startpiped(const std::string& prog, const std::vector<std::string>& args, const std::string& dir,
                 const std::vector<std::string>& env) {
    int p[2];
    EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);  // the program holds no write end of its own
    Guards g;
    g.env = env;
    g.env.push_back("TMPDIR=" + dir + "/tmp");
    g.infd = p[0];
    Piped r;
    r.run = guardedstart(prog, args, g);
    close(p[0]);
    r.writefd = p[1];
    return r;
}

void send(int fd, const std::string& text) {
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
}

}  // namespace

// "-" reads standard input from a pipe as it reads a file: the repeat key
// and the periodic replay go back in it, the checker reads it twice, and
// nothing is left in TMPDIR. "./-" is a file named "-".
TEST(StandardInput, APipeReadsAsAFile) {
    std::string dir = tempdir();
    ASSERT_EQ(mkdir((dir + "/tmp").c_str(), 0700), 0);
    std::string text = generate(dir, "-", "periodic", 60, 9);
    const std::string keys = "ARMPLOT_KEYS=x w x x";
    ProgResult file = runprog("armplot1", {dir + "/./-"}, {keys, "ARMPLOT_SNAPSHOT=" + dir + "/file.bmp"});
    ASSERT_EQ(file.status, 0) << file.out;
    Piped v = startpiped("armplot1", {"-"}, dir, {keys, "ARMPLOT_SNAPSHOT=" + dir + "/pipe.bmp"});
    send(v.writefd, text.substr(0, 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(v.writefd, text.substr(100));
    close(v.writefd);
    ProgResult res = finish(v.run, 30);
    EXPECT_EQ(res.status, 0) << res.out << res.err;
    ASSERT_FALSE(readfile(dir + "/pipe.bmp").empty());
    EXPECT_TRUE(readfile(dir + "/pipe.bmp") == readfile(dir + "/file.bmp"));
    ProgResult checkfile = runprog("armplot-check", {dir + "/./-"});
    Piped c = startpiped("armplot-check", {"-"}, dir, {});
    send(c.writefd, text);
    close(c.writefd);
    ProgResult checkpipe = finish(c.run, 30);
    EXPECT_EQ(checkpipe.status, 0);
    EXPECT_EQ(dir + "/./" + checkpipe.out, checkfile.out);
    EXPECT_EQ(filesin(dir + "/tmp"), std::vector<std::string>{});
}

// Following "-", the copy grows as the pipe delivers: a head cut short and
// records that come later, and the picture is the complete file's.
TEST(StandardInput, FollowingAPipeShowsWhatArrives) {
    std::string dir = tempdir();
    ASSERT_EQ(mkdir((dir + "/tmp").c_str(), 0700), 0);
    std::string text = generate(dir, "-", "distance", 120, 4);
    ProgResult file = runprog("armplot1", {dir + "/./-"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/file.bmp"});
    ASSERT_EQ(file.status, 0) << file.out;
    Piped v = startpiped("armplot1", {"--follow", "-"}, dir,
                         {"ARMPLOT_KEYS=" + FOLLOWKEYS, "ARMPLOT_SNAPSHOT=" + dir + "/pipe.bmp"});
    size_t mid = headlength(text) + 40;
    send(v.writefd, text.substr(0, 12));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send(v.writefd, text.substr(12, mid - 12));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send(v.writefd, text.substr(mid) + "\x1a");
    ProgResult res = finish(v.run, 30);
    close(v.writefd);
    EXPECT_EQ(res.status, 0);
    ASSERT_FALSE(readfile(dir + "/pipe.bmp").empty());
    EXPECT_TRUE(readfile(dir + "/pipe.bmp") == readfile(dir + "/file.bmp"));
    size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(res.err, "-:" + std::to_string(lines + 1) +
                           ":1: Strg-Z beendet die Daten: die Datei wird nicht weiter verfolgt\n");
}

// The program driver end to end through the real programs: usage text, the
// file cycle, the failures with their messages and exit status, the option
// string and the headless interface (key scripts, snapshots).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/support/runprog.h"
#include "viewer/driver.h"

namespace {

// The part both usage texts share. It begins right behind "[file2]", so the test puts the program
// name in front, and only armplot1 has a further paragraph, on saving the picture, behind it.
const std::string usage_common =
    " [...] [/[n][Nr.]]' starten!\n\n"
    "File2, 3, ... für einen Vergleich mit File1 angeben!\n"
    "Der optionale Parameterstring enthält ein 'n' für "
    "Negativdarstellung des Bildes\n(Zum Ausdrucken!)\n"
    "und/oder\neine ganze Zahl, die angibt, alle wieviele "
    "Iterationsschritte der Roboterarm\ngezeichnet werden "
    "soll, ohne ihn wieder zu löschen (Taste 'c' zum "
    "Umschalten)!\n\n\n"
    "Für vorzeitiges Ende die Taste 'q' drücken!\n"
    "Für Zeitlupe die Tasten '0' bis '9' drücken!\n"
    "Für Wiederholung der Graphik die Taste 'w' drücken!\n";

// A call without arguments counts as a request for help: the text goes to standard output and the
// status is 0, not the 1 of a failed file.
TEST(Driver, UsageTextOfBothPrograms) {
    ProgResult a = runprog("armplot1", {});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, "\nSie müssen das Programm mit 'armplot1 file1 [file2]" + usage_common +
                         "Zum Abspeichern der Graphik in einer Bitmapdatei "
                         "namens filename.bmp am Ende\ndie Taste 's' drücken!\n");
    ProgResult b = runprog("armplot", {});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, "\nSie müssen das Programm mit 'armplot file1 [file2]" + usage_common);
    EXPECT_EQ(a.err + b.err, "");
}

// A small file without keyword: 3 points, two records.
const char* plainfile =
    "3 5 0.02 1.0\n0 0\n0 0 1 0 2 0\n"
    "0 0 1 0 1.995 0.0998 0 0.1 0.82\n0 0 1 0 1.980 0.199 0 0.2 0.79\n";

// A file that ends right after its counts: counts(50, 3) gives the keyword line, then "50", then
// "3 1 0.1 1", with no obstacle points, start position or records. The tests of the limits
// therefore depend on the header alone, and an accepted count must also survive the missing rest.
std::string counts(int hind, int anz) {
    return "mit_Hindernis\n" + std::to_string(hind) + "\n" + std::to_string(anz) + " 1 0.1 1\n";
}

// Only the beginning of the message; each case appends the file name as the program was given it
// and the closing question. The two messages on the limits are complete as they stand.
const std::string openmsg = "\nFehler beim Öffnen von ";
const std::string obstmsg = "\nAnzahl der Hindernispunkte ist zu groß! MAXHIND erhöhen!\n";
const std::string jointmsg = "\nAnzahl der Gelenke ist zu groß! MAXANZ erhöhen!\n";

// One run of armplot1. The output is compared whole, so a case also proves that nothing is printed
// besides its message and that a file accepted earlier in the same run stays silent.
struct FailCase {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file of the fixture dir
    std::string out;
    int status;
};

TEST(Driver, FailuresAndTheFileCycle) {
    std::string dir = tempdir();
    writefile(dir, "ok.dat", plainfile);
    writefile(dir, "h50.dat", counts(50, 3));
    writefile(dir, "h51.dat", counts(51, 3));
    writefile(dir, "a50.dat", counts(0, 50));
    writefile(dir, "a51.dat", counts(0, 51));
    // Both counts break their limit, so the message that appears shows which test is made first.
    writefile(dir, "both51.dat", counts(51, 51));
    writefile(dir, "a65537.dat", "65537 1 0.1 1\n");
    writefile(dir, "h65536.dat", counts(65536, 3));
    // One more than the largest signed 32-bit value. Wrapped, it would be -2147483648, which a
    // plain test for more than 50 would let through.
    writefile(dir, "a2p31.dat", "2147483648 1 0.1 1\n");
    // On Linux fopen can open a directory for reading and only the first read fails, so a driver
    // that checks nothing but the result of fopen would miss this case.
    mkdir((dir + "/adir").c_str(), 0755);
    // The cases with a slash fix when an argument is the option string: "/n5" counts as one when
    // it is last and follows a file, whereas "/n" on its own and "/7" between two files are opened
    // as files. The leading slash alone does not decide, since an absolute path in last place is
    // still a file.
    const FailCase cases[] = {
        {"a missing file", {"@missing"}, openmsg + dir + "/missing!  Falscher Dateiname?\n", 1},
        {"a directory", {"@adir"}, openmsg + dir + "/adir!  Falscher Dateiname?\n", 1},
        {"single /n is a file name", {"/n"}, openmsg + "/n!  Falscher Dateiname?\n", 1},
        {"50 obstacle points are accepted", {"@h50.dat"}, "", 0},
        {"51 obstacle points", {"@h51.dat"}, obstmsg, 1},
        {"50 points of the arm are accepted", {"@a50.dat"}, "", 0},
        {"51 points of the arm", {"@a51.dat"}, jointmsg, 1},
        {"both 51: the obstacle test comes first", {"@both51.dat"}, obstmsg, 1},
        {"65537 does not wrap to 1", {"@a65537.dat"}, jointmsg, 1},
        {"65536 obstacle points do not wrap to 0", {"@h65536.dat"}, obstmsg, 1},
        {"2^31 points", {"@a2p31.dat"}, jointmsg, 1},
        {"second file fails after the first was shown", {"@ok.dat", "@a51.dat"}, jointmsg, 1},
        {"files after a failing file are never opened",
         {"@ok.dat", "@missing", "@a51.dat"}, openmsg + dir + "/missing!  Falscher Dateiname?\n", 1},
        {"an option string in the middle is a file", {"@ok.dat", "/7", "@ok.dat"},
         openmsg + "/7!  Falscher Dateiname?\n", 1},
        {"option string after one file", {"@ok.dat", "/n5"}, "", 0},
        {"an absolute path as the last argument is a file", {"@ok.dat", "@missing"},
         openmsg + dir + "/missing!  Falscher Dateiname?\n", 1},
        {"option string after two files", {"@ok.dat", "@ok.dat", "/7"}, "", 0},
    };
    for (const FailCase& c : cases) {
        std::vector<std::string> args;
        // "@h50.dat" becomes the fixture directory, a slash and "h50.dat"; arguments such as "/n5"
        // are passed on unchanged.
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir + "/" + a.substr(1) : a);
        // Enough keys for every file; the rest of the script is never used.
        ProgResult r = runprog("armplot1", args, {"ARMPLOT_KEYS=x x x x x x"});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// Three files are given although no key is there for even the first: running out of keys is a
// normal end of the whole run, with status 0 and no message.
TEST(Driver, UsedUpScriptEndsTheRunCleanly) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "ok.dat", plainfile);
    // No key at all: the start key read finds the keyboard gone.
    for (const char* prog : {"armplot1", "armplot"}) {
        ProgResult r = runprog(prog, {f, f, f});
        EXPECT_EQ(r.status, 0) << prog;
        EXPECT_EQ(r.out + r.err, "") << prog;
    }
}

TEST(Driver, BadEnvironmentIsReportedBeforeDrawing) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "ok.dat", plainfile);
    std::string snap = dir + "/snap.bmp";
    // The first key is valid and only the second is not. A script checked key by key while running
    // would have drawn the file before it met "zz", so the whole script has to be checked first.
    ProgResult r = runprog("armplot1", {f}, {"ARMPLOT_KEYS=x zz", "ARMPLOT_SNAPSHOT=" + snap});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'zz'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    struct stat st;
    EXPECT_NE(stat(snap.c_str(), &st), 0) << "nothing is drawn, no snapshot";
    r = runprog("armplot", {f}, {"ARMPLOT_SCREEN=vga"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'vga'"), std::string::npos) << r.err;
    // The key script is valid here, so the status 1 can only come from the renderer's name.
    r = runprog("armplot", {f}, {"ARMPLOT_RENDERER=opengl", "ARMPLOT_KEYS=x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ARMPLOT_RENDERER: unbekannter Wert 'opengl'"), std::string::npos) << r.err;
}

TEST(Driver, KeyScriptFromAFile) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "ok.dat", plainfile);
    std::string snap = dir + "/snap.bmp";
    // Newline, tab and blank all separate keys: this is x, s, x. The s saves the picture, which
    // shows as two bells on standard output.
    std::string keyfile = writefile(dir, "keys", "x\n\ts x\n");
    std::string badkeys = writefile(dir, "badkeys", "x zz\n");
    mkdir((dir + "/keydir").c_str(), 0755);
    struct KeyCase {
        const char* what;
        std::vector<std::string> env;
        std::string out, err;  // err: a part of standard error
        int status;
    };
    const std::string unreadable = "ARMPLOT_KEYS_FILE: die Datei '" + dir;
    // The last two cases name a key file that would fail if it were read. They end with status 0,
    // so ARMPLOT_KEYS wins as soon as it is set, even to nothing.
    const KeyCase cases[] = {
        {"the file's keys are typed", {"ARMPLOT_KEYS_FILE=" + keyfile}, "\a\a", "", 0},
        {"a bad key in the file", {"ARMPLOT_KEYS_FILE=" + badkeys}, "", "'zz'", 1},
        {"a missing file", {"ARMPLOT_KEYS_FILE=" + dir + "/fehlt"}, "",
         unreadable + "/fehlt' kann nicht gelesen werden\n", 1},
        {"a directory", {"ARMPLOT_KEYS_FILE=" + dir + "/keydir"}, "",
         unreadable + "/keydir' kann nicht gelesen werden\n", 1},
        {"ARMPLOT_KEYS goes first", {"ARMPLOT_KEYS=x x", "ARMPLOT_KEYS_FILE=" + dir + "/fehlt"}, "", "", 0},
        {"an empty ARMPLOT_KEYS too", {"ARMPLOT_KEYS=", "ARMPLOT_KEYS_FILE=" + badkeys}, "", "", 0},
    };
    for (const KeyCase& c : cases) {
        // A snapshot left by the case before would pass for one of this run. In the first round
        // there is nothing to remove, and the result is ignored.
        unlink(snap.c_str());
        std::vector<std::string> env = c.env;
        env.push_back("ARMPLOT_SNAPSHOT=" + snap);
        ProgResult r = runprog("armplot1", {f}, env);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what << ": the bells of the saved picture";
        // An empty text is found in any string, so the search below would accept every message; a
        // case without an expected error has to compare for equality instead.
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << c.what;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        struct stat st;
        EXPECT_EQ(stat(snap.c_str(), &st) == 0, c.status == 0) << c.what << ": snapshot only of a run";
    }
    // A file without end (the zero device) is cut off at 64 MiB.
    std::string zero = dir + "/zero";
    // Making a device node needs privileges that a test run often lacks. The cases above have been
    // checked by then, so skipping here gives up only the size limit.
    if (mknod(zero.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) GTEST_SKIP() << "mknod not allowed here";
    // The device never reports an end of file, so without the limit the reading would not finish.
    // The message is about the length and not about a bad key, so the size is judged before the
    // keys are.
    ProgResult r = runprog("armplot1", {f}, {"ARMPLOT_KEYS_FILE=" + zero});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nARMPLOT_KEYS_FILE: die Datei '" + zero + "' ist länger als 64 MiB, zu lang für eine "
                     "Tastenfolge\n");
}

// More file arguments than a 16-bit count holds: each one is opened and
// shown in turn with its own keys (from a key file, since such a script
// does not fit the environment). The last file differs from the others, so
// the picture shows whether it was drawn; a missing last file must be named.
TEST(Driver, EveryOneOfTensOfThousandsOfFiles) {
    std::string dir = tempdir();
    std::string p = writefile(dir, "p", plainfile);
    // The arm of p mirrored to negative x, so that its drawing falls where p leaves the background
    // showing.
    std::string q = writefile(dir, "q",
                              "3 5 0.02 1.0\n0 0\n0 0 -1 0 -2 0\n0 0 -1 0 -1.995 -0.0998 0 -0.1 0.82\n");
    std::string snap = dir + "/snap.bmp", refsnap = dir + "/ref.bmp", keys = dir + "/keys";
    // Each argument costs its characters, a closing NUL and a pointer; the 65536 bytes on top are
    // for the environment and the rest. A path of 20 characters with 8-byte pointers needs 40000 *
    // 29 + 65536 = 1225536 bytes. An unknown limit is reported as -1 and skips too.
    if (sysconf(_SC_ARG_MAX) < long(40000 * (p.size() + 1 + sizeof(char*)) + 65536))
        GTEST_SKIP() << "the argument space is too small for 40000 file names";
    // Four bytes per file: 32768 files make 131072 bytes, which is already the most Linux takes
    // for one environment string with 4 KiB pages. The same file is overwritten on each call, so
    // it must be called before the run it is meant for.
    auto keyfile = [&](int files) {
        std::string k;
        for (int i = 0; i < files; ++i) k += "x x\n";
        writefile(dir, "keys", k);
    };
    for (const char* prog : {"armplot1", "armplot"}) {
        // Left of the file-name column the picture is that of p and q.
        const int width = std::string(prog) == "armplot1" ? 900 : 530;
        Picture ref, ponly, pic;
        ASSERT_EQ(runprog(prog, {p, q}, {"ARMPLOT_KEYS=x x x x", "ARMPLOT_SNAPSHOT=" + refsnap}).status, 0);
        ASSERT_TRUE(readbmp4(refsnap, ref));
        // Overwrites the snapshot of p and q, which is why that one was read into ref first.
        ASSERT_EQ(runprog(prog, {p}, {"ARMPLOT_KEYS=x x", "ARMPLOT_SNAPSHOT=" + refsnap}).status, 0);
        ASSERT_TRUE(readbmp4(refsnap, ponly));
        auto sameleft = [&](const Picture& a, const Picture& b) {
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < width; ++x)
                    if (a.at(x, y) != b.at(x, y)) return false;
            return true;
        };
        // If q left no trace in the compared part, the comparison below would hold even for a run
        // that stopped before its last file.
        ASSERT_FALSE(sameleft(ref, ponly)) << "q must show in the picture";
        // 32768 is the first count beyond a signed 16-bit integer; 40000 would become 40000 -
        // 65536 = -25536 there.
        for (int files : {32768, 40000}) {
            SCOPED_TRACE(std::string(prog) + ", " + std::to_string(files) + " files");
            std::vector<std::string> args(files - 1, p);
            args.push_back(q);
            keyfile(files);
            ProgResult r = runprog(prog, args, {"ARMPLOT_KEYS_FILE=" + keys, "ARMPLOT_SNAPSHOT=" + snap});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out + r.err, "");
            ASSERT_TRUE(readbmp4(snap, pic));
            EXPECT_TRUE(sameleft(pic, ref)) << "the last file is drawn over the others";
            // The missing file takes the place of q and needs no keys, so the script is written
            // for one file less. Its name in the message shows that the run got through all the
            // files before it.
            args.back() = dir + "/fehlt";
            keyfile(files - 1);
            r = runprog(prog, args, {"ARMPLOT_KEYS_FILE=" + keys});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, openmsg + dir + "/fehlt!  Falscher Dateiname?\n");
        }
    }
}

TEST(Driver, SnapshotOnEveryCloseAndItsFailure) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "ok.dat", plainfile);
    std::string a51 = writefile(dir, "a51.dat", counts(0, 51));
    std::string snap = dir + "/snap.bmp";
    // The error path closes the screen first: the first file's picture.
    ProgResult r = runprog("armplot1", {f, a51}, {"ARMPLOT_KEYS=x x", "ARMPLOT_SNAPSHOT=" + snap});
    EXPECT_EQ(r.status, 1);
    Picture pic;
    ASSERT_TRUE(readbmp4(snap, pic));
    EXPECT_EQ(pic.width, 1024);
    EXPECT_EQ(pic.height, 768);
    EXPECT_EQ(pic.at(512, 140), 15) << "time axis in white";
    // The same snapshot path again: the width of 640 shows that this run replaced the picture of
    // 1024 by its own.
    r = runprog("armplot", {f}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + snap});
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(readbmp4(snap, pic));
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.at(320, 87), 15);
    // A snapshot that cannot be written: a message, and the batch run ends
    // with status 1 so that a script can tell.
    r = runprog("armplot", {f}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/no/such/dir/s.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("s.bmp"), std::string::npos) << r.err;
}

// The background colour tells the scheme: 15 is the negative one, 0 the normal one. The n counts
// only directly behind the slash, so "/5n" stays normal. Quitting with q still leaves a snapshot
// to look at.
TEST(Driver, NegativeSchemeFromTheOptionString) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "ok.dat", plainfile);
    std::string snap = dir + "/snap.bmp";
    struct {
        const char* opt;
        int background;
    } cases[] = {{"/n", 15}, {"/n12", 15}, {"/5n", 0}, {"/", 0}, {"/x", 0}};
    for (const auto& c : cases) {
        ProgResult r = runprog("armplot1", {f, c.opt}, {"ARMPLOT_KEYS=q", "ARMPLOT_SNAPSHOT=" + snap});
        EXPECT_EQ(r.status, 0) << c.opt;
        Picture pic;
        ASSERT_TRUE(readbmp4(snap, pic)) << c.opt;
        EXPECT_EQ(pic.at(700, 500), c.background) << c.opt;
    }
}

// After an optional small n the rest is read as strtol reads it: blanks and a sign may lead, the
// first other character ends the number, and no number gives 0. In "/nn3" the first n is taken and
// "n3" is no number, so weg is 0; in "/5n" the 5 is taken and the n ignored. Values beyond 32 bits
// stop at the nearest limit instead of wrapping.
TEST(Driver, OptionString) {
    struct {
        const char* opt;
        int8_t negja;
        int32_t weg;
    } cases[] = {
        {"/n", 1, 0},    {"/5n", 0, 5},   {"/n12", 1, 12},  {"/", 0, 0},       {"/x", 0, 0},
        {"/-4", 0, -4},  {"/+4", 0, 4},   {"/ 7", 0, 7},    {"/nn3", 1, 0},    {"/N3", 0, 0},
        {"/99999999999", 0, INT32_MAX},   {"/-99999999999", 0, INT32_MIN},
    };
    for (const auto& c : cases) {
        Options o = parseoptions(c.opt);
        EXPECT_EQ(o.negja, c.negja) << c.opt;
        EXPECT_EQ(o.weg, c.weg) << c.opt;
    }
}

// The name begins behind the last slash or backslash. A colon does not separate, so a drive letter
// without a backslash stays in the name, and a path that ends in a slash gives an empty string.
TEST(Driver, BaseName) {
    EXPECT_STREQ(basename_of("D:\\DATEN\\LAUF1.DAT"), "LAUF1.DAT");
    EXPECT_STREQ(basename_of("A:LAUF1.DAT"), "A:LAUF1.DAT");
    EXPECT_STREQ(basename_of("runs/lauf1.dat"), "lauf1.dat");
    EXPECT_STREQ(basename_of("LAUF1.DAT"), "LAUF1.DAT");
    EXPECT_STREQ(basename_of("dir/"), "");
}

}  // namespace

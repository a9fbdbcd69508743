// Playback and end of playback on the framebuffer: the arm erased or kept,
// the keys, the curves at the rows and columns the mappings give, the
// periodic closing line and replay, and the repeat key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/support/runprog.h"
#include "tests/support/scenerun.h"

namespace {

// Header of a file without keyword: 3 points, tjmp 1, dt 1, tmax 8; start
// arm along the x axis. Records: the arm turns about its base in steps.
std::string armfile(int records, const char* keyword = nullptr, int hind = 0) {
    std::string s;
    if (keyword) s += std::string(keyword) + "\n" + std::to_string(hind) + "\n";
    s += "3 1 1 8\n0 0\n0 0 1 0 2 0\n";
    for (int k = 0; k < records; ++k) {
        double a = 0.3 * (k + 1);
        char rec[256];
        std::snprintf(rec, sizeof rec, "0 0 %.17g %.17g %.17g %.17g %.17g 0 %.17g%s\n", std::cos(a),
                      std::sin(a), 2 * std::cos(a), 2 * std::sin(a), a, 0.1 * k,
                      keyword && std::string(keyword).find("und") != std::string::npos ? " 0.2" : "");
        s += rec;
    }
    return s;
}

Pt tipat(const SceneRun& s, int k) {
    double a = 0.3 * (k + 1);
    return screenpoint(s.r.scales, 2 * std::cos(a), 2 * std::sin(a));
}

// Midpoint of the second link of record k: on the arm, off the tip path.
Pt armat(const SceneRun& s, int k) {
    double a = 0.3 * (k + 1);
    return screenpoint(s.r.scales, 1.5 * std::cos(a), 1.5 * std::sin(a));
}

// Whether colour c is within one pixel of p: a mapped point lies on its
// line only up to the truncation of the line's ends.
bool near(const SceneRun& s, Pt p, int c) { return countcolour(s, p.x - 1, p.y - 1, p.x + 1, p.y + 1, c) > 0; }

void play(SceneRun& s) {
    drawscene(s.r);
    playback(s.r);
}

TEST(Playback, CurvesAtTheMappedRowsAndColumns) {
    std::string f = writefile(tempdir(), "c.dat", armfile(6));
    for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
        SceneRun& s = scenerun(*del, f, 1, 0, "x");
        play(s);
        double tf = del->profile->timewidth / 8;
        // First record: the cost line is a single pixel at x = 0.
        EXPECT_EQ(px(s, 0, costrow(s.r.scales, 0.0)), 14) << del->program;
        for (int k = 1; k < 6; ++k) {
            int x = static_cast<int>(k * tf);
            EXPECT_EQ(px(s, x, costrow(s.r.scales, 0.1 * k)), 14) << del->program << " cost " << k;
            EXPECT_EQ(px(s, x, anglerow(s.r.scales, 0.3 * (k + 1))), 9) << del->program << " joint 1 " << k;
        }
        EXPECT_EQ(s.r.play.nt, 6);
        EXPECT_DOUBLE_EQ(s.r.play.t, 6.0);
    }
}

TEST(Playback, EraseModeKeepsOnlyTheLastArm) {
    std::string f = writefile(tempdir(), "e.dat", armfile(5));
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x");
    play(s);
    Pt start = screenpoint(s.r.scales, 1.5, 0);
    EXPECT_EQ(px(s, start.x, start.y), 0) << "start configuration painted over";
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(near(s, armat(s, k), 15)) << k;
    EXPECT_TRUE(near(s, armat(s, 4), 15));
    EXPECT_EQ(px(s, tipat(s, 4).x, tipat(s, 4).y), 15) << "tip pixel";
    Pt mid = screenpoint(s.r.scales, std::cos(0.75) * 2 * std::cos(0.15), std::sin(0.75) * 2 * std::cos(0.15));
    EXPECT_TRUE(near(s, mid, 12)) << "tip path between records 1 and 2";
}

struct KeepCase {
    int32_t weg;
    const char* keys;
    bool kept[6];  // arm of record k on the screen at the end
};

TEST(Playback, KeepModesAndTheToggle) {
    const KeepCase cases[] = {
        {1, "x", {1, 1, 1, 1, 1, 1}},
        {-3, "x", {1, 0, 0, 1, 0, 0}},     // every third arm, like 3
        {3, "x", {1, 0, 0, 1, 0, 0}},
        {1, "x c@3", {1, 0, 0, 0, 0, 1}},  // erase mode from the third record on
        {1, "c", {0, 0, 0, 0, 0, 1}},      // 'c' as start key: erase mode
        {0, "x c@2", {0, 0, 0, 0, 0, 1}},  // without interval both states erase
        {1, "x c@2 c@4", {0, 0, 1, 1, 1, 1}},  // record 0 erased at record 1
    };
    std::string f = writefile(tempdir(), "k.dat", armfile(6));
    for (const KeepCase& c : cases) {
        SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, c.keys, c.weg);
        play(s);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(near(s, armat(s, k), 15), c.kept[k])
                << "weg " << c.weg << " keys '" << c.keys << "' record " << k;
        }
        Pt start = screenpoint(s.r.scales, 1.5, 0);
        bool erased_first = c.keys[0] == 'c' || c.weg == 0;
        EXPECT_EQ(px(s, start.x, start.y), erased_first ? 0 : 10) << c.keys;
    }
}

TEST(Playback, QuitAtTheStartAndMidRun) {
    std::string f = writefile(tempdir(), "q.dat", armfile(6));
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "q");
    play(s);
    EXPECT_EQ(s.r.play.quit, 1);
    EXPECT_EQ(s.r.play.nt, 0);
    EXPECT_EQ(countcolour(s, 429, 730, 620, 739, 15), 0) << "prompt erased";
    EXPECT_FALSE(near(s, armat(s, 0), 15)) << "no arm";
    EXPECT_EQ(countcolour(s, 1, 30, 1023, 250, 9), 0) << "no angle curve";

    SceneRun& m = scenerun(armplot1_deliverable, f, 1, 0, "x q@3");
    play(m);
    EXPECT_EQ(m.r.play.quit, 1);
    EXPECT_EQ(m.r.play.nt, 2);
}

TEST(Playback, DigitKeysSetTheDelayWhichStays) {
    std::string f = writefile(tempdir(), "d.dat", armfile(3));
    struct {
        const char* keys;
        uint16_t wait;
    } cases[] = {{"9", 486}, {"x 3@1", 54}, {"1 0@2", 0}, {"x 7@1 left@2", 294}, {"5 w", 150}};
    for (const auto& c : cases) {
        SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, c.keys);
        play(s);
        EXPECT_EQ(s.r.wait, c.wait) << c.keys;
    }
}

TEST(Playback, AngleJumpOfPiOrMoreLeavesAGap) {
    std::string f = writefile(tempdir(), "j.dat",
                              "2 1 1 4\n3.1\n0 0 1 0\n"
                              "0 0 1 0 3.1 0.5\n0 0 1 0 -3.1 0.5\n0 0 1 0 -3.0 0.5\n");
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x");
    play(s);
    // Columns 256 (record 1) and 512 (record 2): no stroke from +3.1 to -3.1
    // between x = 0 and 256, but a line from -3.1 to -3.0 after it.
    int up = anglerow(s.r.scales, 3.1), down = anglerow(s.r.scales, -3.1);
    EXPECT_EQ(countcolour(s, 1, std::min(up, down), 255, std::max(up, down), 9), 0);
    EXPECT_GT(countcolour(s, 257, 30, 511, 250, 9), 200);
}

TEST(Playback, NoRecordsAndMeaninglessValuesDrawNothingWrong) {
    std::string dir = tempdir();
    SceneRun& s = scenerun(armplot1_deliverable, writefile(dir, "n.dat", "3 1 1 8\n0 0\n0 0 1 0 2 0\n"), 1, 0, "x");
    play(s);
    EXPECT_EQ(s.r.play.nt, 0);
    // tmax 0 and values beyond the double range: no curve, no crash.
    SceneRun& z = scenerun(armplot1_deliverable,
                           writefile(dir, "z.dat", "2 1 1 0\n0\n0 0 1 0\n0 0 1e999 0 1e999 1e999\n0 0 1 1 0.5 0.5\n"),
                           1, 0, "x");
    play(z);
    EXPECT_EQ(z.r.play.nt, 2);
    EXPECT_EQ(countcolour(z, 0, 13, 1023, 249, 14), 0) << "no cost stroke";
    EXPECT_EQ(countcolour(z, 0, 13, 1023, 767, 9), 0) << "no angle stroke";
}

TEST(EndOfPlayback, PeriodicClosingLineAndReplay) {
    std::string f = writefile(tempdir(), "p.dat", armfile(5, "periodisch_mit_Hindernis", 0));
    // With a keep interval: a line from the last tip back to the first.
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x c@2 w", 2);
    play(s);
    EXPECT_EQ(endplayback(s.r), Next::repeat) << "final key w";
    Pt a = tipat(s, 4), b = tipat(s, 0);
    EXPECT_TRUE(near(s, Pt{(a.x + b.x) / 2, (a.y + b.y) / 2}, 12)) << "closing line despite c";
    // Without: the replay runs until q, here the 50th poll since the start key.
    SceneRun& r = scenerun(armplot1_deliverable, f, 1, 0, "x q@50 e");
    play(r);
    EXPECT_EQ(endplayback(r.r), Next::on);
    EXPECT_EQ(r.r.play.gchar, 'e') << "q left the replay, e was the final key";
    // Only the script's end ends a replay that no key stops.
    SceneRun& e = scenerun(armplot1_deliverable, f, 1, 0, "x");
    play(e);
    EXPECT_EQ(endplayback(e.r), Next::gone);
    EXPECT_TRUE(e.dev.con.closed);
}

TEST(EndOfPlayback, RepeatDrawsTheFileAgain) {
    std::string f = writefile(tempdir(), "w.dat", armfile(3, "mit_Hindernis", 0));
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x w", 1);
    play(s);
    int64_t rpos = s.tr.rpos;
    EXPECT_EQ(endplayback(s.r), Next::repeat);
    drawscene(s.r);
    // First file: background painted again, prompt shown again.
    EXPECT_FALSE(near(s, armat(s, 0), 15));
    XY pr = armplot1_deliverable.layout->prompt;
    EXPECT_GT(countcolour(s, pr.x, pr.y, pr.x + 190, pr.y + 7, 15), 20);
    EXPECT_EQ(playback(s.r), Next::gone) << "the start key read finds the script used up";
    EXPECT_EQ(s.tr.rpos, rpos);
    EXPECT_TRUE(s.dev.con.closed);
    EXPECT_GT(countcolour(s, pr.x, pr.y, pr.x + 190, pr.y + 7, 15), 20) << "the prompt stays";
}

TEST(EndOfPlayback, FunctionKeyAsFinalKeyTakesBothCodes) {
    std::string f = writefile(tempdir(), "f.dat", armfile(2));
    SceneRun& s = scenerun(armplot1_deliverable, f, 1, 0, "x f5 w");
    play(s);
    EXPECT_EQ(endplayback(s.r), Next::on);
    EXPECT_EQ(getch(s.dev), 'w') << "the scan code was taken, w is next";
}

}  // namespace

namespace {

// Joint k's angle curve takes the k-th colour of the cycle: 1, 6, 13 and 14
// are light blue, blue, dark grey and light blue again.
TEST(Playback, AngleCurveColoursOfJoints) {
    std::string s = "15 1 1 2\n";
    for (int i = 0; i < 14; ++i) s += "0 ";
    for (int i = 0; i < 15; ++i) s += "0 0 ";
    s += "\n";
    for (int i = 0; i < 15; ++i) s += "0 0 ";
    for (int i = 0; i < 14; ++i) s += "0 ";
    s += "0.1\n";
    for (int i = 0; i < 15; ++i) s += "0 0 ";
    // Joint k moves to angle -0.2 * k, so the curves end on separate rows.
    for (int k = 1; k <= 14; ++k) s += std::to_string(-0.2 * k) + " ";
    s += "0.1\n";
    std::string f = writefile(tempdir(), "j.dat", s);
    for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
        SceneRun& r = scenerun(*del, f, 1, 0, "x");
        play(r);
        const int want[][2] = {{1, 9}, {6, 1}, {13, 8}, {14, 9}};
        for (const auto& w : want) {
            // The second record's line of each joint ends on its own row.
            int x = timecolumn(1, computetf(r.r.scales, 2));
            EXPECT_EQ(px(r, x, anglerow(r.r.scales, -0.2 * w[0])), w[1]) << del->program << " joint " << w[0];
        }
    }
}

std::string modefile(const char* keyword) {
    std::string kw = keyword;
    bool measure = kw.find("_und_") != std::string::npos;
    std::string s = kw.empty() ? "" : kw + "\n1\n";
    s += "2 1 0.5 2\n";
    if (!kw.empty()) s += "0.5 2 0\n";
    s += "0\n0 0 1 0\n";
    for (int k = 0; k < 4; ++k) {
        char rec[128];
        std::snprintf(rec, sizeof rec, "0 0 1 %g %g %g", 0.1 * k, 0.5 * k, 0.2 + 0.25 * k);
        s += rec;
        if (measure) {
            std::snprintf(rec, sizeof rec, " %g", 0.001 + 0.1 * k);
            s += rec;
        }
        s += "\n";
    }
    return s;
}

// One small file per mode through the real programs: the cost, measure and
// angle curves stand at the columns and rows of the mappings.
TEST(PlaybackEndToEnd, CurvesOfEachModeInBothPrograms) {
    const char* modes[] = {"", "mit_Hindernis", "periodisch_mit_Hindernis", "mit_H._und_Konvergenz-v",
                           "mit_H._und_Distanz"};
    std::string dir = tempdir();
    for (const char* mode : modes) {
        std::string f = writefile(dir, "m.dat", modefile(mode));
        for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
            std::string snap = dir + "/snap.bmp";
            ProgResult res = runprog(del->program, {f, "/1"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + snap});
            std::string where = std::string(del->program) + " '" + mode + "'";
            ASSERT_EQ(res.status, 0) << where;
            Picture pic;
            ASSERT_TRUE(readbmp4(snap, pic)) << where;
            Scales sc = scales_of(*del->profile);
            double tf = computetf(sc, 2.0);
            bool measure = std::string(mode).find("_und_") != std::string::npos;
            int16_t dflag = std::string(mode).find("Distanz") != std::string::npos;
            for (int k = 1; k < 4; ++k) {
                int x = timecolumn(0.5 * k, tf);
                EXPECT_EQ(pic.at(x, costrow(sc, 0.2 + 0.25 * k)), 14) << where << " cost " << k;
                EXPECT_EQ(pic.at(x, anglerow(sc, 0.5 * k)), 9) << where << " angle " << k;
                if (measure) {
                    EXPECT_EQ(pic.at(x, measurerow(sc, dflag, 0.001 + 0.1 * k)), 7) << where << " measure " << k;
                }
            }
            // The obstacle marker of the modes with obstacle.
            Pt o = screenpoint(sc, 0.5, 2);
            EXPECT_EQ(pic.at(o.x, o.y), mode[0] ? 15 : 0) << where << " obstacle marker";
        }
    }
}

}  // namespace

namespace {

// Key scripts on a periodic file without keep interval: the endless replay
// ends by q or when no key can come for a poll any more, never by a hang.
TEST(PlaybackEndToEnd, PeriodicReplayScriptsEnd) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "p.dat", modefile("periodisch_mit_Hindernis"));
    const char* scripts[] = {"x", "x z", "x q@50", "x q@50 w x q@60 e", "x 5@3 q@9"};
    for (const char* keys : scripts) {
        for (const char* prog : {"armplot1", "armplot"}) {
            ProgResult r = runprog(prog, {f}, {std::string("ARMPLOT_KEYS=") + keys});
            EXPECT_EQ(r.status, 0) << prog << " '" << keys << "'";
            EXPECT_EQ(r.out + r.err, "") << prog << " '" << keys << "'";
        }
    }
}

// Repeat of a later file: its scene is drawn again over the picture, its
// name on the same line, and the earlier file's drawing stays.
TEST(PlaybackEndToEnd, RepeatOfALaterFile) {
    std::string dir = tempdir();
    std::string f1 = writefile(dir, "eins.dat", modefile("mit_Hindernis"));
    std::string f2 = writefile(dir, "zwei.dat", armfile(3));
    std::string snap = dir + "/s.bmp";
    ProgResult r = runprog("armplot1", {f1, f2, "/1"}, {"ARMPLOT_KEYS=x x x w x x", "ARMPLOT_SNAPSHOT=" + snap});
    ASSERT_EQ(r.status, 0);
    Picture pic;
    ASSERT_TRUE(readbmp4(snap, pic));
    Scales sc = scales_of(profile_svga);
    Pt o = screenpoint(sc, 0.5, 2);
    EXPECT_EQ(pic.at(o.x, o.y), 15) << "first file's obstacle marker stays";
    int line2 = 0, line3 = 0;
    for (int x = 910; x < 1000; ++x)
        for (int y = 0; y < 8; ++y) {
            line2 += pic.at(x, 19 + y) == 15;
            line3 += pic.at(x, 33 + y) == 15;
        }
    EXPECT_GT(line2, 20);
    EXPECT_EQ(line3, 0) << "the repeat keeps the file's line";
}

}  // namespace

namespace {

// An arm of three links that swings out and back (its tip path runs under
// the later arms), stands still for a few records with another cost each
// (the same points, new curves), pulls its last link in and stands again,
// and lets it out in the last record: its tip path runs along its arm.
std::string swingfile() {
    std::string s = "mit_Hindernis\n1\n4 1 1 40\n0.5 2 1\n0 0 0 0 0 1 0 2 0 3 0\n";
    char rec[512];
    auto add = [&](double a, double cost, double last = 1) {
        double b = 1.7 * a, c = -0.9 * a;
        double x2 = std::cos(a) + std::cos(b), y2 = std::sin(a) + std::sin(b);
        std::snprintf(rec, sizeof rec, "0 0 %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                      std::cos(a), std::sin(a), x2, y2, x2 + last * std::cos(c), y2 + last * std::sin(c), a, b,
                      c, cost);
        s += rec;
    };
    for (int k = 0; k < 30; ++k) add(0.12 * (k < 15 ? k : 30 - k), 0.03 * k);
    for (int k = 0; k < 4; ++k) add(0.12, 0.9 + 0.05 * k);
    for (int k = 0; k < 3; ++k) add(0.12, 1.1, 0.6);
    add(0.12, 1.1);
    return s;
}

// Without a window, a pause or a recording, nothing looks at the picture
// between two records, and an erasing record's arm is drawn only where no
// later record erases it. A key script that could pause (with a pause it
// never reaches) makes the program draw every arm as it comes: the
// pictures must be the same, for every way the records can end or be
// interrupted.
TEST(PlaybackEndToEnd, ArmsDrawnOnlyWhereTheyStayGiveTheSamePicture) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "swing.dat", swingfile());
    std::string g = writefile(dir, "arm.dat", armfile(12));
    // All of it read as meant: the one finding is the link pulled in.
    ProgResult check = runprog("armplot-check", {f}, {});
    EXPECT_NE(check.out.find("38 Datensätze, Zeit 0 bis 37 (tmax 40): 1 Befund"), std::string::npos) << check.out;
    struct Case {
        std::vector<std::string> args;
        const char* keys;
    };
    const Case cases[] = {
        {{f}, "x x"},                 // erase mode to the end
        {{f, "/3"}, "x c@5 c@20 x"},  // keeping, erasing from record 5, keeping from 20
        {{f}, "x q@17 x"},            // quit in the middle
        {{f}, "x 5@9 x"},             // a delay key in between
        {{"--clean", f}, "x x"},      // erasing gives back the layer
        {{f, g}, "x x x x"},          // the second file dashed
        {{g, f, "/n"}, "x x x x"},
    };
    for (const Case& c : cases) {
        for (const char* prog : {"armplot1", "armplot"}) {
            std::string where = std::string(prog) + " '" + c.keys + "' " + c.args[0];
            std::string picture[2];
            for (int looked = 0; looked < 2; ++looked) {
                std::string snap = dir + "/snap.bmp";
                std::string keys = std::string(c.keys) + (looked ? " pause@99999999" : "");
                ProgResult r = runprog(prog, c.args, {"ARMPLOT_KEYS=" + keys, "ARMPLOT_SNAPSHOT=" + snap});
                ASSERT_EQ(r.status, 0) << where << " " << r.err;
                picture[looked] = readfile(snap);
                std::remove(snap.c_str());
            }
            EXPECT_FALSE(picture[0].empty()) << where;
            EXPECT_TRUE(picture[0] == picture[1]) << where;
        }
    }
}

}  // namespace

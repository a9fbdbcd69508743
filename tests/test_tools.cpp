// The tools around the trajectory format, run as programs: armplot-gen gives
// the same file for the same seed, files that fit the viewer and a motion
// that really goes around the obstacle; armplot-check passes those files
// and gives, for each broken file, the finding at its line and column.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "plot/mapping.h"
#include "plot/profile.h"
#include "tests/support/runprog.h"
#include "trajectory/traj.h"

namespace {

// The order is part of the contract: FilesFitTheViewerAndTheOptions turns a mode's position here
// into an index for its table of expected header flags and tests for 0 (plain) and 4 (distance). A
// new or moved mode needs that table and those two tests changed with it.
const char* const modes[] = {"plain", "obstacle", "periodic", "convergence", "distance"};

// Takes args by value because it appends the output option itself, so callers pass just what
// differs from the defaults. Tests of a missing or dangling --output have to call runprog
// directly.
ProgResult gen(const std::string& out, std::vector<std::string> args) {
    args.push_back("--output");
    args.push_back(out);
    return runprog("armplot-gen", args);
}

// Passes the paths on unchanged. The checker starts its lines with the path as given, so the tests
// can build the expected prefix from the same string.
ProgResult check(const std::vector<std::string>& files) { return runprog("armplot-check", files); }

// ARMPLOT_SRC has to be a string literal that names the source tree, which lets the tests find
// their data whatever folder they are run from.
std::string fixture(const std::string& name) {
    return std::string(ARMPLOT_SRC) + "/tests/data/check/" + name;
}

TEST(Gen, CommandLine) {
    // Asking for help is a success with its text on standard output, unlike the mistakes below,
    // which end with status 2 and speak on standard error.
    ProgResult help = runprog("armplot-gen", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--records"), std::string::npos) << help.out;

    std::string dir = tempdir();
    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // Each command line has one mistake, and the message must name the faulty option or value, not
    // just fail. The last two differ: one leaves --output out, the other gives it without a value.
    // "3x" makes sure that a number followed by other characters is refused and not read as 3.
    const Bad bad[] = {
        {{"--mode", "circle", "--output", dir + "/a.dat"}, "circle"},
        {{"--links", "50", "--output", dir + "/a.dat"}, "--links"},
        {{"--links", "3x", "--output", dir + "/a.dat"}, "--links"},
        {{"--records", "0", "--output", dir + "/a.dat"}, "--records"},
        {{"--mode", "plain"}, "--output"},
        {{"--output"}, "--output"},
    };
    for (const Bad& b : bad) {
        ProgResult r = runprog("armplot-gen", b.args);
        EXPECT_EQ(r.status, 2) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    // A correct command line whose output cannot be written is status 1, kept apart from status 2
    // for a command line that is itself wrong. The path has to appear in the message.
    ProgResult r = gen("/nonexistent-dir/a.dat", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nonexistent"), std::string::npos) << r.err;
}

TEST(Gen, SameSeedSameBytesOtherSeedOtherBytes) {
    std::string dir = tempdir();
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(gen(dir + "/a.dat", {"--mode", mode, "--seed", "7"}).status, 0);
        ASSERT_EQ(gen(dir + "/b.dat", {"--mode", mode, "--seed", "7"}).status, 0);
        ASSERT_EQ(gen(dir + "/c.dat", {"--mode", mode, "--seed", "8"}).status, 0);
        std::string a = readfile(dir + "/a.dat");
        // Guards the comparisons below: two empty or nearly empty files would also be equal, and
        // the test would then prove nothing about the seed.
        EXPECT_GT(a.size(), 10000u);
        EXPECT_EQ(a, readfile(dir + "/b.dat"));
        EXPECT_NE(a, readfile(dir + "/c.dat"));
    }
}

// What the reader makes of a generated file.
struct Gelesen {
    // Holds copies, so that the reader can be closed before a test looks at the values. The arrays
    // have the reader's full capacity; of them the first hind obstacle points, the first anz
    // points and the first anz - 1 angles belong to the file.
    int hflag = 0, dflag = 0, anz = 0, hind = 0;
    int32_t tjmp = 0;
    double dt = 0, tmax = 0;
    double hindp[MAXHIND][2] = {};
    double startwinkel[MAXANZ - 1] = {};
    double startort[MAXANZ][2] = {};
    struct Satz {
        double ort[MAXANZ][2];
        double winkel[MAXANZ - 1];
        // kosten is the last number of a record without a measure. singul is the additional number
        // of the convergence and distance modes, in distance mode the measure that
        // ArmGoesAroundTheObstacle reads as nearness to the obstacle.
        double kosten, singul;
    };
    std::vector<Satz> saetze;
};

// Follows the order of the format: head, obstacle block if the header flag says there is one,
// start configuration, then records until readrecord returns false. Leaving out the condition on
// hflag would read arm data as obstacle points. The checks are EXPECT because gtest's ASSERT
// returns without a value and cannot stand in a function that returns one, so reading goes on
// after a failure.
std::unique_ptr<Gelesen> lies(const std::string& path) {
    auto g = std::make_unique<Gelesen>();
    auto tr = std::make_unique<Traj>();
    EXPECT_EQ(opendat(*tr, path.c_str()), OpenResult::ok);
    EXPECT_EQ(readhead(*tr), HeadResult::ok);
    if (tr->hflag != 0) readhind(*tr);
    readstart(*tr);
    markpos(*tr);
    g->hflag = tr->hflag;
    g->dflag = tr->dflag;
    g->anz = tr->anz;
    g->hind = tr->hind;
    g->tjmp = tr->tjmp;
    g->dt = tr->dt;
    g->tmax = tr->tmax;
    // Copies the two-dimensional arrays as one run of doubles, 2 * MAXHIND here and 2 * MAXANZ
    // below. The start configuration is taken before the first readrecord, so it is what readstart
    // left in the reader.
    std::copy(&tr->hindp[0][0], &tr->hindp[0][0] + 2 * MAXHIND, &g->hindp[0][0]);
    std::copy(tr->winkelalt, tr->winkelalt + MAXANZ - 1, g->startwinkel);
    std::copy(&tr->ortalt[0][0], &tr->ortalt[0][0] + 2 * MAXANZ, &g->startort[0][0]);
    while (readrecord(*tr)) {
        Gelesen::Satz s;
        std::copy(&tr->ort[0][0], &tr->ort[0][0] + 2 * MAXANZ, &s.ort[0][0]);
        std::copy(tr->winkel, tr->winkel + MAXANZ - 1, s.winkel);
        s.kosten = tr->kosten;
        s.singul = tr->singul;
        g->saetze.push_back(s);
    }
    closedat(*tr);
    return g;
}

// Files of every mode and of odd sizes pass the checker, and hold what the
// command line asked for.
TEST(Gen, FilesFitTheViewerAndTheOptions) {
    struct Case {
        const char* mode;
        int links, records, every;
    };
    // Besides the five modes at ordinary size, the rows try the ends of the ranges: a single link,
    // a single record, and 49 links, which make 50 points, the most the checker accepts (51 is the
    // finding of too_many_points.dat). Steps of 3, 7 and 25 between records test that the spacing
    // reaches the header.
    const Case cases[] = {
        {"plain", 4, 300, 1},      {"obstacle", 4, 300, 1},   {"periodic", 4, 300, 1},
        {"convergence", 4, 300, 1}, {"distance", 4, 300, 1},   {"obstacle", 1, 50, 1},
        {"periodic", 3, 1, 1},     {"convergence", 12, 40, 7}, {"distance", 49, 20, 3},
        {"plain", 2, 200, 25},
    };
    // Header flag by position in modes: 0 without obstacle, 1 and 2 for the plain and periodic
    // obstacle files, 3 for both files with a measure. Since convergence and distance share the 3,
    // dflag has to tell them apart.
    const int hflag[] = {0, 1, 2, 3, 3};
    std::string dir = tempdir();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " links " << c.links << " records "
                                        << c.records << " every " << c.every);
        std::string f = dir + "/f.dat";
        ProgResult g = gen(f, {"--mode", c.mode, "--links", std::to_string(c.links), "--records",
                               std::to_string(c.records), "--every", std::to_string(c.every)});
        ASSERT_EQ(g.status, 0) << g.err;
        // The checker judges the file first and the viewer's own reader reads it afterwards, so a
        // mistake shared by generator and checker can still show up in the values compared below.
        ProgResult r = check({f});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("in Ordnung"), std::string::npos) << r.out;

        auto l = lies(f);
        // The distance from the start of modes is the index into hflag. A mode name in cases that
        // is not in modes would give 5, one past the end of hflag, so the names have to match
        // exactly.
        int m = static_cast<int>(std::find_if(std::begin(modes), std::end(modes),
                                              [&](const char* x) { return std::string(x) == c.mode; }) -
                                 std::begin(modes));
        EXPECT_EQ(l->hflag, hflag[m]);
        EXPECT_EQ(l->dflag, m == 4 ? 1 : 0);
        EXPECT_EQ(l->anz, c.links + 1);
        // The generated obstacle has five points whatever the number of links; plain files have no
        // obstacle.
        EXPECT_EQ(l->hind, m == 0 ? 0 : 5);
        // tjmp is the number of time steps of length dt from one record to the next. With 200
        // records and every 25, the strip is 200 * 25 = 5000 steps long and the last record stands
        // at step 199 * 25 = 4975.
        EXPECT_EQ(l->tjmp, c.every);
        EXPECT_EQ(l->saetze.size(), static_cast<size_t>(c.records));
        // The records span the strip: the last one stands one record short
        // of its right edge.
        EXPECT_DOUBLE_EQ(l->tmax, static_cast<double>(c.records) * c.every * l->dt);
        // Point 0 is the fixed base of the arm. The comparison is exact because the base is never
        // moved, so no rounding may appear in it.
        for (const Gelesen::Satz& s : l->saetze) {
            EXPECT_EQ(s.ort[0][0], 0.0);
            EXPECT_EQ(s.ort[0][1], 0.0);
        }
    }
}

// Takes the index of the point, so it is the caller who makes it the tip by passing anz - 1. It
// works on whole configurations, a record's points or the start points, as rows of x and y.
double tipdistance(const double (*a)[2], const double (*b)[2], int i) {
    return std::hypot(a[i][0] - b[i][0], a[i][1] - b[i][1]);
}

// The arm reaches over the obstacle: its tip starts to the right of it,
// passes above it and ends to its left, without a link ever touching it,
// while the cost falls.
TEST(Gen, ArmGoesAroundTheObstacle) {
    std::string dir = tempdir();
    // Distance mode is used because its records carry the measure that the test needs in singul.
    // The numbers of links are given as text since they go straight to the command line.
    for (const char* links : {"3", "4", "5", "8"}) {
        SCOPED_TRACE(links);
        ASSERT_EQ(gen(dir + "/d.dat", {"--mode", "distance", "--links", links}).status, 0);
        auto l = lies(dir + "/d.dat");
        // Stops the test here if nothing was read, since front() and back() below need at least
        // one record.
        ASSERT_FALSE(l->saetze.empty());
        // Finds the box around the obstacle from the points in the file, so the test does not
        // depend on where the generator puts it. The starting values lie far outside the picture,
        // so the first point replaces them.
        double xmin = 1e9, xmax = -1e9, ymax = -1e9;
        for (int k = 0; k < l->hind; k++) {
            xmin = std::min(xmin, l->hindp[k][0]);
            xmax = std::max(xmax, l->hindp[k][0]);
            ymax = std::max(ymax, l->hindp[k][1]);
        }
        int tip = l->anz - 1;
        const Gelesen::Satz& first = l->saetze.front();
        const Gelesen::Satz& last = l->saetze.back();
        // Strict comparisons with the box: the tip begins wholly to the right of the obstacle and
        // ends wholly to its left. Together with the passage above it, this rules out a motion
        // that stays on one side.
        EXPECT_GT(first.ort[tip][0], xmax);
        EXPECT_LT(last.ort[tip][0], xmin);
        bool above = false;
        double nearest = 1e9;
        for (const Gelesen::Satz& s : l->saetze) {
            // One record is enough, but it has to meet the three conditions at once: the tip
            // between the left and right edge and higher than the highest obstacle point.
            if (s.ort[tip][0] > xmin && s.ort[tip][0] < xmax && s.ort[tip][1] > ymax) above = true;
            nearest = std::min(nearest, s.singul);
        }
        EXPECT_TRUE(above) << "the tip never passed above the obstacle";
        // The smallest measure of the whole motion is bounded on both sides. Staying above 0.01
        // means that no link touches the obstacle; staying below 0.45 means that the arm came near
        // enough for the obstacle to matter. A motion far away from it would pass the first check
        // alone.
        EXPECT_GT(nearest, 0.01);
        EXPECT_LT(nearest, 0.45) << "the arm never came within reach of the penalty";
        EXPECT_LT(last.kosten, 0.25 * first.kosten);
    }
}

// The periodic motion returns to where it started: the record after the
// last would be the first again.
TEST(Gen, PeriodicMotionCloses) {
    std::string dir = tempdir();
    // A step of 5 leaves out most of the motion's time steps, so closing must hold at coarse
    // spacing too, not just when each step is recorded.
    for (const char* every : {"1", "5"}) {
        ASSERT_EQ(gen(dir + "/p.dat", {"--mode", "periodic", "--every", every}).status, 0);
        auto l = lies(dir + "/p.dat");
        int tip = l->anz - 1;
        const Gelesen::Satz& last = l->saetze.back();
        EXPECT_LT(tipdistance(last.ort, l->startort, tip), 0.01);
        // The angles are compared as they stand, without taking off whole turns. An arm that came
        // back to the same place after turning a joint by 2 pi would pass the check of the tip and
        // fail here.
        for (int j = 0; j < l->anz - 1; j++) EXPECT_NEAR(last.winkel[j], l->startwinkel[j], 0.01);
        // ... and the loop is a real one, not a standstill.
        double widest = 0;
        for (const Gelesen::Satz& s : l->saetze)
            widest = std::max(widest, tipdistance(s.ort, l->startort, tip));
        // widest is the greatest distance of the tip from its start over the motion. Without this
        // bound an arm that never moves would satisfy the closing checks above.
        EXPECT_GT(widest, 3.0);
    }
}

// These files lie in a folder of their own below the other fixtures. The tests that walk through
// the fixtures list both folders, because a directory_iterator does not go into subfolders.
std::string causefixture(const std::string& name) {
    return std::string(ARMPLOT_SRC) + "/tests/data/check/cause/" + name;
}

// One broken file each, with the place of its finding and words of it.
struct Broken {
    const char* file;
    // Lines and columns count from 1, so the first character of a file is 1:1.
    const char* place;  // LINE:COLUMN
    // A part of the finding is enough. Words that end in a line break also fix where the finding
    // ends: "von armplot" with the break excludes a text that names armplot1 or both programs.
    const char* words;
};

// Counts in the words follow from the format: an arm of 3 points has 6 coordinates, 2 angles and a
// cost, so 9 numbers a record, and 10 with a measure. A file added to the folder is also picked up
// by AgreesWithTheViewer and TableHoldsTheFiguresOfEachFile, which go through the folder and not
// through this table.
const Broken broken[] = {
    {"keyword_case.dat", "1:1", "»Mit_Hindernis« ist kein Schlüsselwort (gemeint »mit_Hindernis«?)"},
    {"keyword_trailing.dat", "2:3", "gemeint »mit_H._und_Distanz«"},
    {"keyword_typo.dat", "1:1", "gemeint »periodisch_mit_Hindernis«"},
    {"header_unreadable.dat", "1:5", "dt (Zahl) erwartet, gefunden »zwei«"},
    {"header_short.dat", "2:1", "Datei endet im Kopf: dt (Zahl) fehlt"},
    {"too_many_obstacles.dat", "2:1", "51 Hindernispunkte, höchstens 50"},
    {"too_many_points.dat", "1:1", "51 Punkte des Arms, höchstens 50"},
    {"negative_obstacles.dat", "1:15", "negative Zahl der Hindernispunkte -2"},
    {"no_points.dat", "1:1", "anz = 0"},
    {"tjmp_zero.dat", "1:3", "tjmp = 0 ist nicht positiv"},
    {"tmax_zero.dat", "1:9", "tmax = 0 ist keine positive Zahl"},
    {"obstacle_short.dat", "6:1", "Hindernisblock endet nach 1 von 3 Punkten"},
    {"start_short.dat", "4:1", "Startkonfiguration endet nach 2 von 3 Punkten"},
    {"decimal_comma.dat", "5:14", "Datensatz 2: Dezimalkomma in »0,1«: der Betrachter liest »0«"},
    {"letters.dat", "6:9", "Datensatz 3: eine Zahl erwartet, gefunden »x1«"},
    {"broken_record.dat", "5:1", "Datensatz 2 bricht ab: nur 7 von 9 Zahlen"},
    {"extra_token.dat", "5:25", "Zeile 5 enthält 10 Zahlen, ein Datensatz hat 9: eine Zahl zu viel"},
    {"measure_missing.dat", "6:1", "enthält 9 Zahlen, ein Datensatz hat 10: fehlt das Maß am Ende?"},
    {"glued.dat", "4:16", "ohne Leerraum an die vorige angehängt: »-0.1«"},
    {"flag_real.dat", "4:6", "»1.0« ist keine ganze Zahl, wie sie die Verbindungsmarke von "
                             "Hindernispunkt 1 sein muss: der Betrachter liest »1« und ».0«"},
    {"ctrlz_data.dat", "5:1", "Strg-Z beendet hier die Daten, dahinter steht noch etwas"},
    {"past_tmax.dat", "6:1", "Datensatz 3: Zeit 1 liegt hinter tmax = 1"},
    {"point_off_small_screen.dat", "4:9", "Punkt 3 (12, 0) liegt außerhalb des Bildschirms von armplot\n"},
    {"obstacle_off_screen.dat", "5:1", "Hindernispunkt 2 (1, -3) liegt außerhalb des Bildschirms von armplot1 und armplot"},
    {"start_off_screen.dat", "3:9", "Startpunkt 3 (-7, 0) liegt außerhalb"},
    {"angle_out.dat", "4:17", "Winkel 2 = 3.5 liegt außerhalb des Winkelstreifens"},
    {"angle_jump.dat", "5:17", "Datensatz 2: Winkel 2 springt um -3.2"},
    {"cost_high.dat", "4:21", "Kosten 1.7 liegen außerhalb des Streifens von armplot1\n"},
    {"convergence_high.dat", "6:17", "Konvergenzwert 0.6 liegt außerhalb des Streifens"},
    {"distance_negative.dat", "6:17", "Distanz -0.5 liegt außerhalb des Streifens"},
    {"huge_number.dat", "4:21", "»1e999« liegt außerhalb des Zahlbereichs"},
    {"crlf.dat", "6:1", "Datensatz 3 bricht ab: nur 4 von 9 Zahlen"},
};

TEST(Check, EachBrokenFileGivesItsFinding) {
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.file);
        std::string f = fixture(b.file);
        ProgResult r = check({f});
        EXPECT_EQ(r.status, 1);
        // The colon and space at the end keep the place 1:1 from matching a finding at 1:15. They
        // also tell the summary apart, where the path is followed directly by a colon and a space
        // and not by a line number.
        std::string line = f + ":" + b.place + ": ";
        size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << r.out;
        size_t end = r.out.find('\n', at);
        // Cuts out the one line at this place with its line break, so words from another finding
        // cannot satisfy the check and words ending in a break can match.
        std::string finding = r.out.substr(at, end + 1 - at);
        EXPECT_NE(finding.find(b.words), std::string::npos) << finding;
        // The summary line closes the file's report.
        EXPECT_NE(r.out.find("\n" + f + ": "), std::string::npos) << r.out;
    }
}

// A mistake that makes later findings mere consequences is named first, at
// the place to change, and what follows from it is counted in one line
// behind it; the summary closes the report.
struct Cause {
    const char* file;
    const char* place;    // LINE:COLUMN of the first finding
    const char* words;    // in the first finding
    // Compared as a whole line, with its indentation and the singular or plural of the German
    // text. An empty string demands that there is no such line at all, not that it is ignored.
    const char* follows;  // the line behind it, "" when none
    // The total counts the findings shown and those summed up. For one cause with 2 that follow it
    // is 3 in all, 2 not shown. With two causes, as in degrees_and_number_too_many.dat, 15 and 1
    // follow, so 18 in all and 16 not shown.
    const char* summary;  // behind "FILE: "
};

// A record without a measure holds 2 * anz coordinates, anz - 1 angles and a cost, together 3 *
// anz numbers. So anz one too small, 2 for 3, leaves 6 numbers where the file has 9, which is the
// difference of 3 in the first row. An obstacle point is also three numbers, x, y and a flag, so a
// wrong count shifts what comes behind it by multiples of three. The summaries describe the file
// as read with the mistake, hence their odd points and records.
const Cause causes[] = {
    {"anz_links.dat", "1:1",
     "anz = 2, doch jeder Datensatz hält 3 Zahlen mehr als ein Datensatz mit diesem anz (9 statt "
     "6): ist anz die Zahl der Punkte, also Glieder + 1? Mit anz = 3 passt die ganze Datei",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 2 Punkte (1 Glied), 0 Hindernispunkte, 7 Datensätze, Zeit 0 bis 0.6 "
     "(tmax 1): 3 Befunde, 2 davon nicht einzeln gezeigt"},
    {"anz_one_more.dat", "1:1", "anz = 4, doch jeder Datensatz hält 3 Zahlen weniger",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 4 Punkte (3 Glieder), 0 Hindernispunkte, 3 Datensätze, Zeit 0 bis 0.2 "
     "(tmax 1): 3 Befunde, 2 davon nicht einzeln gezeigt"},
    {"count_missing.dat", "2:1",
     "nach dem Schlüsselwort steht, was wie der Kopf des Arms aussieht (anz tjmp dt tmax), der "
     "Betrachter liest hier aber die Zahl der Hindernispunkte: fehlt sie? Mit »2« in einer Zeile "
     "davor passt die ganze Datei",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 1 Punkt (0 Glieder), 3 Hindernispunkte, 13 Datensätze, Zeit 0 bis 0 (tmax 1): "
     "3 Befunde, 2 davon nicht einzeln gezeigt"},
    {"keyword_missing.dat", "1:1",
     "die Datei beginnt mit einer Zahl der Hindernispunkte und einem Hindernisblock, doch ohne "
     "Schlüsselwort liest der Betrachter sie als Kopf des Arms: fehlt das Schlüsselwort? Mit "
     "»mit_Hindernis« oder »periodisch_mit_Hindernis« davor passt die ganze Datei",
     "  … und 9 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 2 Punkte (1 Glied), 0 Hindernispunkte, 8 Datensätze, Zeit 0 bis 21 "
     "(tmax 0.1): 10 Befunde, 9 davon nicht einzeln gezeigt"},
    {"degrees.dat", "2:3",
     "Startwinkel 2 = 5.7296 liegt außerhalb von -pi bis pi wie 9 von 10 Winkeln der Datei, doch "
     "keiner außerhalb von -360 bis 360: Winkel in Grad statt im Bogenmaß?",
     "  … und 15 weitere Befunde zu Winkeln, die daraus folgen",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 4 Datensätze, Zeit 0 bis 0.3 "
     "(tmax 1): 16 Befunde, 15 davon nicht einzeln gezeigt"},
    {"commas.dat", "1:6",
     "Kopf: Dezimalkomma in »0,1«: der Betrachter liest »0« und ab dem Komma nichts mehr, Zahlen "
     "schreiben sich mit Dezimalpunkt",
     "  … und 1 weiterer Befund von hier an, der daraus folgt",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 0 Datensätze (tmax 0): 2 Befunde, "
     "1 davon nicht einzeln gezeigt"},
    {"start_swapped.dat", "6:1",
     "die Startkonfiguration passt nicht zum Arm der Datensätze, wohl aber mit den Punkten vor den "
     "Winkeln gelesen: sind Winkel und Punkte vertauscht? Erst kommen die 2 Winkel, dann die 3 "
     "Punkte",
     "  … und 1 weiterer Befund bis zum Ende von Datensatz 1, der daraus folgt",
     "mit_Hindernis, 3 Punkte (2 Glieder), 2 Hindernispunkte, 4 Datensätze, Zeit 0 bis 0.3 (tmax 1): "
     "2 Befunde, 1 davon nicht einzeln gezeigt"},
    // "0.0" and "1.0" as a shortest round-trip writer puts them are exact:
    // a link that grows by 5 % is no rounding.
    {"link_changes_zeros.dat", "5:9",
     "Datensatz 2: Glied 1 ist 1.05 lang, in der Startkonfiguration und allen Datensätzen davor "
     "1: die Glieder eines Arms behalten ihre Länge", "",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 3 Datensätze, Zeit 0 bis 0.2 "
     "(tmax 1): 1 Befund"},
    {"link_changes.dat", "6:19",
     "Datensatz 3: Glied 2 ist 1.01047 lang, in der Startkonfiguration und allen Datensätzen davor "
     "0.8: die Glieder eines Arms behalten ihre Länge", "",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 4 Datensätze, Zeit 0 bis 0.3 "
     "(tmax 1): 1 Befund"},
    {"start_other_arm.dat", "4:18",
     "Datensatz 1: Glied 2 ist 0.800025 lang, in der Startkonfiguration 0.707107", "",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 4 Datensätze, Zeit 0 bis 0.3 "
     "(tmax 1): 1 Befund"},
    {"number_too_many.dat", "6:5",
     "Zeile 6 enthält 10 Zahlen, ein Datensatz hat 9: eine Zahl zu viel, alles danach ist verschoben",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 5 Datensätze, Zeit 0 bis 0.4 "
     "(tmax 1): 3 Befunde, 2 davon nicht einzeln gezeigt"},
    {"number_missing.dat", "6:1",
     "Zeile 6 enthält nur 8 Zahlen, ein Datensatz hat 9: fehlt eine Zahl? Alles danach ist verschoben",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 4 Datensätze, Zeit 0 bis 0.3 "
     "(tmax 1): 3 Befunde, 2 davon nicht einzeln gezeigt"},
    // Two mistakes: the first one is named, what follows from it counted;
    // a second cause that does not follow from the first is named as well.
    {"count_missing_and_comma.dat", "2:1", "fehlt sie? Mit »2« in einer Zeile davor passt die Datei bis Zeile 10",
     "  … und 3 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 1 Punkt (0 Glieder), 3 Hindernispunkte, 11 Datensätze, Zeit 0 bis 0 (tmax 1): "
     "4 Befunde, 3 davon nicht einzeln gezeigt"},
    {"anz_links_in_degrees.dat", "1:1", "anz = 2, doch jeder Datensatz hält 3 Zahlen mehr",
     "  … und 11 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 2 Punkte (1 Glied), 0 Hindernispunkte, 7 Datensätze, Zeit 0 bis 0.6 "
     "(tmax 1): 12 Befunde, 11 davon nicht einzeln gezeigt"},
    {"swapped_and_number_too_many.dat", "2:1", "sind Winkel und Punkte vertauscht?",
     "  … und 1 weiterer Befund bis zum Ende von Datensatz 1, der daraus folgt",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 5 Datensätze, Zeit 0 bis 0.4 "
     "(tmax 1): 4 Befunde, 2 davon nicht einzeln gezeigt"},
    {"degrees_and_number_too_many.dat", "2:3", "Winkel in Grad statt im Bogenmaß?",
     "  … und 15 weitere Befunde zu Winkeln, die daraus folgen",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 5 Datensätze, Zeit 0 bis 0.4 "
     "(tmax 1): 18 Befunde, 16 davon nicht einzeln gezeigt"},
    // Mistakes of programs that write the format: a count one off or three
    // off, the two lines after the keyword swapped, records with their
    // angles first, numpy's way of writing whole numbers, a byte-order mark.
    {"obstacles_one_more.dat", "2:1",
     "der Hindernisblock hält 1 Punkt mehr, als die Zahl der Hindernispunkte sagt: mit »5« statt "
     "»4« passt die ganze Datei",
     "  … und 9 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 4 Hindernispunkte, 5 Datensätze, Zeit 0 bis 14 "
     "(tmax 14): 10 Befunde, 9 davon nicht einzeln gezeigt"},
    {"obstacles_one_fewer.dat", "2:1",
     "die Zahl der Hindernispunkte sagt 1 Punkt mehr, als der Hindernisblock hält: mit »5« statt "
     "»6« passt die ganze Datei",
     "  … und 8 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 6 Hindernispunkte, 4 Datensätze, Zeit 0 bis 10.5 "
     "(tmax 14): 9 Befunde, 8 davon nicht einzeln gezeigt"},
    {"obstacles_three_fewer.dat", "2:1",
     "die Zahl der Hindernispunkte sagt 3 Punkte mehr, als der Hindernisblock hält: mit »5« statt "
     "»8« passt die ganze Datei",
     "  … und 11 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 8 Hindernispunkte, 4 Datensätze, Zeit 0 bis 10.5 "
     "(tmax 14): 12 Befunde, 11 davon nicht einzeln gezeigt"},
    {"count_and_header_swapped.dat", "2:1",
     "hier steht, was wie der Kopf des Arms aussieht (anz tjmp dt tmax), und danach die Zahl der "
     "Hindernispunkte: sind die beiden Zeilen nach dem Schlüsselwort vertauscht? Erst kommt die "
     "Zahl, dann der Kopf; so gelesen passt die ganze Datei",
     "  … und 21 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 1 Punkt (0 Glieder), 3 Hindernispunkte, 17 Datensätze, Zeit 0 bis 24 "
     "(tmax 14): 22 Befunde, 21 davon nicht einzeln gezeigt"},
    {"angles_before_points.dat", "11:1",
     "die Datensätze halten ihre Winkel vor ihren Punkten: so gelesen behält jedes Glied in allen "
     "4 Datensätzen die Länge aus der Startkonfiguration. Das Format will in jedem Datensatz erst "
     "die 3 Punkte, dann die 2 Winkel, dann die Kosten",
     "  … und 6 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 5 Hindernispunkte, 4 Datensätze, Zeit 0 bis 10.5 "
     "(tmax 14): 7 Befunde, 6 davon nicht einzeln gezeigt"},
    {"numpy_header.dat", "3:1",
     "anz und tjmp müssen ganze Zahlen ohne Punkt und Exponent sein: »3« statt »3.0« (mit "
     "numpy.savetxt ein Format %d für sie); so geschrieben passt die ganze Datei",
     "  … und 14 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 5 Hindernispunkte, 5 Datensätze, Zeit 0 bis 0 "
     "(tmax 0): 15 Befunde, 14 davon nicht einzeln gezeigt"},
    {"numpy_header_no_keyword.dat", "1:1",
     "anz und tjmp müssen ganze Zahlen ohne Punkt und Exponent sein: »3« statt »3.0«",
     "  … und 8 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, 5 Datensätze, Zeit 0 bis 0 "
     "(tmax 0): 9 Befunde, 8 davon nicht einzeln gezeigt"},
    {"numpy_savetxt_header.dat", "2:1",
     "die Zahl der Hindernispunkte, anz und tjmp müssen ganze Zahlen ohne Punkt und Exponent sein: "
     "»5« statt »5.000000000000000000e+00« (mit numpy.savetxt ein Format %d für sie); so "
     "geschrieben passt die ganze Datei",
     "  … und 5 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 0 Punkte (0 Glieder), 5 Hindernispunkte, 0 Datensätze (tmax 0): 6 Befunde, "
     "5 davon nicht einzeln gezeigt"},
    // savetxt's default for every number: the obstacle block's flags too.
    {"numpy_savetxt_everything.dat", "2:1",
     "die Zahl der Hindernispunkte, anz, tjmp und die Verbindungsmarken der Hindernispunkte "
     "müssen ganze Zahlen ohne Punkt und Exponent sein: »2« statt »2.000000000000000000e+00«",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 0 Punkte (0 Glieder), 2 Hindernispunkte, 0 Datensätze (tmax 0): 3 Befunde, "
     "2 davon nicht einzeln gezeigt"},
    {"byte_order_mark.dat", "1:1",
     "die Datei beginnt mit einer Byte-Order-Mark (die Bytes EF BB BF, wie sie manche Editoren und "
     "Pythons »utf-8-sig« schreiben), die der Betrachter als Teil des Schlüsselworts liest: ohne "
     "sie gespeichert passt die ganze Datei",
     "  … und 2 weitere Befunde von hier an, die daraus folgen",
     "ohne Schlüsselwort, 0 Punkte (0 Glieder), 0 Hindernispunkte, 0 Datensätze (tmax 0): "
     "3 Befunde, 2 davon nicht einzeln gezeigt"},
    {"byte_order_mark_no_keyword.dat", "1:1", "als Teil der ersten Zahl liest: ohne sie gespeichert "
     "passt die ganze Datei",
     "  … und 1 weiterer Befund von hier an, der daraus folgt",
     "ohne Schlüsselwort, 0 Punkte (0 Glieder), 0 Hindernispunkte, 0 Datensätze (tmax 0): "
     "2 Befunde, 1 davon nicht einzeln gezeigt"},
    // A second mistake further on: the count is named, and how far the
    // file fits with it.
    {"obstacles_one_more_and_number_too_many.dat", "2:1", "mit »5« statt »4« passt die Datei bis "
     "Zeile 13",
     "  … und 10 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 4 Hindernispunkte, 5 Datensätze, Zeit 0 bis 14 "
     "(tmax 14): 11 Befunde, 10 davon nicht einzeln gezeigt"},
    {"obstacles_one_fewer_and_comma.dat", "2:1", "mit »5« statt »6« passt die Datei bis Zeile 13",
     "  … und 5 weitere Befunde von hier an, die daraus folgen",
     "mit_Hindernis, 3 Punkte (2 Glieder), 6 Hindernispunkte, 2 Datensätze, Zeit 0 bis 3.5 "
     "(tmax 14): 6 Befunde, 5 davon nicht einzeln gezeigt"},
};

// Splits without the line breaks. A last line without a break still counts, a break at the end
// adds no empty line, and empty text gives an empty vector, so callers must know there is output
// before they use back().
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    // end is set by the body before the loop step uses it. When no break is left it becomes the
    // size of the text, so the step goes beyond the end and the loop stops.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(at, end - at));
    }
    return v;
}

TEST(Check, NamesTheCauseFirst) {
    for (const Cause& c : causes) {
        SCOPED_TRACE(c.file);
        std::string f = causefixture(c.file);
        ProgResult r = check({f});
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> out = lines(r.out);
        // A report with findings has at least a finding and the summary. Stopping here keeps the
        // accesses to out[0] and out[1] inside the vector.
        ASSERT_GE(out.size(), 2u) << r.out;
        std::string first = f + ":" + c.place + ": ";
        EXPECT_EQ(out[0].substr(0, first.size()), first) << r.out;
        EXPECT_NE(out[0].find(c.words), std::string::npos) << out[0];
        // Tests the first character, so "" means that nothing follows; the report is then exactly
        // the finding and the summary.
        if (*c.follows) EXPECT_EQ(out[1], c.follows) << r.out;
        else EXPECT_EQ(out.size(), 2u) << r.out;
        // Looks at the last line and not at a fixed position, since files with two mistakes have
        // further findings between the first cause and the summary.
        EXPECT_EQ(out.back(), f + ": " + c.summary) << r.out;
    }
    // The second cause of a combination comes in file order after the
    // first, with its own count.
    std::vector<std::string> out = lines(check({causefixture("degrees_and_number_too_many.dat")}).out);
    // The five lines are the first cause, its count, the second cause, its count and the summary.
    // The exact number must hold before the fixed positions below are used.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_NE(out[2].find(":7:33: Zeile 7 enthält 10 Zahlen, ein Datensatz hat 9"), std::string::npos)
        << out[2];
    EXPECT_EQ(out[3], "  … und 1 weiterer Befund von hier an, der daraus folgt");
}

// How the numbers are spread over lines carries no meaning: a file laid out
// otherwise than one record a line, but read as it was meant, is clean.
TEST(Check, OtherLayoutsAreClean) {
    // Three points, one step of 0.1 between records and a strip up to 1, so the few records of the
    // layouts stay inside the time range.
    const std::string head = "3 1 0.1 1\n";
    const std::string start = "0 0\n0 0 1 0 2 0\n";
    // The second link goes from (1, 0) to (1.8, 0.6): its length is hypot(0.8, 0.6) = 1, as in the
    // start configuration, and its angle atan2(0.6, 0.8) = 0.6435. The record is free of findings
    // by its values, so a finding could come from the layout alone.
    const std::string rec = "0 0 1 0 1.8 0.6 0 0.6435 0.5";  // links 1 and 1
    struct Layout {
        const char* what;
        std::string text;
    };
    // Where a broken file has one line with 10 numbers among lines of 9, these have regular
    // layouts that add up. In the second, three lines of 6 numbers make 18, two records of 9. In
    // the last, the carriage returns have to work as white space, because there is no line feed in
    // the whole text.
    const Layout layouts[] = {
        {"two records a line", head + start + rec + " " + rec + "\n" + rec + " " + rec + "\n"},
        {"six numbers a line",
         head + start + "0 0 1 0 1.8 0.6\n0 0.6435 0.5 0 0 1\n0 1.8 0.6 0 0.6435 0.5\n"},
        {"all on one line", "3 1 0.1 1 0 0 0 0 1 0 2 0 " + rec + " " + rec + " " + rec},
        {"a record over two lines", head + start + rec + "\n0 0 1 0 1.8 0.6\n0 0.6435 0.5\n" + rec + "\n"},
        {"line ends of CR only", "3 1 0.1 1\r0 0\r0 0 1 0 2 0\r" + rec + "\r" + rec + "\r"},
    };
    std::string dir = tempdir();
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        ProgResult r = check({writefile(dir, "l.dat", l.text)});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("in Ordnung"), std::string::npos) << r.out;
    }
}

TEST(Check, ExitStatusOverSeveralFiles) {
    std::string clean = fixture("clean.dat"), bad = fixture("broken_record.dat");
    ProgResult r = check({clean});
    EXPECT_EQ(r.status, 0) << r.out;
    // The whole output is compared, so a clean file gives its summary and nothing else. Two
    // records 0.1 apart give the times 0 and 0.1.
    EXPECT_EQ(r.out, clean + ": mit_Hindernis, 3 Punkte (2 Glieder), 2 Hindernispunkte, 2 Datensätze, "
                             "Zeit 0 bis 0.1 (tmax 1): in Ordnung\n");
    // One file with findings makes the run status 1 even though the other is clean.
    EXPECT_EQ(check({clean, bad}).status, 1);
    // The unreadable file stands in the middle on purpose: its status 2 wins over the 1 of the
    // file before it, and the file after it must still be checked.
    r = check({bad, "/nonexistent.dat", clean});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("/nonexistent.dat: Datei kann nicht gelesen werden"), std::string::npos);
    EXPECT_NE(r.out.find(clean + ": mit_Hindernis"), std::string::npos) << "later files checked too";
    // Without a file there is nothing to check, which counts as status 2 and not as success.
    EXPECT_EQ(runprog("armplot-check", {}).status, 2);
}

// Places deep in a file, beyond the buffers of both readers.
TEST(Check, PlacesFarIntoAFile) {
    std::string dir = tempdir();
    std::string f = dir + "/g.dat";
    ASSERT_EQ(gen(f, {"--mode", "convergence", "--records", "3000"}).status, 0);
    std::string text = readfile(f);
    // Makes sure that the file really is long enough for the appended text to lie deep in it; with
    // a shorter file the test would pass without testing what it is for.
    ASSERT_GT(text.size(), 200000u);
    // The generated file ends in a line break, so the appended text begins on line lines + 1. The
    // variable hides the function lines() in this test, so the function cannot be called here.
    long lines = std::count(text.begin(), text.end(), '\n');
    struct Tail {
        const char* text;
        int column;
        const char* words;
    };
    // The default arm has 5 points, so a record in convergence mode has 10 coordinates, 4 angles,
    // a cost and a measure, 16 numbers. The last row gives 15 of them and then a letter in place
    // of the measure: 20 characters of coordinates, 8 of angles and 4 of cost with their spaces
    // put it in column 33. In the second row, two spaces put the control character in column 3.
    const Tail tails[] = {
        {"0 0 1 0\n", 1, "Datensatz 3001 bricht ab: nur 4 von 16 Zahlen"},
        {"  \x1a 1 2\n", 3, "Strg-Z"},
        {"0 0 1 0 2 0 3 0 4 0 0 0 0 0 0.5 A\n", 33, "Datensatz 3001: eine Zahl erwartet, gefunden »A«"},
    };
    for (const Tail& t : tails) {
        writefile(dir, "t.dat", text + t.text);
        ProgResult r = check({dir + "/t.dat"});
        EXPECT_EQ(r.status, 1);
        std::string want = dir + "/t.dat:" + std::to_string(lines + 1) + ":" +
                           std::to_string(t.column) + ": ";
        size_t at = r.out.find(want);
        ASSERT_NE(at, std::string::npos) << r.out;
        // Searches from the expected place onwards, so that an earlier finding with the same words
        // does not count.
        EXPECT_NE(r.out.find(t.words, at), std::string::npos) << r.out;
    }
}

// A fault in every record is shown a few times and then only counted.
TEST(Check, RepeatedFindingsAreCounted) {
    // The step of 0.01 keeps the 100 records below tmax, the last one at 0.99, so that the cost of
    // 5 is the one thing wrong with each record.
    std::string text = "3 1 0.01 1\n0 0\n0 0 1 0 2 0\n";
    for (int k = 0; k < 100; k++) text += "0 0 1 0 2 0 0.1 0.1 5\n";
    std::string dir = tempdir();
    ProgResult r = check({writefile(dir, "k.dat", text)});
    EXPECT_EQ(r.status, 1);
    // Ten findings and the summary make 11 lines; the other 90 findings appear as a number in the
    // summary.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11) << r.out;
    EXPECT_NE(r.out.find("100 Befunde, 90 davon nicht einzeln gezeigt"), std::string::npos) << r.out;

    // --all shows each of them, more than the checker keeps at a time, in
    // file order, and the summary hides none.
    text = "3 1 0.001 1\n0 0\n0 0 1 0 2 0\n";
    // 300 records need the smaller step of 0.001 set above, which puts the last one at 0.299,
    // still before tmax.
    for (int k = 0; k < 300; k++) text += "0 0 1 0 2 0 0.1 0.1 5\n";
    std::string f = writefile(dir, "k.dat", text);
    r = runprog("armplot-check", {"--all", f});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 301u) << r.out;
    // Three lines stand before the records, so record k + 1 is on line k + 4. The cost is in
    // column 21, behind 12 characters of coordinates and 8 of angles with their spaces.
    for (int k = 0; k < 300; k++)
        EXPECT_EQ(out[k], f + ":" + std::to_string(k + 4) + ":21: Datensatz " + std::to_string(k + 1) +
                              ": Kosten 5 liegen außerhalb des Streifens von armplot1 und armplot");
    EXPECT_EQ(out[300], f + ": ohne Schlüsselwort, 3 Punkte (2 Glieder), 0 Hindernispunkte, "
                         "300 Datensätze, Zeit 0 bis 0.299 (tmax 1): 300 Befunde");
}

// With --all a cause is followed by every finding it explains, where the
// default report counts them in one line; the findings shown by default
// are among them, in the same order.
TEST(Check, AllListsWhatIsSummedUp) {
    for (const char* name : {"degrees_and_number_too_many.dat", "obstacles_one_more.dat"}) {
        SCOPED_TRACE(name);
        std::string f = causefixture(name);
        // The default report is the yardstick: its lines other than the counting ones and the
        // summary must turn up in the full report in the same order.
        std::vector<std::string> brief = lines(check({f}).out);
        ProgResult r = runprog("armplot-check", {"--all", f});
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> all = lines(r.out);
        // Position in the short report of the next line still to be found. It moves on when the
        // full report has that line and then steps over the counting lines, which have no
        // counterpart there. The summary is left out of the search because its wording differs
        // between the two reports.
        size_t shown = 0;
        for (const std::string& line : all) {
            // rfind with position 0 tests whether the line begins with the text; the full report
            // must have no line that merely counts.
            EXPECT_NE(line.rfind("  …", 0), 0u) << line;
            if (shown < brief.size() - 1 && line == brief[shown]) shown++;
            while (shown < brief.size() - 1 && brief[shown].rfind("  …", 0) == 0) shown++;
        }
        EXPECT_EQ(shown, brief.size() - 1) << r.out;
        // Every finding counted in the summary has its line.
        std::string last = all.back();
        // The number stands behind the last colon and space, and stoul stops at the blank after
        // it: "(tmax 1): 300 Befunde" gives 300. The full report must then have that many lines
        // and the summary.
        size_t n = std::stoul(last.substr(last.rfind(": ") + 2));
        EXPECT_EQ(all.size(), n + 1) << r.out;
        EXPECT_EQ(last.find("davon nicht einzeln gezeigt"), std::string::npos);
    }
}

// A file that cannot be read says why, in the system's words; for "-", also
// when standard input is closed or a folder.
TEST(Check, UnreadableFilesSayWhy) {
    std::string dir = tempdir();
    std::string locked = writefile(dir, "locked.dat", "3 1 0.1 1\n");
    chmod(locked.c_str(), 0);
    struct Case {
        std::string file;
        int err;
    };
    // A folder is tried besides a missing file because on Linux it can be opened for reading and
    // fails at the read itself, so the reason has to be kept from that later step too.
    std::vector<Case> cases = {{dir + "/missing.dat", ENOENT}, {dir, EISDIR}};
    // Root reads a file whatever its permissions say.
    bool denied = access(locked.c_str(), R_OK) != 0;
    if (denied) cases.push_back({locked, EACCES});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProgResult r = check({c.file});
        EXPECT_EQ(r.status, 2);
        // The message is compared whole and on standard output, with the reason as strerror words
        // it, so the test does not fix the system's text itself.
        EXPECT_EQ(r.out, c.file + ": Datei kann nicht gelesen werden: " + std::strerror(c.err) + "\n");
    }
    struct Stdin {
        const char* redirect;
        int err;
    };
    // The first closes standard input, so reading gives EBADF. The second makes the current folder
    // standard input, which gives EISDIR. The third opens descriptor 0 for writing only, so it
    // exists but cannot be read, again EBADF.
    for (Stdin s : {Stdin{"<&-", EBADF}, Stdin{"<.", EISDIR}, Stdin{"0>writeonly.txt", EBADF}}) {
        SCOPED_TRACE(s.redirect);
        // These redirections need a shell, hence popen and not runprog. The change of folder makes
        // "<." name the test's folder and puts writeonly.txt there; the quotes let the paths hold
        // spaces.
        std::string cmd = "cd '" + dir + "' && '" + ARMPLOT_BIN + "/armplot-check' - " + s.redirect;
        FILE* f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::string out;
        char buf[512];
        // Reads until the program closes its output, and only then is pclose called to wait for
        // it. pclose returns a wait status, from which WEXITSTATUS takes the exit status.
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        int status = pclose(f);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(out, std::string("-: Datei kann nicht gelesen werden: die Standardeingabe: ") +
                           std::strerror(s.err) + "\n");
    }
    // Stands at the end so that the other cases have run by then; as root the test is reported as
    // skipped and not as passed, which makes the gap visible.
    if (!denied) GTEST_SKIP() << "running as root: the case of a missing permission was left out";
}

// The checker and the viewer agree: a file the checker calls clean plays
// through in both programs without a word and with exit status 0; a file a
// program turns down (exit status 1 and its message) is one the checker
// cannot read (2) or has findings for (1). Over the bad-input fixtures, the
// reader's example, generated files of every mode and a few made here.
TEST(Check, AgreesWithTheViewer) {
    std::vector<std::string> files;
    for (const char* dir : {"/tests/data/check", "/tests/data/check/cause", "/tests/data/reader"})
        for (const auto& e : std::filesystem::directory_iterator(std::string(ARMPLOT_SRC) + dir))
            if (e.path().extension() == ".dat") files.push_back(e.path().string());
    std::string tmp = tempdir();
    for (const char* mode : modes) {
        files.push_back(tmp + "/" + mode + ".dat");
        ASSERT_EQ(gen(files.back(), {"--mode", mode, "--records", "40"}).status, 0);
    }
    files.push_back(writefile(tmp, "empty.dat", ""));
    // A single token of 1048576 digits, and below it one of as many letters, try what both sides
    // do with a number or keyword far longer than a sensible one.
    files.push_back(writefile(tmp, "digits.dat", std::string(1 << 20, '7')));
    files.push_back(writefile(tmp, "letters.dat", std::string(1 << 20, 'x')));
    // One obstacle more than the limit of 50, with the header on the same line. The next file has
    // the highest permitted number of points but ends after its header, so it is the missing start
    // configuration that counts there.
    files.push_back(writefile(tmp, "obstacles51.dat", "mit_Hindernis 51 3 1 0.1 1\n"));
    files.push_back(writefile(tmp, "points50.dat", "50 1 0.1 1\n"));
    std::filesystem::create_directory(tmp + "/adir.dat");
    // The folder has the ending of a data file, and the path after it does not exist: both are
    // files that the checker answers with status 2.
    files.push_back(tmp + "/adir.dat");
    files.push_back(tmp + "/missing.dat");
    int clean = 0, turneddown = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ProgResult c = check({f});
        ASSERT_GE(c.status, 0);
        ASSERT_LE(c.status, 2);
        for (const char* prog : {"armplot1", "armplot"}) {
            SCOPED_TRACE(prog);
            ProgResult v = runprog(prog, {f}, {"ARMPLOT_KEYS=x"});
            // A viewer may play the file or turn it down; a different status, such as one from a
            // crash, stops the test.
            ASSERT_TRUE(v.status == 0 || v.status == 1) << v.status;
            // The agreement is tested in two directions, here from the checker to the viewer. A
            // file with findings that the viewer still plays is no contradiction, for instance one
            // with a point off the screen, so that case has no check.
            if (c.status == 0) {
                EXPECT_EQ(v.status, 0) << c.out;
                EXPECT_EQ(v.out + v.err, "") << c.out;
            }
            if (v.status == 1) {
                EXPECT_NE(v.out, "");
                EXPECT_GE(c.status, 1) << c.out;
                // Counts programs and not files, so a file that both viewers turn down adds 2,
                // while clean below counts each file once.
                turneddown++;
            }
        }
        clean += c.status == 0;
    }
    // Both sides of the agreement were tried.
    EXPECT_GE(clean, 7);
    // If the fixtures were not found or one side never occurred, the conditions in the loop would
    // hold without testing anything; these lower bounds prevent that.
    EXPECT_GE(turneddown, 10);
}

// The checker calls a value off the picture exactly for the programs whose
// drawing puts it outside the screen or the strip: values at both edges of
// the screen and the strip, a hair inside and outside each edge, for every
// kind of placement. The expected verdict comes from the mappings the
// picture is drawn with.
enum class Place { x, y, angle, cost, convergence, distance };

// The values around the edges of what profile p shows of place q.
std::vector<double> edgevalues(const Profile& p, Place q) {
    // The angle strip puts pi at halfheight rows from its axis, so lypi is the number of rows for
    // one radian.
    double hh = p.halfheight, lypi = p.halfheight / pi;
    std::vector<double> edges;
    switch (q) {
        // Solves the mapping for the value that lands on the first column outside: column -1 on
        // the left, column width on the right. These are the positions drawnon turns down, not the
        // last ones it accepts.
        case Place::x: edges = {(-1 - p.mx) / p.zoom, (p.width - p.mx) / p.zoom}; break;
        // Rows count downwards while y counts upwards, so the upper edge, row -1, belongs to the
        // larger y and the signs are the reverse of those for x.
        case Place::y: edges = {(p.my + 1) / p.zoom, (p.my - p.height) / p.zoom}; break;
        // One row beyond the strip in both directions from its axis. Cost and convergence below
        // start from the bottom row instead, so their edges are 2 * hh + 1 rows above it and 1 row
        // under it.
        case Place::angle: edges = {(hh + 1) / lypi, -(hh + 1) / lypi}; break;
        case Place::cost: edges = {(2 * hh + 1) / p.costscale, -1 / p.costscale}; break;
        case Place::convergence: edges = {(2 * hh + 1) / p.convscale, -1 / p.convscale}; break;
        case Place::distance:
            // The distance is drawn on a logarithmic scale, factor * log(1 + prescale * d) rows
            // above the base; expm1 is the inverse of that and stays exact for the small argument
            // of the lower edge.
            edges = {std::expm1((2 * hh + 1) / p.distfactor) / p.distprescale,
                     std::expm1(-1 / p.distfactor) / p.distprescale};
            break;
    }
    std::vector<double> v;
    for (double e : edges)
        for (double f : {1 - 1e-9, 1.0, 1 + 1e-9})
            v.insert(v.end(), {std::nextafter(e * f, -HUGE_VAL), e * f, std::nextafter(e * f, HUGE_VAL)});
    return v;
}

// Whether the picture of scales s shows value v of place q.
bool drawnon(const Scales& s, Place q, double v) {
    const Profile& p = *s.p;
    // Row numbers grow downwards, so the top of the strip is the smaller number. Both end rows
    // belong to the strip.
    auto instrip = [&](int32_t row) { return row >= p.axisrow - p.halfheight && row <= p.baserow; };
    switch (q) {
        // The other coordinate is set to 0 because just the column is judged here, as just the row
        // is in the next case.
        case Place::x: { int32_t c = screenpoint(s, v, 0).x; return c >= 0 && c < p.width; }
        case Place::y: { int32_t r = screenpoint(s, 0, v).y; return r >= 0 && r < p.height; }
        case Place::angle: return instrip(anglerow(s, v));
        case Place::cost: return instrip(costrow(s, v));
        // The second argument selects the measure, 0 for convergence and 1 for distance, the same
        // values that dflag has in the generated files.
        case Place::convergence: return instrip(measurerow(s, 0, v));
        case Place::distance: return instrip(measurerow(s, 1, v));
    }
    return false;
}

// A file of one record, a two-point arm, with v in place q; the other point
// of the arm lies one unit further inside, so that the arm keeps its length.
std::string edgefile(Place q, double v) {
    char n[40];
    // 17 significant digits bring a double back exactly. With fewer, the neighbouring doubles from
    // edgevalues would become one value in the file, and the checker would judge another number
    // than drawnon.
    std::snprintf(n, sizeof n, "%.17g", v);
    std::string val = n;
    char m[40];
    // The other point is moved towards zero, so it does not itself leave the picture: v = 6.5
    // gives 5.5, v = -6.5 gives -5.5. The distance of one unit is the link length of the start
    // configuration below.
    std::snprintf(m, sizeof m, "%.17g", v > 0 ? v - 1 : v + 1);
    std::string inner = m;
    // The two measures need a keyword, since a file without one has no such column. The 0 says
    // that no obstacle points follow.
    std::string head = q == Place::convergence ? "mit_H._und_Konvergenz-v\n0\n"
                       : q == Place::distance  ? "mit_H._und_Distanz\n0\n"
                                               : "";
    std::string start = "2 1 0.1 1\n0\n0 0 1 0\n";
    std::string points = "0 0 1 0";
    // The order of the two points follows the sign, so the smaller coordinate always comes first
    // and the link points in the positive direction.
    if (q == Place::x) points = v > 0 ? inner + " 0 " + val + " 0" : val + " 0 " + inner + " 0";
    if (q == Place::y) points = v > 0 ? "0 " + inner + " 0 " + val : "0 " + val + " 0 " + inner;
    std::string angle = q == Place::angle ? val : "0";
    // 0.1 lies inside the strip, so the cost draws no finding of its own when another value is on
    // trial.
    std::string cost = q == Place::cost ? val : "0.1";
    std::string measure = q == Place::convergence || q == Place::distance ? " " + val : "";
    return head + start + points + " " + angle + " " + cost + measure + "\n";
}

TEST(Check, PlacementFindingsFollowTheDrawing) {
    struct Kind {
        Place q;
        // For points and angles the words lead right up to the program names. For costs and
        // measures the value stands between the word and the rest, so these give just the first
        // word and the names are looked for separately.
        const char* words;  // the finding, up to the programs named
        const char* after;  // what follows the programs
    };
    const Kind kinds[] = {
        {Place::x, "außerhalb des Bildschirms von ", "\n"},
        {Place::y, "außerhalb des Bildschirms von ", "\n"},
        {Place::angle, "außerhalb des Winkelstreifens von ", " (-pi"},
        {Place::cost, "Kosten", "\n"},
        {Place::convergence, "Konvergenzwert", "\n"},
        {Place::distance, "Distanz", "\n"},
    };
    // armplot1 draws with the SVGA profile and armplot with the VGA one; the names built below
    // rely on this pairing.
    const Scales svga = scales_of(profile_svga), vga = scales_of(profile_vga);
    std::string dir = tempdir();
    int off = 0, on = 0;
    for (const Kind& k : kinds) {
        std::vector<double> values = edgevalues(profile_svga, k.q);
        // Each program's edges are tried on both, so many values lie outside one picture and
        // inside the other, and the finding must name exactly the program concerned.
        std::vector<double> more = edgevalues(profile_vga, k.q);
        values.insert(values.end(), more.begin(), more.end());
        for (double v : values) {
            SCOPED_TRACE(edgefile(k.q, v));
            // Builds the list as the checker writes it: nothing, "armplot1", "armplot" or
            // "armplot1 und armplot".
            std::string names;
            if (!drawnon(svga, k.q, v)) names = "armplot1";
            if (!drawnon(vga, k.q, v)) names += names.empty() ? "armplot" : " und armplot";
            ProgResult r = check({writefile(dir, "edge.dat", edgefile(k.q, v))});
            bool found = false;
            for (size_t at = r.out.find("außerhalb"); at != std::string::npos;
                 at = r.out.find("außerhalb", at + 1)) {
                // For a finding on the first line rfind gives npos, and adding 1 makes it 0, the
                // start of the output.
                size_t bol = r.out.rfind('\n', at) + 1;
                std::string line = r.out.substr(bol, r.out.find('\n', at) + 1 - bol);
                // Passes over findings about something other than the value on trial, so they can
                // neither satisfy the check nor count as a false alarm.
                if (line.find(k.words) == std::string::npos) continue;
                // The text after the names is compared as well. Without it, "armplot1" would also
                // be found in a finding that names both programs.
                if (k.q == Place::x || k.q == Place::y || k.q == Place::angle)
                    found |= line.find(std::string(k.words) + names + k.after) != std::string::npos;
                else
                    found |= line.find("des Streifens von " + names + k.after) != std::string::npos;
                // The reverse direction: if both programs draw the value, a finding about it is a
                // failure, even at a single double's distance from the edge.
                if (names.empty()) {
                    ADD_FAILURE() << "a finding where both programs draw: " << line;
                }
            }
            if (!names.empty()) {
                EXPECT_TRUE(found) << "no finding for " << names << ":\n" << r.out;
            }
            (names.empty() ? on : off)++;
        }
    }
    // Both verdicts were met at every edge kind.
    EXPECT_GE(on, 20);
    EXPECT_GE(off, 20);
}

// What a well-formed file holds, read here token by token: the figures a
// table row gives for it.
struct Figures {
    // form is the keyword as written, or "ohne" for a file without one, as in the table's second
    // column.
    std::string form;
    // leastrecord counts from 1 and names the first record that has the least cost.
    long long points = 0, records = 0, leastrecord = 0;
    double firsttime = 0, lasttime = 0, firstcost = 0, lastcost = 0, leastcost = 0;
    bool measure = false;
    // tippath is the length of the tip's way, beginning at the start configuration. linkchange is
    // the largest difference of a link's length from its length in the start configuration, over
    // the links and records.
    double lastmeasure = 0, leastmeasure = 0, tippath = 0, linkchange = 0;
};

// Reads the format independently of the project's reader, so an error there cannot hide in the
// expected values. It expects a well-formed file with at least one point, since it has no checks
// and uses the tip of the start configuration.
Figures figuresof(const std::string& path) {
    std::istringstream in(readfile(path));
    Figures f;
    std::string first;
    in >> first;
    long long hind = 0;
    // A first word of digits alone is the number of points in a file without keyword; the stream
    // then goes back to the start so that it is read again as such.
    bool keyword = first.find_first_not_of("0123456789") != std::string::npos;
    f.form = keyword ? first : "ohne";
    if (keyword) in >> hind;
    else in.seekg(0);
    long long tjmp = 0;
    double dt = 0, tmax = 0, skip = 0;
    in >> f.points >> tjmp >> dt >> tmax;
    for (long long i = 0; i < 3 * hind; i++) in >> skip;
    int anz = int(f.points);
    f.measure = first == "mit_H._und_Konvergenz-v" || first == "mit_H._und_Distanz";
    std::vector<double> sx(anz), sy(anz), x(anz), y(anz);
    for (int i = 0; i + 1 < anz; i++) in >> skip;
    for (int i = 0; i < anz; i++) in >> sx[i] >> sy[i];
    // The tip begins at the start configuration, so the way from there to the first record is part
    // of the path.
    double t = 0, tipx = sx[anz - 1], tipy = sy[anz - 1];
    for (;;) {
        for (int i = 0; i < anz; i++) in >> x[i] >> y[i];
        for (int i = 0; i + 1 < anz; i++) in >> skip;
        double cost = 0, measure = 0;
        in >> cost;
        if (f.measure) in >> measure;
        // Tested after the whole record has been tried and before a figure is changed, so the end
        // of the file, or a record cut short, adds nothing.
        if (!in) break;
        f.records++;
        if (f.records == 1) f.firstcost = cost;
        // The strict comparison keeps the earliest of several records with the same least cost.
        if (f.records == 1 || cost < f.leastcost) f.leastcost = cost, f.leastrecord = f.records;
        if (f.records == 1 || measure < f.leastmeasure) f.leastmeasure = measure;
        f.lastcost = cost;
        f.lastmeasure = measure;
        // The time is kept before it is moved on, so the first record is at 0 and n records end at
        // n - 1 steps.
        f.lasttime = t;
        // Adds step by step on purpose. The test compares doubles exactly, and a product would
        // round differently: adding 0.1 ten times gives 0.9999999999999999 and not 1.
        t += double(int32_t(tjmp)) * dt;
        f.tippath += std::hypot(x[anz - 1] - tipx, y[anz - 1] - tipy);
        tipx = x[anz - 1];
        tipy = y[anz - 1];
        for (int j = 0; j + 1 < anz; j++)
            f.linkchange = std::max(f.linkchange, std::fabs(std::hypot(x[j + 1] - x[j], y[j + 1] - y[j]) -
                                                            std::hypot(sx[j + 1] - sx[j], sy[j + 1] - sy[j])));
    }
    return f;
}

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> v;
    // Unlike lines(), this keeps empty fields, also at the end, since an empty column has a
    // meaning in the table. A row with 15 tabs gives 16 fields. The loop step moves from the tab
    // to the character behind it.
    for (size_t at = 0;; at++) {
        size_t end = row.find('\t', at);
        v.push_back(row.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return v;
        at = end;
    }
}

// The number of findings the default report gives in its summary line.
long long findingsof(const std::string& file) {
    // The summary is the last line. The findings it counts include those not shown one by one, so
    // "(tmax 14): 10 Befunde, 9 davon nicht einzeln gezeigt" gives 10, the number the table has to
    // hold.
    std::string last = lines(check({file}).out).back();
    if (last.size() >= 10 && last.substr(last.size() - 10) == "in Ordnung") return 0;
    // Searches for the bracket that closes the tmax part, which comes right before the number;
    // stoll stops at the blank after the digits.
    return std::stoll(last.substr(last.rfind("): ") + 3));
}

// --table: a header row and one row per file, the figures as computed here
// from the file's own numbers, each number in its shortest form that reads
// back exactly, with a point also under a locale that writes a comma; a
// file that cannot be read has its row with the reason, and status 2.
TEST(Check, TableHoldsTheFiguresOfEachFile) {
    std::string dir = tempdir();
    std::vector<std::string> good;
    for (const char* name : {"plain", "obstacle", "periodic", "convergence", "distance"})
        good.push_back(std::string(ARMPLOT_SRC) + "/examples/" + name + ".dat");
    for (const char* mode : modes) {
        std::string f = dir + "/gen-" + mode + ".dat";
        ASSERT_EQ(gen(f, {"--mode", mode, "--links", "3", "--records", "40", "--every", "2"}).status, 0);
        good.push_back(f);
    }
    std::vector<std::string> bad;
    for (const char* sub : {"/tests/data/check", "/tests/data/check/cause"})
        for (const auto& e : std::filesystem::directory_iterator(std::string(ARMPLOT_SRC) + sub))
            if (e.path().extension() == ".dat") bad.push_back(e.path().string());
    // A directory_iterator promises no order; sorting makes the rows and the failure messages the
    // same on each run.
    std::sort(bad.begin(), bad.end());
    std::vector<std::string> args = {"--table"};
    args.insert(args.end(), good.begin(), good.end());
    args.insert(args.end(), bad.begin(), bad.end());
    // The missing file comes last, so the rows before it have to be complete although the run as a
    // whole ends with status 2.
    args.push_back(dir + "/missing.dat");
    ProgResult r = runprog("armplot-check", args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> rows = lines(r.out);
    // One row for each good and bad file, and two more for the header and the missing file. From
    // here on the rows are found by the order of the arguments.
    ASSERT_EQ(rows.size(), good.size() + bad.size() + 2) << r.out;
    EXPECT_EQ(rows[0], "datei\tform\tpunkte\tdatensaetze\tzeit_erster\tzeit_letzter\tkosten_erster\t"
                       "kosten_letzter\tkosten_kleinste\tdatensatz_kleinste_kosten\tmass_letzter\t"
                       "mass_kleinstes\tbahnlaenge\tgliedlaenge_aenderung_max\tbefunde\tgrund");
    // Checks the notation and returns the value: no comma, nothing left over behind the number,
    // and no digit more than needed.
    auto number = [](const std::string& s) {
        EXPECT_EQ(s.find(','), std::string::npos) << s;
        size_t used = 0;
        double v = std::stod(s, &used);
        EXPECT_EQ(used, s.size()) << s;
        // The shortest form: with one significant digit fewer the number
        // does not read back (whole numbers aside, which need no point).
        std::string digits = s.substr(0, s.find('e'));
        digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return !std::isdigit(c); }),
                     digits.end());
        // Zeros in front are not significant: 0.05 leaves the one digit 5. A plain 0 leaves
        // nothing, and both are too short for the test that follows.
        digits.erase(0, digits.find_first_not_of('0'));
        if (s.find('.') != std::string::npos && digits.size() >= 2) {
            char shorter[400];
            // For 0.299 the digits are 299, and two of them give 0.3, which reads back as another
            // number, so the third is needed. A needless zero as in 0.10 would be caught, because
            // 0.1 reads back as the same value.
            std::snprintf(shorter, sizeof shorter, "%.*g", int(digits.size()) - 1, v);
            EXPECT_NE(std::strtod(shorter, nullptr), v) << s;
        }
        return v;
    };
    for (size_t i = 0; i < good.size(); i++) {
        SCOPED_TRACE(good[i]);
        std::vector<std::string> v = fields(rows[i + 1]);
        ASSERT_EQ(v.size(), 16u) << rows[i + 1];
        Figures f = figuresof(good[i]);
        EXPECT_EQ(v[0], good[i]);
        EXPECT_EQ(v[1], f.form);
        EXPECT_EQ(v[2], std::to_string(f.points));
        EXPECT_EQ(v[3], std::to_string(f.records));
        // Exact equality is meant, for the sums and lengths below as well: figuresof does the
        // calculation in double in the order the table must match, and the shortest form loses
        // nothing.
        EXPECT_EQ(number(v[4]), f.firsttime);
        EXPECT_EQ(number(v[5]), f.lasttime);
        EXPECT_EQ(number(v[6]), f.firstcost);
        EXPECT_EQ(number(v[7]), f.lastcost);
        EXPECT_EQ(number(v[8]), f.leastcost);
        EXPECT_EQ(v[9], std::to_string(f.leastrecord));
        if (f.measure) {
            EXPECT_EQ(number(v[10]), f.lastmeasure);
            EXPECT_EQ(number(v[11]), f.leastmeasure);
        } else {
            // Both measure columns stay empty for files without a measure; a 0 there would look
            // like a measured value.
            EXPECT_EQ(v[10] + v[11], "");
        }
        EXPECT_EQ(number(v[12]), f.tippath);
        EXPECT_EQ(number(v[13]), f.linkchange);
        EXPECT_EQ(v[14], "0");
        EXPECT_EQ(v[15], "");
    }
    for (size_t i = 0; i < bad.size(); i++) {
        SCOPED_TRACE(bad[i]);
        std::vector<std::string> v = fields(rows[good.size() + i + 1]);
        ASSERT_EQ(v.size(), 16u);
        EXPECT_EQ(v[0], bad[i]);
        // The table must agree with the default report about the same file, including the findings
        // that are summed up there.
        EXPECT_EQ(v[14], std::to_string(findingsof(bad[i])));
        EXPECT_EQ(v[15], "");
    }
    std::vector<std::string> missing = fields(rows.back());
    ASSERT_EQ(missing.size(), 16u);
    EXPECT_EQ(missing[0], dir + "/missing.dat");
    EXPECT_EQ(missing[15], std::strerror(ENOENT));
    // The columns between the name and the reason stay empty, the number of findings too, since a
    // 0 would make the file look clean.
    for (size_t k = 1; k < 15; k++) EXPECT_EQ(missing[k], "") << k;

    // The same table under a German locale, made here in the test's folder.
    std::string locales = dir + "/locales";
    std::filesystem::create_directory(locales);
    // Builds the locale in the temporary folder, so the test needs neither an installed German
    // locale nor special rights. LOCPATH then leads the checker to it.
    std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    // If the locale cannot be made, the comparison under it is left out; the checks above have
    // already run by then.
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no de_DE locale could be made here";
    ProgResult de = runprog("armplot-check", args, {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"});
    // Byte for byte the same output, which covers the decimal point in each number and also the
    // wording of the reason in the last row.
    EXPECT_EQ(de.out, r.out);
}

// The list is written out, so an example added to the folder has to be added here, and to the
// table test if its figures are to be checked.
TEST(Check, ShippedExamplesAreClean) {
    for (const char* name : {"plain.dat", "obstacle.dat", "periodic.dat", "convergence.dat",
                             "distance.dat"}) {
        std::string f = std::string(ARMPLOT_SRC) + "/examples/" + name;
        ProgResult r = check({f});
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

}  // namespace

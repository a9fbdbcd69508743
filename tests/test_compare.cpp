// Comparing runs through the real programs: with --compare each file after
// the first draws its tip path, its cost curve and its file-name label in a
// colour of its own and prints no title over the first file's; the first
// file, and a single file, draw exactly as without the option.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "plot/layout.h"
#include "tests/support/runprog.h"
#include "plot/colours.h"
#include "plot/mapping.h"

namespace {

// File k (0, 1, 2) of a comparison: a one-joint arm that hangs straight down
// onto its tip, which moves along world row 0.5 + k from x = 1 to 3 in five
// records, one time unit apart of tmax 10, at the constant cost 0.4 + 0.2 k.
// Each file thus has its tip path, its cost curve and its arms in a band of
// its own. The three files have three modes, whose titles would print over
// each other.
const char* const names[] = {"erster.dat", "zweiter.dat", "dritter.dat"};
const char* const heads[] = {"", "mit_H._und_Konvergenz-v\n0\n", "mit_H._und_Distanz\n0\n"};

double rowof(int k) { return 0.5 + k; }
double costof(int k) { return 0.4 + 0.2 * k; }

std::string runfile(int k) {
    std::string t = std::string(heads[k]) + "2 1 1 10\n";
    char line[120];
    double y = rowof(k);
    std::snprintf(line, sizeof line, "0\n1 %.1f 1 %.1f\n", y + 0.6, y);  // start: the first record's arm
    t += line;
    for (int i = 0; i < 5; ++i) {
        double x = 1 + 0.5 * i;
        std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f 0 %.1f%s\n", x, y + 0.6, x, y, costof(k),
                      k == 0 ? "" : " 0");
        t += line;
    }
    return t;
}

struct Program {
    const char* name;
    const Profile* profile;
    const Layout* layout;
};
const Program programs[] = {{"armplot1", &profile_svga, &layout_svga}, {"armplot", &profile_vga, &layout_vga}};

struct Shot {
    ProgResult res;
    Picture pic;
};

Shot shoot(const Program& p, const std::vector<std::string>& args, const std::string& dir) {
    Shot s;
    std::string snap = dir + "/bild.bmp";
    std::remove(snap.c_str());
    s.res = runprog(p.name, args, {"ARMPLOT_KEYS=x x x x x x", "ARMPLOT_SNAPSHOT=" + snap});
    EXPECT_TRUE(readbmp4(snap, s.pic)) << p.name;
    return s;
}

// The colours other than the background in a rectangle, right and bottom
// edge excluded.
std::set<int> coloursin(const Picture& pic, int l, int t, int r, int b, int bkg) {
    std::set<int> c;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r && x < pic.width; ++x)
            if (pic.at(x, y) != bkg) c.insert(pic.at(x, y));
    return c;
}

TEST(Compare, EachLaterFileDrawsPathCostAndNameInItsOwnColour) {
    std::string dir = tempdir();
    std::vector<std::string> files;
    for (int k = 0; k < 3; ++k) files.push_back(writefile(dir, names[k], runfile(k)));
    struct Scheme {
        const char* what;
        int8_t negja;
        int own[3];  // path, cost and name colour of each file; the first file's name is colsys
    } schemes[] = {
        {"normal", 0, {-1, 13, 3}},   // light magenta, cyan
        {"negative", 1, {-1, 1, 5}},  // blue, magenta
    };
    for (const Program& p : programs) {
        for (const Scheme& sc : schemes) {
            SCOPED_TRACE(std::string(p.name) + ", " + sc.what);
            const Colours c = choosecolours(sc.negja);
            std::vector<std::string> args = {"--compare"};
            args.insert(args.end(), files.begin(), files.end());
            std::vector<std::string> alone = {files[0]};
            if (sc.negja != 0) {
                args.push_back("/n");
                alone.push_back("/n");
            }
            Shot cmp = shoot(p, args, dir);
            EXPECT_EQ(cmp.res.status, 0);
            EXPECT_EQ(cmp.res.out + cmp.res.err, "");
            const Scales s = scales_of(*p.profile);
            const double tf = computetf(s, 10);
            const Layout& l = *p.layout;
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(names[k]);
                int path = k == 0 ? c.colbahn : sc.own[k];
                int cost = k == 0 ? c.colkost : sc.own[k];
                int name = k == 0 ? c.colsys : sc.own[k];
                // Between the tips of the first two records (the tips
                // themselves are colsys pixels) and between two records of
                // the cost curve.
                Pt mid = screenpoint(s, 1.25, rowof(k));
                EXPECT_EQ(cmp.pic.at(mid.x, mid.y), path) << "tip path";
                Pt last = screenpoint(s, 2.75, rowof(k));
                EXPECT_EQ(cmp.pic.at(last.x, last.y), path) << "tip path, last stretch";
                EXPECT_EQ(cmp.pic.at(timecolumn(1.5, tf), costrow(s, costof(k))), cost) << "cost curve";
                EXPECT_EQ(cmp.pic.at(timecolumn(3.5, tf), costrow(s, costof(k))), cost) << "cost curve";
                int y = l.namedy * (k + 1) - l.namey0;
                int len = static_cast<int>(std::string(names[k]).size());
                EXPECT_EQ(coloursin(cmp.pic, l.namex, y, l.namex + 8 * len, y + 8, c.colbkg), std::set<int>{name})
                    << "file-name label";
            }
            EXPECT_EQ(cmp.pic.at(l.crossh0.x, l.crossh0.y), c.colbahn) << "the base cross stays the first file's";
            // The line of the title and the legends is the first file's
            // alone, as without the option and without the later files.
            Shot first = shoot(p, alone, dir);
            int bad = 0;
            for (int y = 0; y < l.namedy + 4; ++y)
                for (int x = 0; x < l.namex; ++x) bad += cmp.pic.at(x, y) != first.pic.at(x, y);
            EXPECT_EQ(bad, 0) << "pixels of the title line differ from the first file's alone";
            EXPECT_GT(coloursin(first.pic, 0, 0, l.namex, l.namedy, c.colbkg).size(), 2u) << "no title line";
        }
    }
}

TEST(Compare, AFileAloneDrawsAsWithoutTheOption) {
    // Playback, obstacle, keep interval and the closing line of a periodic
    // file, in both schemes; the picture is compared byte for byte.
    std::string dir = tempdir();
    std::string ex = std::string(ARMPLOT_SRC) + "/examples/";
    struct Case {
        std::vector<std::string> args;
        const char* keys;
    } cases[] = {
        {{ex + "obstacle.dat"}, "x w 5 x"},
        {{ex + "periodic.dat", "/n3"}, "x x"},
        {{ex + "convergence.dat", "/n"}, "x q x"},
    };
    for (const Program& p : programs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(p.name) + " " + c.args[0]);
            std::vector<std::string> args = {"--compare"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::string a = dir + "/a.png", b = dir + "/b.png";
            ProgResult with = runprog(p.name, args, {std::string("ARMPLOT_KEYS=") + c.keys, "ARMPLOT_SNAPSHOT=" + a});
            ProgResult without = runprog(p.name, c.args, {std::string("ARMPLOT_KEYS=") + c.keys, "ARMPLOT_SNAPSHOT=" + b});
            EXPECT_EQ(with.status, 0);
            EXPECT_EQ(with.status, without.status);
            EXPECT_EQ(with.out + with.err, without.out + without.err);
            std::string pa = readfile(a), pb = readfile(b);
            EXPECT_FALSE(pa.empty());
            EXPECT_TRUE(pa == pb) << "the pictures differ";
        }
    }
}

TEST(Compare, OptionsBeforeTheFiles) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "eins.dat", runfile(0));
    const std::string failed = "\nFehler beim Öffnen von --compare!  Falscher Dateiname?\n";
    struct Case {
        const char* what;
        std::vector<std::string> args, same;  // same: the run it equals, picture included
        std::string out;                      // else: what it prints, with status 1
    } cases[] = {
        {"-- ends the options", {"--", f}, {f}, ""},
        {"--compare and -- before one file", {"--compare", "--", f}, {f}, ""},
        {"--compare alone gives the usage text", {"--compare"}, {}, ""},
        {"after --, --compare is a file", {"--compare", "--", "--compare"}, {}, failed},
        {"after a file, --compare is a file", {f, "--compare"}, {}, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string a = dir + "/a.bmp", b = dir + "/b.bmp";
        std::remove(a.c_str());
        std::remove(b.c_str());
        ProgResult r = runprog("armplot1", c.args, {"ARMPLOT_KEYS=x x x", "ARMPLOT_SNAPSHOT=" + a});
        EXPECT_EQ(r.err, "");
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.status, 1);
            continue;
        }
        ProgResult w = runprog("armplot1", c.same, {"ARMPLOT_KEYS=x x x", "ARMPLOT_SNAPSHOT=" + b});
        EXPECT_EQ(r.status, w.status);
        EXPECT_EQ(r.out, w.out);
        EXPECT_EQ(readfile(a), readfile(b));
    }
}

}  // namespace

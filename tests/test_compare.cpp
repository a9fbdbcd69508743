// Comparing runs through the real programs: with --compare each file after
// the first draws its tip path, its cost curve, its arm, its start
// configuration and its legend entry in a look of its own and prints no
// title over the first file's; the first file, and a single file, draw
// exactly as without the option. The legend's plan, and --joint with and
// without a comparison.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/screen.h"
#include "plot/colours.h"
#include "plot/layout.h"
#include "plot/mapping.h"
#include "scene/legend.h"
#include "tests/support/runprog.h"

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

Shot shoot(const Program& p, const std::vector<std::string>& args, const std::string& dir,
           const std::string& keys = "x x x x x x") {
    Shot s;
    std::string snap = dir + "/bild.bmp";
    std::remove(snap.c_str());
    s.res = runprog(p.name, args, {"ARMPLOT_KEYS=" + keys, "ARMPLOT_SNAPSHOT=" + snap});
    EXPECT_TRUE(readbmp4(snap, s.pic)) << p.name;
    return s;
}

// Two keys per file: the start key and the final key.
std::string keysfor(size_t files) {
    std::string k;
    for (size_t i = 0; i < files; ++i) k += "x x ";
    return k;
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

TEST(Compare, EachLaterFileDrawsPathCostArmAndStartInItsOwnColour) {
    std::string dir = tempdir();
    std::vector<std::string> files;
    for (int k = 0; k < 3; ++k) files.push_back(writefile(dir, names[k], runfile(k)));
    struct Scheme {
        const char* what;
        int8_t negja;
        int own[3];  // the colour of each later file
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
            // The run ends at the start key of the second file: its start
            // configuration stands as drawn.
            Shot start = shoot(p, args, dir, "x x");
            const Scales s = scales_of(*p.profile);
            const double tf = computetf(s, 10);
            const Layout& l = *p.layout;
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(names[k]);
                int path = k == 0 ? c.colbahn : sc.own[k];
                int cost = k == 0 ? c.colkost : sc.own[k];
                int arm = k == 0 ? c.colsys : sc.own[k];
                // Between the tips of the first two records (the tips
                // themselves are marked in the arm's colour) and between
                // two records of the cost curve.
                Pt mid = screenpoint(s, 1.25, rowof(k));
                EXPECT_EQ(cmp.pic.at(mid.x, mid.y), path) << "tip path";
                Pt last = screenpoint(s, 2.75, rowof(k));
                EXPECT_EQ(cmp.pic.at(last.x, last.y), path) << "tip path, last stretch";
                EXPECT_EQ(cmp.pic.at(timecolumn(1.5, tf), costrow(s, costof(k))), cost) << "cost curve";
                EXPECT_EQ(cmp.pic.at(timecolumn(3.5, tf), costrow(s, costof(k))), cost) << "cost curve";
                Pt link = screenpoint(s, 3, rowof(k) + 0.3);
                EXPECT_EQ(cmp.pic.at(link.x, link.y), arm) << "the last arm";
            }
            Pt startlink = screenpoint(s, 1, rowof(1) + 0.3);
            EXPECT_EQ(start.pic.at(startlink.x, startlink.y), sc.own[1]) << "start configuration of the second file";
            EXPECT_EQ(cmp.pic.at(l.crossh0.x, l.crossh0.y), c.colbahn) << "the base cross stays the first file's";
            // The names are in the legend, not in the name column.
            EXPECT_EQ(coloursin(cmp.pic, l.namex, 0, p.profile->width, l.namedy * 3, c.colbkg), std::set<int>{});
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

// The plan of the legend for few and many runs, short and long names: each
// entry and the note of the files left out lie on the screen below the
// strip and its labels, clear of the bar over the start prompt and of each
// other; every run is listed while the room allows, a name gets at least
// a dozen cells (all of its own when they fit), and the columns end at the
// right edge of the screen.
TEST(Legend, EntriesFitTheRoomBelowTheStrip) {
    struct Box {
        int l, t, r, b;  // right and bottom excluded
        bool meets(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
    };
    for (const Program& p : programs) {
        const Layout& l = *p.layout;
        const int w = p.profile->width, h = p.profile->height;
        const Box prompt{l.erase[0], l.erase[1], l.erase[2] + 1, l.erase[3] + 1};
        for (int runs : {1, 2, 8, 16, 36, 37, 60, 100, 1000, 40000}) {
            for (int longest : {1, 10, 30, 200}) {
                SCOPED_TRACE(std::string(p.name) + " " + std::to_string(runs) + " runs, names of " +
                             std::to_string(longest));
                Legend g = planlegend(l, p.profile->width, p.profile->height, runs, longest);
                EXPECT_EQ(g.runs, runs);
                ASSERT_GT(g.listed, 0);
                EXPECT_LE(g.listed, runs);
                EXPECT_GE(g.chars, std::min(longest, 12));
                EXPECT_LE(g.chars, longest);
                if (g.listed == runs) {
                    EXPECT_EQ(g.left + g.cols * g.colw + (g.cols - 1) * LEGENDCOLGAP, w) << "at the right edge";
                }
                std::vector<Box> boxes;
                for (int nr = 0; nr < g.listed; ++nr) {
                    XY at = legendplace(g, nr);
                    boxes.push_back({at.x, at.y, at.x + g.sample + LEGENDGAP + GLYPHW * g.chars, at.y + GLYPHH});
                }
                if (g.listed < runs) {
                    std::string note = " und " + std::to_string(runs - g.listed) + " weitere";
                    boxes.push_back({g.note.x, g.note.y, g.note.x + GLYPHW * (1 + static_cast<int>(note.size())),
                                     g.note.y + GLYPHH});
                }
                for (size_t i = 0; i < boxes.size(); ++i) {
                    const Box& b = boxes[i];
                    ASSERT_TRUE(b.l >= 0 && b.r <= w && b.b <= h) << "entry " << i << " off the screen";
                    ASSERT_GT(b.t, p.profile->baserow + GLYPHH / 2) << "entry " << i << " over the strip";
                    ASSERT_FALSE(b.meets(prompt)) << "entry " << i << " under the prompt's bar";
                    for (size_t j = 0; j < i; ++j) ASSERT_FALSE(b.meets(boxes[j])) << i << " over " << j;
                }
            }
        }
        // As many as fit in one column of the room are listed, with a
        // long name too.
        int rows = (h - l.legendtop - GLYPHH) / l.namedy + 1;
        EXPECT_EQ(planlegend(l, w, h, rows, 60).listed, rows);
    }
}

// File k of n: a one-point arm, so that only its tip path is drawn, which
// runs along screen row 280 + 8 k (armplot1) or 170 + 5 k (armplot) from
// the left through nine records; its cost curve lies on a row of its own,
// 3 + 2 k rows above the base row of the strip, away from the axis and the
// labels. Names long enough to be shortened, with letters of two bytes
// near their start.
struct ManyRuns {
    const Program& p;
    Scales s;
    ManyRuns(const Program& prog) : p(prog), s(scales_of(*prog.profile)) {}
    bool big() const { return p.profile->width == 1024; }
    int tipx(int i) const { return big() ? 20 + 30 * i : 12 + 18 * i; }
    int rowy(int k) const { return big() ? 280 + 8 * k : 170 + 5 * k; }
    int costoff(int k) const { return 3 + 2 * k; }
    static std::string name(int k) {
        return "Läufe_Größe_adam_lr0.001_batch64_Parameterstudie_seed" + std::to_string(k + 1) + ".dat";
    }
    std::string file(int k) const {
        const Profile& pr = *p.profile;
        double wy = (pr.my - rowy(k) - 0.5) / pr.zoom;
        double cost = (costoff(k) + 0.5) / pr.costscale;
        char line[120];
        std::string t = "1 1 1 10\n";
        std::snprintf(line, sizeof line, "%.12g %.12g\n", (tipx(0) - pr.mx + 0.5) / pr.zoom, wy);
        t += line;
        for (int i = 0; i < 9; ++i) {
            std::snprintf(line, sizeof line, "%.12g %.12g %.12g\n", (tipx(i) - pr.mx + 0.5) / pr.zoom, wy, cost);
            t += line;
        }
        return t;
    }
};

// The screen pattern a style is drawn with, and whether it sets the pixel
// at coordinate c along the line.
uint16_t patternof(Linestyle style) {
    return style == Linestyle::dashed ? LINE_DASHED : style == Linestyle::dotted ? LINE_DOTTED : LINE_SOLID;
}
bool inpattern(uint16_t pattern, int c) { return ((pattern >> (c & 15)) & 1) != 0; }

// The name as the legend shows it in chars cells: its beginning, an
// ellipsis and its end, two thirds of the cells for the end.
void paintname(Screen& e, int16_t x, int16_t y, const std::string& name, int chars) {
    std::vector<const char*> at;  // the start of each character
    for (const char* p = name.c_str(); *p != 0; utf8_next(p)) at.push_back(p);
    int cells = static_cast<int>(at.size());
    if (cells <= chars) {
        outtextxy(e, x, y, name.c_str());
        return;
    }
    int head = (chars - 1) / 3, tail = chars - 1 - head;
    std::string begin(name.c_str(), at[head]);
    outtextxy(e, x, y, begin.c_str());
    outellipsis(e, static_cast<int16_t>(x + 8 * head), y);
    outtextxy(e, static_cast<int16_t>(x + 8 * (head + 1)), y, at[cells - tail]);
}

TEST(Compare, ManyRunsWithLongNamesEachInALookOfItsOwn) {
    std::string dir = tempdir();
    struct Count {
        int runs;
        int listed[2];  // armplot1, armplot
    } counts[] = {{2, {2, 2}}, {8, {8, 8}}, {16, {16, 16}}, {60, {60, 25}}};
    for (int pi = 0; pi < 2; ++pi) {
        const Program& p = programs[pi];
        ManyRuns m(p);
        const Profile& pr = *p.profile;
        const Layout& l = *p.layout;
        const double tf = computetf(m.s, 10);
        for (const Count& n : counts) {
            std::vector<std::string> files;
            int longest = 0;
            for (int k = 0; k < n.runs; ++k) {
                files.push_back(writefile(dir, ManyRuns::name(k), m.file(k)));
                longest = std::max(longest, textcells(ManyRuns::name(k).c_str()));
            }
            Legend g = planlegend(l, pr.width, pr.height, n.runs, longest);
            EXPECT_EQ(g.listed, n.listed[pi]) << p.name << " " << n.runs;
            EXPECT_LT(g.chars, longest) << "the names are shortened";
            for (int8_t negja : {0, 1}) {
                SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(n.runs) + " runs" + (negja ? ", /n" : ""));
                const Colours c = choosecolours(negja);
                std::vector<std::string> args = {"--compare"};
                args.insert(args.end(), files.begin(), files.end());
                if (negja != 0) args.push_back("/n");
                Shot shot = shoot(p, args, dir, keysfor(files.size()));
                ASSERT_EQ(shot.res.status, 0);
                EXPECT_EQ(shot.res.out + shot.res.err, "");
                const Picture& pic = shot.pic;

                // What the legend should look like, on an empty screen.
                auto e = std::make_unique<Screen>();
                screen_init(*e, pr.width, pr.height);
                setfillstyle(*e, 1, c.colbkg);
                bar(*e, 0, 0, static_cast<int16_t>(pr.width - 1), static_cast<int16_t>(pr.height - 1));
                for (int k = 0; k < n.runs; ++k) {
                    SCOPED_TRACE("run " + std::to_string(k + 1));
                    Runlook look = k == 0 ? Runlook{c.colbahn, Linestyle::solid} : comparelook(negja, k);
                    uint16_t pattern = patternof(look.style);
                    int cost = k == 0 ? c.colkost : look.colour;
                    int y = m.rowy(k);
                    ASSERT_EQ(screenpoint(m.s, (m.tipx(0) - pr.mx + 0.5) / pr.zoom, (pr.my - y - 0.5) / pr.zoom).y, y);
                    int wrong = 0;
                    for (int x = m.tipx(0); x <= m.tipx(8); ++x) {
                        int want = inpattern(pattern, x) ? look.colour : c.colbkg;
                        // The mark of the last tip, over a solid path.
                        if (x == m.tipx(8) && pattern == LINE_SOLID) want = k == 0 ? c.colsys : look.colour;
                        wrong += pic.at(x, y) != want;
                    }
                    EXPECT_EQ(wrong, 0) << "pixels of the tip path on row " << y;
                    int row = pr.baserow - m.costoff(k);
                    wrong = 0;
                    for (int x = 1; x <= timecolumn(8, tf); ++x)
                        wrong += pic.at(x, row) != (inpattern(pattern, x) ? cost : c.colbkg);
                    EXPECT_EQ(wrong, 0) << "pixels of the cost curve on row " << row;
                    if (k >= g.listed) continue;
                    XY at = legendplace(g, k);
                    setcolor(*e, look.colour);
                    setlinepattern(*e, pattern);
                    for (int16_t dy : {3, 4})
                        line(*e, at.x, static_cast<int16_t>(at.y + dy), static_cast<int16_t>(at.x + g.sample - 1),
                             static_cast<int16_t>(at.y + dy));
                    setlinepattern(*e, LINE_SOLID);
                    paintname(*e, static_cast<int16_t>(at.x + g.sample + LEGENDGAP), at.y, ManyRuns::name(k), g.chars);
                }
                if (g.listed < n.runs) {
                    setcolor(*e, c.colsys);
                    outellipsis(*e, g.note.x, g.note.y);
                    std::string note = " und " + std::to_string(n.runs - g.listed) + " weitere";
                    outtextxy(*e, static_cast<int16_t>(g.note.x + 8), g.note.y, note.c_str());
                }
                // Nothing else stands in the legend's corner or in the
                // name column: the legend pixel for pixel.
                int wrong = 0, first = -1;
                for (int y = l.legendtop; y < pr.height; ++y)
                    for (int x = l.legendleft; x < pr.width; ++x)
                        if (pic.at(x, y) != e->pix[y * pr.width + x] && wrong++ == 0) first = y * pr.width + x;
                EXPECT_EQ(wrong, 0) << "legend pixels differ, the first at (" << first % pr.width << ", "
                                    << first / pr.width << ")";
                EXPECT_EQ(coloursin(pic, l.namex, 0, pr.width, l.timeaxis0.y, c.colbkg).size(), 0u)
                    << "a name in the name column";
            }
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

// File k of a --joint test: a three-point arm standing still, whose two
// joint angles are constant, each file's on rows of their own (above the
// time axis for joint 1, below it for joint 2); the cost is the same for
// all, below joint 2's rows.
double angle1(int k) { return 0.1 + 0.12 * k; }
double angle2(int k) { return -0.3 - 0.1 * k; }

std::string jointfile(int k) {
    char line[160];
    std::snprintf(line, sizeof line, "3 1 1 10\n%.2f %.2f\n0 0 1 0 2 0.5\n", angle1(k), angle2(k));
    std::string t = line;
    for (int i = 0; i < 9; ++i) {
        std::snprintf(line, sizeof line, "0 0 1 0 2 0.5 %.2f %.2f 0.1\n", angle1(k), angle2(k));
        t += line;
    }
    return t;
}

// The colour of joint k in the cycle.
int16_t jointcolour(const Colours& c, int k) {
    int16_t col = c.colstart;
    for (int i = 0; i < k; ++i) col = nextcol(c, col);
    return col;
}

// Pixels of a cell of the top line, as a mask.
std::vector<bool> cellmask(const Picture& pic, int x, int y, int bkg) {
    std::vector<bool> m;
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col) m.push_back(pic.at(x + col, y + r) != bkg);
    return m;
}

// --joint K alone: the strip shows joint K's curve in its colour and no
// other joint's, the top line its number only, at the first joint's place;
// everything outside the strip and the top line is as without the option.
// With --compare, a single file draws the same.
TEST(Joint, OnlyTheJointsCurveAndNumber) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "gelenke.dat", jointfile(0));
    for (const Program& p : programs) {
        for (int8_t negja : {0, 1}) {
            SCOPED_TRACE(std::string(p.name) + (negja ? " /n" : ""));
            const Colours c = choosecolours(negja);
            const Scales s = scales_of(*p.profile);
            const Layout& l = *p.layout;
            const double tf = computetf(s, 10);
            std::vector<std::string> plain = {f}, two = {"--joint", "2", f}, alone = {"--joint=2", "--compare", f};
            if (negja) {
                for (auto* v : {&plain, &two, &alone}) v->push_back("/n");
            }
            Shot all = shoot(p, plain, dir, "x x"), one = shoot(p, two, dir, "x x"), cmp = shoot(p, alone, dir, "x x");
            ASSERT_EQ(one.res.status, 0);
            EXPECT_EQ(one.res.out + one.res.err, "");
            EXPECT_TRUE(cmp.pic.pix == one.pic.pix) << "--compare with a single file";
            int row1 = anglerow(s, angle1(0)), row2 = anglerow(s, angle2(0));
            for (int x = 1; x <= timecolumn(8, tf); ++x) {
                ASSERT_EQ(all.pic.at(x, row1), jointcolour(c, 1)) << x;
                ASSERT_EQ(one.pic.at(x, row1), c.colbkg) << x;
                ASSERT_EQ(one.pic.at(x, row2), jointcolour(c, 2)) << x;
            }
            EXPECT_TRUE(cellmask(one.pic, l.jointx0, l.jointy, c.colbkg) ==
                        cellmask(all.pic, l.jointx0 + l.jointdx, l.jointy, c.colbkg))
                << "the number 2 at the first place";
            EXPECT_EQ(coloursin(one.pic, l.jointx0, l.jointy, l.jointx0 + 8, l.jointy + 8, c.colbkg),
                      std::set<int>{jointcolour(c, 2)});
            EXPECT_EQ(coloursin(one.pic, l.jointx0 + 8, l.jointy, l.jointx0 + 2 * l.jointdx, l.jointy + 8, c.colbkg),
                      std::set<int>{});
            int differ = 0;
            for (int y = p.profile->baserow + 1; y < p.profile->height; ++y)
                for (int x = 0; x < p.profile->width; ++x) differ += one.pic.at(x, y) != all.pic.at(x, y);
            EXPECT_EQ(differ, 0) << "pixels below the strip differ";
        }
    }
}

// --joint K with --compare: joint K's curve of every file in the file's
// colour and pattern (twelve files, so that one of them is dashed), the
// number K in the colour of the axes.
TEST(Joint, EachFilesCurveInItsLookWhenCompared) {
    std::string dir = tempdir();
    std::vector<std::string> files;
    for (int k = 0; k < 12; ++k) files.push_back(writefile(dir, "lauf" + std::to_string(k) + ".dat", jointfile(k)));
    for (const Program& p : programs) {
        for (int8_t negja : {0, 1}) {
            SCOPED_TRACE(std::string(p.name) + (negja ? " /n" : ""));
            const Colours c = choosecolours(negja);
            const Scales s = scales_of(*p.profile);
            const Layout& l = *p.layout;
            const double tf = computetf(s, 10);
            std::vector<std::string> args = {"--compare", "--joint", "1"};
            args.insert(args.end(), files.begin(), files.end());
            if (negja) args.push_back("/n");
            Shot shot = shoot(p, args, dir, keysfor(files.size()));
            ASSERT_EQ(shot.res.status, 0);
            bool dashed = false;
            for (int k = 0; k < 12; ++k) {
                SCOPED_TRACE("file " + std::to_string(k + 1));
                Runlook look = k == 0 ? Runlook{c.colbahn, Linestyle::solid} : comparelook(negja, k);
                dashed = dashed || look.style == Linestyle::dashed;
                int row = anglerow(s, angle1(k)), wrong = 0;
                for (int x = 1; x <= timecolumn(8, tf); ++x)
                    wrong += shot.pic.at(x, row) != (inpattern(patternof(look.style), x) ? look.colour : c.colbkg);
                EXPECT_EQ(wrong, 0) << "pixels of joint 1's curve on row " << row;
                EXPECT_EQ(shot.pic.at(timecolumn(4.5, tf), anglerow(s, angle2(k))), c.colbkg) << "joint 2's curve";
            }
            EXPECT_TRUE(dashed);
            EXPECT_EQ(coloursin(shot.pic, l.jointx0, l.jointy, l.jointx0 + 8, l.jointy + 8, c.colbkg),
                      std::set<int>{c.colsys});
        }
    }
}

// A joint number is 1 to 49, in decimal digits; anything else ends the run
// before a file is opened, with a message and the status of a wrong call.
TEST(Joint, ABadNumberIsAWrongCall) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "eins.dat", runfile(0));
    struct Case {
        std::vector<std::string> args;
        std::string bad;  // what the message quotes
        bool quoted;      // false: no argument after --joint
    } cases[] = {
        {{"--joint", "0", f}, "0", true},    {{"--joint", "50", f}, "50", true},   {{"--joint=x", f}, "x", true},
        {{"--joint", "-1", f}, "-1", true},  {{"--joint", "+1", f}, "+1", true},   {{"--joint", "", f}, "", true},
        {{"--joint", f}, f, true},           {{"--joint"}, "", false},             {{"--joint", "1e1", f}, "1e1", true},
        {{"--compare", "--joint", "99999999999", f}, "99999999999", true},
    };
    for (const Program& p : programs) {
        const std::string prog = p.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(prog + " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
            ProgResult r = runprog(prog, c.args, {"ARMPLOT_KEYS=x x"});
            std::string want = prog + ": --joint braucht eine Gelenknummer von 1 bis 49";
            if (c.quoted) want += ", nicht »" + c.bad + "«";
            want += "\nHilfe: " + prog + " --help\n";
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, want);
        }
        // The highest number, the form with '=', and after "--" a file.
        EXPECT_EQ(runprog(prog, {"--joint", "49", f}, {"ARMPLOT_KEYS=x x"}).status, 0);
        EXPECT_EQ(runprog(prog, {"--joint=1", f}, {"ARMPLOT_KEYS=x x"}).status, 0);
        // After "--" or behind a file, --joint is a file name, as the
        // other options are.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--", "--joint", "1"}, std::vector<std::string>{f, "--joint", "1"}}) {
            ProgResult after = runprog(prog, args, {"ARMPLOT_KEYS=x x x x"});
            EXPECT_EQ(after.status, 1) << args[0];
            EXPECT_EQ(after.out, "\nFehler beim Öffnen von --joint!  Falscher Dateiname?\n") << args[0];
            EXPECT_EQ(after.err, "") << args[0];
        }
    }
}

}  // namespace

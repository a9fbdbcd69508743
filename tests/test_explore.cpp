// Exploring a run through the real programs: the picture after a seek or
// a step in a pause against a run stopped at that record, and an erase that
// gives back the scene beneath the arm (--clean).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/profile.h"
#include "tests/support/runprog.h"
#include "viewer/deliverable.h"

namespace {

// An arm of two links of length len from the origin, sweeping from the x
// axis (the start configuration) through the angle `to` in n records, over
// an obstacle square right of the base and over the base cross. The strip
// ends at time tmax (n - 1 records by default).
std::string sweepfile(int n, double to, double len = 1, int tmax = 0) {
    std::string s = "mit_Hindernis\n4\n3 1 1 " + std::to_string(tmax > 0 ? tmax : n - 1) + "\n";
    char line[512];
    const double sq[4][2] = {{1.0, 0.2}, {1.6, 0.2}, {1.6, 0.8}, {1.0, 0.8}};
    for (const auto& q : sq) {
        std::snprintf(line, sizeof line, "%.17g %.17g 1\n", q[0] * len, q[1] * len);
        s += line;
    }
    std::snprintf(line, sizeof line, "0 0\n0 0 %.17g 0 %.17g 0\n", len, 2 * len);
    s += line;
    for (int k = 0; k < n; ++k) {
        double a = to * k / (n - 1);
        std::snprintf(line, sizeof line, "0 0 %.17g %.17g %.17g %.17g %.17g 0 0.1\n", len * std::cos(a),
                      len * std::sin(a), 2 * len * std::cos(a), 2 * len * std::sin(a), a);
        s += line;
    }
    return s;
}

Picture shot(const std::string& prog, const std::vector<std::string>& args, const std::string& keys,
             const std::string& path) {
    ProgResult r = runprog(prog, args, {"ARMPLOT_KEYS=" + keys, "ARMPLOT_SNAPSHOT=" + path});
    EXPECT_EQ(r.status, 0) << prog << " " << r.err;
    Picture pic;
    EXPECT_TRUE(readbmp4(path, pic)) << path;
    return pic;
}

// Pixels of the workspace (below the strip) that are drawn in want and
// background in got.
int lost(const Picture& want, const Picture& got, int fromrow, int bkg) {
    int n = 0;
    for (int y = fromrow; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (want.at(x, y) != bkg && got.at(x, y) == bkg) ++n;
    return n;
}

// The reference keeps every pixel the scene and the tip path ever got: the
// first arm (on the start configuration) is kept and no arm after it is
// drawn or erased (keep interval beyond the records), so only the tip moves.
// With --clean the erasing run loses none of them; without it, it does.
TEST(Clean, ErasedArmGivesBackSceneAndTipPath) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "sweep.dat", sweepfile(40, 4.4));
    for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
        for (bool neg : {false, true}) {
            std::string where = std::string(del->program) + (neg ? " /n" : "");
            std::string n = neg ? "n" : "";
            Picture all = shot(del->program, {f, "/" + n + "1000000"}, "x", dir + "/all.bmp");
            Picture clean = shot(del->program, {"--clean", f, "/" + n}, "x", dir + "/clean.bmp");
            Picture plain = shot(del->program, {f, "/" + n}, "x", dir + "/plain.bmp");
            int row = del->profile->baserow + 10;
            int bkg = neg ? 15 : 0;
            EXPECT_EQ(lost(all, clean, row, bkg), 0) << where;
            EXPECT_GT(lost(all, plain, row, bkg), 20) << where << ": the sweep must cover the scene";
        }
    }
}

struct Extent {
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
};

// Where colour c lies in rows fromrow and below.
Extent extentof(const Picture& p, int c, int fromrow) {
    Extent e;
    for (int y = fromrow; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == c) {
                e.l = std::min(e.l, x);
                e.r = std::max(e.r, x);
                e.t = std::min(e.t, y);
                e.b = std::max(e.b, y);
            }
    return e;
}

// --fit: a tiny and a huge arm both fill the workspace below the strip with
// a margin (the sweep is higher than wide for the workspace, so its height
// is what limits); without it the tiny one is a few pixels and the huge
// one runs off the screen. Records past tmax stretch the time axis: the
// cost curve ends inside the strip instead of at its edge.
TEST(Fit, TinyAndHugeArmsFillTheWorkspace) {
    std::string dir = tempdir();
    for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
        for (double len : {0.02, 6.0}) {  // arms of 0.04 and of 12 units
            std::string where = std::string(del->program) + " arm " + std::to_string(2 * len);
            std::string f = writefile(dir, "arm.dat", sweepfile(60, 4.4, len, 30));
            int top = del->profile->baserow + 1, h = del->profile->height;
            Picture fit = shot(del->program, {"--fit", f}, "x", dir + "/fit.bmp");
            Extent path = extentof(fit, 12, top);  // tip path and base cross
            EXPECT_GE(path.t, top + 8) << where;
            EXPECT_LE(path.b, h - 1 - 8) << where;
            EXPECT_GE(path.b - path.t, 0.85 * (h - top)) << where;
            EXPECT_GT(path.l, 0) << where;
            EXPECT_LT(path.r, fit.width - 1) << where;
            Extent cost = extentof(fit, 14, 0);
            EXPECT_GT(cost.r, 0.85 * fit.width) << where;
            EXPECT_LT(cost.r, fit.width - 1) << where;
            Picture own = shot(del->program, {f}, "x", dir + "/own.bmp");
            Extent ownpath = extentof(own, 12, top);
            if (len < 1) {
                EXPECT_LT(ownpath.b - ownpath.t, 0.25 * (h - top)) << where << ": the base cross alone";
            } else {
                // Through the strip or over an edge of the screen.
                Extent all = extentof(own, 12, 0);
                EXPECT_TRUE(all.t < top || ownpath.l == 0 || ownpath.r == own.width - 1 || ownpath.b == h - 1)
                    << where << ": runs off the workspace";
            }
            EXPECT_EQ(extentof(own, 14, 0).r, own.width - 1) << where << ": cost curve cut at the edge";
        }
    }
}

// Seek and step in a pause, driven by a headless key script ("pause" is
// the window's Pause key; Left, Right, Home and End act in the pause, and
// the key that ends the pause acts as well): the picture is, pixel for
// pixel, that of a run stopped at the same record with q@N (q at the N-th
// poll stops the run with N - 1 records drawn). Both programs, both
// schemes, erasing and keeping with c toggling in between, in two modes.
TEST(Seek, PictureAfterASeekIsThePlaybacksPictureAtThatRecord) {
    struct Case {
        const char* keys;  // with a pause
        const char* same;  // a run stopped at the same record
    };
    const Case cases[] = {
        {"x pause@30 q", "x q@30"},  // q ends the pause and the playback
        {"x pause@30 left q", "x q@29"},
        {"x pause@30 left left left right q", "x q@28"},
        {"x pause@30 home q", "x q@2"},
        {"x pause@30 home right right q", "x q@4"},
        {"x pause@30 end q", "x q@201"},
        {"x pause@10 pause pause end home q", "x q@2"},
        {"x c@5 c@12 pause@30 left left q", "x c@5 c@12 q@28"},
        {"x c@5 c@12 pause@30 home end left q", "x c@5 c@12 q@200"},
        {"x c@5 pause@30 home right right right right right right right right right right q", "x c@5 q@12"},
        // The digit ends the pause and sets the delay; the playback goes on
        // with the next record until q.
        {"c pause@20 left 5 q@1", "c q@20"},
        // A seek back, a step, and c toggles anew: the later changes of
        // the first pass are gone.
        {"x c@5 c@12 pause@30 home right c pause@1 q", "x c@3 q@4"},
    };
    std::string dir = tempdir();
    std::string gen = std::string(ARMPLOT_BIN) + "/armplot-gen";
    for (const char* mode : {"obstacle", "distance"}) {
        std::string f = dir + "/" + mode + ".dat";
        std::string cmd = gen + " --mode " + mode + " --links 4 --records 200 --seed 5 --output " + f;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        for (const Deliverable* del : {&armplot1_deliverable, &armplot_deliverable}) {
            for (const char* opt : {"/3", "/n3", "/n"}) {
                for (const Case& c : cases) {
                    std::string where = std::string(del->program) + " " + mode + " " + opt + " '" + c.keys + "'";
                    Picture seek = shot(del->program, {f, opt}, c.keys, dir + "/seek.bmp");
                    Picture same = shot(del->program, {f, opt}, c.same, dir + "/same.bmp");
                    EXPECT_TRUE(seek.pix == same.pix) << where;
                }
            }
        }
    }
}

}  // namespace

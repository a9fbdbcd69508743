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

}  // namespace

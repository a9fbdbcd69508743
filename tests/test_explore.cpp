// Exploring a run through the real programs: the picture after a seek or
// a step in a pause against a run stopped at that record, and an erase that
// gives back the scene beneath the arm (--clean).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "plot/profile.h"
#include "tests/support/runprog.h"
#include "viewer/deliverable.h"

namespace {

// An arm of two links of length 1 from the origin, sweeping from the x axis
// (the start configuration) through the angle `to` in n records, over an
// obstacle square right of the base and over the base cross.
std::string sweepfile(int n, double to) {
    std::string s = "mit_Hindernis\n4\n3 1 1 " + std::to_string(n) + "\n";
    s += "1.0 0.2 1\n1.6 0.2 1\n1.6 0.8 1\n1.0 0.8 1\n";
    s += "0 0\n0 0 1 0 2 0\n";
    for (int k = 0; k < n; ++k) {
        double a = to * k / (n - 1);
        char rec[256];
        std::snprintf(rec, sizeof rec, "0 0 %.17g %.17g %.17g %.17g %.17g 0 0.1\n", std::cos(a), std::sin(a),
                      2 * std::cos(a), 2 * std::sin(a), a);
        s += rec;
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

}  // namespace

// The static scene on the framebuffer: each drawing step checked at pixels
// whose colour is fixed, for both programs and both colour schemes, and a
// second file drawn over the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/runprog.h"
#include "tests/support/scenerun.h"

namespace {

// Obstacle square with the edge from point 2 to point 3 left out; start
// configuration diagonal from the origin so that it leaves the base cross's
// ends free; 15 points so that there are 14 joint labels.
std::string scenefile(const char* keyword) {
    std::string s = std::string(keyword) + "\n4\n15 1 0.1 1.0\n"
                    "1 0.5 1\n1.5 0.5 1\n1.5 1.0 0\n1.0 1.0 1\n";
    for (int i = 0; i < 14; ++i) s += "0 ";
    s += "\n0 0 ";
    for (int i = 1; i < 15; ++i) s += "0.1 0.1 ";
    return s + "\n";
}

struct Side {
    const Deliverable* del;
    int timeaxisy, vaxis_top, vaxis_bottom, crossl, crossy, crossx, crosstop;
    int namey2;          // file-name line of the second file
    int jointx[3];       // label x of joints 1, 6 and 10
    int labely;
};

const Side sides[] = {
    {&armplot1_deliverable, 140, 30, 250, 300, 630, 350, 580, 19, {450, 700, 900}, 5},
    {&armplot_deliverable, 87, 17, 157, 190, 395, 220, 365, 14, {320, 470, 590}, 2},
};

TEST(Scene, DrawingStepsInBothProgramsAndSchemes) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "lauf1.dat", scenefile("mit_Hindernis"));
    for (const Side& sd : sides) {
        for (int8_t neg : {0, 1}) {
            SceneRun& s = scenerun(*sd.del, f, 1, neg);
            const Colours c = choosecolours(neg);
            drawscene(s.r);
            std::string where = std::string(sd.del->program) + (neg ? " negative" : " normal");
            const Profile& p = *sd.del->profile;
            EXPECT_EQ(px(s, p.width - 40, p.height - 100), c.colbkg) << where << " background";
            EXPECT_EQ(px(s, p.width / 2, sd.timeaxisy), c.colsys) << where << " time axis";
            EXPECT_EQ(px(s, p.width - 1, sd.timeaxisy), c.colsys) << where << " time axis end";
            EXPECT_EQ(px(s, 0, sd.vaxis_top), c.colsys) << where << " vertical axis";
            EXPECT_EQ(px(s, 0, sd.vaxis_bottom), c.colkost) << where << " cost baseline pixel";
            EXPECT_EQ(px(s, 0, sd.vaxis_bottom + 1), c.colbkg) << where << " below the axis";
            EXPECT_EQ(px(s, sd.crossl, sd.crossy), c.colbahn) << where << " cross left end";
            EXPECT_EQ(px(s, sd.crossx, sd.crosstop), c.colbahn) << where << " cross top end";
            EXPECT_EQ(px(s, sd.crossx, sd.crossy), c.colranf) << where << " start arm over cross";
            // Obstacle: point 0 (1, 0.5) and point 3 (1, 1) marked; edge 2-3 left out.
            Pt o0 = screenpoint(s.r.scales, 1, 0.5), o2 = screenpoint(s.r.scales, 1.5, 1.0);
            Pt o3 = screenpoint(s.r.scales, 1, 1), o1 = screenpoint(s.r.scales, 1.5, 0.5);
            EXPECT_EQ(px(s, o0.x, o0.y), c.colhind) << where << " marker 0";
            EXPECT_EQ(px(s, o3.x, o3.y), c.colhind) << where << " marker 3";
            EXPECT_EQ(px(s, (o0.x + o1.x) / 2, o0.y), c.colhind) << where << " edge 0-1";
            EXPECT_EQ(px(s, (o2.x + o3.x) / 2, o2.y), c.colbkg) << where << " no edge 2-3";
            EXPECT_EQ(px(s, o3.x, (o3.y + o0.y) / 2), c.colhind) << where << " edge 3-0";
            // Joint labels 1, 6 and 10 in the joint cycle colours 9, 1, 5.
            const int want[3] = {9, 1, 5};
            for (int j = 0; j < 3; ++j)
                EXPECT_GT(countcolour(s, sd.jointx[j], sd.labely, sd.jointx[j] + 15, sd.labely + 7,
                                      want[j]),
                          0)
                    << where << " joint label " << j;
        }
    }
}

TEST(Scene, SecondFileDrawsOverTheFirst) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "lauf2.dat", scenefile("mit_H._und_Distanz"));
    for (const Side& sd : sides) {
        SceneRun& s = scenerun(*sd.del, f, 2, 0);
        // Something of an earlier file stands where nothing is drawn now.
        putpixel(s.dev.scr, 5, s.dev.scr.height - 5, 13);
        drawscene(s.r);
        std::string where = sd.del->program;
        EXPECT_EQ(px(s, 5, s.dev.scr.height - 5), 13) << where << " no background";
        XY pr = sd.del->layout->prompt;
        EXPECT_EQ(countcolour(s, pr.x, pr.y, pr.x + 190, pr.y + 7, 15), 0) << where << " no prompt";
        int namex = sd.del->layout->namex;
        EXPECT_GT(countcolour(s, namex, sd.namey2, namex + 72, sd.namey2 + 7, 15), 0) << where;
        EXPECT_EQ(countcolour(s, namex, sd.namey2 - sd.del->layout->namedy, namex + 72,
                              sd.namey2 - sd.del->layout->namedy + 7, 15),
                  0)
            << where << " first line stays free";
        // Distance title: legend "lnD" in colsing (7).
        XY lg = sd.del->layout->distlegend;
        EXPECT_GT(countcolour(s, lg.x, lg.y, lg.x + 23, lg.y + 7, 7), 0) << where;
    }
}

// White pixels of the file-name column, row by row, where the file's label
// stands; the time axis that crosses the column counts as nothing.
std::vector<int> namecolumn(const SceneRun& s) {
    const Layout& l = *s.run.del->layout;
    std::vector<int> rows(s.dev.scr.height, 0);
    for (int y = 0; y < s.dev.scr.height; ++y)
        if (y != l.timeaxis0.y) rows[y] = countcolour(s, l.namex, y, l.namex + 63, y, 15);
    return rows;
}

// The row of file n is namedy * n - namey0 as a 16-bit screen coordinate,
// however many files there are: far rows are clipped, some come round onto
// the screen, and from file 32769 on the rows repeat from file 1.
TEST(Scene, FileNameRowForAnyNumberOfFiles) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "lauf.dat", "3 1 0.1 1\n0 0\n0 0 0.1 0.1 0.2 0.2\n");
    struct RowCase {
        const Deliverable* del;
        int32_t file;
        int row;  // top of the label, -1 when it is off the screen
    };
    const RowCase cases[] = {
        {&armplot1_deliverable, 4, 47},          {&armplot1_deliverable, 54, 747},
        {&armplot1_deliverable, 56, -1},         {&armplot1_deliverable, 4682, 3},
        {&armplot1_deliverable, 32767, -1},      {&armplot1_deliverable, 32768, -1},
        {&armplot1_deliverable, 32769, 5},       {&armplot1_deliverable, 40000, -1},
        {&armplot1_deliverable, 2147483647, -1}, {&armplot_deliverable, 5463, 10},
        {&armplot_deliverable, 32770, 14},       {&armplot_deliverable, 40000, -1},
    };
    for (const RowCase& c : cases) {
        std::string where = std::string(c.del->program) + " file " + std::to_string(c.file);
        const Layout& l = *c.del->layout;
        SceneRun& first = scenerun(*c.del, f, 1);
        drawscene(first.r);
        std::vector<int> one = namecolumn(first);
        // The label of file 1, moved to the row.
        std::vector<int> want(one.size(), 0);
        for (int dy = 0; c.row >= 0 && dy < 8; ++dy) want[c.row + dy] = one[l.namedy - l.namey0 + dy];
        want[l.timeaxis0.y] = 0;
        ASSERT_GT(std::count_if(one.begin(), one.end(), [](int n) { return n > 0; }), 3) << where;
        // Only the count matters to the drawing, not the argument vector.
        SceneRun& s = scenerun(*c.del, f, 1);
        s.r.grflag = c.file;
        drawscene(s.r);
        EXPECT_EQ(namecolumn(s), want) << where;
    }
}

TEST(Scene, ModeZeroReadsNoObstacleAndOnePointArmDrawsNothing) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "one.dat", "1 1 0.1 1\n0.5 0.5\n0.5 0.5 0.3\n");
    SceneRun& s = scenerun(armplot1_deliverable, f);
    drawscene(s.r);
    Pt p = screenpoint(s.r.scales, 0.5, 0.5);
    EXPECT_EQ(px(s, p.x, p.y), 0) << "a one-point arm is a moveto";
    EXPECT_EQ(s.tr.ortalt[0][0], 0.5);
    // No joint labels: nothing of the cycle's colours 9.. in the label row.
    EXPECT_EQ(countcolour(s, 450, 5, 1023, 12, 9), 0);
}

}  // namespace

// The mappings from trajectory values to screen coordinates, for both
// display profiles, and the colour schemes with the joint colour cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "plot/colours.h"
#include "plot/mapping.h"

namespace {

enum class Map { pointx, pointy, angle, cost, conv, dist, time };

struct Case {
    const char* what;
    Map map;
    double a, b;       // input (x and y of a point; value; t and tmax)
    int32_t svga, vga; // expected coordinate in armplot1 and in armplot
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const Case cases[] = {
    {"origin x", Map::pointx, 0, 0, 350, 220},
    {"origin y", Map::pointy, 0, 0, 630, 395},
    {"(1,1) x", Map::pointx, 1, 1, 405, 255},
    {"(1,1) y", Map::pointy, 1, 1, 575, 360},
    {"(-1,-1) x", Map::pointx, -1, -1, 295, 185},
    {"(-1,-1) y", Map::pointy, -1, -1, 685, 430},
    // the final coordinate is truncated: 350 - 0.55 = 349.45 -> 349
    {"point truncates the sum", Map::pointx, -0.01, 0, 349, 219},
    {"angle 1", Map::angle, 1, 0, 105, 65},
    {"angle -1", Map::angle, -1, 0, 175, 109},
    {"angle -0.02", Map::angle, -0.02, 0, 140, 87},
    {"angle 0.02", Map::angle, 0.02, 0, 140, 87},
    // pi * lypi is 109.99999999999999, truncated to 109
    {"angle pi", Map::angle, 3.141592653589793, 0, 31, 17},
    {"angle -pi", Map::angle, -3.141592653589793, 0, 249, 157},
    {"cost 1", Map::cost, 1.0, 0, 120, 76},
    {"cost 0.5", Map::cost, 0.5, 0, 185, 117},
    {"cost -0.005", Map::cost, -0.005, 0, 250, 157},
    {"convergence 0.5", Map::conv, 0.5, 0, 60, 39},
    {"distance 0", Map::dist, 0, 0, 250, 157},
    {"distance 1e-6", Map::dist, 0.000001, 0, 248, 156},
    {"distance 0.001", Map::dist, 0.001, 0, 230, 145},
    {"time 4 of 8", Map::time, 4, 8, 512, 320},
    {"time 0", Map::time, 0, 8, 0, 0},
    // 16-bit wrap: 65536 + 100 pixels lands on column 100
    {"time column wraps", Map::time, 65636, 1024, 100, -24514},
    // -39000 keeps its low 16 bits (26536) before the 16-bit subtraction
    {"row offset wraps in 16 bits", Map::cost, -300, 0, -26286, 24532},
    // values without a screen position
    {"tmax 0", Map::time, 1, 0, NOPOS, NOPOS},
    {"tmax negative", Map::time, 1, -8, NOPOS, NOPOS},
    {"tmax nan", Map::time, 0, nan, NOPOS, NOPOS},
    {"cost inf", Map::cost, inf, 0, NOPOS, NOPOS},
    {"cost nan", Map::cost, nan, 0, NOPOS, NOPOS},
    {"cost beyond 2^63", Map::cost, 1e30, 0, NOPOS, NOPOS},
    {"angle -inf", Map::angle, -inf, 0, NOPOS, NOPOS},
    {"point x nan", Map::pointx, nan, 0, NOPOS, NOPOS},
    {"point y of nan x", Map::pointy, nan, 0, NOPOS, NOPOS},
    {"distance log of 0", Map::dist, -0.000001, 0, NOPOS, NOPOS},
    {"distance log of negative", Map::dist, -1, 0, NOPOS, NOPOS},
    {"distance inf", Map::dist, inf, 0, NOPOS, NOPOS},
};

int32_t apply(const Scales& s, const Case& c) {
    switch (c.map) {
        case Map::pointx: return screenpoint(s, c.a, c.b).x;
        case Map::pointy: return screenpoint(s, c.a, c.b).y;
        case Map::angle: return anglerow(s, c.a);
        case Map::cost: return costrow(s, c.a);
        case Map::conv: return measurerow(s, 0, c.a);
        case Map::dist: return measurerow(s, 1, c.a);
        case Map::time: return timecolumn(c.a, computetf(s, c.b));
    }
    return 0;
}

TEST(Mapping, TableForBothProfiles) {
    Scales svga = scales_of(profile_svga);
    Scales vga = scales_of(profile_vga);
    for (const Case& c : cases) {
        EXPECT_EQ(apply(svga, c), c.svga) << c.what << " (1024 x 768)";
        EXPECT_EQ(apply(vga, c), c.vga) << c.what << " (640 x 480)";
    }
}

TEST(Mapping, ScalesAndConstants) {
    EXPECT_DOUBLE_EQ(scales_of(profile_svga).lypi, 35.01408748021697);
    EXPECT_DOUBLE_EQ(scales_of(profile_vga).lypi, 22.281692032865347);
    EXPECT_EQ(pi2, 9.869604401089358);
}

TEST(Mapping, TruncationTowardZeroAndLow16Bits) {
    EXPECT_EQ(trunc16(2.9), 2);
    EXPECT_EQ(trunc16(-2.9), -2);
    EXPECT_EQ(trunc16(32767.9), 32767);
    EXPECT_EQ(trunc16(32768.0), -32768);
    EXPECT_EQ(trunc16(65536.0 + 100), 100);
    EXPECT_EQ(trunc16(-65536.0 - 100), -100);
    EXPECT_EQ(trunc16(9223372036854774784.0), -1024);  // just below 2^63: low 16 bits
    EXPECT_EQ(trunc16(9223372036854775808.0), NOPOS);  // 2^63 itself
}

// Ordinary values first (among them some whose coordinate wraps in 16
// bits), then the edges: scaled values just inside and outside 32 bits,
// values beyond 2^63, infinite and not a number.
std::vector<double> setvalues(const Scales& s) {
    std::vector<double> v = {0.0, -0.0, 1.0, -2.5, 0.3, 3.14159, 600.0, -600.0, 1e-300};
    const double two31 = 2147483648.0;
    for (double edge : {(two31 - s.p->mx) / s.p->zoom, (-two31 - s.p->mx) / s.p->zoom, (s.p->my - two31) / s.p->zoom,
                        (s.p->my + two31) / s.p->zoom, two31 / s.lypi, -two31 / s.lypi}) {
        v.push_back(std::nextafter(edge, 0.0));
        v.push_back(edge);
        v.push_back(std::nextafter(edge, edge * 2));
    }
    for (double e : {1e17, -1e17, 1e30, inf, -inf, nan, 2.0}) v.push_back(e);
    return v;
}

TEST(Mapping, ArmsAndAngleSetsMapAsEachValueAlone) {
    for (const Profile* pr : {&profile_svga, &profile_vga}) {
        Scales s = scales_of(*pr);
        std::vector<double> v = setvalues(s);
        for (size_t n = 0; n <= 7; ++n) {
            for (size_t start = 0; start + n <= v.size(); ++start) {
                double w[7][2];
                Pt pts[7];
                int32_t rows[7];
                for (size_t i = 0; i < n; ++i) {
                    w[i][0] = v[start + i];
                    w[i][1] = v[(start + 3 * i + 1) % v.size()];
                }
                screenpoints(s, w, static_cast<int>(n), pts);
                anglerows(s, &v[start], static_cast<int>(n), rows);
                for (size_t i = 0; i < n; ++i) {
                    Pt one = screenpoint(s, w[i][0], w[i][1]);
                    EXPECT_TRUE(pts[i] == one) << "point " << i << " of " << n << " from " << start
                                               << ": (" << w[i][0] << ", " << w[i][1] << ")";
                    EXPECT_EQ(rows[i], anglerow(s, v[start + i]))
                        << "angle " << i << " of " << n << " from " << start << ": " << v[start + i];
                }
            }
        }
    }
}

TEST(Colours, SchemesAndJointCycle) {
    Colours n = choosecolours(0), g = choosecolours(1);
    const int16_t normal[] = {n.colbkg, n.colsys, n.colkost, n.colsing, n.colbahn, n.colranf, n.colhind};
    const int16_t negative[] = {g.colbkg, g.colsys, g.colkost, g.colsing, g.colbahn, g.colranf, g.colhind};
    const int16_t wantn[] = {0, 15, 14, 7, 12, 10, 15};
    const int16_t wantg[] = {15, 0, 6, 0, 4, 2, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(normal[i], wantn[i]) << i;
        EXPECT_EQ(negative[i], wantg[i]) << i;
    }
    // joint k has index 1 + ((k + 7) mod 13) in both schemes
    for (const Colours& c : {n, g}) {
        int16_t col = c.colstart;
        for (int k = 1; k <= 40; ++k) {
            col = nextcol(c, col);
            EXPECT_EQ(col, 1 + (k + 7) % 13) << "joint " << k;
        }
    }
}

TEST(Colours, CompareLooks) {
    // A file owns its name, tip path, cost curve, arm and start
    // configuration; in the scheme itself they have the colours of their
    // roles, so a run without comparison draws as before.
    struct {
        int8_t negja;
        std::vector<int16_t> seq;
    } schemes[] = {{0, {13, 3, 6, 5, 2, 1, 11, 4, 9, 8}}, {1, {1, 5, 3, 8, 13, 9, 12, 11}}};
    const Linestyle styles[] = {Linestyle::solid, Linestyle::dashed, Linestyle::dotted};
    for (const auto& sc : schemes) {
        Colours c = choosecolours(sc.negja);
        EXPECT_EQ(c.colname, c.colsys);
        EXPECT_EQ(c.colpath, c.colbahn);
        EXPECT_EQ(c.colcost, c.colkost);
        EXPECT_EQ(c.colarm, c.colsys);
        int n = static_cast<int>(sc.seq.size());
        ASSERT_EQ(comparelooks(sc.negja), 3 * n);
        EXPECT_GE(comparelooks(sc.negja), 15) << "16 runs told apart";
        std::set<std::pair<int16_t, Linestyle>> seen;
        for (int nr = 1; nr <= 2 * 3 * n + 1; ++nr) {
            Runlook look = comparelook(sc.negja, nr);
            int k = (nr - 1) % (3 * n);
            EXPECT_EQ(look.colour, sc.seq[k % n]) << "file " << nr + 1;
            EXPECT_TRUE(look.style == styles[k / n]) << "file " << nr + 1;
            if (nr <= 3 * n) {
                EXPECT_TRUE(seen.insert({look.colour, look.style}).second) << "file " << nr + 1;
            }
            // Never the background, the axes or the first file's colours;
            // the first four later files keep off the curve colours of the
            // first four joints too.
            for (int16_t taken : {c.colbkg, c.colsys, c.colkost, c.colbahn, c.colsing, c.colranf, c.colhind})
                EXPECT_NE(look.colour, taken) << nr;
            int16_t joint = c.colstart;
            for (int j = 1; j <= 4 && nr <= 4; ++j) {
                joint = nextcol(c, joint);
                EXPECT_NE(look.colour, joint) << nr << " joint " << j;
            }
            EXPECT_NE(look.colour, comparelook(sc.negja, nr + 1).colour) << "neighbours " << nr;
        }
        Colours own = c;
        owncolour(own, 3);
        for (int16_t role : {own.colname, own.colpath, own.colcost, own.colarm, own.colranf}) EXPECT_EQ(role, 3);
        EXPECT_EQ(own.colsys, c.colsys) << "the axes stay";
    }
}

}  // namespace

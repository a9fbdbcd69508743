// Tests of the values under the mouse: for every pixel of both profiles the
// value shown maps back into that pixel through the program's own mappings,
// and the texts at points whose values are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "plot/readout.h"
#include "plot/mapping.h"
#include "plot/profile.h"

namespace {

// The value the readout shows for the pixel, as a number; fails the test
// when there is none.
double shown(const Readout& ro, Quantity q, int32_t pixel, std::string* text = nullptr) {
    char out[40];
    EXPECT_TRUE(readout_value(ro, q, pixel, out, sizeof out)) << "quantity " << int(q) << " pixel " << pixel;
    if (text) *text = out;
    return std::strtod(out, nullptr);
}

std::string textat(const Readout& ro, int px, int py) {
    char out[200];
    readout_text(ro, px, py, out, sizeof out);
    return out;
}

struct ProfileCase {
    const char* name;
    const Profile* p;
    const char* convname;
};

const ProfileCase profiles[] = {
    {"armplot1", &profile_svga, "vc"},
    {"armplot", &profile_vga, "cv"},
};

TEST(Readout, EveryColumnAndRowMapsBackIntoItsPixel) {
    for (const ProfileCase& c : profiles) {
        Scales sc = scales_of(*c.p);
        for (double tmax : {3.0, 1.0, 14.000000000000002, 0.37}) {
            double tf = computetf(sc, tmax);
            Readout conv = readout_of(sc, tf, Measure::convergence, c.convname);
            Readout dist = readout_of(sc, tf, Measure::distance, "D");
            for (int x = 0; x < c.p->width; ++x) {
                EXPECT_EQ(screenpoint(sc, shown(conv, Quantity::worldx, x), 0).x, x) << c.name << " column " << x;
                EXPECT_EQ(timecolumn(shown(conv, Quantity::time, x), tf), x) << c.name << " tmax " << tmax << " column " << x;
            }
            for (int y = 0; y < c.p->height; ++y)
                EXPECT_EQ(screenpoint(sc, 0, shown(conv, Quantity::worldy, y)).y, y) << c.name << " row " << y;
            for (int y = c.p->axisrow - int(c.p->halfheight); y <= c.p->baserow; ++y) {
                EXPECT_EQ(anglerow(sc, shown(conv, Quantity::angle, y) * pi / 180), y) << c.name << " row " << y;
                EXPECT_EQ(costrow(sc, shown(conv, Quantity::cost, y)), y) << c.name << " row " << y;
                EXPECT_EQ(measurerow(sc, 0, shown(conv, Quantity::measure, y)), y) << c.name << " row " << y;
                EXPECT_EQ(measurerow(sc, 1, shown(dist, Quantity::measure, y)), y) << c.name << " row " << y;
            }
        }
    }
}

// The value shown is the shortest number of its pixel, not the middle of
// the pixel's interval.
TEST(Readout, ShortestNumberOfThePixel) {
    Scales sc = scales_of(profile_svga);
    Readout ro = readout_of(sc, computetf(sc, 3.0), Measure::distance, "D");
    struct Case {
        Quantity q;
        int32_t pixel;
        const char* text;
    } cases[] = {
        {Quantity::worldx, 350, "0"},       // the origin's pixel holds 0 .. 1/55
        {Quantity::worldy, 630, "0"},       // and -1/55 .. 0
        {Quantity::worldx, 405, "1"},       // 350 + 55
        {Quantity::worldx, 351, "0.03"},    // 1/55 .. 2/55
        {Quantity::worldx, 349, "-0.01"},
        {Quantity::time, 0, "0"},
        {Quantity::time, 512, "1.5"},       // tf = 1024 / 3
        {Quantity::angle, 140, "0"},        // the time axis
        {Quantity::angle, 30, "181"},       // 110 / lypi .. 111 / lypi
        {Quantity::angle, 250, "-181"},
        {Quantity::cost, 250, "0"},
        {Quantity::cost, 120, "1"},         // 130 pixels per unit
        {Quantity::measure, 250, "0"},
    };
    for (const Case& c : cases) {
        std::string text;
        shown(ro, c.q, c.pixel, &text);
        EXPECT_EQ(text, c.text) << "quantity " << int(c.q) << " pixel " << c.pixel;
    }
}

TEST(Readout, TextByPartOfThePicture) {
    Scales sc = scales_of(profile_svga);
    Readout ro = readout_of(sc, computetf(sc, 1.0), Measure::convergence, "vc");
    // The base cross is the world origin; the workspace shows no strip values.
    EXPECT_EQ(textat(ro, 350, 630), "x = 0, y = 0");
    EXPECT_EQ(textat(ro, 405, 575), "x = 1, y = 1");
    // Over the strip: the time of the column (tf = 1024), the values of the
    // row on the cost, measure and angle scales; the time axis is angle 0.
    EXPECT_EQ(textat(ro, 512, 140), "t = 0.5, U = 0.85, vc = 0.29, Winkel = 0\u00B0");
    EXPECT_EQ(textat(ro, 0, 250), "t = 0, U = 0, vc = 0, Winkel = -181\u00B0");
    // Above the strip (title and legend line) and outside the picture: none.
    EXPECT_EQ(textat(ro, 512, 29), "");
    EXPECT_EQ(textat(ro, 1024, 400), "");
    EXPECT_EQ(textat(ro, -1, 400), "");
    // A mode without measure, and a file without a time axis (tmax not
    // positive): those values are left out.
    Readout plain = readout_of(sc, computetf(sc, 0.0), Measure::none, "");
    EXPECT_EQ(textat(plain, 512, 140), "U = 0.85, Winkel = 0\u00B0");
    // Nothing handed over yet: nothing shown.
    EXPECT_EQ(textat(Readout{}, 350, 630), "");
}

}  // namespace

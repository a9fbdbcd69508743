// Tests of the screen primitives: start-up state, colours, pixels, bars,
// circles and above all the clipped Bresenham lines, which are compared
// with a reference that walks each line over the unbounded plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "gfx/bands.h"
#include "gfx/raster.h"
#include "gfx/screen.h"

namespace {

std::unique_ptr<Screen> newscreen(int16_t w, int16_t h) {
    auto s = std::make_unique<Screen>();
    screen_init(*s, w, h);
    return s;
}

size_t setpixels(const Screen& s) {
    size_t n = 0;
    for (int32_t i = 0; i < s.width * s.height; ++i)
        n += s.pix[i] != 0;
    return n;
}

bool allzero(const Screen& s) {
    static const uint8_t zeros[MAXSCRW * MAXSCRH] = {};
    return std::memcmp(s.pix, zeros, static_cast<size_t>(s.width) * s.height) == 0;
}

const std::pair<int16_t, int16_t> sizes[] = {{1024, 768}, {640, 480}};

// ---------------------------------------------------------------- state

TEST(Screen, InitClearsAndSetsDrawingState) {
    auto s = newscreen(640, 480);
    std::memset(s->pix, 9, sizeof s->pix);
    s->color = 3;
    s->fillcolor = 4;
    s->curx = 7;
    s->cury = 8;
    screen_init(*s, 1024, 768);
    EXPECT_EQ(s->width, 1024);
    EXPECT_EQ(s->height, 768);
    EXPECT_EQ(s->color, 15);
    EXPECT_EQ(s->fillcolor, 15);
    EXPECT_EQ(s->curx, 0);
    EXPECT_EQ(s->cury, 0);
    EXPECT_TRUE(allzero(*s));

    screen_init(*s, 5000, 3000);  // larger than the framebuffer
    EXPECT_EQ(s->width, MAXSCRW);
    EXPECT_EQ(s->height, MAXSCRH);
}

TEST(Screen, CleardeviceZeroesAndResetsPosition) {
    auto s = newscreen(640, 480);
    setfillstyle(*s, 1, 7);
    bar(*s, 0, 0, 639, 479);
    moveto(*s, 100, 200);
    cleardevice(*s);
    EXPECT_TRUE(allzero(*s));
    EXPECT_EQ(s->curx, 0);
    EXPECT_EQ(s->cury, 0);
}

// A screen its owner knows to be all 0 (static storage, nothing drawn)
// skips writing zeros, and every way of drawing ends that, so that the
// next clear clears.
TEST(Screen, ABlankScreenStaysCorrectThroughEveryWayOfDrawing) {
    const std::pair<const char*, void (*)(Screen&)> ways[] = {
        {"putpixel", [](Screen& s) { putpixel(s, 5, 5, 3); }},
        {"line", [](Screen& s) { line(s, 0, 0, 30, 10); }},
        {"lineto", [](Screen& s) { lineto(s, 30, 10); }},
        {"bar", [](Screen& s) { setfillstyle(s, 1, 2); bar(s, 1, 1, 4, 4); }},
        {"circle", [](Screen& s) { circle(s, 20, 20, 5); }},
        {"outtextxy", [](Screen& s) { outtextxy(s, 8, 8, "A"); }},
    };
    for (const auto& [name, draw] : ways) {
        SCOPED_TRACE(name);
        auto s = std::make_unique<Screen>();  // value-initialised: all 0
        s->blank = true;
        screen_init(*s, 640, 480);
        setfillstyle(*s, 1, 0);
        bar(*s, 0, 0, 639, 479);  // colour 0 on a blank screen: nothing to write
        EXPECT_TRUE(s->blank);
        EXPECT_TRUE(allzero(*s));
        draw(*s);
        EXPECT_FALSE(s->blank);
        EXPECT_GT(setpixels(*s), 0u);
        cleardevice(*s);
        EXPECT_TRUE(allzero(*s));
    }
}

TEST(Screen, ColoursAreMaskedToSixteen) {
    auto s = newscreen(640, 480);
    setcolor(*s, 0x1A);
    EXPECT_EQ(s->color, 10);
    setcolor(*s, -1);
    EXPECT_EQ(s->color, 15);
    setfillstyle(*s, 1, 0x23);
    EXPECT_EQ(s->fillcolor, 3);
    putpixel(*s, 4, 5, 0x7C);
    EXPECT_EQ(getpixel(*s, 4, 5), 12);
    line(*s, 0, 0, 3, 0);
    EXPECT_EQ(getpixel(*s, 2, 0), 15);
}

TEST(Screen, PutpixelAndGetpixel) {
    auto s = newscreen(1024, 768);
    setcolor(*s, 6);
    putpixel(*s, 0, 0, 1);
    putpixel(*s, 1023, 767, 2);
    putpixel(*s, 17, 300, 3);
    EXPECT_EQ(s->color, 6);  // the drawing colour is not touched
    EXPECT_EQ(getpixel(*s, 0, 0), 1);
    EXPECT_EQ(getpixel(*s, 1023, 767), 2);
    EXPECT_EQ(getpixel(*s, 17, 300), 3);
    EXPECT_EQ(s->pix[300 * 1024 + 17], 3);  // row-major at the screen width
    EXPECT_EQ(setpixels(*s), 3u);

    // Off screen: nothing written, and reads give 0 even over a full screen.
    const int16_t off[][2] = {{-1, 0}, {0, -1}, {1024, 0}, {0, 768}, {-32768, 32767}, {32767, -32768}};
    for (auto& p : off)
        putpixel(*s, p[0], p[1], 5);
    EXPECT_EQ(setpixels(*s), 3u);
    std::memset(s->pix, 9, sizeof s->pix);
    for (auto& p : off)
        EXPECT_EQ(getpixel(*s, p[0], p[1]), 0) << p[0] << "," << p[1];
}

// ---------------------------------------------------------------- bar

TEST(Screen, BarFillsNormalisedClippedRectangle) {
    struct Case { int16_t l, t, r, b; };
    const Case cases[] = {
        {10, 20, 30, 40},   {30, 40, 10, 20},   {30, 20, 10, 40},     {10, 40, 30, 20},
        {5, 5, 5, 5},       {-10, -10, 5, 5},   {630, 470, 700, 500}, {-32768, -32768, 32767, 32767},
        {640, 0, 700, 10},  {-5, -5, -1, -1},   {0, 7, 639, 7},       {100, 480, 200, 32767},
        {639, 479, 639, 479}, {-1, 479, 0, 480},
    };
    auto s = newscreen(640, 480);
    setcolor(*s, 5);  // the line colour plays no part
    setfillstyle(*s, 1, 12);
    for (const Case& c : cases) {
        std::memset(s->pix, 3, sizeof s->pix);
        bar(*s, c.l, c.t, c.r, c.b);
        int l = std::min(c.l, c.r), r = std::max(c.l, c.r);
        int t = std::min(c.t, c.b), b = std::max(c.t, c.b);
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool inside = x >= l && x <= r && y >= t && y <= b;
                wrong += s->pix[y * 640 + x] != (inside ? 12 : 3);
            }
        EXPECT_EQ(wrong, 0) << "bar " << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

// ---------------------------------------------------------------- lines

using Pixels = std::vector<std::pair<int, int>>;

// The reference: the line on an unbounded plane, walked step by step over
// its whole length from the end with the smaller coordinate along the
// longer axis, and kept where it falls on screen. Step i of n lands at the
// nearest minor offset to i * D / n, exact halves going the far way.
Pixels refline(int w, int h, int x1, int y1, int x2, int y2) {
    bool xmajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    if ((xmajor && x2 < x1) || (!xmajor && y2 < y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int n = xmajor ? x2 - x1 : y2 - y1;
    int d = xmajor ? std::abs(y2 - y1) : std::abs(x2 - x1);
    int sgn = xmajor ? (y2 > y1) - (y2 < y1) : (x2 > x1) - (x2 < x1);
    Pixels out;
    int k = 0, rest = 0;  // i * d = k * n + rest
    for (int i = 0; i <= n; ++i) {
        int off = k + (n > 0 && 2 * rest >= n);
        int x = xmajor ? x1 + i : x1 + sgn * off;
        int y = xmajor ? y1 + sgn * off : y1 + i;
        if (x >= 0 && y >= 0 && x < w && y < h)
            out.emplace_back(x, y);
        rest += d;
        if (n > 0 && rest >= n) {
            rest -= n;
            ++k;
        }
    }
    return out;
}

// Draws the line on a blank screen and checks that exactly the reference
// pixels are set (leaving the screen blank again); then the same with the
// ends swapped. Also checks that the clipped run has exactly as many steps
// as there are visible pixels.
testing::AssertionResult drawsref(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Pixels want = refline(s.width, s.height, x1, y1, x2, y2);
    const int16_t ends[2][4] = {{x1, y1, x2, y2}, {x2, y2, x1, y1}};
    for (auto& e : ends) {
        line(s, e[0], e[1], e[2], e[3]);
        size_t missing = 0;
        for (auto& p : want) {
            missing += s.pix[p.second * s.width + p.first] != s.color;
            s.pix[p.second * s.width + p.first] = 0;
        }
        bool extra = !allzero(s);
        if (extra)
            std::memset(s.pix, 0, sizeof s.pix);
        Linerun run;
        clipline(s, e[0], e[1], e[2], e[3], run);
        if (missing || extra || run.count != static_cast<int32_t>(want.size()))
            return testing::AssertionFailure()
                   << "line (" << e[0] << "," << e[1] << ")-(" << e[2] << "," << e[3] << ") on "
                   << s.width << "x" << s.height << ": " << missing << " of " << want.size()
                   << " pixels missing, extra pixels: " << extra << ", run " << run.count;
    }
    return testing::AssertionSuccess();
}

TEST(Line, SpecialCasesMatchReference) {
    for (auto [w, h] : sizes) {
        const int16_t W = w, H = h;
        const int16_t cases[][4] = {
            // single points on and off screen
            {0, 0, 0, 0}, {int16_t(W - 1), int16_t(H - 1), int16_t(W - 1), int16_t(H - 1)},
            {-1, 0, -1, 0}, {W, 5, W, 5}, {5, H, 5, H}, {-32768, -32768, -32768, -32768},
            {32767, 32767, 32767, 32767},
            // horizontal and vertical, on the edge rows and columns and just outside
            {-32768, 0, 32767, 0}, {-32768, int16_t(H - 1), 32767, int16_t(H - 1)},
            {-32768, -1, 32767, -1}, {-32768, H, 32767, H}, {10, 5, 3, 5},
            {0, -32768, 0, 32767}, {int16_t(W - 1), -32768, int16_t(W - 1), 32767},
            {-1, -32768, -1, 32767}, {W, -32768, W, 32767}, {7, 400, 7, 2},
            // diagonals, through corners and across the whole range
            {-100, -100, 2000, 2000}, {-32768, -32768, 32767, 32767},
            {-32768, 32767, 32767, -32768}, {int16_t(W + 99), -100, int16_t(W - 2901), 2900},
            // lines just touching a corner, and just missing one
            {-1, 1, 1, -1}, {int16_t(W - 2), -1, W, 1}, {-1, int16_t(H - 2), 1, H},
            {int16_t(W - 2), H, W, int16_t(H - 2)}, {-2, 1, 1, -2}, {int16_t(W - 1), -1, W, 0},
            // exact halves, shallow and steep
            {0, 0, 2, 1}, {2, 1, 0, 0}, {0, 0, 1, 2}, {3, 3, 9, 6}, {3, 9, 9, 6},
            // long lines mostly off screen
            {-30000, 5, 30000, 700}, {-32768, -32767, 32767, 32766}, {-32768, 200, 32767, 201},
            {300, -32768, 301, 32767}, {-32768, 32767, 32767, 0}, {-5, -32768, 20, 32767},
        };
        auto s = newscreen(w, h);
        setcolor(*s, 9);
        for (auto& c : cases)
            ASSERT_TRUE(drawsref(*s, c[0], c[1], c[2], c[3]));
    }
}

TEST(Line, KnownPixelsAtCornersAndEnds) {
    struct Case { int16_t x1, y1, x2, y2; Pixels want; };
    const std::vector<Case> cases = {
        {-1, 1, 1, -1, {{0, 0}}},              // touches the top left corner only
        {1022, -1, 1024, 1, {{1023, 0}}},       // top right
        {-1, 766, 1, 768, {{0, 767}}},          // bottom left
        {1022, 768, 1024, 766, {{1023, 767}}},  // bottom right
        {-2, 1, 1, -2, {}},                    // passes just outside
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},  // the half goes the far way
        {2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},  // in both directions
        {3, 4, 5, 4, {{3, 4}, {4, 4}, {5, 4}}},
        {6, 9, 6, 7, {{6, 7}, {6, 8}, {6, 9}}},
    };
    auto s = newscreen(1024, 768);
    setcolor(*s, 4);
    for (const Case& c : cases) {
        cleardevice(*s);
        line(*s, c.x1, c.y1, c.x2, c.y2);
        for (auto& p : c.want)
            EXPECT_EQ(getpixel(*s, p.first, p.second), 4) << c.x1 << "," << c.y1;
        EXPECT_EQ(setpixels(*s), c.want.size()) << c.x1 << "," << c.y1;
    }
}

int16_t pick(std::mt19937& rng, int lo, int hi) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
}

TEST(Line, RandomLinesMatchReference) {
    std::mt19937 rng(20240611);
    for (auto [w, h] : sizes) {
        auto s = newscreen(w, h);
        setcolor(*s, 11);
        for (int i = 0; i < 500; ++i) {
            // anywhere in the 16-bit range
            ASSERT_TRUE(drawsref(*s, pick(rng, -32768, 32767), pick(rng, -32768, 32767),
                                 pick(rng, -32768, 32767), pick(rng, -32768, 32767)));
            // both ends around the screen
            ASSERT_TRUE(drawsref(*s, pick(rng, -40, w + 40), pick(rng, -40, h + 40),
                                 pick(rng, -40, w + 40), pick(rng, -40, h + 40)));
            // one end on screen, the other anywhere
            ASSERT_TRUE(drawsref(*s, pick(rng, 0, w - 1), pick(rng, 0, h - 1),
                                 pick(rng, -32768, 32767), pick(rng, -32768, 32767)));
            // far ends on opposite sides of a screen point: long lines across
            int px = pick(rng, 0, w - 1), py = pick(rng, 0, h - 1);
            int ax = pick(rng, -32768, 32767), ay = pick(rng, -32768, 32767);
            ASSERT_TRUE(drawsref(*s, ax, ay, std::clamp(2 * px - ax, -32768, 32767),
                                 std::clamp(2 * py - ay, -32768, 32767)));
            // short lines about a corner
            int cx = pick(rng, 0, 1) ? w - 1 : 0, cy = pick(rng, 0, 1) ? h - 1 : 0;
            ASSERT_TRUE(drawsref(*s, cx + pick(rng, -8, 8), cy + pick(rng, -8, 8),
                                 cx + pick(rng, -8, 8), cy + pick(rng, -8, 8)));
        }
        for (int i = 0; i < 3000; ++i) {
            // both ends on screen, of every length and slope: the drawing
            // by runs, eight pixels at a time and its rest
            ASSERT_TRUE(drawsref(*s, pick(rng, 0, w - 1), pick(rng, 0, h - 1), pick(rng, 0, w - 1),
                                 pick(rng, 0, h - 1)));
            int x = pick(rng, 0, w - 1), y = pick(rng, 0, h - 1), len = pick(rng, 0, 40);
            ASSERT_TRUE(drawsref(*s, x, y, std::clamp(x + pick(rng, -len, len), 0, w - 1),
                                 std::clamp(y + pick(rng, -len, len), 0, h - 1)));
            // arm-long lines leaving through one edge
            int ex = pick(rng, 0, 3) == 0 ? pick(rng, -30, -1) : pick(rng, w, w + 30);
            ASSERT_TRUE(drawsref(*s, x, y, pick(rng, 0, 1) ? ex : x + pick(rng, -30, 30),
                                 pick(rng, 0, 1) ? y + pick(rng, -30, 30) : pick(rng, h, h + 30)));
        }
    }
}

// lineunder sets the pixels line sets, on screen and clipped: from beneath
// where the screen under holds a colour, else in the current colour.
TEST(Line, LineUnderSetsTheLinesPixelsFromBeneath) {
    std::mt19937 rng(7);
    for (auto [w, h] : sizes) {
        auto drawn = newscreen(w, h), under = newscreen(w, h), got = newscreen(w, h);
        for (int i = 0; i < w * h; ++i) under->pix[i] = (i % 3 == 0) ? uint8_t(i % 16) : 0xFF;
        for (int i = 0; i < 600; ++i) {
            int far = pick(rng, 0, 1) ? 40 : 3000;
            int16_t x1 = int16_t(pick(rng, -far, w + far)), y1 = int16_t(pick(rng, -far, h + far));
            int16_t x2 = int16_t(pick(rng, -far, w + far)), y2 = int16_t(pick(rng, -far, h + far));
            std::memset(drawn->pix, 0, sizeof drawn->pix);
            std::memset(got->pix, 0, sizeof got->pix);
            setcolor(*drawn, 9);
            line(*drawn, x1, y1, x2, y2);
            setcolor(*got, 9);
            lineunder(*got, *under, x1, y1, x2, y2);
            for (int k = 0; k < w * h; ++k) {
                int want = drawn->pix[k] == 0 ? 0 : (under->pix[k] < 16 ? under->pix[k] : 9);
                ASSERT_EQ(got->pix[k], want) << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << k;
            }
        }
    }
}

// The clipped run holds only the visible steps, so the drawing loop, which
// walks the run, never touches the invisible part of a long line.
TEST(Line, CostFollowsVisiblePixelsNotLength) {
    auto s = newscreen(1024, 768);
    Linerun run;
    clipline(*s, -30000, 5, 30000, 700, run);
    EXPECT_EQ(run.count, static_cast<int32_t>(refline(1024, 768, -30000, 5, 30000, 700).size()));
    EXPECT_LE(run.count, 1024);
    EXPECT_GT(run.count, 0);

    const int16_t misses[][4] = {
        {-32768, -5, 32767, -1}, {-32768, 32767, 32767, 768}, {-32768, -32768, -1, 32767},
        {-31743, -32768, 32767, 31742},  // a long diagonal passing the top right corner by
    };
    for (auto& m : misses) {
        clipline(*s, m[0], m[1], m[2], m[3], run);
        EXPECT_EQ(run.count, 0) << m[0] << "," << m[1] << "," << m[2] << "," << m[3];
        EXPECT_TRUE(refline(1024, 768, m[0], m[1], m[2], m[3]).empty());
    }
}

TEST(Line, LinetoAndPolylineDrawFromCurrentPosition) {
    auto a = newscreen(640, 480), b = newscreen(640, 480);
    setcolor(*a, 2);
    setcolor(*b, 2);
    moveto(*a, 10, 10);
    lineto(*a, 50, 20);
    lineto(*a, 20, 60);
    lineto(*a, -100, 700);
    EXPECT_EQ(a->curx, -100);
    EXPECT_EQ(a->cury, 700);
    line(*b, 10, 10, 50, 20);
    line(*b, 50, 20, 20, 60);
    line(*b, 20, 60, -100, 700);
    EXPECT_EQ(std::memcmp(a->pix, b->pix, sizeof a->pix), 0);
    // A polyline through the same points is the moveto and the linetos.
    auto c = newscreen(640, 480);
    setcolor(*c, 2);
    const int16_t xy[] = {10, 10, 50, 20, 20, 60, -100, 700};
    polyline(*c, xy, 4);
    EXPECT_EQ(std::memcmp(a->pix, c->pix, sizeof a->pix), 0);
    EXPECT_EQ(c->curx, -100);
    EXPECT_EQ(c->cury, 700);
}

// A patterned line sets the reference pixels whose coordinate along the
// longer axis picks a set bit of the pattern, and leaves the others as they
// were; in either direction, clipped or not. A path of short lines along a
// row thus shows the pattern of one long line.
TEST(Line, PatternPicksPixelsByTheirPlaceOnTheScreen) {
    const int16_t cases[][4] = {
        {3, 7, 300, 7}, {300, 9, 3, 9}, {5, 2, 9, 400}, {20, 20, 220, 120}, {220, 20, 20, 300},
        {-500, 100, 2000, 130}, {600, -900, 610, 2000}, {0, 0, 0, 0},
    };
    for (uint16_t pattern : {LINE_DASHED, LINE_DOTTED, uint16_t(0x8001)}) {
        for (auto& c : cases) {
            auto got = newscreen(1024, 768), want = newscreen(1024, 768);
            std::memset(got->pix, 4, sizeof got->pix);
            std::memset(want->pix, 4, sizeof want->pix);
            bool xmajor = std::abs(c[2] - c[0]) >= std::abs(c[3] - c[1]);
            for (auto [x, y] : refline(1024, 768, c[0], c[1], c[2], c[3]))
                if ((pattern >> ((xmajor ? x : y) & 15)) & 1) want->pix[y * 1024 + x] = 12;
            setcolor(*got, 12);
            setlinepattern(*got, pattern);
            line(*got, c[0], c[1], c[2], c[3]);
            EXPECT_EQ(std::memcmp(got->pix, want->pix, sizeof got->pix), 0)
                << std::hex << pattern << std::dec << ": " << c[0] << "," << c[1] << " - " << c[2] << "," << c[3];
        }
    }
    auto path = newscreen(640, 480), one = newscreen(640, 480);
    for (Screen* s : {path.get(), one.get()}) setlinepattern(*s, LINE_DASHED);
    moveto(*path, 10, 40);
    for (int16_t x = 13; x <= 400; x += 3) lineto(*path, x, 40);
    line(*one, 10, 40, 400, 40);
    EXPECT_EQ(std::memcmp(path->pix, one->pix, sizeof path->pix), 0);
    // Solid is the start-up state.
    auto fresh = newscreen(640, 480);
    EXPECT_EQ(fresh->linepattern, LINE_SOLID);
}

// ---------------------------------------------------------------- circles

TEST(Circle, RadiusZeroSetsAtMostTheCentre) {
    auto s = newscreen(640, 480);
    setcolor(*s, 13);
    circle(*s, 100, 200, 0);
    EXPECT_EQ(getpixel(*s, 100, 200), 13);
    EXPECT_EQ(setpixels(*s), 1u);
    cleardevice(*s);
    const int16_t off[][2] = {{-1, 5}, {640, 0}, {0, 480}, {-32768, -32768}};
    for (auto& c : off)
        circle(*s, c[0], c[1], 0);
    circle(*s, 300, 300, -4);  // a negative radius draws nothing
    EXPECT_TRUE(allzero(*s));
}

// A midpoint circle: mirror-symmetric in both axes and the diagonals, every
// pixel within half a pixel of the radius, and a closed curve (each pixel
// has two neighbours on it).
TEST(Circle, ShapeIsSymmetricThinAndClosed) {
    auto s = newscreen(1024, 768);
    setcolor(*s, 7);
    const int cx = 500, cy = 384;
    for (int r : {1, 2, 3, 5, 17, 100, 301, 383}) {
        cleardevice(*s);
        circle(*s, cx, cy, r);
        auto at = [&](int dx, int dy) { return getpixel(*s, cx + dx, cy + dy) == 7; };
        int bad = 0, count = 0;
        for (int dy = -r - 1; dy <= r + 1; ++dy)
            for (int dx = -r - 1; dx <= r + 1; ++dx) {
                if (!at(dx, dy))
                    continue;
                ++count;
                int d2 = dx * dx + dy * dy;
                bad += d2 < r * r - r || d2 > r * r + r;
                bad += !at(-dx, dy) || !at(dx, -dy) || !at(dy, dx);
                int neighbours = 0;
                for (int ny = -1; ny <= 1; ++ny)
                    for (int nx = -1; nx <= 1; ++nx)
                        neighbours += (nx || ny) && at(dx + nx, dy + ny);
                bad += r > 1 && neighbours < 2;
            }
        EXPECT_EQ(bad, 0) << "r " << r;
        EXPECT_EQ(static_cast<size_t>(count), setpixels(*s)) << "r " << r;
        for (int dx = -r; dx <= r; ++dx) {  // no gap in the top half
            bool any = false;
            for (int dy = -r; dy <= 0; ++dy)
                any = any || at(dx, dy);
            EXPECT_TRUE(any) << "r " << r << " column " << dx;
        }
    }
}

// A circle crossing the edge sets exactly the on-screen part of the same
// circle drawn whole.
TEST(Circle, ClippedCircleIsPartOfWholeOne) {
    auto part = newscreen(1024, 768), whole = newscreen(1024, 768);
    setcolor(*part, 10);
    setcolor(*whole, 10);
    const int16_t cases[][3] = {{10, 20, 50}, {-30, 700, 50}, {1000, -10, 60}, {1020, 760, 45},
                                {512, -300, 380}, {-200, 384, 250}, {0, 0, 1}, {1023, 767, 300}};
    for (auto& c : cases) {
        cleardevice(*part);
        cleardevice(*whole);
        circle(*part, c[0], c[1], c[2]);
        circle(*whole, 512, 384, c[2]);
        int ox = 512 - c[0], oy = 384 - c[1], wrong = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                wrong += getpixel(*part, x, y) != getpixel(*whole, x + ox, y + oy);
        EXPECT_EQ(wrong, 0) << c[0] << "," << c[1] << " r " << c[2];
    }
}

// Centres and radii near the 16-bit limits must not wrap round onto the
// screen; an arc of a huge circle that does cross it is drawn correctly.
TEST(Circle, HugeCirclesDoNotWrap) {
    auto s = newscreen(1024, 768);
    setcolor(*s, 14);
    circle(*s, 32000, 32000, 32767);
    circle(*s, -32768, -32768, 32767);
    circle(*s, 32767, -32768, 32767);
    circle(*s, 512, 384, 32767);  // encloses the screen
    EXPECT_TRUE(allzero(*s));

    // Arcs of huge circles that reach the screen, some with their far side
    // beyond the 16-bit range, where wrapping round would land on screen too.
    const int16_t arcs[][3] = {{512, -32000, 32500}, {-32000, 384, 32767}, {32767, 300, 32767},
                               {700, 32767, 32767}, {-32768, -32768, 32767}};
    for (auto& a : arcs) {
        cleardevice(*s);
        circle(*s, a[0], a[1], a[2]);
        const int64_t r = a[2];
        int bad = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                if (getpixel(*s, x, y)) {
                    int64_t dx = x - a[0], dy = y - a[1], d2 = dx * dx + dy * dy;
                    bad += d2 < r * r - r || d2 > r * r + r;
                }
        EXPECT_EQ(bad, 0) << a[0] << "," << a[1] << " r " << r;
    }
    cleardevice(*s);
    circle(*s, 512, -32000, 32500);  // bottom of the circle at y = 500
    EXPECT_EQ(getpixel(*s, 512, 500), 14);
    EXPECT_GT(setpixels(*s), 1000u);  // the arc spans the screen width
}

}  // namespace

// Every pixel that a primitive changes lies in the touched rectangle, which
// the recording relies on to compare only what may have changed.
TEST(Touched, CoversEveryChangedPixel) {
    static Screen s, before;
    screen_init(s, 640, 480);
    s.tracktouch = true;
    std::mt19937 rng(7);
    auto coord = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    for (int i = 0; i < 400; ++i) {
        before = s;
        untouch(s);
        setcolor(s, static_cast<int16_t>(1 + i % 15));
        setfillstyle(s, 1, static_cast<int16_t>(15 - i % 15));
        switch (i % 5) {
            case 0: line(s, coord(-900, 1500), coord(-900, 1500), coord(-900, 1500), coord(-900, 1500)); break;
            case 1: bar(s, coord(-50, 700), coord(-50, 500), coord(-50, 700), coord(-50, 500)); break;
            case 2: putpixel(s, coord(-5, 645), coord(-5, 485), static_cast<int16_t>(i % 16)); break;
            case 3: outtextxy(s, coord(-20, 650), coord(-10, 490), "Für 180°"); break;
            case 4: circle(s, coord(-20, 660), coord(-20, 500), coord(0, 40)); break;
        }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (s.pix[y * 640 + x] != before.pix[y * 640 + x]) {
                    ASSERT_TRUE(x >= s.touchl && x <= s.touchr && y >= s.toucht && y <= s.touchb)
                        << "primitive " << i % 5 << " at " << x << "," << y;
                }
    }
}

// ---------------------------------------------------------------- bands

namespace {

// A few lines of their own colours and patterns, by strokes or, bylines,
// one by one as strokes promises to draw them.
void drawstrokes(Screen& s, const Stroke* k, int n, bool bylines) {
    if (!bylines) {
        strokes(s, k, n);
        return;
    }
    int16_t colour = s.color;
    uint16_t pattern = s.linepattern;
    for (int i = 0; i < n; ++i) {
        setcolor(s, k[i].colour);
        setlinepattern(s, k[i].pattern);
        line(s, k[i].x1, k[i].y1, k[i].x2, k[i].y2);
    }
    setcolor(s, colour);
    setlinepattern(s, pattern);
}

// One random drawing step: mostly lines (short and long, steep and flat,
// partly or wholly off screen, solid and patterned), some pixels,
// polylines and strokes, and, in
// the steps from the 400 000th on, now and then an operation that reads or
// draws otherwise and so waits for the bands. The steps before fill the
// queue's ring more than once without a wait.
void drawstep(Screen& s, std::mt19937& rng, int step, std::vector<int16_t>& read, bool bylines = false) {
    auto coord = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    const uint16_t patterns[] = {LINE_SOLID, LINE_SOLID, LINE_DASHED, LINE_DOTTED, 0x3C3C};
    setcolor(s, static_cast<int16_t>(rng() % 16));
    setlinepattern(s, patterns[rng() % 5]);
    int kind = static_cast<int>(rng() % 100);
    if (kind < 60) {
        int16_t x = coord(-40, s.width + 40), y = coord(-40, s.height + 40);
        line(s, x, y, static_cast<int16_t>(x + coord(-60, 60)), static_cast<int16_t>(y + coord(-60, 60)));
    } else if (kind < 80) {
        line(s, coord(-3000, 3000), coord(-3000, 3000), coord(-3000, 3000), coord(-3000, 3000));
    } else if (kind < 95) {
        putpixel(s, coord(-5, s.width + 5), coord(-5, s.height + 5), static_cast<int16_t>(rng() % 16));
    } else if (kind < 96 && step % 3 == 0) {
        // Polylines, some longer than a queued piece.
        int16_t xy[2 * 150];
        int n = static_cast<int>(rng() % 150) + 1;
        for (int i = 0; i < 2 * n; i += 2) {
            xy[i] = coord(-40, s.width + 40);
            xy[i + 1] = coord(-40, s.height + 40);
        }
        polyline(s, xy, n);
    } else if (kind < 96) {
        // Strokes as a plot's curves have them: short steps in a column,
        // any colour (also beyond 15) and pattern, now and then a long one.
        Stroke k[12];
        int n = static_cast<int>(rng() % 12) + 1;
        int16_t x = coord(-2, s.width + 1);
        for (int i = 0; i < n; ++i) {
            int16_t y = coord(-2, s.height + 1);
            k[i] = Stroke{x, y, static_cast<int16_t>(x + coord(0, 1)), static_cast<int16_t>(y + coord(-3, 3)),
                          static_cast<int16_t>(rng() % 40), patterns[rng() % 5]};
        }
        if (rng() % 8 == 0) k[0].x2 = coord(-3000, 3000);
        drawstrokes(s, k, n, bylines);
    } else if (step < 400000 || step % 7 == 0) {
        lineto(s, coord(0, s.width - 1), coord(0, s.height - 1));
    } else if (kind < 97) {
        read.push_back(getpixel(s, coord(0, s.width - 1), coord(0, s.height - 1)));
    } else if (kind < 98) {
        setfillstyle(s, 1, static_cast<int16_t>(rng() % 16));
        bar(s, coord(0, s.width), coord(0, s.height), coord(0, s.width), coord(0, s.height));
    } else if (kind < 99) {
        circle(s, coord(0, s.width), coord(0, s.height), coord(0, 40));
    } else {
        outtextxy(s, coord(0, s.width), coord(0, s.height), "Band");
    }
    setlinepattern(s, LINE_SOLID);
}

// Lines and pixels queued for the bands give the picture drawn at once,
// byte for byte, with any number of bands (more than rows, too), whether the
// threads took part or the queue was drawn where it was settled, and with
// the queue's ring going round more than once.
TEST(Bands, SamePictureAsDrawnAtOnce) {
    // The threads start once, with the first case that queues enough.
    struct Case { int16_t w, h; int bands; int steps; bool threads; };
    const Case cases[] = {
        {640, 480, 4, 200, false},    {1024, 768, 7, 460000, true}, {1024, 768, 1, 410000, true},
        {1024, 768, 2, 410000, true}, {640, 480, 3, 410000, true},  {640, 4, 9, 410000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.bands << " bands");
        auto once = newscreen(c.w, c.h);
        auto banded = newscreen(c.w, c.h);
        std::mt19937 a(7), b(7);
        std::vector<int16_t> readonce, readbanded;
        for (int i = 0; i < c.steps; ++i) drawstep(*once, a, i, readonce, true);
        bandson(*banded, c.bands);
        for (int i = 0; i < c.steps; ++i) drawstep(*banded, b, i, readbanded);
        EXPECT_EQ(bandsthreads(), c.threads);
        bandsoff(*banded);
        EXPECT_EQ(banded->bands, nullptr);
        EXPECT_EQ(std::memcmp(once->pix, banded->pix, sizeof once->pix), 0);
        EXPECT_TRUE(readbanded == readonce) << readonce.size() << " pixels read";
        EXPECT_EQ(banded->curx, once->curx);
        EXPECT_EQ(banded->cury, once->cury);
        EXPECT_EQ(banded->color, once->color);
    }
}

// The bands are cut where the lines drawn before the threads started lay:
// all of those in one row, the bands are as uneven as they can be (one
// holding that row, the last ones a row each), and the lines drawn after,
// anywhere, still give the picture drawn at once.
TEST(Bands, BandsCutToWhereTheLinesLayStillCoverEveryRow) {
    for (int16_t row : {int16_t(0), int16_t(3), int16_t(767)}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        auto once = newscreen(1024, 768);
        auto banded = newscreen(1024, 768);
        bandson(*banded, 7);
        std::mt19937 a(11), b(11);
        std::vector<int16_t> reada, readb;
        for (Screen* s : {once.get(), banded.get()}) {
            setcolor(*s, 5);
            for (int i = 0; i < 70000; ++i) line(*s, int16_t(i % 900), row, int16_t(i % 900 + 40), row);
        }
        for (int i = 0; i < 50000; ++i) drawstep(*once, a, i, reada, true);
        for (int i = 0; i < 50000; ++i) drawstep(*banded, b, i, readb);
        EXPECT_TRUE(bandsthreads());
        bandsoff(*banded);
        EXPECT_EQ(std::memcmp(once->pix, banded->pix, sizeof once->pix), 0);
    }
}

// A line cut by a band's edge, or by several, sets the pixels of the whole
// line: each band draws its rows of it, in the pattern as it falls on the
// screen.
TEST(Bands, LinesAcrossBandEdgesKeepTheirPixelsAndPattern) {
    struct Case { int16_t x1, y1, x2, y2; uint16_t pattern; };
    const Case cases[] = {
        {0, 0, 1023, 767, LINE_SOLID}, {10, 700, 30, 5, LINE_DASHED}, {500, -900, 520, 1900, LINE_DOTTED},
        {-2000, 383, 3000, 384, LINE_DASHED}, {700, 191, 701, 192, LINE_SOLID}, {5, 0, 5, 767, 0x0F0F},
    };
    for (int bands : {2, 5, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bands << " bands, " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
            auto once = newscreen(1024, 768);
            auto banded = newscreen(1024, 768);
            bandson(*banded, bands);
            for (Screen* s : {once.get(), banded.get()}) {
                setcolor(*s, 9);
                setlinepattern(*s, c.pattern);
                // Enough of them to start the threads.
                for (int i = 0; i < 66000; ++i) line(*s, c.x1, c.y1, c.x2, c.y2);
            }
            EXPECT_TRUE(bandsthreads());
            bandsoff(*banded);
            EXPECT_GT(setpixels(*once), 0u);
            EXPECT_EQ(std::memcmp(once->pix, banded->pix, sizeof once->pix), 0);
        }
    }
}

}  // namespace

// Tests of the screen font and text output: the glyph set, the UTF-8
// mapping onto code page 437 and its table, what outtextxy paints and what
// it leaves out at the screen edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/cp437.h"
#include "gfx/font.h"
#include "gfx/screen.h"

namespace {

std::vector<uint8_t> requiredcodes() {
    std::vector<uint8_t> codes;
    for (int c = 32; c <= 126; ++c)
        codes.push_back(static_cast<uint8_t>(c));
    for (uint8_t c : {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 0xF8})
        codes.push_back(c);
    return codes;
}

TEST(Font, RequiredGlyphsAreDrawnDistinctAndKeepAGap) {
    std::vector<uint8_t> codes = requiredcodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint8_t* g = glyph(codes[i]);
        int set = 0;
        for (int r = 0; r < GLYPHH; ++r) {
            set += __builtin_popcount(g[r]);
            EXPECT_EQ(g[r] & 1, 0) << "code " << int(codes[i]) << " touches its right neighbour";
        }
        if (codes[i] == ' ')
            EXPECT_EQ(set, 0);
        else
            EXPECT_GT(set, 0) << "code " << int(codes[i]) << " is empty";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(std::memcmp(g, glyph(codes[j]), GLYPHH), 0)
                << "codes " << int(codes[i]) << " and " << int(codes[j]) << " look the same";
    }
}

std::vector<uint8_t> decode(const char* s) {
    std::vector<uint8_t> out;
    for (const char* p = s; *p != 0;)
        out.push_back(utf8_next(p));
    return out;
}

TEST(Font, Utf8MapsOntoCodePage437) {
    struct Case { const char* in; std::vector<uint8_t> want; };
    const Case cases[] = {
        {"Az ~", {'A', 'z', ' ', '~'}},
        {"äöüÄÖÜß°", {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 0xF8}},
        {"Für", {'F', 0x81, 'r'}},
        {"é€😀x", {'?', '?', '?', 'x'}},         // unknown characters of 2, 3 and 4 bytes
        {"\t\x7f", {'?', '?'}},                   // control characters
        {"\xff" "a\x80" "b", {'?', 'a', '?', 'b'}},  // bytes that start nothing
        {"\xc3", {'?'}},                          // cut off at the end
        {"\xc3" "a", {'?', 'a'}},                 // continuation missing
        {"\xc0\xaf\xe0\x80\xaf", {'?', '?', '?', '?', '?'}},  // overlong forms
        {"\xed\xa0\x80!", {'?', '?', '?', '!'}},  // a surrogate
        {"\xc2\xb0", {0xF8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.in), c.want) << "input " << c.in;
    EXPECT_EQ(cp437_of(0xDF), 0xE1);
    EXPECT_EQ(cp437_of(0x1F), '?');
    EXPECT_EQ(cp437_of(0x7F), '?');
}

// The table the font and the window's typed text share: more of code page
// 437 than the font draws.
TEST(Cp437, LatinOneCodesWhereCodePage437HasThem) {
    struct Case { uint32_t cp; uint8_t code; };
    const Case cases[] = {
        {'A', 'A'}, {' ', ' '}, {'~', '~'}, {0x1F, 0}, {0x7F, 0}, {0x9F, 0},
        {0xA0, 0xFF}, {0xA4, 0}, {0xBF, 0xA8}, {0xC0, 0}, {0xC7, 0x80}, {0xE9, 0x82},
        {0xFF, 0x98}, {0x100, 0}, {0x20AC, 0}, {UTF8_BAD, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437_code(c.cp), c.code) << std::hex << c.cp;
}

std::unique_ptr<Screen> newscreen(int16_t w, int16_t h) {
    auto s = std::make_unique<Screen>();
    screen_init(*s, w, h);
    return s;
}

// What a text should look like: the given codes painted glyph by glyph
// into the cells that are wholly on screen, nothing else touched.
void painttext(Screen& s, int x, int y, const std::vector<uint8_t>& codes, uint8_t colour) {
    for (size_t i = 0; i < codes.size(); ++i) {
        int cx = x + 8 * static_cast<int>(i);
        if (cx < 0 || y < 0 || cx + 8 > s.width || y + 8 > s.height)
            continue;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (glyph(codes[i])[r] & (0x80 >> c))
                    s.pix[(y + r) * s.width + cx + c] = colour;
    }
}

TEST(Text, PaintsOnlyGlyphPixelsCellByCell) {
    auto got = newscreen(640, 480), want = newscreen(640, 480);
    std::memset(got->pix, 6, sizeof got->pix);
    std::memset(want->pix, 6, sizeof want->pix);
    setcolor(*got, 14);
    outtextxy(*got, 100, 50, "Ab° Ü€");
    painttext(*want, 100, 50, {'A', 'b', 0xF8, ' ', 0x9A, '?'}, 14);
    EXPECT_EQ(std::memcmp(got->pix, want->pix, sizeof got->pix), 0);
    EXPECT_EQ(got->color, 14);
}

TEST(Text, CellsNotWhollyOnScreenAreLeftOut) {
    struct Case { int16_t x, y; };
    for (int16_t w : {640, 1024}) {
        int16_t h = w == 640 ? 480 : 768;
        const Case cases[] = {
            {-1, 0}, {-8, 10}, {-9, 10}, {0, 0},
            {int16_t(w - 16), 20}, {int16_t(w - 15), 20}, {int16_t(w - 8), 20}, {int16_t(w - 7), 20},
            {30, -1}, {30, int16_t(h - 8)}, {30, int16_t(h - 7)}, {int16_t(w - 8), int16_t(h - 8)},
            {-32768, 100}, {32767, 100}, {100, 32767}, {100, -32768}, {int16_t(-8 * 6), 200},
        };
        const char* text = "ABCDEFGH";
        const std::vector<uint8_t> codes(text, text + 8);
        auto got = newscreen(w, h), want = newscreen(w, h);
        setcolor(*got, 9);
        for (const Case& c : cases) {
            cleardevice(*got);
            cleardevice(*want);
            outtextxy(*got, c.x, c.y, text);
            painttext(*want, c.x, c.y, codes, 9);
            EXPECT_EQ(std::memcmp(got->pix, want->pix, sizeof got->pix), 0)
                << w << "x" << h << " at " << c.x << "," << c.y;
        }
        // Spot checks that the expectation itself leaves out what it should.
        cleardevice(*got);
        outtextxy(*got, -1, 0, "AB");
        int left = 0, right = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 15; ++x)
                (x < 7 ? left : right) += got->pix[y * w + x] != 0;
        EXPECT_EQ(left, 0);  // A is not there
        EXPECT_GT(right, 0);  // B is
        cleardevice(*got);
        outtextxy(*got, 30, int16_t(h - 7), "AB");
        bool any = false;
        for (int i = 0; i < w * h; ++i)
            any = any || got->pix[i] != 0;
        EXPECT_FALSE(any);
    }
}

// The ellipsis of a shortened name: three dots apart in one cell, its
// eighth column clear like every glyph's; no text can draw it, so a name
// with a real ellipsis in it shows '?' as before.
TEST(Text, EllipsisIsThreeDotsInOneCell) {
    auto s = newscreen(640, 480);
    setcolor(*s, 5);
    outellipsis(*s, 16, 24);
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (s->pix[y * 640 + x] != 0) set.emplace_back(x - 16, y - 24);
    ASSERT_EQ(set.size(), 3u);
    for (size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i].second, set[0].second);
        EXPECT_GE(set[i].first, 0);
        EXPECT_LT(set[i].first, 7);
        if (i > 0) {
            EXPECT_GT(set[i].first, set[i - 1].first + 1) << "dots touch";
        }
    }
    EXPECT_GE(set[0].second, 5) << "on the base line";
    EXPECT_EQ(s->pix[24 * 640 + 16], 0);
    EXPECT_EQ(cp437_of(0x2026), '?');
    cleardevice(*s);
    outellipsis(*s, 636, 24);  // not wholly on screen
    outellipsis(*s, 16, 476);
    EXPECT_EQ(std::count(s->pix, s->pix + 640 * 480, 0), 640 * 480);
}

}  // namespace

// Reads the status line back from a screenshot (statusread.h).
#include "tests/support/statusread.h"

#include <cstring>

#include "gfx/font.h"
#include "platform/statusline.h"

namespace {

// The UTF-8 text of a code page 437 code of the font.
std::string utf8of(uint8_t code) {
    if (code < 0x80) return std::string(1, static_cast<char>(code));
    static const char* const extra[] = {"\u00E4", "\u00F6", "\u00FC", "\u00C4", "\u00D6", "\u00DC", "\u00DF", "\u00B0"};
    for (const char* e : extra) {
        const char* p = e;
        if (utf8_next(p) == code) return e;
    }
    return "#";
}

}  // namespace

bool status_place(int w, int h, int picw, int pich, StatusPlace& at) {
    const int fullh = pich + STATUSH;
    // The tighter direction decides. If fullh were 500, a 640 wide picture in 1920 x 1080 would
    // allow 3 across and 2 down, so k = 2, ox = 320 and oy = 40.
    int k = w / picw < h / fullh ? w / picw : h / fullh;
    if (k < 1) return false;
    at.k = k;
    at.ox = (w - k * picw) / 2;
    at.oy = (h - k * fullh) / 2;
    return true;
}

std::string status_read(const std::vector<uint32_t>& rgb, int w, const StatusPlace& at, int picw, int pich, int line) {
    auto pixel = [&](int x, int y) {
        // Samples near the middle of the k x k block that one picture pixel covers; an index past
        // the end reads as black.
        size_t i = static_cast<size_t>(at.oy + y * at.k + at.k / 2) * w + at.ox + x * at.k + at.k / 2;
        return i < rgb.size() ? rgb[i] & 0xFFFFFF : 0u;
    };
    // The left edge just below the picture serves as background. Whatever differs from it counts
    // as ink, so the text's colour does not matter.
    const uint32_t bkg = pixel(0, pich + 1);
    const int top = pich + STATUS_TOP[line];
    std::string out;
    for (int col = 0; col < status_columns(picw); ++col) {
        uint8_t rows[GLYPHH];
        for (int r = 0; r < GLYPHH; ++r) {
            rows[r] = 0;
            for (int c = 0; c < GLYPHW; ++c)
                if (pixel(STATUS_LEFT + col * GLYPHW + c, top + r) != bkg) rows[r] |= static_cast<uint8_t>(0x80 >> c);
        }
        std::string cell = "#";
        if (std::memcmp(rows, ellipsisglyph(), GLYPHH) == 0) cell = "...";
        // The search goes on while cell is "#", so the lowest matching code that has a UTF-8 text
        // wins.
        for (int code = 32; code < 256 && cell == "#"; ++code)
            if (std::memcmp(rows, glyph(static_cast<uint8_t>(code)), GLYPHH) == 0) cell = utf8of(static_cast<uint8_t>(code));
        out += cell;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Text output: UTF-8 strings drawn in the 8 x 8 font, one cell per
// character from left to right. Only the glyph pixels are painted, so text
// can be laid over a picture; a character whose cell is not wholly on
// screen is left out.
#include "gfx/bands.h"
#include "gfx/font.h"
#include "gfx/raster.h"
#include "gfx/screen.h"

// Callers must clip: the whole cell at (x, y) must be on screen.
static void drawrows(Screen& s, int32_t x, int32_t y, const uint8_t* rows, uint8_t colour) {
    for (int r = 0; r < GLYPHH; ++r)
        for (int c = 0; c < GLYPHW; ++c)
            if (rows[r] & (0x80 >> c))
                plot(s, x + c, y + r, colour);
}

void outtextxy(Screen& s, int16_t x, int16_t y, const char* utf8) {
    if (utf8 == nullptr || y < 0 || y + GLYPHH > s.height)
        return;
    settle(s);
    uint8_t colour = static_cast<uint8_t>(s.color);
    int32_t cx = x;
    // Cells left of the screen still take their place; past the right edge
    // nothing more can show.
    for (const char* p = utf8; *p != 0 && cx + GLYPHW <= s.width; cx += GLYPHW) {
        uint8_t code = utf8_next(p);
        if (cx >= 0)
            drawrows(s, cx, y, glyph(code), colour);
    }
}

void outellipsis(Screen& s, int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x + GLYPHW > s.width || y + GLYPHH > s.height)
        return;
    settle(s);
    drawrows(s, x, y, ellipsisglyph(), static_cast<uint8_t>(s.color));
}

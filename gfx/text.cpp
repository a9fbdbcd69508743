// Text output: UTF-8 strings drawn in the 8 x 8 font, one cell per
// character from left to right. Only the glyph pixels are painted, so text
// can be laid over a picture; a character whose cell is not wholly on
// screen is left out.
#include "gfx/font.h"
#include "gfx/raster.h"
#include "gfx/screen.h"

// Callers must clip: the whole cell at (x, y) must be on screen.
static void drawglyph(Screen& s, int32_t x, int32_t y, uint8_t code, uint8_t colour) {
    const uint8_t* rows = glyph(code);
    for (int r = 0; r < GLYPHH; ++r)
        for (int c = 0; c < GLYPHW; ++c)
            if (rows[r] & (0x80 >> c))
                plot(s, x + c, y + r, colour);
}

void outtextxy(Screen& s, int16_t x, int16_t y, const char* utf8) {
    if (utf8 == nullptr || y < 0 || y + GLYPHH > s.height)
        return;
    uint8_t colour = static_cast<uint8_t>(s.color);
    int32_t cx = x;
    // Cells left of the screen still take their place; past the right edge
    // nothing more can show.
    for (const char* p = utf8; *p != 0 && cx + GLYPHW <= s.width; cx += GLYPHW) {
        uint8_t code = utf8_next(p);
        if (cx >= 0)
            drawglyph(s, cx, y, code, colour);
    }
}

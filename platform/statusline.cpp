// The status line below the picture in the window (statusline.h): its
// texts from what the program handed over and what the window knows, and
// its rows drawn in the screen font.
#include "platform/statusline.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/font.h"

namespace {

const char* const GAP = " | ";

std::string lastpart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void join(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += GAP;
    out += part;
}

// The codes of the font's cells for a text, one per character.
std::vector<uint8_t> cells(const std::string& text) {
    std::vector<uint8_t> out;
    for (const char* p = text.c_str(); *p != 0;) out.push_back(utf8_next(p));
    return out;
}

void drawcell(uint8_t* rows, int width, int x, int top, const uint8_t* glyphrows, uint8_t ink) {
    for (int r = 0; r < GLYPHH; ++r)
        for (int c = 0; c < GLYPHW; ++c)
            if (glyphrows[r] & (0x80 >> c)) rows[static_cast<size_t>(top + r) * width + x + c] = ink;
}

// Draws the cells from column col on, at most room of them: a text longer
// than that shows room - 1 of its cells and an ellipsis.
void drawtext(uint8_t* rows, int width, int line, int col, const std::vector<uint8_t>& text, int room) {
    if (room <= 0) return;
    int n = static_cast<int>(text.size());
    bool cut = n > room;
    int shown = cut ? room - 1 : n;
    int top = STATUS_TOP[line];
    uint8_t ink = STATUS_INK[line];
    for (int i = 0; i < shown; ++i) drawcell(rows, width, STATUS_LEFT + (col + i) * GLYPHW, top, glyph(text[i]), ink);
    if (cut) drawcell(rows, width, STATUS_LEFT + (col + shown) * GLYPHW, top, ellipsisglyph(), ink);
}

}  // namespace

bool operator==(const StatusLines& a, const StatusLines& b) {
    return a.left == b.left && a.right == b.right && a.second == b.second;
}

int status_columns(int width) {
    int n = (width - 2 * STATUS_LEFT) / GLYPHW;
    return n > 0 ? n : 0;
}

StatusLines status_lines(const Device& d, const char* pointtext, bool savedshown) {
    const StatusText& text = d.title.text.line;
    StatusLines out;
    join(out.left, text.file);
    if (d.title.recinfo) {
        char num[64];
        std::snprintf(num, sizeof num, "%ld", static_cast<long>(d.title.recnt));
        join(out.left, text.record + num);
        std::snprintf(num, sizeof num, "%g", d.title.rect);
        join(out.left, text.time + num);
    }
    const std::string& state = d.con.paused ? text.pausedstate : d.title.followwait ? text.followstate : text.state;
    join(out.left, state);
    out.right = pointtext;
    if (savedshown && !d.title.saved.empty())
        join(out.second, (d.title.savedok ? text.saved : text.notsaved) + lastpart(d.title.saved));
    join(out.second, text.note);
    join(out.second, d.con.paused ? text.pausedkeys : text.keys);
    return out;
}

void status_draw(uint8_t* rows, int width, const StatusLines& lines) {
    std::memset(rows, STATUS_BKG, static_cast<size_t>(width) * STATUSH);
    std::memset(rows, STATUS_RULE, static_cast<size_t>(width));
    const int cols = status_columns(width);
    std::vector<uint8_t> left = cells(lines.left), right = cells(lines.right);
    int r = static_cast<int>(right.size());
    if (r > cols) r = cols;
    drawtext(rows, width, 0, cols - r, right, r);
    // Two cells between the parts.
    drawtext(rows, width, 0, 0, left, r > 0 ? cols - r - 2 : cols);
    drawtext(rows, width, 1, 0, cells(lines.second), cols);
}

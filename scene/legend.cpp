// The legend of a comparison of runs: its plan from the room under the
// strip, and the drawing of one file's entry and of the line that counts
// the files left out.
#include "scene/legend.h"

#include <cstdio>
#include <cstring>

#include "gfx/font.h"
#include "gfx/screen.h"
#include "scene/scene.h"

namespace {

int32_t ceildiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The text of the files left out: an ellipsis cell, then this.
void notetext(char* buf, size_t size, int32_t left) { std::snprintf(buf, size, " und %d weitere", left); }

}  // namespace

uint16_t linepattern(Linestyle style) {
    switch (style) {
        case Linestyle::solid: break;
        case Linestyle::dashed: return LINE_DASHED;
        case Linestyle::dotted: return LINE_DOTTED;
    }
    return LINE_SOLID;
}

int32_t textcells(const char* utf8) {
    int32_t n = 0;
    for (const char* p = utf8; *p != 0; ++n) utf8_next(p);
    return n;
}

Legend planlegend(const Layout& l, int16_t width, int16_t height, int32_t runs, int32_t longest) {
    Legend g;
    g.runs = runs;
    g.top = l.legendtop;
    g.dy = l.namedy;
    g.sample = l.legendsample;
    int32_t room = width - l.legendleft;
    int32_t fit = (height - l.legendtop - GLYPHH) / l.namedy + 1;  // rows on the screen
    int32_t mincol = g.sample + LEGENDGAP + GLYPHW * LEGENDMINCHARS;
    int32_t maxcols = (room + LEGENDCOLGAP) / (mincol + LEGENDCOLGAP);
    if (maxcols < 1) maxcols = 1;
    int32_t need = ceildiv(runs, fit);
    if (need <= maxcols) {
        g.cols = need;
        g.rows = ceildiv(runs, need);
        g.listed = runs;
    } else {
        // The last row of the room is the note of the files left out.
        g.cols = maxcols;
        g.rows = fit - 1;
        g.listed = g.cols * g.rows;
    }
    // As wide as the longest name needs, at most a share of the room: no
    // narrower than mincol, as there are no more columns than fit so.
    int32_t widest = (room + LEGENDCOLGAP) / g.cols - LEGENDCOLGAP;
    int32_t natural = g.sample + LEGENDGAP + GLYPHW * longest;
    int32_t colw = natural < widest ? natural : widest;
    g.colw = static_cast<int16_t>(colw);
    g.chars = static_cast<int16_t>((colw - g.sample - LEGENDGAP) / GLYPHW);
    int32_t block = g.cols * colw + (g.cols - 1) * LEGENDCOLGAP;
    if (g.listed < runs) {
        char text[40];
        notetext(text, sizeof text, runs - g.listed);
        int32_t notew = GLYPHW * (1 + textcells(text));
        if (block < notew) block = notew;
        g.note = XY{0, static_cast<int16_t>(g.top + g.rows * g.dy)};
    }
    g.left = static_cast<int16_t>(width - block);
    g.note.x = g.left;
    return g;
}

XY legendplace(const Legend& g, int32_t nr) {
    int32_t col = nr / g.rows, row = nr % g.rows;
    return XY{static_cast<int16_t>(g.left + col * (g.colw + LEGENDCOLGAP)),
              static_cast<int16_t>(g.top + row * g.dy)};
}

namespace {

// The name in at most g.chars cells: as it is when it fits, else its
// beginning, an ellipsis and its end, with two thirds of the cells for the
// end, where the names of the runs of one sweep differ.
void drawname(Screen& s, int16_t x, int16_t y, const char* name, int32_t chars) {
    int32_t cells = textcells(name);
    if (cells <= chars) {
        outtextxy(s, x, y, name);
        return;
    }
    int32_t head = (chars - 1) / 3, tail = chars - 1 - head;
    char buf[4 * 64 + 1];
    const char* p = name;
    for (int32_t i = 0; i < head && *p != 0; ++i) utf8_next(p);
    size_t n = static_cast<size_t>(p - name);
    if (n >= sizeof buf) n = sizeof buf - 1;
    std::memcpy(buf, name, n);
    buf[n] = 0;
    outtextxy(s, x, y, buf);
    outellipsis(s, static_cast<int16_t>(x + GLYPHW * head), y);
    for (int32_t i = head; i < cells - tail; ++i) utf8_next(p);
    outtextxy(s, static_cast<int16_t>(x + GLYPHW * (head + 1)), y, p);
}

}  // namespace

void drawlegend(Scene& st) {
    Screen& s = st.dev->scr;
    const Legend& g = st.legend;
    int32_t nr = st.grflag - 1;
    if (nr == 0 && g.listed < g.runs) {
        char text[40];
        notetext(text, sizeof text, g.runs - g.listed);
        setcolor(s, st.colours.colsys);
        outellipsis(s, g.note.x, g.note.y);
        outtextxy(s, static_cast<int16_t>(g.note.x + GLYPHW), g.note.y, text);
    }
    if (nr < 0 || nr >= g.listed) return;
    XY at = legendplace(g, nr);
    // The sample is two rows thick at the middle of the text cell, so that
    // its colour and pattern show as well as the path's do.
    setcolor(s, st.colours.colpath);
    setlinepattern(s, st.pattern);
    for (int16_t dy = 3; dy <= 4; ++dy)
        line(s, at.x, static_cast<int16_t>(at.y + dy), static_cast<int16_t>(at.x + g.sample - 1),
             static_cast<int16_t>(at.y + dy));
    setlinepattern(s, LINE_SOLID);
    setcolor(s, st.colours.colname);
    drawname(s, static_cast<int16_t>(at.x + g.sample + LEGENDGAP), at.y, st.label, g.chars);
    setcolor(s, st.colours.colsys);
}

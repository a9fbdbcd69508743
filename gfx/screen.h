// The 16-colour screen: an 8-bit indexed framebuffer of the profile's size and
// the drawing operations the viewer relies on. Everything drawn is clipped at
// the screen edge; coordinates are signed 16-bit pixels, (0, 0) top left.
#pragma once
#include <cstdint>

constexpr int16_t MAXSCRW = 1024;
constexpr int16_t MAXSCRH = 768;

// Line patterns: every pixel; dashes of five with gaps of three; one dot in
// four.
constexpr uint16_t LINE_SOLID = 0xFFFF;
constexpr uint16_t LINE_DASHED = 0x1F1F;
constexpr uint16_t LINE_DOTTED = 0x1111;

struct Screen {
    int16_t width = 0;       // pixels per row in use (640 or 1024)
    int16_t height = 0;      // rows in use (480 or 768)
    int16_t color = 15;      // drawing colour of line, lineto, circle, outtextxy
    int16_t fillcolor = 15;  // colour of bar
    // Which pixels of a line are set: bit (c mod 16) for the pixel whose
    // coordinate along the line's longer axis is c. Tied to the screen, not
    // to the line's start, so that a path of many short lines keeps one
    // even pattern and a line drawn twice sets the same pixels.
    uint16_t linepattern = LINE_SOLID;
    int16_t curx = 0;        // current position, moved by moveto and lineto
    int16_t cury = 0;
    // The rectangle that drawing has touched since untouch (empty while
    // right < left): outside it the pixels are as they were then. Kept
    // only while tracktouch is set (by a recording), so that drawing costs
    // nothing extra otherwise.
    bool tracktouch = false;
    int16_t touchl = MAXSCRW, toucht = MAXSCRH, touchr = -1, touchb = -1;
    // Set by an owner whose screen lies in zeroed static storage, before
    // anything is drawn: every pixel is 0, so a clear or a bar of colour 0
    // need not write them. The first drawing ends it.
    bool blank = false;
    // While set, lines and pixels are queued for drawing in bands on worker
    // threads (bands.h): whoever reads pix directly calls settle first.
    struct Bands* bands = nullptr;
    uint8_t pix[MAXSCRH * MAXSCRW];  // row y starts at y * width; values 0..15
};

// Sets the size (at most MAXSCRW x MAXSCRH) and the start-up drawing state,
// then clears the screen.
void screen_init(Screen& s, int16_t width, int16_t height);

void setcolor(Screen& s, int16_t colour);
void setfillstyle(Screen& s, int16_t pattern, int16_t colour);  // solid only
void setlinepattern(Screen& s, uint16_t pattern);  // for line and lineto
void bar(Screen& s, int16_t l, int16_t t, int16_t r, int16_t b);  // corners included
void line(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // ends included
// The same pixels as line, each taken from under where under (a screen of
// the same size) holds a colour there, else in the current colour: a line
// painted over with what lies beneath it. Pixels of under above 15 hold
// nothing. The current position does not move.
void lineunder(Screen& s, const Screen& under, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void moveto(Screen& s, int16_t x, int16_t y);
void lineto(Screen& s, int16_t x, int16_t y);
// The lines through n points xy[0], xy[1] (x, y), xy[2], xy[3], ...: a moveto
// to the first and a lineto to each further one.
void polyline(Screen& s, const int16_t* xy, int n);
// A line of a batch for strokes: its ends, colour and pattern.
struct Stroke {
    int16_t x1, y1, x2, y2;
    int16_t colour;
    uint16_t pattern;
};
// The n lines in order, each as line draws it after setcolor(colour) and
// setlinepattern(pattern); the screen's own colour, pattern and current
// position stay as they are. For many short lines of different colours,
// such as one step of every curve of a plot, at the cost of one call.
void strokes(Screen& s, const Stroke* k, int n);
void putpixel(Screen& s, int16_t x, int16_t y, int16_t colour);
int16_t getpixel(const Screen& s, int16_t x, int16_t y);  // 0 off screen
void circle(Screen& s, int16_t x, int16_t y, int16_t r);
// Text in UTF-8, 8 x 8 cells from (x, y) as top left; only glyph pixels are
// painted and a character whose cell is not wholly on screen is left out.
void outtextxy(Screen& s, int16_t x, int16_t y, const char* utf8);
// An ellipsis in one cell at (x, y) as outtextxy draws a character: for a
// text shortened to fit its room. The code page of the font has no such
// character, so no text can ask for it.
void outellipsis(Screen& s, int16_t x, int16_t y);
void cleardevice(Screen& s);  // colour 0 everywhere, current position (0, 0)

// Empties the touched rectangle, for a reader that has just taken the
// whole picture (the recording).
void untouch(Screen& s);

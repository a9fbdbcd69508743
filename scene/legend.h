// The legend of a comparison of runs: where its entries stand in the room
// below the plot strip, how many names it lists, and how long a name may be.
// Each file draws its own entry with its scene (scene.cpp): a line sample
// in the file's colour and pattern, then its name, shortened in the middle
// where it is too long.
#pragma once
#include <cstdint>

#include "plot/colours.h"
#include "plot/layout.h"

constexpr int16_t LEGENDGAP = 6;     // pixels between a line sample and its name
constexpr int16_t LEGENDCOLGAP = 12; // pixels between two columns
constexpr int16_t LEGENDMINCHARS = 12;  // a column is never narrower than a name of this many cells

// The plan of a legend for a run of files. Entries go down a column, then
// on in the next column to the right; the block of columns stands at the
// right edge of the screen. When there are more files than places, the
// last row of the room names how many are left out.
struct Legend {
    int32_t runs = 0;    // files compared; 0 when there is no legend
    int32_t listed = 0;  // files with an entry: the first ones
    int32_t rows = 0;    // entries per column
    int32_t cols = 0;
    int16_t left = 0;    // left edge of the first column
    int16_t top = 0;     // row of the first entry
    int16_t dy = 0;      // rows from one entry to the next
    int16_t colw = 0;    // width of a column, line sample and name
    int16_t sample = 0;  // length of the line sample
    int16_t chars = 0;   // cells a name may take
    XY note{0, 0};       // the line of the files left out, when listed < runs
};

// The legend of runs files on a screen of width x height whose longest
// name has longest cells.
Legend planlegend(const Layout& l, int16_t width, int16_t height, int32_t runs, int32_t longest);

// Top left of the entry of file nr (0 for the first); nr < listed.
XY legendplace(const Legend& g, int32_t nr);

// The screen's line pattern of a style.
uint16_t linepattern(Linestyle style);

// The cells a UTF-8 text takes as outtextxy draws it.
int32_t textcells(const char* utf8);

// Reads the status line back from what a window shows: each cell of the
// screen font matched against the font's glyphs, so that a test sees the
// text as it was drawn, not as it was meant.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where the window's picture of picw x pich (with the status line below
// it) stands in a screenshot: its top left corner and the whole factor it
// is shown at.
struct StatusPlace {
    int ox = 0, oy = 0, k = 1;
};

// The place of the picture in a screenshot of w x h that shows it at a
// whole factor, centred (as in full screen) or filling it; false where it
// is shown at no whole factor.
bool status_place(int w, int h, int picw, int pich, StatusPlace& at);

// The text of line (0 or 1) of the status line in rgb (0xRRGGBB, w pixels
// a row), UTF-8, trailing blanks dropped. A cell that is no glyph of the
// font reads as '#', the ellipsis as "...".
std::string status_read(const std::vector<uint32_t>& rgb, int w, const StatusPlace& at, int picw, int pich, int line);

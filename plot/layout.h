// Where the two programs put the parts of the picture, side by side: the
// strip axes and labels, the file-name column, titles and legends, the base
// cross, the start prompt and the legend of a comparison of runs.
#pragma once
#include <cstdint>

struct XY {
    int16_t x, y;
};

struct Layout {
    XY timeaxis0, timeaxis1;    // time axis from .. to
    XY vaxis0, vaxis1;          // vertical axis of the strip from .. to
    XY label180, labelm180, labelt;
    int16_t namex;              // file-name column
    int16_t namedy, namey0;     // line of file n: namedy * n - namey0
    XY disttitle;
    const char* disttitletext;
    XY distlegend;              // "lnD"
    XY convtitle;
    const char* convtitletext;
    XY convlegend;
    const char* convlegendtext;
    XY plaintitle;              // "Kostenf. u. Winkel-Nr.:"
    XY costlegend;              // "U"
    XY costpixel;               // left end of the strip base row
    int16_t jointx0, jointdx, jointy;  // label of joint nr+1 at jointx0 + jointdx * nr
    XY crossh0, crossh1;        // base cross, horizontal line
    XY crossv0, crossv1;        // base cross, vertical line
    XY prompt;                  // "Für Start Taste drücken!"
    int16_t erase[4];           // bar over the prompt: left, top, right, bottom
    // The legend of a comparison: right of legendleft and below legendtop,
    // in the corner under the strip that the arm seldom reaches and the bar
    // over the prompt does not touch; its entries namedy apart, each a
    // line sample of legendsample pixels, then the name.
    int16_t legendleft, legendtop, legendsample;
};

constexpr Layout layout_svga = {
    {0, 140}, {1023, 140},
    {0, 30}, {0, 250},
    {6, 26}, {6, 248}, {990, 146},
    910, 14, 9,
    {46, 5}, " Distanz, Kostenf. u. Winkel-Nr.:",
    {344, 5},
    {46, 5}, "Konverg., Kostenf. u. Winkel-Nr.:",
    {350, 5}, "vc",
    {176, 5},
    {400, 5},
    {0, 250},
    450, 50, 5,
    {300, 630}, {400, 630},
    {350, 580}, {350, 680},
    {430, 730},
    {429, 730, 620, 739},
    632, 262, 24,
};

constexpr Layout layout_vga = {
    {0, 87}, {639, 87},
    {0, 17}, {0, 157},
    {6, 13}, {6, 155}, {621, 92},
    540, 12, 10,
    {3, 2}, " Distanz, Kostenf. u. Winkel:",
    {249, 2},
    {3, 2}, "Konverg., Kostenf. u. Winkel:",
    {260, 2}, "cv",
    {80, 2},
    {290, 2},
    {0, 157},
    320, 30, 2,
    {190, 395}, {250, 395},
    {220, 365}, {220, 425},
    {220, 460},
    {219, 460, 420, 469},
    424, 167, 16,
};

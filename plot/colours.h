// The two colour schemes with their colour roles, the looks of the runs of a
// comparison, and the joint colour cycle that gives joint k the same colour
// in the legend and in its angle curve.
#pragma once
#include <cstdint>

struct Colours {
    int16_t colbkg;    // background, and what erases an arm
    int16_t colsys;    // axes, labels, titles, the arm in playback
    int16_t colkost;   // cost legend and curve
    int16_t colsing;   // measure legend and curve
    int16_t colstart;  // start value of the joint colour cycle
    int16_t colmin;    // lowest colour of the cycle
    int16_t colmax;    // highest colour of the cycle
    int16_t colbahn;   // base cross, tip path, closing line
    int16_t colranf;   // start configuration
    int16_t colhind;   // obstacle outline and its marks
    // What is the file's own in a comparison of runs; in the scheme itself
    // the colours of the roles above.
    int16_t colname;   // file-name label (colsys)
    int16_t colpath;   // tip path and closing line (colbahn)
    int16_t colcost;   // cost curve (colkost)
    int16_t colarm;    // arm in playback and the mark of its tip (colsys)
};

// How the tip path and the cost curve of a file are drawn.
enum class Linestyle : uint8_t { solid, dashed, dotted };

// The look of a later file of a comparison: the colour of its own parts and
// the style of its tip path and cost curve.
struct Runlook {
    int16_t colour;
    Linestyle style;
};

// Nonzero negja gives the negative scheme (dark on white, for printing).
Colours choosecolours(int8_t negja);

// The look of the later file nr (1 for the second file) in a comparison of
// runs. The colours of the scheme's sequence differ from its background,
// its axes and the first file's colours; the sequence comes solid, then
// dashed, then dotted, and then starts again: comparelooks(negja) later
// files in a row all look different.
Runlook comparelook(int8_t negja, int nr);
int comparelooks(int8_t negja);

// Gives c's file-name label, tip path, cost curve, arm and start
// configuration the colour col.
void owncolour(Colours& c, int16_t col);

// The colour after col in the joint cycle.
int16_t nextcol(const Colours& c, int16_t col);

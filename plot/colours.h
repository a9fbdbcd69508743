// The two colour schemes with their colour roles, and the joint colour cycle
// that gives joint k the same colour in the legend and in its angle curve.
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
};

// Nonzero negja gives the negative scheme (dark on white, for printing).
Colours choosecolours(int8_t negja);

// The colour of the later file nr (1 for the second file) in a comparison
// of runs: its tip path, cost curve and file-name label. The sequence of
// the scheme differs from its background, its axes and the first file's
// colours, and starts again after its last colour.
int16_t comparecolour(int8_t negja, int nr);

// Gives c's file-name label, tip path and cost curve the colour col.
void owncolour(Colours& c, int16_t col);

// The colour after col in the joint cycle.
int16_t nextcol(const Colours& c, int16_t col);

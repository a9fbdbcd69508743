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
};

// Nonzero negja gives the negative scheme (dark on white, for printing).
Colours choosecolours(int8_t negja);

// The colour after col in the joint cycle.
int16_t nextcol(const Colours& c, int16_t col);

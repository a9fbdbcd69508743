// The normal and the negative colour scheme.
#include "plot/colours.h"

namespace {

//                          bkg sys kost sing start min max bahn ranf hind name path cost
constexpr Colours normal   = {0, 15, 14,  7,   8,    1,  13,  12,  10,  15,  15,  12,  14};
constexpr Colours negative = {15, 0,  6,  0,   8,    1,  13,   4,   2,   0,   0,   4,   6};

// The colours of the later files of a comparison: none is the background,
// an axis or a colour of the first file's roles (arm, tip path, cost,
// measure, start configuration, obstacle), and for the first four later
// files an arm of up to four joints (joint colours 9 to 12) keeps its curve
// colours to itself. On black:
// light magenta, cyan, brown, magenta, green, blue; on white the dark
// colours that show there: blue, magenta, cyan, dark grey, then light
// magenta and light blue. Neighbours in a sequence differ in hue, so that
// two runs that lie close together can be told apart.
constexpr int16_t comparenormal[] = {13, 3, 6, 5, 2, 1};
constexpr int16_t comparenegative[] = {1, 5, 3, 8, 13, 9};

}  // namespace

Colours choosecolours(int8_t negja) { return negja != 0 ? negative : normal; }

int16_t comparecolour(int8_t negja, int nr) {
    const int16_t* seq = negja != 0 ? comparenegative : comparenormal;
    constexpr int n = sizeof comparenormal / sizeof comparenormal[0];
    static_assert(n == sizeof comparenegative / sizeof comparenegative[0]);
    int k = (nr - 1) % n;
    return seq[k < 0 ? k + n : k];
}

void owncolour(Colours& c, int16_t col) {
    c.colname = col;
    c.colpath = col;
    c.colcost = col;
}

int16_t nextcol(const Colours& c, int16_t col) {
    ++col;
    return col > c.colmax ? c.colmin : col;
}

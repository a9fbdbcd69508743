// The normal and the negative colour scheme.
#include "viewer/profile/colours.h"

namespace {

//                          bkg sys kost sing start min max bahn ranf hind name path cost
constexpr Colours normal   = {0, 15, 14,  7,   8,    1,  13,  12,  10,  15,  15,  12,  14};
constexpr Colours negative = {15, 0,  6,  0,   8,    1,  13,   4,   2,   0,   0,   4,   6};

// The colours of the later files of a comparison. On black the light
// colours that the first file leaves (light magenta, light cyan, light
// green, light blue), then brown and cyan; on white the dark ones that show
// there (blue, green, magenta, cyan), then light blue and light magenta.
// Neighbours in a sequence differ in hue, so that two runs that lie close
// together can be told apart. The joint curves share these indices; they
// keep their labels in the title line as their legend.
constexpr int16_t comparenormal[] = {13, 11, 10, 9, 6, 3};
constexpr int16_t comparenegative[] = {1, 2, 5, 3, 9, 13};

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

// The normal and the negative colour scheme.
#include "viewer/profile/colours.h"

namespace {

//                          bkg sys kost sing start min max bahn ranf hind
constexpr Colours normal   = {0, 15, 14,  7,   8,    1,  13,  12,  10,  15};
constexpr Colours negative = {15, 0,  6,  0,   8,    1,  13,   4,   2,   0};

}  // namespace

Colours choosecolours(int8_t negja) { return negja != 0 ? negative : normal; }

int16_t nextcol(const Colours& c, int16_t col) {
    ++col;
    return col > c.colmax ? c.colmin : col;
}

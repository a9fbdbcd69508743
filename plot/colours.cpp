// The normal and the negative colour scheme, and the looks of the runs of a
// comparison.
#include "plot/colours.h"

namespace {

//                          bkg sys kost sing start min max bahn ranf hind name path cost arm
constexpr Colours normal   = {0, 15, 14,  7,   8,    1,  13,  12,  10,  15,  15,  12,  14, 15};
constexpr Colours negative = {15, 0,  6,  0,   8,    1,  13,   4,   2,   0,   0,   4,   6,  0};

// The colours of the later files of a comparison: none is the background,
// the axes and the arm of the first file (colsys), its tip path, its cost
// curve, its start configuration or its measure curve; on black, light
// grey is left out as too near the white of the axes, on white yellow and
// light grey, which hardly show there, and light green, too near the green
// start configuration. The first four keep off the curve colours of the
// first four joints (9 to 12), as most comparisons are of a few runs of
// few joints. Neighbours in a sequence differ in hue, so that two runs that
// lie close together can be told apart. On black: light magenta, cyan,
// brown, magenta, green, blue, light cyan, red, light blue, dark grey; on
// white: blue, magenta, cyan, dark grey, light magenta, light blue, light
// red, light cyan.
constexpr int16_t comparenormal[] = {13, 3, 6, 5, 2, 1, 11, 4, 9, 8};
constexpr int16_t comparenegative[] = {1, 5, 3, 8, 13, 9, 12, 11};

// Once the colours are used up, they come again dashed, then dotted.
constexpr Linestyle styles[] = {Linestyle::solid, Linestyle::dashed, Linestyle::dotted};

constexpr int nnormal = sizeof comparenormal / sizeof comparenormal[0];
constexpr int nnegative = sizeof comparenegative / sizeof comparenegative[0];

Runlook lookof(const int16_t* seq, int n, int nr) {
    int looks = 3 * n;
    int k = (nr - 1) % looks;
    if (k < 0) k += looks;
    return Runlook{seq[k % n], styles[k / n]};
}

}  // namespace

Colours choosecolours(int8_t negja) { return negja != 0 ? negative : normal; }

Runlook comparelook(int8_t negja, int nr) {
    return negja != 0 ? lookof(comparenegative, nnegative, nr) : lookof(comparenormal, nnormal, nr);
}

int comparelooks(int8_t negja) {
    return 3 * (negja != 0 ? nnegative : nnormal);
}

void owncolour(Colours& c, int16_t col) {
    c.colname = col;
    c.colpath = col;
    c.colcost = col;
    c.colarm = col;
    c.colranf = col;
}

int16_t nextcol(const Colours& c, int16_t col) {
    ++col;
    return col > c.colmax ? c.colmin : col;
}

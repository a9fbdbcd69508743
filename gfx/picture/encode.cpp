// The 4-bit row packing of the BMP and PNG encoders.
#include "gfx/picture/encode.h"

void packrow4(const Screen& s, int32_t y, uint8_t* row) {
    const uint8_t* src = &s.pix[y * s.width];
    for (int32_t k = 0; k < (s.width + 1) / 2; ++k) {
        uint8_t left = src[2 * k] & 15;
        uint8_t right = 2 * k + 1 < s.width ? src[2 * k + 1] & 15 : 0;
        row[k] = static_cast<uint8_t>((left << 4) | right);
    }
}

// What the picture encoders share: the sink they hand their bytes to, so
// that a picture can go to a file or to memory, and the pixel rows at four
// bits per pixel as both BMP and PNG store them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/screen.h"

// Receives the next n bytes of an encoded picture.
typedef void (*picsink)(void* ctx, const void* data, size_t n);

// Packs row y of the screen into row[0 .. (width + 1) / 2): two pixels per
// byte, the left one in the high four bits; an odd width leaves the low
// bits of the last byte clear.
void packrow4(const Screen& s, int32_t y, uint8_t* row);

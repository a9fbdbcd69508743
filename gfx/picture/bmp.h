// The screen as a 4-bit Windows bitmap: a 14-byte file header, a 40-byte
// information header, the 16-entry colour table and the pixel rows, bottom
// row first. The encoder hands its bytes to a sink (see encode.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/picture/encode.h"
#include "gfx/screen.h"

constexpr size_t BMPHEADER = 118;  // both headers and the colour table

// Bytes per pixel row: two pixels per byte, padded to a multiple of 4.
uint32_t bmp_rowbytes(int16_t width);
// Size of the whole file for a picture of this size.
uint32_t bmp_filesize(int16_t width, int16_t height);

// Fills out[0..BMPHEADER) with the headers and colour table for the screen.
void bmp_header(const Screen& s, uint8_t* out);

// Writes the whole file for the screen into the sink.
void encode_bmp(const Screen& s, picsink sink, void* ctx);

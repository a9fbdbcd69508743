// The 4-bit Windows bitmap encoder. All numbers are little-endian; rows go
// from the bottom of the screen to the top, the left pixel of each pair in
// the high four bits.
#include "gfx/picture/bmp.h"

#include "gfx/palette.h"

static void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

static void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

uint32_t bmp_rowbytes(int16_t width) {
    uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0;
    return ((w + 1) / 2 + 3) & ~3u;
}

uint32_t bmp_filesize(int16_t width, int16_t height) {
    uint32_t h = height > 0 ? static_cast<uint32_t>(height) : 0;
    return static_cast<uint32_t>(BMPHEADER) + bmp_rowbytes(width) * h;
}

void bmp_header(const Screen& s, uint8_t* out) {
    uint32_t datasize = bmp_filesize(s.width, s.height) - static_cast<uint32_t>(BMPHEADER);
    out[0] = 'B';                                   // signature
    out[1] = 'M';
    put32(out + 2, bmp_filesize(s.width, s.height));  // file size
    put16(out + 6, 0);                              // reserved
    put16(out + 8, 0);                              // reserved
    put32(out + 10, static_cast<uint32_t>(BMPHEADER));  // offset of the pixel data
    put32(out + 14, 40);                            // size of the information header
    put32(out + 18, static_cast<uint32_t>(s.width));   // width in pixels
    put32(out + 22, static_cast<uint32_t>(s.height));  // height, positive: bottom row first
    put16(out + 26, 1);                             // planes
    put16(out + 28, 4);                             // bits per pixel
    put32(out + 30, 0);                             // compression: none
    put32(out + 34, datasize);                      // size of the pixel data
    put32(out + 38, 0);                             // horizontal resolution
    put32(out + 42, 0);                             // vertical resolution
    put32(out + 46, 16);                            // colours used
    put32(out + 50, 16);                            // important colours
    for (int i = 0; i < 16; ++i) {                  // colour table: blue, green, red, 0
        uint8_t* e = out + 54 + 4 * i;
        e[0] = palette16[i][2];
        e[1] = palette16[i][1];
        e[2] = palette16[i][0];
        e[3] = 0;
    }
}

void encode_bmp(const Screen& s, picsink sink, void* ctx) {
    uint8_t header[BMPHEADER];
    bmp_header(s, header);
    sink(ctx, header, sizeof header);

    uint8_t row[MAXSCRW / 2 + 4];
    uint32_t rowbytes = bmp_rowbytes(s.width);
    for (int32_t y = s.height - 1; y >= 0; --y) {
        for (uint32_t k = 0; k < rowbytes; ++k)
            row[k] = 0;
        packrow4(s, y, row);
        sink(ctx, row, rowbytes);
    }
}

// The GIF encoder of the codec module (codecs.h), on no library: the head
// with the 16 colours and the loop, one image at a time over the images
// before it, and the trailer, each handed to the sink as it is made.
//
// The pixels of a frame are LZW-coded with the code size of 16 colours
// (4 bits, codes of 5 to 12 bits). The dictionary is a dense table, a code
// and a pixel giving the code of the longer string, since 16 colours make
// it small (4096 x 16 entries); and the strings that repeat one colour are
// also kept by their length, so that a run of one colour, the most of
// any frame of a plot, is matched in one step instead of pixel by pixel.
// The codes are those of the plain greedy LZW coding, as any decoder
// expects them.
#include <cstring>
#include <vector>

#include "gfx/palette.h"
#include "gfx/picture/codecs.h"
#include "gfx/picture/language.h"

namespace {

constexpr int MINCODESIZE = 4;  // 16 colours
constexpr int CLEAR = 1 << MINCODESIZE;
constexpr int EOI = CLEAR + 1;
constexpr int FIRSTCODE = CLEAR + 2;
constexpr int MAXCODES = 4096;
// At this code the table counts as full and a clear code starts it anew.
constexpr int FULL = MAXCODES - 1;

}  // namespace

struct GifEncoder {
    picsink sink = nullptr;
    void* ctx = nullptr;
    // The dictionary: child[c][p] is the code of string c followed by
    // pixel p, 0 where there is none (no string has code 0 as a child).
    uint16_t child[MAXCODES][16];
    // The strings of one colour: runcode[v][n] is the code of v repeated n
    // times, for n up to maxrun[v]; runlen[c] is n for such a code c, 0 for
    // any other.
    uint16_t runcode[16][MAXCODES + 1];
    uint16_t maxrun[16];
    uint16_t runlen[MAXCODES];
    uint8_t runval[MAXCODES];
    int next = FIRSTCODE;   // the code the next string gets
    int size = MINCODESIZE + 1;
    uint64_t acc = 0;       // bits not yet in a byte, the first at bit 0
    int nacc = 0;
    std::vector<uint8_t> out;  // the bytes of the image being made
    uint8_t block[256];        // the data sub-block being filled
    int nblock = 0;
};

namespace {

void put(GifEncoder& e, const void* data, size_t n) { e.sink(e.ctx, data, n); }

int put16(uint8_t* to, int at, int32_t x) {
    to[at] = static_cast<uint8_t>(x & 255);
    to[at + 1] = static_cast<uint8_t>((x >> 8) & 255);
    return at + 2;
}

// The coded bytes go out in sub-blocks of up to 255 bytes, each behind its
// length.
void codebyte(GifEncoder& e, uint8_t b) {
    e.block[1 + e.nblock++] = b;
    if (e.nblock == 255) {
        e.block[0] = 255;
        e.out.insert(e.out.end(), e.block, e.block + 256);
        e.nblock = 0;
    }
}

void emit(GifEncoder& e, int code, int width) {
    e.acc |= static_cast<uint64_t>(code) << e.nacc;
    e.nacc += width;
    while (e.nacc >= 8) {
        codebyte(e, static_cast<uint8_t>(e.acc & 255));
        e.acc >>= 8;
        e.nacc -= 8;
    }
}

// An empty dictionary: the 16 single pixels only. Only the rows of codes
// given out since the last start can hold entries.
void restart(GifEncoder& e) {
    std::memset(e.child, 0, sizeof e.child[0] * static_cast<size_t>(e.next));
    for (int v = 0; v < 16; ++v) {
        e.runcode[v][1] = static_cast<uint16_t>(v);
        e.maxrun[v] = 1;
        e.runlen[v] = 1;
        e.runval[v] = static_cast<uint8_t>(v);
    }
    e.next = FIRSTCODE;
    e.size = MINCODESIZE + 1;
}

// The string cur followed by pixel p gets the next code. A decoder learns
// it one code later, so the code size grows once the code just given out
// needs more bits than the codes before it.
void addstring(GifEncoder& e, int cur, int p) {
    int c = e.next++;
    e.child[cur][p] = static_cast<uint16_t>(c);
    if (e.runlen[cur] != 0 && e.runval[cur] == p) {
        int n = e.runlen[cur] + 1;  // cur was the longest run of p: n = maxrun + 1
        e.runlen[c] = static_cast<uint16_t>(n);
        e.runval[c] = static_cast<uint8_t>(p);
        e.runcode[p][n] = static_cast<uint16_t>(c);
        e.maxrun[p] = static_cast<uint16_t>(n);
    } else {
        e.runlen[c] = 0;
    }
    if (c == (1 << e.size)) ++e.size;
}

// The pixels of row from x on that equal v, counted up to limit.
int32_t runof(const uint8_t* row, int32_t x, int32_t w, int v, int32_t limit) {
    int32_t end = w - x < limit ? w : x + limit;
    int32_t i = x;
    const uint64_t pattern = 0x0101010101010101ull * static_cast<uint8_t>(v);
    while (i + 8 <= end) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        uint64_t diff = word ^ pattern;
        if (diff != 0) return i + __builtin_ctzll(diff) / 8 - x;
        i += 8;
    }
    while (i < end && row[i] == v) ++i;
    return i - x;
}

// Codes the pixels of the image into e.out as LZW data sub-blocks.
void codeimage(GifEncoder& e, int32_t w, int32_t h, const uint8_t* pix, int32_t stride) {
    e.out.push_back(MINCODESIZE);
    e.acc = 0;
    e.nacc = 0;
    e.nblock = 0;
    restart(e);
    emit(e, CLEAR, e.size);
    int cur = -1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = pix + static_cast<size_t>(y) * stride;
        int32_t x = 0;
        if (cur < 0) cur = row[x++] & 15;
        while (x < w) {
            int p = row[x] & 15;
            // A run of one colour goes on: take as much of it as the
            // dictionary holds, in one step.
            int k = e.runlen[cur];
            if (k != 0 && e.runval[cur] == p && e.maxrun[p] > k) {
                int32_t j = runof(row, x, w, p, e.maxrun[p] - k);
                if (j > 0) {
                    cur = e.runcode[p][k + j];
                    x += j;
                    continue;
                }
            }
            int c = e.child[cur][p];
            if (c != 0) {
                cur = c;
                ++x;
                continue;
            }
            emit(e, cur, e.size);
            if (e.next >= FULL) {
                emit(e, CLEAR, e.size);
                restart(e);
            } else {
                addstring(e, cur, p);
            }
            cur = p;
            ++x;
        }
    }
    emit(e, cur, e.size);
    // The decoder adds the string of the last code too before it reads the
    // end code.
    int endsize = e.next == (1 << e.size) && e.size < 12 ? e.size + 1 : e.size;
    emit(e, EOI, endsize);
    if (e.nacc > 0) codebyte(e, static_cast<uint8_t>(e.acc & 255));
    if (e.nblock > 0) {
        e.block[0] = static_cast<uint8_t>(e.nblock);
        e.out.insert(e.out.end(), e.block, e.block + 1 + e.nblock);
    }
    e.out.push_back(0);
}

}  // namespace

bool codec_gifclose(GifEncoder* e, std::string& why) {
    (void)why;
    if (e == nullptr) return true;
    const uint8_t trailer = ';';
    put(*e, &trailer, 1);
    delete e;
    return true;
}

// GIF89a, the logical screen with the 16 colours as its global table
// (colour resolution 8 bits), and looping forever, as a picture on a
// slide plays.
GifEncoder* codec_gifopen(int32_t width, int32_t height, picsink sink, void* ctx, std::string& why) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        why = tr("GIF: falsche Bildgröße");
        return nullptr;
    }
    auto* e = new GifEncoder();  // the dictionary starts empty
    e->sink = sink;
    e->ctx = ctx;
    uint8_t head[13 + 48 + 19] = {'G', 'I', 'F', '8', '9', 'a'};
    int n = 6;
    n = put16(head, n, width);
    n = put16(head, n, height);
    head[n++] = 0x80 | (7 << 4) | (MINCODESIZE - 1);
    head[n++] = 0;  // background colour
    head[n++] = 0;  // no aspect ratio
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) head[n++] = palette16[i][c];
    const uint8_t loop[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    std::memcpy(head + n, loop, sizeof loop);
    put(*e, head, sizeof head);
    return e;
}

// A graphic control extension (kept under the next image, the delay, no
// transparency), the image descriptor without a colour table of its own,
// and the coded pixels.
bool codec_gifimage(GifEncoder* e, int32_t l, int32_t t, int32_t w, int32_t h, int delay, const uint8_t* pix,
                    int32_t stride, std::string& why) {
    if (w < 1 || h < 1 || l < 0 || t < 0 || l + w > 65535 || t + h > 65535 || delay < 0 || delay > 65535) {
        why = tr("GIF: falsches Teilbild");
        return false;
    }
    uint8_t head[8 + 10] = {0x21, 0xF9, 4, 1 << 2};
    int n = 4;
    n = put16(head, n, delay);
    head[n++] = 0xFF;  // no transparent colour
    head[n++] = 0;
    head[n++] = 0x2C;
    n = put16(head, n, l);
    n = put16(head, n, t);
    n = put16(head, n, w);
    n = put16(head, n, h);
    head[n++] = 0;
    e->out.resize(static_cast<size_t>(n));
    std::memcpy(e->out.data(), head, static_cast<size_t>(n));
    codeimage(*e, w, h, pix, stride);
    put(*e, e->out.data(), e->out.size());
    e->out.clear();
    return true;
}

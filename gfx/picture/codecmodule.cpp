// The codec module's one exported symbol: its table (codecs.h).
#include "gfx/picture/codecs.h"

// Declared here by hand, so each signature must match the function pointer in the same place of
// Codecs.
bool codec_png(const Screen& s, picsink sink, void* ctx, std::string& why);
GifEncoder* codec_gifopen(int32_t width, int32_t height, picsink sink, void* ctx, std::string& why);
bool codec_gifimage(GifEncoder* e, int32_t l, int32_t t, int32_t w, int32_t h, int delay, const uint8_t* pix,
                    int32_t stride, std::string& why);
bool codec_gifclose(GifEncoder* e, std::string& why);

extern "C" const Codecs* armplot_codecs() {
    // Filled by position, in the order of the fields of Codecs. codecs() compares the first two
    // values before it keeps the table.
    static const Codecs table{CODECS_ABI, sizeof(Screen), codec_png, codec_gifopen, codec_gifimage, codec_gifclose};
    return &table;
}

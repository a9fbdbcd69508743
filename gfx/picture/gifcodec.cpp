// The GIF encoder over giflib, in the codec module (codecs.h): the head
// with the 16 colours and the loop, one image at a time over the images
// before it, and the trailer. giflib hands its output to a function of
// ours, which passes it on to the sink.
#include <gif_lib.h>

#include "gfx/palette.h"
#include "gfx/picture/codecs.h"

// Handed to giflib as its UserData, so the object must stay at one address until the file is
// closed, and ctx must stay valid as long.
struct GifEncoder {
    GifFileType* gif = nullptr;
    picsink sink = nullptr;
    void* ctx = nullptr;
};

namespace {

// giflib takes any result but n as a failed write. A picsink returns nothing, so write errors have
// to be kept behind ctx.
int collect(GifFileType* g, const GifByteType* data, int n) {
    auto* e = static_cast<GifEncoder*>(g->UserData);
    e->sink(e->ctx, data, static_cast<size_t>(n));
    return n;
}

// Reads the error from the open file, so e.gif must not be null; opening and closing report
// through a separate err instead.
bool giffail(const GifEncoder& e, std::string& why) {
    why = std::string("GIF: ") + GifErrorString(e.gif->Error);
    return false;
}

// Infinite looping, as a picture on a slide plays.
bool putloop(GifEncoder& e) {
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[3] = {1, 0, 0};
    // The length 11 leaves out the literal's terminating zero. The last two bytes of loop are the
    // repeat count, low byte first; 0 means without end.
    return EGifPutExtensionLeader(e.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(e.gif, 11, netscape) == GIF_OK &&
           EGifPutExtensionBlock(e.gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(e.gif) == GIF_OK;
}

bool puthead(GifEncoder& e, int32_t width, int32_t height, std::string& why) {
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = GifColorType{palette16[i][0], palette16[i][1], palette16[i][2]};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (map == nullptr) {
        why = "GIF: kein Speicher";
        return false;
    }
    // Must come before the screen descriptor, since giflib writes the version with it; the
    // extensions need GIF89a.
    EGifSetGifVersion(e.gif, true);
    bool ok = EGifPutScreenDesc(e.gif, width, height, 8, 0, map) == GIF_OK && putloop(e);
    // giflib keeps its own copy of the map, so this one is freed whether or not the head was
    // written.
    GifFreeMapObject(map);
    return ok || giffail(e, why);
}

}  // namespace

bool codec_gifclose(GifEncoder* e, std::string& why) {
    if (e == nullptr) return true;
    int err = 0;
    // Closing still sends the trailer through collect, so e is deleted only afterwards.
    bool ok = EGifCloseFile(e->gif, &err) == GIF_OK;
    if (!ok) why = std::string("GIF: ") + GifErrorString(err);
    delete e;
    return ok;
}

GifEncoder* codec_gifopen(int32_t width, int32_t height, picsink sink, void* ctx, std::string& why) {
    auto* e = new GifEncoder{nullptr, sink, ctx};
    int err = 0;
    e->gif = EGifOpen(e, collect, &err);
    if (e->gif == nullptr) {
        why = std::string("GIF: ") + GifErrorString(err);
        delete e;
        return nullptr;
    }
    if (!puthead(*e, width, height, why)) {
        // The close gets a string of its own, so that why keeps the reason puthead gave.
        std::string ignored;
        codec_gifclose(e, ignored);
        return nullptr;
    }
    return e;
}

bool codec_gifimage(GifEncoder* e, int32_t l, int32_t t, int32_t w, int32_t h, int delay, const uint8_t* pix,
                    int32_t stride, std::string& why) {
    GraphicsControlBlock gcb{};
    // Each image stays under the next one, so a later image need cover only the rectangle that
    // changed.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // The control block applies to the image that follows it, hence this order. The null map
    // selects the 16 colours of the head.
    if (EGifPutExtension(e->gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK ||
        EGifPutImageDesc(e->gif, l, t, w, h, false, nullptr) != GIF_OK)
        return giffail(*e, why);
    // With w = 100 and stride = 640, row 2 starts at pix + 1280, so pix may point into a wider
    // framebuffer.
    for (int32_t y = 0; y < h; ++y)
        if (EGifPutLine(e->gif, const_cast<GifPixelType*>(pix + static_cast<size_t>(y) * stride), w) != GIF_OK)
            return giffail(*e, why);
    return true;
}

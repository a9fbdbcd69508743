// armplot-gifcodecs: the GIF encoders side by side on the frames of a
// recording. Reads a GIF that armplot wrote (ARMPLOT_RECORD) with giflib,
// then encodes its frames again into memory, several times each, with
// giflib (as the recording did before it had an encoder of its own), with
// the recording's own encoder (gfx/picture/gifcodec.cpp) and with cgif,
// and decodes every result again: it counts only if every frame shows the
// same picture as the recording's. cgif takes whole pictures and finds the
// changed rectangle itself, so it gets the picture after each frame.
//
// Use: armplot-gifcodecs RECORDING.gif [REPETITIONS]
// Prints per encoder: the best time of the repetitions, ns per pixel of the
// frames' rectangles, the size, and whether the frames came out the same.
#include <cgif.h>
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/picture/codecs.h"

// Bytes become a Movie in decode, and pictures lays its frames over each other into one full
// canvas per frame. Each of the three encoders turns that Movie into a new byte vector, handing
// the vector to its library as the context pointer of a write callback that ends in tomemory. main
// times the encoders and puts their output through the same decode and pictures, so all are judged
// by one measure. The codec functions are declared here by hand and must match their definitions;
// they are called in the order open, one image per frame, close.
bool codec_gifclose(GifEncoder* e, std::string& why);
GifEncoder* codec_gifopen(int32_t width, int32_t height, picsink sink, void* ctx, std::string& why);
bool codec_gifimage(GifEncoder* e, int32_t l, int32_t t, int32_t w, int32_t h, int delay, const uint8_t* pix,
                    int32_t stride, std::string& why);

namespace {

// pix holds palette indices, row after row without padding, so the stride is w. The delay is in
// hundredths of a second, the unit of the format.
struct Frame {
    int l, t, w, h, delay;
    std::vector<uint8_t> pix;  // w x h
};

// Colour tables are not kept: later comparisons are between palette indices, not colours.
struct Movie {
    int width = 0, height = 0;
    std::vector<Frame> frames;
};

// The read callback of giflib. UserData points to the bytes and the position reached; near the end
// fewer than n bytes are delivered, which giflib takes as the end of its input.
int frommemory(GifFileType* g, GifByteType* to, int n) {
    auto* src = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(g->UserData);
    size_t k = std::min(static_cast<size_t>(n), src->first->size() - src->second);
    std::memcpy(to, src->first->data() + src->second, k);
    src->second += k;
    return static_cast<int>(k);
}

// m is replaced as soon as the decoder opens, so after a failed read it has a size but no frames.
bool decode(const std::vector<uint8_t>& bytes, Movie& m) {
    std::pair<const std::vector<uint8_t>*, size_t> src{&bytes, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&src, frommemory, &err);
    if (!g) return false;
    bool ok = DGifSlurp(g) == GIF_OK;
    m = Movie{g->SWidth, g->SHeight, {}};
    for (int i = 0; ok && i < g->ImageCount; ++i) {
        const SavedImage& s = g->SavedImages[i];
        // A frame without a graphics control extension gets delay 0.
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(g, i, &gcb);
        const GifImageDesc& d = s.ImageDesc;
        size_t n = size_t(d.Width) * size_t(d.Height);
        m.frames.push_back(Frame{d.Left, d.Top, d.Width, d.Height, gcb.DelayTime,
                                 std::vector<uint8_t>(s.RasterBits, s.RasterBits + n)});
    }
    // Closing frees the saved images, which is why each raster was copied into its Frame before.
    DGifCloseFile(g, &err);
    return ok;
}

// The picture after each frame, every frame drawn over the ones before.
std::vector<std::vector<uint8_t>> pictures(const Movie& m) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> canvas(size_t(m.width) * size_t(m.height), 0);
    for (const Frame& f : m.frames) {
        // With a canvas 10 wide and a frame 3 wide at l = 2, t = 1, row 0 goes to offset 12 and
        // row 1, read from pix offset 3, to offset 22.
        for (int y = 0; y < f.h; ++y)
            std::memcpy(canvas.data() + size_t(f.t + y) * m.width + f.l, f.pix.data() + size_t(y) * f.w, size_t(f.w));
        out.push_back(canvas);
    }
    return out;
}

void tomemory(void* ctx, const void* data, size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

// giflib takes any count other than n as a failed write.
int giflibwrite(GifFileType* g, const GifByteType* data, int n) {
    tomemory(g->UserData, data, size_t(n));
    return n;
}

std::vector<uint8_t> bygiflib(const Movie& m) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, giflibwrite, &err);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = GifColorType{palette16[i][0], palette16[i][1], palette16[i][2]};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // The version must be set before the screen descriptor, because that call writes the file
    // header.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, m.width, m.height, 8, 0, map);
    // The encoder keeps its own copy of the map, so this one can go at once.
    GifFreeMapObject(map);
    static const GifByteType netscape[] = "NETSCAPE2.0";
    // Sub-block number 1, then the repeat count as two bytes, low byte first; 0 repeats forever.
    static const GifByteType loop[3] = {1, 0, 0};
    EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
    // Length 11 leaves out the string's terminating zero.
    EGifPutExtensionBlock(g, 11, netscape);
    EGifPutExtensionBlock(g, 3, loop);
    EGifPutExtensionTrailer(g);
    std::vector<GifPixelType> row;
    for (const Frame& f : m.frames) {
        GraphicsControlBlock gcb{};
        // The frame stays in place for the next one to draw over, just as pictures composes them.
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = f.delay;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(g, f.l, f.t, f.w, f.h, false, nullptr);
        // EGifPutLine wants a writable line, so each row is copied out of the const frame.
        row.resize(size_t(f.w));
        for (int y = 0; y < f.h; ++y) {
            std::memcpy(row.data(), f.pix.data() + size_t(y) * f.w, row.size());
            EGifPutLine(g, row.data(), f.w);
        }
    }
    EGifCloseFile(g, &err);
    return out;
}

std::vector<uint8_t> byown(const Movie& m) {
    std::vector<uint8_t> out;
    std::string why;
    GifEncoder* e = codec_gifopen(m.width, m.height, tomemory, &out, why);
    for (const Frame& f : m.frames) codec_gifimage(e, f.l, f.t, f.w, f.h, f.delay, f.pix.data(), f.w, why);
    codec_gifclose(e, why);
    return out;
}

// Unlike giflib's callback, 0 means success here.
int cgifwrite(void* ctx, const uint8_t* data, const size_t n) {
    tomemory(ctx, data, n);
    return 0;
}

// pics must hold one picture per frame of m; the frames themselves supply just their number and
// delays.
std::vector<uint8_t> bycgif(const Movie& m, const std::vector<std::vector<uint8_t>>& pics) {
    std::vector<uint8_t> out;
    uint8_t palette[48];
    for (int i = 0; i < 16; ++i) std::memcpy(palette + 3 * i, palette16[i], 3);
    CGIF_Config cfg{};
    cfg.pGlobalPalette = palette;
    cfg.attrFlags = CGIF_ATTR_IS_ANIMATED;
    cfg.width = uint16_t(m.width);
    cfg.height = uint16_t(m.height);
    cfg.numGlobalPaletteEntries = 16;
    cfg.numLoops = CGIF_INFINITE_LOOP;
    cfg.pWriteFn = cgifwrite;
    cfg.pContext = &out;
    CGIF* g = cgif_newgif(&cfg);
    for (size_t i = 0; i < m.frames.size(); ++i) {
        CGIF_FrameConfig fc{};
        fc.pImageData = const_cast<uint8_t*>(pics[i].data());
        // Transparency is not asked for: pictures copies every index as a visible pixel and would
        // show transparent ones as changes.
        fc.genFlags = CGIF_FRAME_GEN_USE_DIFF_WINDOW;
        fc.delay = uint16_t(m.frames[i].delay);
        cgif_addframe(g, &fc);
    }
    cgif_close(g);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: armplot-gifcodecs AUFNAHME.gif [WIEDERHOLUNGEN]\n");
        return 2;
    }
    int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<uint8_t> file;
    // A file that cannot be opened leaves the vector empty, and decode then rejects it with the
    // same message.
    if (FILE* f = std::fopen(argv[1], "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
        std::fclose(f);
    }
    Movie m;
    if (!decode(file, m) || m.frames.empty()) {
        std::fprintf(stderr, "armplot-gifcodecs: %s ist keine lesbare GIF-Datei\n", argv[1]);
        return 1;
    }
    // Composed before any timing, so cgif's figure does not include it.
    auto want = pictures(m);
    // The sum of the rectangles, not of whole canvases: frames of 100 x 50 and 10 x 10 give 5100.
    double px = 0;
    for (const Frame& f : m.frames) px += double(f.w) * f.h;
    std::printf("frames %zu pixels %.0f file %zu bytes\n", m.frames.size(), px, file.size());
    struct Way {
        const char* name;
        std::vector<uint8_t> (*run)(const Movie&, const std::vector<std::vector<uint8_t>>&);
    };
    const Way ways[] = {
        {"giflib", [](const Movie& mm, const std::vector<std::vector<uint8_t>>&) { return bygiflib(mm); }},
        {"own", [](const Movie& mm, const std::vector<std::vector<uint8_t>>&) { return byown(mm); }},
        {"cgif", [](const Movie& mm, const std::vector<std::vector<uint8_t>>& p) { return bycgif(mm, p); }},
    };
    for (const Way& w : ways) {
        // The shortest run counts, as the one least disturbed by other work on the machine.
        double best = 1e30;
        std::vector<uint8_t> out;
        for (int r = 0; r < reps; ++r) {
            auto t0 = std::chrono::steady_clock::now();
            out = w.run(m, want);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::min(best, s);
        }
        Movie back;
        // Whole pictures are compared, so an encoder may choose other rectangles and still pass.
        bool same = decode(out, back) && back.width == m.width && back.height == m.height &&
                    back.frames.size() == m.frames.size() && pictures(back) == want;
        // Starts from same because only then are the frame counts known to be equal, which keeps
        // the index into back.frames valid.
        bool delays = same;
        for (size_t i = 0; delays && i < m.frames.size(); ++i) delays = back.frames[i].delay == m.frames[i].delay;
        // For example, 0.002 seconds over 1000000 pixels print as 2.00 ns/px.
        std::printf("%s seconds %.4f ns/px %.2f bytes %zu same_frames %s same_delays %s same_bytes %s\n", w.name,
                    best, best / px * 1e9, out.size(), same ? "yes" : "no", delays ? "yes" : "no",
                    out == file ? "yes" : "no");
    }
    return 0;
}

// The SDL window backend's presenting: the framebuffer through the palette
// into the texture, shown whole with its aspect kept (pixel for pixel at
// whole factors, sharp between them, averaged below 1:1), and paced so
// that presenting takes a small share of the program's time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdlwindow.h"

namespace sdlwin {

size_t pixels(const Device& d) { return static_cast<size_t>(d.scr.width) * d.scr.height; }

bool changed(const Device& d, const SdlWindow& w) {
    return !w.uploaded || w.statusnew || std::memcmp(d.scr.pix, w.shown, pixels(d)) != 0;
}

// Converts the framebuffer and the status line below it through the
// palette into the texture.
void upload(const Device& d, SdlWindow& w) {
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.tex, nullptr, &out, &pitch) != 0) return;
    std::memcpy(w.shown, d.scr.pix, pixels(d));
    const int width = d.scr.width;
    for (int y = 0; y < shownheight(d); ++y) {
        const uint8_t* src = w.shown + static_cast<size_t>(y) * width;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; ++x) row[x] = w.argb[src[x] & 15];
    }
    SDL_UnlockTexture(w.tex);
    w.uploaded = true;
    w.statusnew = false;
}

// The spans of an output of dst pixels over a source of src pixels: output
// pixel j covers [j * src / dst, (j + 1) * src / dst) and averages the source
// pixels by how much of each it covers.
void makespans(int src, int dst, Spans& s) {
    s.first.assign(dst, 0);
    s.count.assign(dst, 0);
    s.at.assign(dst, 0);
    s.weight.clear();
    double r = static_cast<double>(src) / dst;
    for (int j = 0; j < dst; ++j) {
        double a = j * r;
        double b = j + 1 == dst ? src : (j + 1) * r;
        int i0 = static_cast<int>(a);
        int i1 = static_cast<int>(std::ceil(b));
        if (i1 > src) i1 = src;
        s.first[j] = i0;
        s.count[j] = i1 - i0;
        s.at[j] = static_cast<int>(s.weight.size());
        for (int i = i0; i < i1; ++i) {
            double lo = a > i ? a : i;
            double hi = b < i + 1 ? b : i + 1;
            s.weight.push_back(static_cast<float>((hi - lo) / (b - a)));
        }
    }
}

// The picture in shown, shrunk to the view's size: every output pixel is the
// average of the source pixels it covers, so that no line and no letter
// falls out.
void shrink(const Device& d, SdlWindow& w) {
    const int width = d.scr.width;
    const int ow = w.view.w;
    float* hr = w.hrows.data();
    for (int y = 0; y < shownheight(d); ++y) {
        const uint8_t* src = w.shown + static_cast<size_t>(y) * width;
        float* out = hr + static_cast<size_t>(y) * ow * 3;
        for (int j = 0; j < ow; ++j) {
            float r = 0, g = 0, b = 0;
            const float* wt = &w.hspans.weight[w.hspans.at[j]];
            const uint8_t* s = src + w.hspans.first[j];
            for (int i = 0; i < w.hspans.count[j]; ++i) {
                const float* c = w.rgb[s[i] & 15];
                r += wt[i] * c[0];
                g += wt[i] * c[1];
                b += wt[i] * c[2];
            }
            out[3 * j] = r;
            out[3 * j + 1] = g;
            out[3 * j + 2] = b;
        }
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.small, nullptr, &pixels, &pitch) != 0) return;
    for (int i = 0; i < w.view.h; ++i) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(i) * pitch);
        const float* wt = &w.vspans.weight[w.vspans.at[i]];
        const float* rows = hr + static_cast<size_t>(w.vspans.first[i]) * ow * 3;
        for (int j = 0; j < ow; ++j) {
            float c[3] = {0, 0, 0};
            for (int k = 0; k < w.vspans.count[i]; ++k)
                for (int ch = 0; ch < 3; ++ch) c[ch] += wt[k] * rows[(static_cast<size_t>(k) * ow + j) * 3 + ch];
            uint32_t v = 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                int q = static_cast<int>(c[ch] + 0.5f);
                v |= static_cast<uint32_t>(q > 255 ? 255 : q) << (16 - 8 * ch);
            }
            row[j] = v;
        }
    }
    SDL_UnlockTexture(w.small);
}

void dropscaled(SdlWindow& w) {
    if (w.mid) SDL_DestroyTexture(w.mid);
    if (w.small) SDL_DestroyTexture(w.small);
    w.mid = w.small = nullptr;
    w.scaledok = false;
}

// Chooses how the picture fills the window's present size, and makes the
// textures that needs. Without them (a renderer without render targets)
// the picture is scaled smoothly in one step.
void setview(const Device& d, SdlWindow& w) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w.ren, &ow, &oh) != 0) return;
    const int width = d.scr.width;
    const int height = shownheight(d);
    SdlView v = sdl_view(width, height, ow, oh);
    const SdlView& o = w.view;
    if (v.x == o.x && v.y == o.y && v.w == o.w && v.h == o.h && v.k == o.k && v.how == o.how) return;
    dropscaled(w);
    w.view = v;
    if (v.how == SdlScaling::sharp && v.k >= 2 && SDL_RenderTargetSupported(w.ren)) {
        w.mid = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, v.k * width, v.k * height);
        if (w.mid) SDL_SetTextureScaleMode(w.mid, SDL_ScaleModeLinear);
    }
    if (v.how == SdlScaling::smooth) {
        w.small = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, v.w, v.h);
        makespans(width, v.w, w.hspans);
        makespans(height, v.h, w.vspans);
        w.hrows.assign(static_cast<size_t>(height) * v.w * 3, 0.0f);
    }
}

// Draws the picture into its place in the window.
void drawpicture(const Device& d, SdlWindow& w) {
    SDL_Rect to{w.view.x, w.view.y, w.view.w, w.view.h};
    if (w.small != nullptr) {
        if (!w.scaledok) shrink(d, w);
        w.scaledok = true;
        SDL_RenderCopy(w.ren, w.small, nullptr, &to);
        return;
    }
    if (w.mid != nullptr) {
        if (!w.scaledok && SDL_SetRenderTarget(w.ren, w.mid) == 0) {
            SDL_SetTextureScaleMode(w.tex, SDL_ScaleModeNearest);
            SDL_RenderCopy(w.ren, w.tex, nullptr, nullptr);
            SDL_SetRenderTarget(w.ren, nullptr);
            w.scaledok = true;
        }
        SDL_RenderCopy(w.ren, w.mid, nullptr, &to);
        return;
    }
    bool whole = w.view.how == SdlScaling::whole;
    SDL_SetTextureScaleMode(w.tex, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(w.ren, w.tex, nullptr, &to);
}

// Puts the picture and the status line into the window, and paces the next present by what this
// one cost.
void show(Device& d, SdlWindow& w) {
    uint64_t start = micros();
    if (changed(d, w)) {
        upload(d, w);
        w.scaledok = false;
    }
    SDL_SetRenderDrawColor(w.ren, 0, 0, 0, 255);
    SDL_RenderClear(w.ren);
    drawpicture(d, w);
    SDL_RenderPresent(w.ren);
    uint64_t end = micros();
    w.lastshow = start;
    w.cost = end - start;
    w.repaint = false;
}

uint64_t sincelast(const SdlWindow& w) { return micros() - w.lastshow; }

// While the program runs on its own: a refresh has passed, and enough time
// that the presents keep to their share.
bool dueinrun(const SdlWindow& w) {
    uint64_t gap = w.cost * PRESENT_SHARE;
    return sincelast(w) >= (gap > FRAME_US ? gap : FRAME_US);
}

// While the program waits anyway, a present that fits into the wait costs
// it no time.
bool fitsinwait(const SdlWindow& w, int timeout_ms) {
    return w.cost <= static_cast<uint64_t>(timeout_ms) * 1000;
}

}  // namespace sdlwin

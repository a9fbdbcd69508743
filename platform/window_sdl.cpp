// The window backend on SDL2: shows the 16-colour framebuffer in a window of
// any size, whole and with its aspect kept (pixel for pixel at whole
// factors, sharp between them, averaged below 1:1), and turns the window's
// key and close events into the device's keyboard. The window's own keys
// (Pause, Print Screen, F12, F11) are taken here and never reach the
// program. The title tells the file, the record, what the program waits for
// and the values under the mouse. Only this file talks to SDL's video
// system.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/sdlkeys.h"
#include "platform/sdlwm.h"
#include "platform/xwatch.h"
#include "gfx/palette.h"

namespace {

// One display refresh; presenting more often cannot be seen.
constexpr uint64_t FRAME_US = 16000;
// While the program runs without waiting, presenting may take at most this
// share (1 / PRESENT_SHARE) of its time, so that a slow display (a virtual X
// server, a remote desktop) hardly slows the playback down.
constexpr uint64_t PRESENT_SHARE = 20;
// While the program waits for a file, the file is looked at this often
// (milliseconds) between the window's events.
constexpr int FDLOOK_MS = 10;
// The record in the title changes at most this often (milliseconds): more
// cannot be read, and every change costs the window manager work.
constexpr uint64_t TITLE_MS = 250;
// A window manager that frames the window this late (milliseconds after it
// is shown) still gets it placed to fit.
constexpr uint64_t PLACE_MS = 2000;

// The source pixels that one output column (or row) of a shrunk picture
// averages: from first on, count of them, with their weights from weight[at].
struct Spans {
    std::vector<int> first, count, at;
    std::vector<float> weight;
};

struct SdlWindow {
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    SDL_Texture* mid = nullptr;    // the picture k times enlarged, for the smooth step
    SDL_Texture* small = nullptr;  // the picture shrunk by averaging
    SdlView view{0, 0, 0, 0, 1, SdlScaling::whole};
    bool scaledok = false;  // mid or small holds the picture in shown
    Spans hspans, vspans;   // of the shrinking
    std::vector<float> hrows;  // the rows after the horizontal pass, RGB
    float rgb[16][3];          // the palette as numbers for the averaging
    uint64_t lastpump = 0;   // SDL_GetTicks64 of the last event poll
    uint64_t lastshow = 0;   // microseconds, start of the last present
    uint64_t cost = 0;       // microseconds the last present took
    bool repaint = true;     // the window lost its contents (expose, resize)
    bool uploaded = false;   // the texture holds the picture in shown
    uint64_t lasttitle = 0;  // SDL_GetTicks64 when the title last changed
    bool titleinfo = false;  // the record the title shows, if any
    int32_t titlent = 0;
    double titlet = 0;
    bool titlewait = false;  // the title says that it waits for a followed file
    int xfd = -1;            // the X display's connection, -1 on other drivers
    char titlerest[512] = {};  // the title's part after the record, as shown
    // The picture pixel under the mouse while it is over the picture, and
    // the text of its values as last computed.
    bool mousein = false;  // the mouse is in the window, at (mousex, mousey)
    int mousex = 0, mousey = 0;
    bool pointing = false;
    int px = 0, py = 0;
    bool pointok = false;
    int textpx = 0, textpy = 0;
    uint32_t textreadout = 0;
    char pointtext[160] = {};
    bool framed = false;   // placed with the decorations known
    uint64_t opened = 0;   // SDL_GetTicks64 when shown
    // The key that ended a pause: its text and its repeats are dropped
    // until it is let go.
    SDL_Scancode swallow = SDL_SCANCODE_UNKNOWN;
    uint32_t argb[16];       // the palette in the texture's format
    uint8_t shown[MAXSCRH * MAXSCRW];  // the framebuffer as last uploaded
};

SdlWindow& state(Device& d) { return *static_cast<SdlWindow*>(d.win); }

uint64_t micros() {
    // In two steps: counter * 10^6 would overflow after some days of uptime.
    uint64_t c = SDL_GetPerformanceCounter();
    uint64_t f = SDL_GetPerformanceFrequency();
    return c / f * 1000000 + c % f * 1000000 / f;
}

size_t pixels(const Device& d) { return static_cast<size_t>(d.scr.width) * d.scr.height; }

bool changed(const Device& d, const SdlWindow& w) {
    return !w.uploaded || std::memcmp(d.scr.pix, w.shown, pixels(d)) != 0;
}

// Converts the framebuffer through the palette into the texture.
void upload(const Device& d, SdlWindow& w) {
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.tex, nullptr, &out, &pitch) != 0) return;
    const int width = d.scr.width;
    for (int y = 0; y < d.scr.height; ++y) {
        const uint8_t* src = d.scr.pix + static_cast<size_t>(y) * width;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; ++x) row[x] = w.argb[src[x] & 15];
    }
    SDL_UnlockTexture(w.tex);
    std::memcpy(w.shown, d.scr.pix, pixels(d));
    w.uploaded = true;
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
    for (int y = 0; y < d.scr.height; ++y) {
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
    const int height = d.scr.height;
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

// Puts the picture into the window, and paces the next present by what this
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

// The usable area of the first display, where the window opens (without
// panels and docks); empty when unknown.
SDL_Rect usablearea() {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
    return r;
}

bool borders(SDL_Window* win, int& top, int& left, int& bottom, int& right) {
    top = left = bottom = right = 0;
    if (SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    return top != 0 || left != 0 || bottom != 0 || right != 0;
}

// Once the window is on the screen its decorations are known: the window
// takes the size that fits the usable area together with them, and goes
// into the middle of it.
void placewindow(const Device& d, SdlWindow& w) {
    SDL_Rect u = usablearea();
    int top, left, bottom, right;
    w.framed = borders(w.win, top, left, bottom, right);
    if (u.w <= 0 || u.h <= 0) return;
    int aw = u.w - left - right;
    int ah = u.h - top - bottom;
    int fw = 0, fh = 0, cw = 0, ch = 0;
    sdl_fit(d.scr.width, d.scr.height, aw, ah, fw, fh);
    SDL_GetWindowSize(w.win, &cw, &ch);
    if (fw != cw || fh != ch) SDL_SetWindowSize(w.win, fw, fh);
    SDL_SetWindowPosition(w.win, u.x + left + (aw - fw) / 2, u.y + top + (ah - fh) / 2);
}

// A window manager frames the window a moment after it is shown: a short
// wait for it, and a later frame still counts within PLACE_MS.
void awaitframe(SdlWindow& w) {
    int top, left, bottom, right;
    for (int i = 0; i < 10 && !borders(w.win, top, left, bottom, right); ++i) {
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    w.opened = SDL_GetTicks64();
}

void lateframe(const Device& d, SdlWindow& w) {
    int top, left, bottom, right;
    if (w.framed || SDL_GetTicks64() - w.opened > PLACE_MS || !borders(w.win, top, left, bottom, right)) return;
    placewindow(d, w);
}

// The mouse at (x, y) of the window: the picture pixel under it, if any.
void pointat(const Device& d, SdlWindow& w, int x, int y) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(w.win, &ww, &wh);
    w.mousein = true;
    w.mousex = x;
    w.mousey = y;
    w.pointing = false;
    if (SDL_GetRendererOutputSize(w.ren, &ow, &oh) != 0 || ww <= 0 || wh <= 0 || w.view.w <= 0 || w.view.h <= 0)
        return;
    // Output pixels, where the display has more of them than the window has
    // points.
    int64_t ox = static_cast<int64_t>(x) * ow / ww - w.view.x;
    int64_t oy = static_cast<int64_t>(y) * oh / wh - w.view.y;
    if (ox < 0 || oy < 0 || ox >= w.view.w || oy >= w.view.h) return;
    w.px = static_cast<int>((2 * ox + 1) * d.scr.width / (2 * w.view.w));
    w.py = static_cast<int>((2 * oy + 1) * d.scr.height / (2 * w.view.h));
    w.pointing = true;
}

void pushcodes(Keyboard& kb, const int16_t* codes, int n) {
    for (int i = 0; i < n; ++i) {
        if (codes[i] == 0 && i + 1 < n) {
            pushkey(kb, 0, codes[i + 1]);
            ++i;
        } else {
            pushkey(kb, codes[i], 0);
        }
    }
}

void togglefullscreen(SdlWindow& w) {
    bool full = (SDL_GetWindowFlags(w.win) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(w.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.repaint = true;
}

// Keys that only change others; they do not end a pause.
bool modifier(SDL_Keycode k) {
    switch (k) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
        case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI:
        case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

// Pause, Print Screen, F12 and F11 do their work here; true for them. Pause
// during the pause asks for one step; a held Pause does not repeat.
bool ownkey(Device& d, SdlWindow& w, const SDL_KeyboardEvent& key) {
    bool first = key.repeat == 0;
    switch (key.keysym.sym) {
        case SDLK_PAUSE:
            if (first && d.con.paused) ++d.con.steps;
            d.con.paused = true;
            return true;
        // Desktops often take Print Screen for themselves; F12 does the same.
        case SDLK_PRINTSCREEN:
        case SDLK_F12:
            if (first) ++d.prints.asked;
            return true;
        case SDLK_F11:
            if (first) togglefullscreen(w);
            return true;
        default:
            return false;
    }
}

// The first key pressed in a pause ends it and is dropped, together with its
// text and its repeats until it is let go. True when the key is dropped.
bool pausekey(Device& d, SdlWindow& w, const SDL_KeyboardEvent& key) {
    if (modifier(key.keysym.sym)) return false;
    if (key.keysym.scancode == w.swallow) return true;
    // Another key: the text of the one that ended the pause came before it.
    w.swallow = SDL_SCANCODE_UNKNOWN;
    if (!d.con.paused) return false;
    d.con.paused = false;
    d.con.steps = 0;
    w.swallow = key.keysym.scancode;
    return true;
}

// The window's own keys, as the PC's keyboard handled them below every
// program. True when the event is used up here.
bool desktopkey(Device& d, SdlWindow& w, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_TEXTINPUT:
            return w.swallow != SDL_SCANCODE_UNKNOWN;
        case SDL_KEYUP:
            if (ev.key.keysym.scancode == w.swallow) w.swallow = SDL_SCANCODE_UNKNOWN;
            return false;
        case SDL_KEYDOWN:
            return ownkey(d, w, ev.key) || pausekey(d, w, ev.key);
        default:
            return false;
    }
}

void handle(Device& d, SdlWindow& w, const SDL_Event& ev) {
    int16_t codes[SDLKEYMAX];
    if (desktopkey(d, w, ev)) return;
    switch (ev.type) {
        case SDL_QUIT:
            d.con.closed = true;
            break;
        case SDL_WINDOWEVENT:
            lateframe(d, w);
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) d.con.closed = true;
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                setview(d, w);
                if (w.mousein) pointat(d, w, w.mousex, w.mousey);
            }
            if (ev.window.event == SDL_WINDOWEVENT_LEAVE) w.mousein = w.pointing = false;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED)
                w.repaint = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            w.uploaded = false;
            w.scaledok = false;
            w.repaint = true;
            break;
        case SDL_MOUSEMOTION:
            pointat(d, w, ev.motion.x, ev.motion.y);
            break;
        case SDL_SYSWMEVENT:
            xwatch_event(ev);
            break;
        default:
            pushcodes(d.con.kb, codes, sdl_event_codes(ev, codes));
            break;
    }
}

// A window that another program destroyed, or that an X error hit, is
// lost: the keyboard is gone with it.
void takelost(Device& d) {
    const char* why = xwatch_lost();
    if (why == nullptr || d.lost) return;
    d.lost = true;
    d.con.closed = true;
    d.lostwhy = why;
}

void drain(Device& d, SdlWindow& w) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(d, w, ev);
}

// Waits for one event (timeout_ms -1: for ever), then takes all that came.
void waitfor(Device& d, SdlWindow& w, int timeout_ms) {
    SDL_Event ev;
    int got = timeout_ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout_ms);
    if (got) handle(d, w, ev);
    drain(d, w);
    w.lastpump = SDL_GetTicks64();
}

bool readable(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// Waits on the display's connection and on fd at once: the events that
// have come are taken first, since the connection shows only what SDL has
// not read yet.
void waitboth(Device& d, SdlWindow& w, int fd, int timeout_ms) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
        pollfd p[2] = {{w.xfd, POLLIN, 0}, {fd, POLLIN, 0}};
        poll(p, fd >= 0 ? 2 : 1, timeout_ms);
    }
    drain(d, w);
    w.lastpump = SDL_GetTicks64();
}

// The drivers that show nothing: SDL falls back to them without a display,
// and a window there could never be seen nor get a key. They are used only
// when asked for by name.
bool invisible(const char* driver) {
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strcmp(asked, driver) != 0;
}


std::string filepart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The title's head with the record and the wait for a followed file.
std::string windowtitle(const Device& d) {
    const TitleText& text = d.title.text;
    std::string title = text.head;
    if (d.title.recinfo) {
        char rec[64];
        std::snprintf(rec, sizeof rec, "%ld", static_cast<long>(d.title.recnt));
        title += text.recordlabel + rec + text.timelabel;
        std::snprintf(rec, sizeof rec, "%g", d.title.rect);
        title += rec;
    }
    if (d.title.followwait) title += text.waiting;
    return title;
}

// The title with the dash as '-' and every other non-ASCII character as '?'.
std::string asciititle(const std::string& title) {
    std::string ascii;
    for (size_t i = 0; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c < 0x80)
            ascii += title[i];
        else if (c >= 0xC0)  // the first byte of a UTF-8 sequence
            ascii += title.compare(i, 3, "\u2013") == 0 ? '-' : '?';
    }
    return ascii;
}

// Xlib converts a window title by the C library's character type, which is
// "C" in this program, and then drops or garbles every non-ASCII character
// (the dash, umlauts in file names). A UTF-8 character type while SDL hands
// the title over keeps it intact; without one the title is made ASCII.
void puttitle(SDL_Window* win, const std::string& title) {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "C.utf8") ||
                std::setlocale(LC_CTYPE, "en_US.UTF-8");
    SDL_SetWindowTitle(win, utf8 ? title.c_str() : asciititle(title).c_str());
    std::setlocale(LC_CTYPE, before.c_str());
}

void append(char* out, size_t n, const char* part) {
    size_t used = std::strlen(out);
    std::snprintf(out + used, n - used, "%s", part);
}

// The values under the mouse, computed anew when the pixel or the scales
// changed.
void pointvalues(const Device& d, SdlWindow& w) {
    if (!w.pointing) return;
    if (w.pointok && w.textpx == w.px && w.textpy == w.py && w.textreadout == d.title.readoutcount) return;
    readout_text(d.title.readout, w.px, w.py, w.pointtext, sizeof w.pointtext);
    w.textpx = w.px;
    w.textpy = w.py;
    w.textreadout = d.title.readoutcount;
    w.pointok = true;
}

// The title after the record: the values under the mouse, the picture
// written, and what the program waits for.
void titlerest(const Device& d, SdlWindow& w, char* out, size_t n) {
    out[0] = 0;
    pointvalues(d, w);
    const TitleText& text = d.title.text;
    if (w.pointing && w.pointtext[0] != 0) {
        append(out, n, text.mouselabel.c_str());
        append(out, n, w.pointtext);
    }
    if (!d.title.saved.empty()) {
        append(out, n, (d.title.savedok ? text.savedlabel : text.notsavedlabel).c_str());
        append(out, n, filepart(d.title.saved).c_str());
    }
    append(out, n, (d.con.paused ? text.pausedstatus : text.status).c_str());
}

void showtitle(const Device& d, SdlWindow& w, const char* rest) {
    puttitle(w.win, windowtitle(d) + rest);
    w.titleinfo = d.title.recinfo;
    w.titlent = d.title.recnt;
    w.titlet = d.title.rect;
    w.titlewait = d.title.followwait;
    std::snprintf(w.titlerest, sizeof w.titlerest, "%s", rest);
    w.lasttitle = SDL_GetTicks64();
}

void titlenow(const Device& d, SdlWindow& w) {
    char rest[sizeof w.titlerest];
    titlerest(d, w, rest, sizeof rest);
    showtitle(d, w, rest);
}

// The title's record part (the record and whether it waits for a followed
// file) shows something else than the device holds.
bool recorddue(const Device& d, const SdlWindow& w) {
    return d.title.recinfo != w.titleinfo || d.title.recnt != w.titlent || d.title.rect != w.titlet ||
           d.title.followwait != w.titlewait;
}

// Brings the title up to date: a new state, picture or value under the
// mouse at once, a new record (or the start or end of a wait for a followed
// file, which may come with every record) at most every TITLE_MS, or at
// once when the program is about to wait (urgent).
void retitle(const Device& d, SdlWindow& w, bool urgent) {
    char rest[sizeof w.titlerest];
    titlerest(d, w, rest, sizeof rest);
    bool restsame = std::strcmp(rest, w.titlerest) == 0;
    if (restsame && !recorddue(d, w)) return;
    if (restsame && !urgent && SDL_GetTicks64() - w.lasttitle < TITLE_MS) return;
    showtitle(d, w, rest);
}

bool makewindow(Device& d, SdlWindow& w, std::string& why) {
    const int width = d.scr.width;
    const int height = d.scr.height;
    SDL_Rect u = usablearea();
    int fw = 0, fh = 0;
    sdl_fit(width, height, u.w, u.h, fw, fh);
    // Hidden until it is set up: an accelerated renderer may make SDL create
    // the window anew, which would lose the title.
    w.win = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fw, fh,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (w.win == nullptr) {
        why = nowindow(d.cfg.program, SDL_GetError());
        return false;
    }
    if (!d.cfg.software) w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_ACCELERATED);
    if (w.ren == nullptr) {
        // SDL's own renderer, without the graphics card: asked for, or the
        // display's GL cannot be driven from here (a display over ssh -X
        // offers GLX, but the client has no driver for it). Its window
        // surface would try GL once more unless told not to.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    }
    if (w.ren == nullptr) {
        why = nowindow(d.cfg.program, SDL_GetError());
        return false;
    }
    titlenow(d, w);
    w.tex = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (w.tex == nullptr) {
        why = nowindow(d.cfg.program, SDL_GetError());
        return false;
    }
    setview(d, w);
    return true;
}

void destroy(SdlWindow* w) {
    xwatch_disarm();
    dropscaled(*w);
    if (w->tex) SDL_DestroyTexture(w->tex);
    if (w->ren) SDL_DestroyRenderer(w->ren);
    if (w->win) SDL_DestroyWindow(w->win);
    delete w;
    SDL_Quit();
    xwatch_stop();
}

}  // namespace

namespace {

// Standard error goes into a file of its own while SDL looks for a display:
// the libraries it tries (Wayland, Xlib) write their own lines there when
// they find none. Where a window opens they are passed on as they came;
// where none opens the program's own message says why.
struct QuietStderr {
    FILE* held = nullptr;
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        held = std::tmpfile();
        saved = held ? dup(2) : -1;
        if (saved < 0 || dup2(fileno(held), 2) < 0) restore();
    }
    void restore() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    // Passes on what was held back.
    void release() {
        restore();
        if (held == nullptr) return;
        std::rewind(held);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, held)) > 0;) std::fwrite(buf, 1, n, stderr);
        std::fflush(stderr);
    }
    ~QuietStderr() {
        restore();
        if (held) std::fclose(held);
    }
};

// Starts SDL's video on a display that can be seen; false with the reason.
bool startvideo(const Device& d, std::string& why) {
    QuietStderr quiet;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = nowindow(d.cfg.program, SDL_GetError());
        SDL_Quit();
        return false;
    }
    if (invisible(SDL_GetCurrentVideoDriver())) {
        why = nowindow(d.cfg.program, "keine Anzeige gefunden: weder X11 noch Wayland");
        SDL_Quit();
        return false;
    }
    quiet.release();
    return true;
}

}  // namespace

bool win_open(Device& d, std::string& why) {
    // Ctrl+C and kill end the program as they end any console program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    xwatch_start(d, d.onlostconnection);
    if (!startvideo(d, why)) {
        xwatch_stop();
        return false;
    }
    auto* w = new SdlWindow;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* c = palette16[i];
        w->argb[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        for (int ch = 0; ch < 3; ++ch) w->rgb[i][ch] = c[ch];
    }
    if (!makewindow(d, *w, why)) {
        destroy(w);
        return false;
    }
    d.win = w;
    w->xfd = sdl_displayfd(w->win);
    xwatch_arm(w->win);
    SDL_ShowWindow(w->win);
    awaitframe(*w);
    placewindow(d, *w);
    SDL_StartTextInput();
    show(d, *w);
    return true;
}

void win_close(Device& d) {
    if (d.win == nullptr) return;
    if (d.lost) {
        // SDL would hide the window before freeing it and wait for the
        // server to confirm, which never happens for a window that is gone
        // (and it reads the window's state from a failed request). The run
        // ends now: SDL keeps what it holds until the process exits; only
        // the program's own part is freed.
        xwatch_disarm();
        delete &state(d);
    } else {
        destroy(&state(d));
    }
    d.win = nullptr;
}

void win_pump(Device& d, bool force) {
    if (d.win == nullptr) return;
    SdlWindow& w = state(d);
    // Asking the display for events costs more than a record may take to
    // draw; once per millisecond is still far quicker than any typist, and
    // within the same millisecond the poll costs one clock read.
    uint64_t now = SDL_GetTicks64();
    if (!force && now == w.lastpump) return;
    drain(d, w);
    w.lastpump = now;
    retitle(d, w, false);
    if (force || w.repaint || (dueinrun(w) && changed(d, w))) show(d, w);
    takelost(d);
}

void win_waitevent(Device& d, int timeout_ms) {
    if (d.win == nullptr) return;
    SdlWindow& w = state(d);
    uint64_t begin = micros();
    int wait = timeout_ms;
    retitle(d, w, timeout_ms < 0);
    if (timeout_ms < 0 || w.repaint) {
        // Before a wait of unknown length the picture must be complete.
        if (w.repaint || changed(d, w)) show(d, w);
    } else if (changed(d, w)) {
        bool fits = fitsinwait(w, timeout_ms);
        if (dueinrun(w) || (fits && sincelast(w) >= FRAME_US)) {
            show(d, w);
        } else if (fits) {
            // Shown at the coming refresh, not only after the whole wait.
            uint64_t left = (FRAME_US - sincelast(w) + 999) / 1000;
            if (left < static_cast<uint64_t>(timeout_ms)) wait = static_cast<int>(left);
        }
    }
    // The present was part of the wait.
    if (wait > 0) {
        uint64_t spent = (micros() - begin) / 1000;
        wait = spent >= static_cast<uint64_t>(wait) ? 0 : wait - static_cast<int>(spent);
    }
    waitfor(d, w, wait);
    if (w.repaint) show(d, w);
    takelost(d);
}

bool win_waitfd(Device& d, int fd, int timeout_ms) {
    if (d.win == nullptr) return false;
    SdlWindow& w = state(d);
    uint64_t end = SDL_GetTicks64() + static_cast<uint64_t>(timeout_ms < 0 ? 0 : timeout_ms);
    // The picture is compared once: nothing draws while the program waits.
    bool pending = w.repaint || changed(d, w);
    // A pause begun or ended, or a step asked for, is the device's to carry
    // out: it ends the wait, as a picture asked for does.
    bool paused = d.con.paused;
    int32_t steps = d.con.steps;
    for (;;) {
        if (pending && (w.repaint || sincelast(w) >= FRAME_US)) {
            show(d, w);
            pending = false;
        }
        retitle(d, w, false);
        if (readable(fd)) return true;
        uint64_t now = SDL_GetTicks64();
        if (now >= end) return false;
        // Without the display's connection to wait on, the file is looked
        // at between short waits for the window's events.
        uint64_t slice = end - now;
        if (w.xfd < 0 && slice > FDLOOK_MS) slice = FDLOOK_MS;
        if (pending) slice = std::min<uint64_t>(slice, std::max<uint64_t>(1, (FRAME_US - sincelast(w) + 999) / 1000));
        if (recorddue(d, w)) slice = std::min<uint64_t>(slice, std::max<uint64_t>(1, TITLE_MS - (now - w.lasttitle)));
        if (w.xfd >= 0)
            waitboth(d, w, fd, static_cast<int>(slice));
        else
            waitfor(d, w, static_cast<int>(slice));
        takelost(d);
        if (d.con.closed || d.con.kb.count > 0 || d.con.paused != paused || d.con.steps != steps || d.prints.asked > 0) return false;
        if (w.repaint) pending = true;
    }
}

void win_settitle(Device& d) {
    if (d.win == nullptr) return;
    titlenow(d, state(d));
    takelost(d);
}

// The table the program finds in the module (backend.h).
const WindowBackend* armplot_window_backend() {
    static const WindowBackend table{WINDOW_ABI, sizeof(Device), win_open, win_close, win_pump, win_waitevent,
                                     win_waitfd, win_settitle};
    return &table;
}

// The window backend on SDL2: shows the 16-colour framebuffer in a window,
// enlarged by a whole factor without blurring, and turns the window's key
// and close events into the device's keyboard. The window's own keys (Pause,
// Print Screen, F11) are taken here and never reach the program. Only this
// file talks to SDL's video system.
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/device/backend.h"
#include "gfx/device/device.h"
#include "gfx/device/sdlkeys.h"
#include "gfx/palette.h"

namespace {

// One display refresh; presenting more often cannot be seen.
constexpr uint64_t FRAME_US = 16000;
// While the program runs without waiting, presenting may take at most this
// share (1 / PRESENT_SHARE) of its time, so that a slow display (a virtual X
// server, a remote desktop) hardly slows the playback down.
constexpr uint64_t PRESENT_SHARE = 20;
// The record in the title changes at most this often (milliseconds): more
// cannot be read, and every change costs the window manager work.
constexpr uint64_t TITLE_MS = 250;

struct SdlWindow {
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    uint64_t lastpump = 0;   // SDL_GetTicks64 of the last event poll
    uint64_t lastshow = 0;   // microseconds, start of the last present
    uint64_t cost = 0;       // microseconds the last present took
    bool repaint = true;     // the window lost its contents (expose, resize)
    bool uploaded = false;   // the texture holds the picture in shown
    uint64_t lasttitle = 0;  // SDL_GetTicks64 when the title last changed
    bool titleinfo = false;  // the record the title shows, if any
    int32_t titlent = 0;
    double titlet = 0;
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

// Puts the picture into the window, and paces the next present by what this
// one cost.
void show(Device& d, SdlWindow& w) {
    uint64_t start = micros();
    if (changed(d, w)) upload(d, w);
    SDL_SetRenderDrawColor(w.ren, 0, 0, 0, 255);
    SDL_RenderClear(w.ren);
    SDL_RenderCopy(w.ren, w.tex, nullptr, nullptr);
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

// Whole factors while the window holds the picture at least once; a window
// made smaller than that (possible where no window manager keeps the least
// size) shows it shrunk rather than not at all.
void fitpicture(const Device& d, SdlWindow& w) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w.ren, &ow, &oh) != 0) return;
    bool fits = ow >= d.scr.width && oh >= d.scr.height;
    SDL_RenderSetIntegerScale(w.ren, fits ? SDL_TRUE : SDL_FALSE);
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

// Pause, Print Screen and F11 do their work here; true for them.
bool ownkey(Device& d, SdlWindow& w, const SDL_KeyboardEvent& key) {
    bool first = key.repeat == 0;
    switch (key.keysym.sym) {
        case SDLK_PAUSE:
            d.paused = true;
            return true;
        case SDLK_PRINTSCREEN:
            if (first) ++d.prints;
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
    if (!d.paused) return false;
    d.paused = false;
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
            d.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) d.closed = true;
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fitpicture(d, w);
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED)
                w.repaint = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            w.uploaded = false;
            w.repaint = true;
            break;
        default:
            pushcodes(d.kb, codes, sdl_event_codes(ev, codes));
            break;
    }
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

// The drivers that show nothing: SDL falls back to them without a display,
// and a window there could never be seen nor get a key. They are used only
// when asked for by name.
bool invisible(const char* driver) {
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strcmp(asked, driver) != 0;
}

std::string nowindow(const std::string& reason) {
    return "Kein Bildschirm: Fenster kann nicht geöffnet werden (" + reason + ")";
}

std::string filepart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string windowtitle(const Device& d) {
    std::string title = d.cfg.program.empty() ? "armplot" : d.cfg.program;
    if (!d.title.empty()) title += " \u2013 " + filepart(d.title);
    if (d.recinfo) {
        char rec[64];
        std::snprintf(rec, sizeof rec, " \u2013 Datensatz %ld, t = %g", static_cast<long>(d.recnt), d.rect);
        title += rec;
    }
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

void showtitle(const Device& d, SdlWindow& w) {
    puttitle(w.win, windowtitle(d));
    w.titleinfo = d.recinfo;
    w.titlent = d.recnt;
    w.titlet = d.rect;
    w.lasttitle = SDL_GetTicks64();
}

// Brings the record in the title up to date, at most every TITLE_MS, or at
// once when the program is about to wait (urgent).
void retitle(const Device& d, SdlWindow& w, bool urgent) {
    if (d.recinfo == w.titleinfo && d.recnt == w.titlent && d.rect == w.titlet) return;
    if (!urgent && SDL_GetTicks64() - w.lasttitle < TITLE_MS) return;
    showtitle(d, w);
}

// The size of the desktop where the window opens (centred on the first
// display); 0 x 0 when unknown.
void desktopsize(int& dw, int& dh) {
    SDL_DisplayMode mode;
    dw = dh = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    dw = mode.w;
    dh = mode.h;
}

bool makewindow(Device& d, SdlWindow& w, std::string& why) {
    const int width = d.scr.width;
    const int height = d.scr.height;
    int dw, dh;
    desktopsize(dw, dh);
    int k = sdl_scale(width, height, dw, dh);
    // Hidden until it is set up: an accelerated renderer may make SDL create
    // the window anew, which would lose the title and the least size.
    w.win = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * k, height * k,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (w.win == nullptr) {
        why = nowindow(SDL_GetError());
        return false;
    }
    w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_ACCELERATED);
    if (w.ren == nullptr) w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    if (w.ren == nullptr) {
        why = nowindow(SDL_GetError());
        return false;
    }
    showtitle(d, w);
    // Not smaller than the picture, where the desktop holds it; on a smaller
    // desktop the window may shrink and shows the picture shrunk.
    if (width * 10 <= dw * 9 && height * 10 <= dh * 9) SDL_SetWindowMinimumSize(w.win, width, height);
    // Whole factors only and borders where the window does not fit the
    // picture's aspect: every screen pixel stays a sharp square.
    SDL_RenderSetLogicalSize(w.ren, width, height);
    SDL_RenderSetIntegerScale(w.ren, SDL_TRUE);
    w.tex = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (w.tex == nullptr) {
        why = nowindow(SDL_GetError());
        return false;
    }
    return true;
}

void destroy(SdlWindow* w) {
    if (w->tex) SDL_DestroyTexture(w->tex);
    if (w->ren) SDL_DestroyRenderer(w->ren);
    if (w->win) SDL_DestroyWindow(w->win);
    delete w;
    SDL_Quit();
}

}  // namespace

bool win_open(Device& d, std::string& why) {
    // Ctrl+C and kill end the program as they end any console program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = nowindow(SDL_GetError());
        SDL_Quit();
        return false;
    }
    if (invisible(SDL_GetCurrentVideoDriver())) {
        why = nowindow("keine Anzeige gefunden: weder X11 noch Wayland");
        SDL_Quit();
        return false;
    }
    auto* w = new SdlWindow;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* c = palette16[i];
        w->argb[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    if (!makewindow(d, *w, why)) {
        destroy(w);
        return false;
    }
    d.win = w;
    SDL_ShowWindow(w->win);
    SDL_StartTextInput();
    show(d, *w);
    return true;
}

void win_close(Device& d) {
    if (d.win == nullptr) return;
    destroy(&state(d));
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
}

void win_settitle(Device& d) {
    if (d.win == nullptr) return;
    showtitle(d, state(d));
}

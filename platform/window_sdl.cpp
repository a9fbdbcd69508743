// The window backend on SDL2: starts SDL's video on a display that can be
// seen, creates the window sized to fit the desktop and places it once the
// window manager has framed it, and carries the backend's entry points
// (backend.h). Presenting, the events and the title are in
// window_present.cpp, window_events.cpp and window_title.cpp; only these
// files talk to SDL's video system.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/sdlwindow.h"
#include "platform/sdlwm.h"
#include "platform/xwatch.h"
#include "gfx/palette.h"

using namespace sdlwin;

namespace sdlwin {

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
    sdl_fit(d.scr.width, shownheight(d), aw, ah, fw, fh);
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

// and a window there could never be seen nor get a key. They are used only
// when asked for by name.
bool invisible(const char* driver) {
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strcmp(asked, driver) != 0;
}

bool makewindow(Device& d, SdlWindow& w, std::string& why) {
    const int width = d.scr.width;
    const int height = shownheight(d);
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
    if (w.ren == nullptr && !d.cfg.software) {
        // The accelerated renderer may have made SDL create the window anew
        // for GL and lost it when that failed (wine without GL): a fresh
        // window takes SDL's own renderer.
        SDL_DestroyWindow(w.win);
        w.win = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fw, fh,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (w.win != nullptr) w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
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

}  // namespace sdlwin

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
        why = nowindow(d.cfg.program, tr("keine Anzeige gefunden: weder X11 noch Wayland"));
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
    retitle(d, w, timeout_ms < 0);
    int wait = timeout_ms;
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
    // The name of a picture written goes from the status line in time; the
    // caller of a wait for an event waits again.
    int due = statusdue(w);
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;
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
        if (w.statusnew) pending = true;
        if (readable(fd)) return true;
        uint64_t now = SDL_GetTicks64();
        if (now >= end) return false;
        // Without the display's connection to wait on, the file is looked
        // at between short waits for the window's events.
        uint64_t slice = end - now;
        if (w.xfd < 0 && slice > FDLOOK_MS) slice = FDLOOK_MS;
        if (pending) slice = std::min<uint64_t>(slice, std::max<uint64_t>(1, (FRAME_US - sincelast(w) + 999) / 1000));
        if (recorddue(d, w)) slice = std::min<uint64_t>(slice, std::max<uint64_t>(1, TITLE_MS - (now - w.lasttitle)));
        int due = statusdue(w);
        if (due >= 0) slice = std::min<uint64_t>(slice, static_cast<uint64_t>(due));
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

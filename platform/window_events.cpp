// The SDL window backend's events: typed keys into the device's keyboard,
// the window's own keys (Pause, Print Screen, F12, F11, and the keys that
// step and seek in a pause), which never reach the program, a click in the
// strip in a pause, the mouse over the picture, closing and losing the window,
// and the waits for events and for a file descriptor.
#ifndef _WIN32
#include <poll.h>
#endif

#include <cstring>

#include "platform/sdlwindow.h"
#include "platform/xwatch.h"

namespace sdlwin {

// The mouse at (x, y) of the window: the picture pixel under it, if any
// (none over the status line).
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
    int py = static_cast<int>((2 * oy + 1) * shownheight(d) / (2 * w.view.h));
    if (py >= d.scr.height) return;
    w.py = py;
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

// Left, Right, Home and End in a pause while the program plays records:
// a step back, a step, the first record, the last one read; at the final
// key, after Pause, Left and Home go back into the run (without the pause
// they end the file, as any key there always has). True for them.
bool seekkey(Device& d, SDL_Keycode k) {
    Console& c = d.con;
    if (c.endseek && c.paused) {
        if (k == SDLK_LEFT) c.seek = SeekAsk::back;
        if (k == SDLK_HOME) c.seek = SeekAsk::first;
        return k == SDLK_LEFT || k == SDLK_HOME;
    }
    if (!c.paused || !c.canseek) return false;
    switch (k) {
        case SDLK_LEFT: c.seek = SeekAsk::back; return true;
        case SDLK_RIGHT: ++c.steps; return true;
        case SDLK_HOME: c.seek = SeekAsk::first; return true;
        case SDLK_END: c.seek = SeekAsk::last; return true;
        default: return false;
    }
}

// Pause, Print Screen, F12 and F11 do their work here, and the keys that
// step and seek in a pause; true for them. Pause during the pause asks for
// one step; a held Pause does not repeat.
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
            return seekkey(d, key.keysym.sym);
    }
}

// The first key pressed in a pause ends it and is the program's as any
// other key: q ends the playback, a digit sets the delay.
void pausekey(Device& d, const SDL_KeyboardEvent& key) {
    if (modifier(key.keysym.sym) || !d.con.paused) return;
    d.con.paused = false;
    d.con.steps = 0;
}

// The window's own keys, as the PC's keyboard handled them below every
// program. True when the event is used up here.
bool desktopkey(Device& d, SdlWindow& w, const SDL_Event& ev) {
    if (ev.type != SDL_KEYDOWN) return false;
    if (ownkey(d, w, ev.key)) return true;
    pausekey(d, ev.key);
    return false;
}

// A click (or a drag) in the strip during a pause, or at the final key,
// asks for the record at the time of the column under the mouse.
void stripclick(Device& d, const SdlWindow& w) {
    Console& c = d.con;
    if (!(c.paused || c.endseek) || !c.canseek || !w.pointing) return;
    double t = 0;
    if (!readout_time(d.title.readout, w.px, w.py, t)) return;
    c.seek = SeekAsk::attime;
    c.seektime = t;
}

// The workspace lies below the strip.
bool overworkspace(const Device& d, const SdlWindow& w) {
    const Readout& ro = d.title.readout;
    return w.pointing && ro.set && w.py > ro.scales.p->baserow;
}

// The wheel, a drag and a double-click over the workspace while the
// program takes views: another view of it.
void wheel(Device& d, const SdlWindow& w, int notches) {
    if (!d.con.canview || !overworkspace(d, w) || notches == 0) return;
    ViewAsk& v = d.con.view;
    v.asked = true;
    v.notches += notches;
    v.viewx = w.px;
    v.viewy = w.py;
}

void drag(Device& d, SdlWindow& w) {
    int px = w.px, py = w.py;
    bool was = w.dragging;
    w.dragging = overworkspace(d, w);
    if (!was || !w.dragging || !d.con.canview) {
        w.dragx = px;
        w.dragy = py;
        return;
    }
    if (px == w.dragx && py == w.dragy) return;
    ViewAsk& v = d.con.view;
    v.asked = true;
    v.dragx += px - w.dragx;
    v.dragy += py - w.dragy;
    w.dragx = px;
    w.dragy = py;
}

void doubleclick(Device& d, const SdlWindow& w) {
    if (!d.con.canview || !overworkspace(d, w)) return;
    d.con.view = ViewAsk{};
    d.con.view.asked = true;
    d.con.view.reset = true;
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
            if ((ev.motion.state & SDL_BUTTON_LMASK) != 0) {
                stripclick(d, w);
                drag(d, w);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            pointat(d, w, ev.button.x, ev.button.y);
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            stripclick(d, w);
            w.dragging = false;
            drag(d, w);
            if (ev.button.clicks == 2) doubleclick(d, w);
            break;
        case SDL_MOUSEBUTTONUP:
            w.dragging = false;
            break;
        case SDL_MOUSEWHEEL:
            wheel(d, w, ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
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

#ifdef _WIN32
// Windows gives neither the display's connection nor a file watch as a
// descriptor (both are -1 there): the window looks at the file between
// short waits for its events.
bool readable(int) { return false; }

void waitboth(Device& d, SdlWindow& w, int, int timeout_ms) { waitfor(d, w, timeout_ms); }
#else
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
#endif

// The drivers that show nothing: SDL falls back to them without a display,

}  // namespace sdlwin

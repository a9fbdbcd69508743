// The X connection under SDL's window: Xlib's error handlers replaced by
// ones that let the run end as closing the window does (see xwatch.h).
//
// An X error is only a message from the server; its handler may return, and
// marking the window lost there lets the program leave its loops and close
// the picture, the recording and the window in the usual order. A broken
// connection is different: Xlib's I/O error handler must not return (Xlib
// exits if it does), and SDL and Xlib are in the middle of a call whose
// state cannot be trusted any more. So that handler finishes the run from
// the program's own memory only (lostconnection: the recording completed
// and the snapshot written from the framebuffer, the message) and ends the
// process with _Exit, never touching the display, SDL or a stack frame
// above it again. It runs as a plain function call inside Xlib, not in a
// signal handler, so writing the files there is safe.
#include "platform/xwatch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "gfx/picture/language.h"

// Not device.h: Xlib has a type Screen of its own.

namespace {

Device* watched = nullptr;
void (*onlostfn)(Device&, const char*) = nullptr;  // the device's lostconnection
bool armed = false;
char lostwhy[96] = {};  // empty while the window stands
Window xwin = 0;  // the window's X id, 0 when the display is not X11
XErrorHandler xlibhandler = nullptr;
XIOErrorHandler xlibiohandler = nullptr;

const char* const DESTROYED = N_("von einem anderen Programm geschlossen");

void lose(const char* why) {
    if (lostwhy[0] == 0) std::snprintf(lostwhy, sizeof lostwhy, "%s", why);
}

int onerror(Display*, XErrorEvent* e) {
    if (!armed) return 0;
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        lose(tr(DESTROYED));
    } else {
        char why[96];
        std::snprintf(why, sizeof why, tr("X-Fehler %d bei Anfrage %d.%d"), e->error_code, e->request_code,
                      e->minor_code);
        lose(why);
    }
    return 0;
}

int onioerror(Display*) {
    const char* why = tr("die Verbindung zur Anzeige ist abgebrochen");
    if (watched != nullptr && onlostfn != nullptr)
        onlostfn(*watched, lostwhy[0] != 0 ? lostwhy : why);
    std::fprintf(stderr, tr("\nFenster verloren: %s\n"), why);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void xwatch_start(Device& d, void (*onlost)(Device&, const char*)) {
    watched = &d;
    onlostfn = onlost;
    armed = false;
    xwin = 0;
    lostwhy[0] = 0;
    xlibhandler = XSetErrorHandler(onerror);
    xlibiohandler = XSetIOErrorHandler(onioerror);
}

void xwatch_arm(SDL_Window* win) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11) {
        xwin = info.info.x11.window;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    armed = true;
}

void xwatch_event(const SDL_Event& ev) {
    const SDL_SysWMmsg* m = ev.syswm.msg;
    if (m == nullptr || m->subsystem != SDL_SYSWM_X11 || xwin == 0) return;
    const XEvent& x = m->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == xwin) lose(tr(DESTROYED));
}

const char* xwatch_lost() { return lostwhy[0] != 0 ? lostwhy : nullptr; }

void xwatch_disarm() { armed = false; }

void xwatch_stop() {
    if (watched == nullptr) return;
    XSetErrorHandler(xlibhandler);
    XSetIOErrorHandler(xlibiohandler);
    watched = nullptr;
    armed = false;
    xwin = 0;
}

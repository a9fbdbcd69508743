// Watches the X connection under SDL's window. Xlib ends a program at the
// first X error and at a broken connection, with an English line and no
// chance to finish its files; here instead an X error during the window's
// set-up is passed over (SDL tries the graphics card's GL first and falls
// back on its own), an X error later or the window's destruction by
// another program marks the window lost, and a broken connection ends the
// run through lostconnection (backend.h). On a display without X11
// (Wayland) nothing ever reaches the watch.
#pragma once
#include <SDL.h>

struct Device;

// Before SDL starts its video: the watch's handlers replace Xlib's, for d;
// a broken connection calls onlost (the device's lostconnection), which
// does not return.
void xwatch_start(Device& d, void (*onlost)(Device& d, const char* why));

// The window win is set up: from now on an X error or the destruction of
// win marks it lost. Asks SDL for the X events (SDL_SYSWMEVENT) to see the
// destruction even while no drawing touches the window.
void xwatch_arm(SDL_Window* win);

// An event of type SDL_SYSWMEVENT: the destruction of the window marks it
// lost.
void xwatch_event(const SDL_Event& ev);

// Why the window was lost, or nullptr while it stands.
const char* xwatch_lost();

// The window is being taken down: X errors are passed over again (a lost
// window gives some while SDL frees it).
void xwatch_disarm();

// After SDL_Quit: Xlib's own handlers again.
void xwatch_stop();

// The window's X11 parts (xwatch.h, sdlwm.h) on a system without X11
// (Windows): SDL reports a lost window there itself, and there is no
// display connection to wait on, so the window looks at a followed file
// between short waits for its events.
#include "platform/sdlwm.h"
#include "platform/xwatch.h"

void xwatch_start(Device&, void (*)(Device&, const char*)) {}
void xwatch_arm(SDL_Window*) {}
void xwatch_event(const SDL_Event&) {}
const char* xwatch_lost() { return nullptr; }
void xwatch_disarm() {}
void xwatch_stop() {}

int sdl_displayfd(SDL_Window*) { return -1; }

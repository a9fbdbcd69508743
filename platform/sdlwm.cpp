// The display connection of an SDL window (see sdlwm.h).
#include "platform/sdlwm.h"

#include <SDL.h>
#include <SDL_syswm.h>

int sdl_displayfd(SDL_Window* win) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)win;
#endif
    return -1;
}

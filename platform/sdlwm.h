// The connection of an SDL window to its display, for waiting on it together
// with other file descriptors. Apart from the window backend, since the
// system window headers it needs define names of their own (Screen, Window)
// that clash with the program's.
#pragma once

struct SDL_Window;

// The file descriptor of the X display's connection; -1 where the window
// is not on X11 (Wayland, the dummy driver).
int sdl_displayfd(SDL_Window* win);

// Pure pieces of the SDL window backend, kept apart from the window itself so
// that they can be checked without a display: the translation of SDL keyboard
// events into the PC key codes that getch delivers, and the window's scale.
#pragma once
#include <SDL.h>

#include <cstdint>

// Most codes one event can give: a text event holds at most 31 bytes of
// UTF-8, so at most 31 characters; an extended key gives two codes.
constexpr int SDLKEYMAX = 32;

// Writes the key codes the event stands for into out and returns how many.
// A character comes from SDL_TEXTINPUT, as the user's layout typed it: ASCII
// as itself, Latin-1 letters and signs in their code page 437 code, anything
// else not at all. SDL_KEYDOWN gives only the keys that type no text: Enter,
// Esc, Backspace, Tab, Ctrl+letter (1..26), and the function and cursor keys
// as 0 followed by their PC scan code. So a key never arrives twice.
int sdl_event_codes(const SDL_Event& ev, int16_t out[SDLKEYMAX]);

// The largest whole factor by which a picture of w x h fits into about 90 %
// of a desktop of dw x dh; 1 when even the picture itself does not fit or
// the desktop size is unknown (0).
int sdl_scale(int w, int h, int dw, int dh);

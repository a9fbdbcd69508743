// Pure pieces of the SDL window backend, kept apart from the window itself so
// that they can be checked without a display: the translation of SDL keyboard
// events into the PC key codes that getch delivers, and the window's size and
// scaling.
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

// The size a window of a picture of w x h opens at in a free area of aw x ah
// (the usable desktop without the window's decorations): the largest whole
// factor of the picture that fits; where even the picture itself does not
// fit, the largest size of its aspect that does. The picture's own size
// when the area is unknown (0).
void sdl_fit(int w, int h, int aw, int ah, int& fw, int& fh);

// How a picture of w x h is shown in an output of ow x oh: always whole,
// with its aspect kept, centred. At a whole factor k pixel for pixel
// (whole); between whole factors enlarged by the largest whole factor k that
// fits and then smoothly to the size (sharp); below 1:1 shrunk by averaging
// (smooth, k = 0). Not at a whole factor, an output within a pixel of the
// picture's aspect is filled entirely.
enum class SdlScaling { whole, sharp, smooth };
struct SdlView {
    int x, y, w, h;  // where the picture goes, in output pixels
    int k;
    SdlScaling how;
};
SdlView sdl_view(int w, int h, int ow, int oh);

// Recording the screen as an animated GIF with the 16-colour palette. The
// caller hands over the screen together with the time of the animation in
// milliseconds; each frame holds only the rectangle that changed since the
// frame before and lasts until the next one begins. The file is written as
// the run goes on and is a complete, playable GIF after every frame, so a
// run that ends in any way leaves a picture that plays.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/screen.h"

struct Recording;

// Frames follow each other no closer than this in the animation.
constexpr int64_t REC_FRAME_MS = 40;
// How long the picture stands in the animation while the program waits for
// a key.
constexpr int64_t REC_HOLD_MS = 1000;

// Starts the file for path for a screen of the size of s: made beside the
// target, it replaces what was there only once it holds its first frame
// (a device or FIFO at path is written into; see gfx/picture/safefile.h).
// Returns null with a short reason in why when it cannot.
Recording* rec_open(Screen& s, const char* path, std::string& why);

// The animation has reached ms: takes the screen as a frame when the last
// one began at least REC_FRAME_MS before and the screen has changed.
// False with a reason when the file cannot be written any more.
bool rec_tick(Recording& r, Screen& s, int64_t ms, std::string& why);

// The program waits for a key at ms: the screen must be in a frame. A frame
// begun less than REC_FRAME_MS before takes the changes instead of a new
// one. changed tells whether the screen differed from the last frame.
bool rec_hold(Recording& r, Screen& s, int64_t ms, bool& changed, std::string& why);

// Ends the animation at ms: a screen changed since the last frame gets a
// last frame that stands for REC_HOLD_MS, as at a key wait; then the file
// is completed and closed, and r is freed whatever the outcome.
bool rec_close(Recording* r, Screen& s, int64_t ms, std::string& why);

// Frees r without completing anything more; the file keeps the frames
// written so far, or goes (and an older file stays) when it has none.
void rec_drop(Recording* r);

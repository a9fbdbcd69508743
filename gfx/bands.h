// Drawing on worker threads in horizontal bands of the screen. While bands
// are on, line and putpixel only queue what they would draw; every worker
// owns a band of rows and draws every queued command in order, clipped to
// its rows. So each pixel receives the same colours in the same order as
// when drawn at once, and the picture is the same byte for byte.
//
// Whatever reads the pixels, or draws anything else, settles first: it
// waits until everything queued is drawn. The drawing primitives of the
// screen do that themselves; code that reads Screen::pix directly calls
// settle.
#pragma once
#include <cstdint>

#include "gfx/screen.h"

// Queues the screen's lines and pixels from now on, to be drawn by
// worker threads (at least 1). The threads start only once so much has
// been drawn without a settle that they are worth it; until then the
// lines are drawn at once, as without bands.
// longrun: the queue's memory is taken at once, for a run without end
// (following a file) whose memory should not grow while it runs.
void bandson(Screen& s, int workers, bool longrun = false);
// Draws what is queued and ends the queueing; the threads wait for the
// next bandson.
void bandsoff(Screen& s);
// Returns once every queued command has been drawn.
void settle(const Screen& s);

// For line, polyline, strokes and putpixel (line.cpp, screen.cpp): the
// commands queued (true), or to be drawn at once by the caller (false).
bool bandline(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
bool bandpixel(Screen& s, int16_t x, int16_t y, uint8_t colour);
bool bandpolyline(Screen& s, const int16_t* xy, int n);
bool bandstrokes(Screen& s, const Stroke* k, int n);

// For tests: whether the worker threads of the queue have started.
bool bandsthreads();

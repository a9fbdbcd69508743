// Drawing and playback of one file: the static scene, the record-by-record
// playback with its keys, and the end of playback (periodic closure or
// replay, final key, repeat).
#pragma once

#include "viewer/run.h"

// Draws everything of the file's picture that does not move, reading the
// obstacle block and the start configuration on the way.
void drawscene(Run& r);

// Plays the records after the start key until the data ends or 'q'.
void playback(Run& r);

// The start of a playback after its start key: the state set up anew, the
// first record read ahead, the start prompt taken away. A file that starts
// anew in follow mode goes on from here without a start key.
void playanew(Run& r);

// What the playback takes from the first record before drawing it: the
// first cost and measure rows and the tip of the first record.
void takefirst(Run& r);

// Follow mode (follow.cpp). The next complete record, waiting for the file
// to grow where the data end; poll is the record loop's key poll, made once
// per wait of at most 20 ms. A file replaced or cut short under its name
// starts anew: its scene is drawn over the picture and the playback goes on
// with its records. False when the playback ends: 'q', a closed window, a
// used-up key script (headless), or data that end for good.
bool followrecord(Run& r, void (*poll)(Run&));

// Stops watching the file once its cycle is over.
void followend(Run& r);

// Closes or replays a periodic file, then waits for the final key. True
// when the file is to be drawn again (key 'w'; the head is re-read).
bool endplayback(Run& r);

// The arm through the anz points of P in the current colour; the current
// position ends at the tip.
void drawarm(Run& r, const double (*P)[2]);

// The same for an arm already mapped to screen points.
void drawpoints(Run& r, const Pt* pts);

// Pen moves that leave out what would run to or from a point without a
// screen position.
void penmove(Run& r, Pt p);
void penline(Run& r, Pt p);
void segment(Run& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Screen point of the tip of P, or no position for an arm without points.
Pt tipof(const Run& r, const double (*P)[2]);

// The pixel at the tip of P in colsys.
void tippixel(Run& r, const double (*P)[2]);

// Reads one key; the second code of an extended key is dropped.
int16_t readkey(Device& d);

// A digit key d sets the delay per record to wf * d * d milliseconds;
// false for any other key.
bool digitkey(Run& r, int16_t g);

// Drawing and playback of one file: the static scene, the record-by-record
// playback with its keys, and the end of playback (periodic closure or
// replay, final key, repeat).
#pragma once

#include "scene/state.h"

// How the playback of a file goes on after a step of it.
enum class Next : uint8_t {
    on,      // after playback: on to its end; after the end: the file is done
    repeat,  // the file is drawn again
    gone,    // the keyboard is gone: the run ends where it stands
};

// Draws everything of the file's picture that does not move, reading the
// obstacle block and the start configuration on the way.
void drawscene(Scene& st);

// Plays the records after the start key until the data ends or 'q'. When
// the keyboard goes away it stops at once, at the start key before the
// prompt is taken away.
Next playback(Scene& st);

// The record loop of a playback, from the record on the screen on: after
// the start key, or again after a seek at the final key went back into the
// run.
Next playrecords(Scene& st);

// The two steps of the playback between its keys and its reading, for the
// benchmarks: the start (the first record pre-read and the file put back
// before it), and one record that readrecord has just read.
void startplayback(Scene& st);
void playrecord(Scene& st);

// The start of a playback after its start key: the state set up anew, the
// first record read ahead, the start prompt taken away. A file that starts
// anew in follow mode goes on from here without a start key.
void playanew(Scene& st);

// What the playback takes from the first record before drawing it: the
// first cost and measure rows and the tip of the first record.
void takefirst(Scene& st);

// What the follow mode's reading hands the record loop.
enum class FollowRead : uint8_t {
    record,  // a complete record is there to be drawn
    end,     // the playback ends: 'q', a used-up key script, data that end for good
    seek,    // a seek was asked for in a pause while the reading waited
    gone,    // the keyboard is gone: the run ends where it stands
};

// Follow mode (follow.cpp). The next complete record, waiting for the file
// to grow where the data end; while it waits, the record loop's key poll is
// made once per wait of at most 20 ms. A file replaced or cut short under
// its name starts anew: its scene is drawn over the picture and the
// playback goes on with its records.
FollowRead followrecord(Scene& st);

// Follow mode, before a file is shown: waits while nothing lies at the name
// or its head, obstacle block and start configuration are not complete,
// with the record loop's key poll once per wait. record once it can be
// read (or something that cannot be read lies there), end at 'q' or when no
// key can come any more, gone when the keyboard is gone. The file is left
// open at its start.
FollowRead awaitfile(Scene& st, const char* name);

// Stops watching the file once its cycle is over.
void followend(Scene& st);

// Closes or replays a periodic file, then waits for the final key. Repeat
// for the key 'w' (the head is re-read), else on or gone.
Next endplayback(Scene& st);

// --fit (fit.cpp). fitfile reads the records once from where the stream
// stands (behind the start configuration) and back, and sets the scales of
// the scene to the fit of the start configuration, the obstacle and every
// arm, and the strip's time to the last record's where that lies past
// tmax. fitleaves: a point of the arm P lies outside the workspace.
void fitfile(Scene& st);
bool fitleaves(const Scene& st, const double (*P)[2]);

// Following a file with --fit: where the record just read leaves the
// workspace or runs past the strip's time axis, the picture is fitted anew to what the file holds now and
// played again up to that record, which is then drawn. True then; false
// (nothing done) when the record fits.
bool fitagain(Scene& st);

// Zoom and pan in the window (fit.cpp): the view the mouse asked for, if it
// did: the workspace's scale and origin changed (the wheel about the pixel
// under the mouse, a drag, a double-click back to the file's own scale),
// the picture drawn anew at them and played again up to the current
// record. True when it asked. Only for the first file of the picture.
bool viewasked(Scene& st);

// The two halves of viewasked: newview takes the view asked for and sets
// the scales to it (true when the picture must be drawn anew); drawagain
// draws the picture anew at the scales in force and plays the records
// again up to record target, as the playback went.
bool newview(Scene& st);
void drawagain(Scene& st, int32_t target);

// Seeking in a pause (seek.cpp). seekbase keeps what the records are
// played again from, at the start of a playback's records. The changes of
// the keep interval ('c') are the run's history: seekkeep notes one made at
// the current record (forgetting those made at it and after it before a
// seek back), seekkeepfor puts in force the ones noted for the record about
// to be drawn, so that records drawn again after a seek back are drawn as
// they were. seekto shows the picture the playback draws at record target
// (counted from 1): played again from the start of the records when it
// lies before the current one, else played on, either way without delays
// and without showing the records between. It stops early where the data
// end. False when the playback has no base to seek from.
void seekbase(Scene& st);
void seekkeep(Scene& st);
void seekkeepfor(Scene& st);
bool seekto(Scene& st, int32_t target);

// Carries out the seek asked for in a pause, if one is: the record before,
// the first, the last one read (following a file: the newest complete
// one), or the record at the time clicked in the strip. True when one was.
bool seekasked(Scene& st);

// The record drawn at time t of the playback, counted from 1 (at least 1).
int32_t recordattime(const Scene& st, double t);

// The arm through the anz points of P in the current colour; the current
// position ends at the tip.
void drawarm(Scene& st, const double (*P)[2]);

// The same for an arm already mapped to screen points.
void drawpoints(Scene& st, const Pt* pts);

// Pen moves that leave out what would run to or from a point without a
// screen position.
void penmove(Scene& st, Pt p);
void penline(Scene& st, Pt p);
void segment(Scene& st, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// --clean: the line from a to b drawn into the layer under the arms too,
// in colour and line pattern, where both have a screen position; and an arm painted over
// with what the layer holds beneath it, else the background.
void layerline(Scene& st, Pt a, Pt b, int16_t colour, uint16_t pattern = LINE_SOLID);
void erasepoints(Scene& st, const Pt* pts);
void erasearm(Scene& st, const double (*P)[2]);

// Screen point of the tip of P, or no position for an arm without points.
Pt tipof(const Scene& st, const double (*P)[2]);

// The pixel at the tip of P in colarm, the mark of the arm's tip over the
// tip path; none over a dashed or dotted path.
void tippixel(Scene& st, const double (*P)[2]);
void tipmark(Scene& st, Pt tip);

// The file's entry in the legend of a comparison (legend.cpp); the first
// file also counts the files the legend has no room for.
void drawlegend(Scene& st);

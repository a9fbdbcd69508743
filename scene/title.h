// The texts of the window title and of the status line below the picture:
// the program and the file, what the program does, what the keys do then,
// composed here and handed to the platform, which shows them with the
// record, the values under the mouse and the picture written.
#pragma once
#include <string>

#include "platform/device.h"

// What the program waits for or does.
enum class Phase : uint8_t { none, start, playing, replay, finalkey };

// The title before any file: the program's name (d.cfg.program) and the
// words the window puts around the record, the pause, the wait for a
// followed file and the picture written.
void title_start(Device& d);

// Names the file being shown (its last path part goes into the title).
void title_file(Device& d, const char* filename);

// What the program does now: waiting for the start key, playing,
// replaying a periodic motion, waiting for the final key (with whether 's'
// saves, whether another file follows, and whether 'q' stopped the
// playback before the file's end). The start of a playback forgets the
// record and the picture written before.
void title_phase(Device& d, Phase phase, bool cansave = false, bool nextfile = false, bool stopped = false);

// What the follow mode says of its file ("" for nothing): that it waits
// for the file itself, or why the following ended.
void title_note(Device& d, const char* note);

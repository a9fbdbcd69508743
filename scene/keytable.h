// What a key does, in one table over the four places a file's playback
// reads keys: the start key, the poll before each record, the poll of the
// periodic replay and the final key. Reading a key and looking it up are
// here; what an action changes is done where the phase is played.
#pragma once
#include <cstdint>

#include "scene/state.h"

enum class KeyPhase : uint8_t {
    start,      // the start key, before the first record
    record,     // the poll before each record
    replay,     // the poll before each pass of the periodic replay
    final,      // the final key of a program without picture export, and
                // the key after a saved picture
    finalsave,  // the final key of a program with picture export
};

enum class KeyAction : uint8_t {
    none,    // no effect: the start key starts, a poll ignores the key
    quit,    // ends the playback; in the replay, leaves it
    erase,   // erase mode for this playback
    toggle,  // switches between the keep interval and erase mode
    delay,   // the digit sets the delay per record
    save,    // saves the picture, then waits for another final key
    repeat,  // draws the file again
    end,     // ends the file
    gone,    // the keyboard is gone: the run ends where it stands
    view,    // no key: the mouse asked for another view at the final key
};

// The action of key code g (KEY_CLOSED for a keyboard that is gone, 0 for
// an extended key) in phase ph.
KeyAction keyaction(KeyPhase ph, int16_t g);

// Reads one key, blocking, and gives its action. The second code of an
// extended key is dropped; the code read is kept in pl.gchar. A read at
// which the keyboard went away counts as the key KEY_CLOSED, whatever code
// it brought. A read that gave way to another view (KEY_VIEW) reads no key
// and gives KeyAction::view.
KeyAction takekey(Scene& st, KeyPhase ph);

// The key poll: the action of the key waiting, or none when no key waits.
KeyAction pollkey(Scene& st, KeyPhase ph);

// Carries out what a key does to the playback state: quit, erase, toggle,
// or the delay of the digit in pl.gchar (wf * d * d milliseconds). Other
// actions belong to their phase and change nothing here.
void playkey(Scene& st, KeyAction a);

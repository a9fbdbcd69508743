// The keyboard: a key script typed on the program's behalf, and the buffer of
// keys typed by the user in a window. A key is one code 1..255, or for an
// extended key (function and cursor keys) 0 followed by its PC scan code.
//
// Script syntax: tokens separated by white space. A one-character token is
// that character's code; a longer token names a key (space, enter, esc, tab,
// backspace, f1..f10, up, down, left, right, home, end, pgup, pgdn, ins, del).
// A token may end in @N (N >= 1): the key is typed while the program runs on
// its own and waits in the buffer from the N-th kbhit poll on, counted since
// the program last waited at a blocking read. A key without @N waits for the
// next blocking read and polls do not see it.
//
// The token pause is the window's Pause key, which the program never sees:
// seen by a poll (pause@N), it holds the playback there as in a window.
// During the pause the keys that follow are typed one after another,
// whatever their @N: pause again is a step of one record, left, right,
// home and end step and seek as in the window, and any other key ends the
// pause and is the program's, seen by the poll that held.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScriptKey {
    int16_t code;   // 1..255, or 0 for an extended key
    int16_t scan;   // scan code of an extended key, else 0
    int32_t at;     // poll from which it waits in the buffer; 0 for none
};

constexpr int KEYBUFSIZE = 64;

// The scan of the script key pause: no PC scan code, no key of the program.
constexpr int16_t SCAN_PAUSE = 256;
// The PC scan codes of the keys that step and seek in a pause.
constexpr int16_t SCAN_HOME = 71, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79;

struct Keyboard {
    std::vector<ScriptKey> script;  // parsed once at start-up
    size_t next = 0;                // first script key not yet taken
    int32_t polls = 0;              // kbhit polls since the last blocking wait
    int16_t second = -1;            // pending scan code of an extended key
    int16_t buf[KEYBUFSIZE];        // keys the user typed (ring buffer)
    int head = 0, count = 0;
};

// Parses a key script. On an unknown key name or a bad N returns false with
// a message naming the token in why.
bool parsekeys(const std::string& text, std::vector<ScriptKey>& out, std::string& why);

// Reads a key script from a file, for a script too long for the
// environment. On a file that cannot be read, or one longer than
// KEYFILE_MAX bytes (a device or FIFO without end), returns false with a
// German message naming the file in why.
constexpr size_t KEYFILE_MAX = size_t{64} << 20;
bool readkeyfile(const char* path, std::string& text, std::string& why);

// Puts a typed key into the user's buffer (0 and scan for an extended key);
// a full buffer drops it, as a PC keyboard buffer does.
void pushkey(Keyboard& kb, int16_t code, int16_t scan);

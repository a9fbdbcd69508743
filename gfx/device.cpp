// The graphics device: start-up and shut-down of the screen and the console
// services over the key script and the user's keyboard. Headless, the screen
// lives only in memory and delays return at once; in a window the backend
// shows the screen and delivers the keys.
#include "gfx/device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "gfx/backend.h"
#include "gfx/picfile.h"

namespace {

bool windowed(const Device& d) { return d.cfg.kind == ScreenKind::window; }

bool scriptleft(const Keyboard& kb) { return kb.next < kb.script.size(); }

// A tagged script key is in the buffer once its poll has come.
bool scriptvisible(const Keyboard& kb) {
    if (!scriptleft(kb)) return false;
    const ScriptKey& k = kb.script[kb.next];
    return k.at > 0 && kb.polls >= k.at;
}

int16_t takescript(Keyboard& kb) {
    const ScriptKey& k = kb.script[kb.next++];
    if (k.code == 0) kb.second = k.scan;
    return k.code;
}

int16_t takebuffer(Keyboard& kb) {
    int16_t c = kb.buf[kb.head];
    kb.head = (kb.head + 1) % KEYBUFSIZE;
    --kb.count;
    return c;
}

// Blocks in the window until the user types a key or closes the window.
int16_t waitforkey(Device& d) {
    while (!d.closed && d.kb.count == 0) win_waitevent(d, -1);
    if (d.closed) return KEY_CLOSED;
    return takebuffer(d.kb);
}

}  // namespace

bool config_from_env(DeviceConfig& cfg, std::string& why) {
    const char* kind = std::getenv("ARMPLOT_SCREEN");
    std::string k = kind ? kind : "";
    if (k.empty() || k == "window") {
        cfg.kind = ScreenKind::window;
    } else if (k == "headless") {
        cfg.kind = ScreenKind::headless;
    } else {
        why = "ARMPLOT_SCREEN: unbekannter Wert '" + k + "' (erlaubt: window, headless)";
        return false;
    }
    const char* keys = std::getenv("ARMPLOT_KEYS");
    cfg.keys = keys ? keys : "";
    const char* snap = std::getenv("ARMPLOT_SNAPSHOT");
    cfg.snapshot = snap ? snap : "";
    return true;
}

bool initgraph(Device& d, int16_t width, int16_t height, std::string& why) {
    d.kb = Keyboard{};
    d.closed = false;
    if (!parsekeys(d.cfg.keys, d.kb.script, why)) return false;
    screen_init(d.scr, width, height);
    if (windowed(d) && !win_open(d, why)) return false;
    d.open = true;
    return true;
}

void closegraph(Device& d) {
    if (!d.open) return;
    if (!d.cfg.snapshot.empty()) {
        std::string why;
        if (!write_picture(d.scr, d.cfg.snapshot.c_str(), why))
            std::fprintf(stderr, "\nSchnappschuss %s kann nicht geschrieben werden: %s\n",
                         d.cfg.snapshot.c_str(), why.c_str());
    }
    if (windowed(d)) win_close(d);
    d.open = false;
}

void settitle(Device& d, const char* filename) {
    d.title = filename;
    if (d.open && windowed(d)) win_settitle(d);
}

int16_t getch(Device& d) {
    Keyboard& kb = d.kb;
    if (d.closed) return KEY_CLOSED;
    if (kb.second >= 0) {
        int16_t c = kb.second;
        kb.second = -1;
        return c;
    }
    // Keys already waiting are taken without waiting.
    if (scriptvisible(kb)) return takescript(kb);
    if (kb.count > 0) return takebuffer(kb);
    // A blocking read: the poll count starts anew.
    kb.polls = 0;
    if (scriptleft(kb)) {
        if (windowed(d)) win_pump(d, true);
        return takescript(kb);
    }
    if (windowed(d)) return waitforkey(d);
    d.closed = true;  // a used-up script is a keyboard that is gone
    return KEY_CLOSED;
}

int kbhit(Device& d) {
    Keyboard& kb = d.kb;
    if (d.closed || kb.second >= 0) return 1;
    ++kb.polls;
    if (windowed(d)) {
        win_pump(d, false);
        if (d.closed) return 1;
    }
    return scriptvisible(kb) || kb.count > 0;
}

void delay(Device& d, uint16_t ms) {
    if (!windowed(d) || ms == 0) return;
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(ms);
    while (!d.closed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now());
        if (left.count() <= 0) break;
        win_waitevent(d, static_cast<int>(left.count()));
    }
}

bool nokeyahead(Device& d) {
    if (windowed(d)) return d.closed;
    const Keyboard& kb = d.kb;
    if (d.closed) return true;
    if (kb.second >= 0) return false;
    return !scriptleft(kb) || kb.script[kb.next].at == 0;
}

// The console services over the key script and the keyboard buffer
// (getch, kbhit, delay), the hold of a pause with its steps, and the wait
// for a followed file to change. In a window the window's events are
// handled meanwhile.
#include <algorithm>
#include <chrono>

#include "platform/backend.h"
#include "platform/devicejobs.h"
#include "platform/watch.h"

using namespace devicejobs;

namespace devicejobs {

// The window's event pump, and then what the window's own keys asked for.
void pump(Device& d, bool force) {
    if (d.backend) d.backend->pump(d, force);
    windowrequests(d);
}

void waitevent(Device& d, int timeout_ms) {
    if (d.backend) d.backend->waitevent(d, timeout_ms);
    windowrequests(d);
}

}  // namespace devicejobs

namespace {

// In a window a wait for a file's change lasts at most this long
// (milliseconds), unless the file changes or an event comes first.
constexpr int WINDOW_WAIT_MS = 100;

bool scriptleft(const Keyboard& kb) { return kb.next < kb.script.size(); }

bool pausescript(const ScriptKey& k) { return k.code == 0 && k.scan == SCAN_PAUSE; }

// A pause key of the script: the pause begins, or in a pause a step.
void scriptpause(Console& c) {
    ++c.kb.next;
    if (c.paused) ++c.steps;
    c.paused = true;
}

// One key of the script typed during a pause, as the window takes it: a
// step, a seek, or the key that ends the pause, which stays for the
// program and is seen by the poll that held. A used-up script is a
// keyboard that is gone.
void scriptpausekey(Device& d) {
    Console& c = d.con;
    Keyboard& kb = c.kb;
    if (!scriptleft(kb)) {
        c.closed = true;
        return;
    }
    ScriptKey& k = kb.script[kb.next];
    if (pausescript(k)) {
        scriptpause(c);
        return;
    }
    if (c.canseek && k.code == 0) {
        SeekAsk ask = k.scan == SCAN_LEFT ? SeekAsk::back
                      : k.scan == SCAN_HOME ? SeekAsk::first
                      : k.scan == SCAN_END  ? SeekAsk::last
                                            : SeekAsk::none;
        if (ask != SeekAsk::none || k.scan == SCAN_RIGHT) {
            ++kb.next;
            if (ask == SeekAsk::none) ++c.steps;
            c.seek = ask;
            return;
        }
    }
    if (k.at == 0 || k.at > kb.polls) k.at = kb.polls > 0 ? kb.polls : 1;
    c.paused = false;
}

// Holds the program while Pause is in force, until the pause ends, a step
// or a seek is asked for; the hold is no time of the animation. A step lets
// the program on with the pause still in force; so does a seek, which the
// program carries out before it holds again. Headless the script's keys
// are the window's.
void holdpause(Device& d) {
    Console& c = d.con;
    if (!c.paused) return;
    int64_t at = animnow(d);
    while (c.paused && c.steps == 0 && c.seek == SeekAsk::none && !c.view.asked && !c.closed) {
        if (windowed(d))
            waitevent(d, -1);
        else
            scriptpausekey(d);
    }
    if (c.closed || !c.paused) {
        c.paused = false;
        c.steps = 0;
    } else if (c.seek == SeekAsk::none && !c.view.asked) {
        --c.steps;
        c.stepping = true;
    }
    setclock(d, at);
}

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

bool viewasked(const Console& c) {
    return (c.canview && c.view.asked) || (c.endseek && c.seek != SeekAsk::none);
}

// Blocks in the window until the user types a key or closes the window, or
// asks for another view while the program takes one, or for a seek at the
// final key.
int16_t waitforkey(Device& d) {
    while (!d.con.closed && d.con.kb.count == 0 && !viewasked(d.con)) waitevent(d, -1);
    if (d.con.closed) return KEY_CLOSED;
    if (d.con.kb.count == 0) return KEY_VIEW;
    return takebuffer(d.con.kb);
}

// The key poll; endstep: a step under way ends at this poll, so that the
// pause holds here again.
int keypoll(Device& d, bool endstep) {
    Keyboard& kb = d.con.kb;
    if (d.con.closed || kb.second >= 0) return 1;
    ++kb.polls;
    if (windowed(d)) pump(d, false);
    // Headless the script's pause keys are seen by the polls.
    while (!windowed(d) && scriptvisible(kb) && pausescript(kb.script[kb.next])) scriptpause(d.con);
    if (windowed(d) || d.con.paused) {
        if (endstep) d.con.stepping = false;
        if (!d.con.stepping) holdpause(d);
        if (d.con.closed) return 1;
    }
    return scriptvisible(kb) || kb.count > 0;
}

}  // namespace

bool waitchange(Device& d, FileWatch& w, int ms) {
    if (!windowed(d)) return watchwait(w, ms);
    // Keys and the window's events end the wait at once, so in a window it
    // may last longer: the fewer turns, the less the waiting costs. Without
    // notification the file is looked at after ms, as headless.
    int wait = w.fd >= 0 ? std::max(ms, WINDOW_WAIT_MS) : ms;
    bool ready = d.backend != nullptr && d.backend->waitfd(d, w.fd, wait);
    windowrequests(d);
    return ready && watchtake(w);
}

int16_t getch(Device& d) {
    Keyboard& kb = d.con.kb;
    if (d.con.closed) return KEY_CLOSED;
    if (kb.second >= 0) {
        int16_t c = kb.second;
        kb.second = -1;
        return c;
    }
    // A pause key of the script before a blocking read is no key of the
    // program, and the key read ends the pause, as in the window.
    while (scriptleft(kb) && pausescript(kb.script[kb.next])) ++kb.next;
    if (!windowed(d)) {
        d.con.paused = false;
        d.con.steps = 0;
    }
    // Keys already waiting are taken without waiting.
    if (scriptvisible(kb)) return takescript(kb);
    if (kb.count > 0) return takebuffer(kb);
    // A blocking read: the poll count starts anew. However long it waits,
    // the animation holds the picture for a second.
    kb.polls = 0;
    int64_t after = keywait(d);
    if (scriptleft(kb)) {
        if (windowed(d)) pump(d, true);
        setclock(d, after);
        return takescript(kb);
    }
    if (windowed(d)) {
        int16_t c = waitforkey(d);
        setclock(d, after);
        return c;
    }
    d.con.closed = true;  // a used-up script is a keyboard that is gone
    setclock(d, after);
    return KEY_CLOSED;
}

int kbhit(Device& d) { return keypoll(d, true); }

int kbhitwaiting(Device& d) { return keypoll(d, false); }

void delay(Device& d, uint16_t ms) {
    if (windowed(d) && !d.con.stepping) holdpause(d);
    recordtick(d);
    if (!windowed(d)) {
        d.clock.runms += ms != 0 ? ms : HEADLESS_RECORD_MS;
        return;
    }
    if (ms == 0) return;
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(ms);
    // Waits in whole milliseconds, rounded up, until the time is really
    // over: a delay never returns early.
    while (!d.con.closed) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - clock::now());
        if (left.count() <= 0) break;
        waitevent(d, static_cast<int>((left.count() + 999) / 1000));
    }
}

bool keysusedup(Device& d) {
    if (windowed(d) || d.con.closed) return d.con.closed;
    return d.con.kb.second < 0 && !scriptleft(d.con.kb);
}

void setseekable(Device& d, bool on) {
    d.con.canseek = on;
    if (!on) d.con.seek = SeekAsk::none;
    setviewable(d, on);
}

void setendseek(Device& d, bool on) {
    d.con.endseek = on;
    d.con.canseek = on;
    if (!on) d.con.seek = SeekAsk::none;
}

void setviewable(Device& d, bool on) {
    d.con.canview = on;
    if (!on) d.con.view = ViewAsk{};
}

ViewAsk takeview(Device& d) {
    ViewAsk v = d.con.view;
    d.con.view = ViewAsk{};
    return v;
}

bool canpause(const Device& d) {
    if (windowed(d)) return true;
    for (const ScriptKey& k : d.con.kb.script)
        if (pausescript(k)) return true;
    return false;
}

bool seekpending(const Device& d) { return d.con.seek != SeekAsk::none; }

bool viewpending(const Device& d) { return d.con.view.asked; }

SeekAsk takeseek(Device& d, double& t) {
    SeekAsk a = d.con.seek;
    t = d.con.seektime;
    d.con.seek = SeekAsk::none;
    return a;
}

bool nokeyahead(Device& d) {
    if (windowed(d)) return d.con.closed;
    const Keyboard& kb = d.con.kb;
    if (d.con.closed) return true;
    if (kb.second >= 0) return false;
    return !scriptleft(kb) || kb.script[kb.next].at == 0;
}

// The graphics device: start-up and shut-down of the screen and the console
// services over the key script and the user's keyboard. Headless, the screen
// lives only in memory and delays return at once; in a window the backend
// shows the screen and delivers the keys. The device also keeps the clock of
// the recording and takes its frames, and does what the window's own keys
// ask for (Pause and its steps, Print Screen and F12), and keeps what the
// window title and the values under the mouse need.
#include "platform/device.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/backend.h"
#include "platform/watch.h"
#include "gfx/picture/picfile.h"
#include "gfx/picture/record.h"
#include "gfx/picture/safefile.h"

namespace {

// In a window a wait for a file's change lasts at most this long
// (milliseconds), unless the file changes or an event comes first.
constexpr int WINDOW_WAIT_MS = 100;

// Headless, a delay of 0 counts as this much time of the animation, so that
// a run at full speed plays at about 50 records a second.
constexpr int64_t HEADLESS_RECORD_MS = 20;

bool windowed(const Device& d) { return d.cfg.kind == ScreenKind::window; }

int64_t steadyms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The slowest recording: a thousand times slower than the run. Slower ones
// would stretch every record into minutes of frames that change nothing.
constexpr double MINSPEED = 0.001;

// The time of the run since the clock was last set: headless the sum of
// the delays, in a window the real time.
int64_t runsince(const Device& d) { return windowed(d) ? steadyms() - d.clock.realms : d.clock.runms; }

// The time of the animation: the run's time since the clock was set,
// divided by the recording speed, after the moment it was set to. Waits
// for a key and pauses set the clock anew and so are left out.
int64_t animnow(const Device& d) {
    int64_t run = runsince(d);
    if (d.cfg.recordspeed != 1) run = static_cast<int64_t>(static_cast<double>(run) / d.cfg.recordspeed);
    return d.clock.animms + run;
}

// Sets the animation to ms from now on; time of the run that passed before
// is left out.
void setclock(Device& d, int64_t ms) {
    d.clock.animms = ms;
    d.clock.realms = steadyms();
    d.clock.runms = 0;
}

// ARMPLOT_RECORD_SPEED: a number with a decimal point, from MINSPEED on;
// unset or empty is 1, as an empty value of the other variables is their
// default.
bool readspeed(const char* text, double& speed, std::string& why) {
    speed = 1;
    std::string_view v = text ? text : "";
    if (v.empty()) return true;
    double f = 0;
    auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (err == std::errc{} && end == v.data() + v.size() && std::isfinite(f) && f >= MINSPEED) {
        speed = f;
        return true;
    }
    why = "ARMPLOT_RECORD_SPEED: ungültiger Wert '" + std::string(v) +
          "' (erlaubt: eine Zahl ab 0.001, wie 10 für zehnmal so schnell oder 0.5 für halb so schnell)";
    return false;
}

void sayrecordingoff(Device& d, const std::string& why) {
    d.outfailed = true;
    std::fprintf(stderr, "\nAufnahme %s kann nicht geschrieben werden: %s; es geht ohne Aufnahme weiter\n",
                 d.cfg.record.c_str(), why.c_str());
}

void stoprecording(Device& d, const std::string& why) {
    sayrecordingoff(d, why);
    rec_drop(d.clock.rec);
    d.clock.rec = nullptr;
}

void startrecording(Device& d) {
    setclock(d, 0);
    if (d.cfg.record.empty()) return;
    std::string why;
    d.clock.rec = rec_open(d.scr, d.cfg.record.c_str(), why);
    if (d.clock.rec == nullptr) sayrecordingoff(d, why);
}

void finishrecording(Device& d) {
    if (d.clock.rec == nullptr) return;
    std::string why;
    if (!rec_close(d.clock.rec, d.scr, animnow(d), why)) {
        d.outfailed = true;
        std::fprintf(stderr, "\nAufnahme %s kann nicht abgeschlossen werden: %s\n", d.cfg.record.c_str(),
                     why.c_str());
    }
    d.clock.rec = nullptr;
}

// A frame when one is due.
void recordtick(Device& d) {
    if (d.clock.rec == nullptr) return;
    std::string why;
    if (!rec_tick(*d.clock.rec, d.scr, animnow(d), why)) stoprecording(d, why);
}

// The program is about to wait for a key: the picture goes into a frame
// that stands for a second. Returns the time of the animation after it.
int64_t keywait(Device& d) {
    int64_t now = animnow(d);
    std::string why;
    bool changed = false;
    if (d.clock.rec != nullptr && !rec_hold(*d.clock.rec, d.scr, now, changed, why)) stoprecording(d, why);
    return now + REC_HOLD_MS;
}

// The window's event pump, and then what the window's own keys asked for.
void pump(Device& d, bool force) {
    if (d.backend) d.backend->pump(d, force);
    windowrequests(d);
}

void waitevent(Device& d, int timeout_ms) {
    if (d.backend) d.backend->waitevent(d, timeout_ms);
    windowrequests(d);
}

// Holds the program while Pause is in force, until the pause ends or a
// step is asked for; the hold is no time of the animation. A step lets the
// program on with the pause still in force.
void holdpause(Device& d) {
    if (!d.con.paused) return;
    int64_t at = animnow(d);
    while (d.con.paused && d.con.steps == 0 && !d.con.closed) waitevent(d, -1);
    if (d.con.paused && d.con.steps > 0 && !d.con.closed) {
        --d.con.steps;
        d.con.stepping = true;
    } else {
        d.con.paused = false;
        d.con.steps = 0;
    }
    setclock(d, at);
}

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

// Finds the window backend on the first window, then opens the window.
bool openwindow(Device& d, std::string& why) {
    if (d.backend == nullptr) d.backend = window_backend(d, why);
    d.onlostconnection = lostconnection;
    return d.backend != nullptr && d.backend->open(d, why);
}

// Blocks in the window until the user types a key or closes the window.
int16_t waitforkey(Device& d) {
    while (!d.con.closed && d.con.kb.count == 0) waitevent(d, -1);
    if (d.con.closed) return KEY_CLOSED;
    return takebuffer(d.con.kb);
}

}  // namespace

void startprogram(int argc, char** argv) {
    outfile_guardstdio();
    std::signal(SIGPIPE, SIG_IGN);
    outfile_protect(argc - 1, argv + 1);
}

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
    const char* renderer = std::getenv("ARMPLOT_RENDERER");
    std::string r = renderer ? renderer : "";
    if (r != "" && r != "auto" && r != "software") {
        why = "ARMPLOT_RENDERER: unbekannter Wert '" + r + "' (erlaubt: auto, software)";
        return false;
    }
    cfg.software = r == "software";
    // ARMPLOT_KEYS_FILE holds a script too long for the environment; a
    // script given in ARMPLOT_KEYS, even an empty one, goes first.
    const char* keys = std::getenv("ARMPLOT_KEYS");
    const char* keyfile = std::getenv("ARMPLOT_KEYS_FILE");
    cfg.keys = keys ? keys : "";
    if (!keys && keyfile && !readkeyfile(keyfile, cfg.keys, why)) return false;
    const char* snap = std::getenv("ARMPLOT_SNAPSHOT");
    cfg.snapshot = snap ? snap : "";
    const char* rec = std::getenv("ARMPLOT_RECORD");
    cfg.record = rec ? rec : "";
    return readspeed(std::getenv("ARMPLOT_RECORD_SPEED"), cfg.recordspeed, why);
}

bool initgraph(Device& d, int16_t width, int16_t height, std::string& why) {
    d.con.kb = Keyboard{};
    d.con.closed = false;
    d.lost = false;
    d.lostwhy.clear();
    d.con.paused = false;
    d.con.steps = 0;
    d.con.stepping = false;
    d.prints.asked = 0;
    d.title.recinfo = false;
    d.title.text.status.clear();
    d.title.saved.clear();
    d.title.readout = Readout{};
    d.outfailed = false;
    d.title.followwait = false;
    if (!parsekeys(d.cfg.keys, d.con.kb.script, why)) return false;
    screen_init(d.scr, width, height);
    if (windowed(d) && !openwindow(d, why)) return false;
    d.open = true;
    startrecording(d);
    return true;
}

namespace {

// The recording completed and the snapshot written, from the framebuffer
// alone: nothing here touches the window.
void closeoutputs(Device& d) {
    if (!d.open) return;
    d.open = false;
    finishrecording(d);
    if (!d.cfg.snapshot.empty()) {
        std::string why;
        if (!write_picture(d.scr, d.cfg.snapshot.c_str(), why)) {
            d.outfailed = true;
            std::fprintf(stderr, "\nSchnappschuss %s kann nicht geschrieben werden: %s\n",
                         d.cfg.snapshot.c_str(), why.c_str());
        }
    }
}

void saylost(const Device& d) {
    std::fprintf(stderr, "\nFenster verloren: %s\n", d.lostwhy.c_str());
}

}  // namespace

void closegraph(Device& d) {
    if (!d.open) return;
    closeoutputs(d);
    if (windowed(d) && d.backend) d.backend->close(d);
    if (d.lost) saylost(d);
}

void lostconnection(Device& d, const char* why) {
    if (!d.lost) {
        d.lost = true;
        d.lostwhy = why;
    }
    d.con.closed = true;
    closeoutputs(d);
    saylost(d);
    std::fflush(nullptr);
    std::_Exit(1);
}

bool batchfailed(const Device& d) { return d.outfailed && !windowed(d); }

bool windowlost(const Device& d) { return d.lost; }

namespace {

void showtitle(Device& d) {
    if (d.open && windowed(d) && d.backend) d.backend->settitle(d);
}

}  // namespace

void settitle(Device& d, const char* filename, const TitleText& text) {
    d.prints.file = filename;
    d.title.text = text;
    d.title.recinfo = false;
    showtitle(d);
}

void settitletext(Device& d, const TitleText& text) { d.title.text = text; }

void forgetrecord(Device& d) {
    d.title.recinfo = false;
    d.title.saved.clear();
}

void setrecordinfo(Device& d, int32_t nt, double t) {
    d.title.recinfo = true;
    d.title.recnt = nt;
    d.title.rect = t;
}

void setsaved(Device& d, const std::string& name, bool ok) {
    d.title.saved = name;
    d.title.savedok = ok;
}

void setreadout(Device& d, const Readout& ro) {
    d.title.readout = ro;
    ++d.title.readoutcount;
}

void setfollowwait(Device& d, bool waiting) { d.title.followwait = waiting; }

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

namespace {

// The key poll; endstep: a step under way ends at this poll, so that the
// pause holds here again.
int keypoll(Device& d, bool endstep) {
    Keyboard& kb = d.con.kb;
    if (d.con.closed || kb.second >= 0) return 1;
    ++kb.polls;
    if (windowed(d)) {
        pump(d, false);
        if (endstep) d.con.stepping = false;
        if (!d.con.stepping) holdpause(d);
        if (d.con.closed) return 1;
    }
    return scriptvisible(kb) || kb.count > 0;
}

}  // namespace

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

bool nokeyahead(Device& d) {
    if (windowed(d)) return d.con.closed;
    const Keyboard& kb = d.con.kb;
    if (d.con.closed) return true;
    if (kb.second >= 0) return false;
    return !scriptleft(kb) || kb.script[kb.next].at == 0;
}

std::string printname(const std::string& program, const std::string& file, std::time_t when) {
    std::string name = program.empty() ? "armplot" : program;
    size_t slash = file.find_last_of("/\\");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (!base.empty()) name += "-";
    // Letters of any script stay; what a shell or another system would read
    // as something else does not.
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        bool unsafe = u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>| '`$&;").find(c) != std::string_view::npos;
        name += unsafe ? '_' : c;
    }
    char stamp[32];
    std::tm tm{};
    localtime_r(&when, &tm);
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &tm);
    return name + stamp;
}

void windowrequests(Device& d) {
    for (; d.prints.asked > 0; --d.prints.asked) screenprint(d);
}

void screenprint(Device& d) {
    std::string stem = printname(d.cfg.program, d.prints.file, std::time(nullptr));
    // A second picture in the same second gets a number, so no picture is
    // lost.
    std::string name = stem + ".png";
    struct stat st;
    for (int n = 2; n < 100 && stat(name.c_str(), &st) == 0; ++n) name = stem + "-" + std::to_string(n) + ".png";
    std::string why;
    if (!write_picture(d.scr, name.c_str(), why)) {
        std::fprintf(stderr, "\nBildschirmfoto %s kann nicht geschrieben werden: %s\n", name.c_str(), why.c_str());
        setsaved(d, name, false);
        return;
    }
    setsaved(d, name, true);
    std::fputs("\a", stdout);
    std::fflush(stdout);
}

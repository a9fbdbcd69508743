// The recording of a run and the clock of its animation: the animation's
// time runs with the real time in a window and with the delays headless,
// stands still while the program waits for a key or pauses, and is
// scaled by the recording speed.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/devicejobs.h"
#include "gfx/bands.h"
#include "gfx/picture/record.h"
#include "gfx/picture/language.h"

namespace devicejobs {

namespace {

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

void sayrecordingoff(Device& d, const std::string& why) {
    d.outfailed = true;
    std::fprintf(stderr, tr("\nAufnahme %s kann nicht geschrieben werden: %s; es geht ohne Aufnahme weiter\n"),
                 d.cfg.record.c_str(), why.c_str());
}

void stoprecording(Device& d, const std::string& why) {
    sayrecordingoff(d, why);
    rec_drop(d.clock.rec);
    d.clock.rec = nullptr;
}

}  // namespace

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
    why = textf(tr("ARMPLOT_RECORD_SPEED: ungültiger Wert '%s' (erlaubt: eine Zahl ab 0.001, wie 10 "
                   "für zehnmal so schnell oder 0.5 für halb so schnell)"),
                std::string(v).c_str());
    return false;
}

void startrecording(Device& d) {
    setclock(d, 0);
    if (d.cfg.record.empty()) return;
    std::string why;
    settle(d.scr);
    d.clock.rec = rec_open(d.scr, d.cfg.record.c_str(), why);
    if (d.clock.rec == nullptr) sayrecordingoff(d, why);
}

void finishrecording(Device& d) {
    if (d.clock.rec == nullptr) return;
    std::string why;
    settle(d.scr);
    if (!rec_close(d.clock.rec, d.scr, animnow(d), why)) {
        d.outfailed = true;
        std::fprintf(stderr, tr("\nAufnahme %s kann nicht abgeschlossen werden: %s\n"), d.cfg.record.c_str(),
                     why.c_str());
    }
    d.clock.rec = nullptr;
}

// A frame when one is due.
void recordtick(Device& d) {
    if (d.clock.rec == nullptr) return;
    settle(d.scr);
    std::string why;
    if (!rec_tick(*d.clock.rec, d.scr, animnow(d), why)) stoprecording(d, why);
}

// The program is about to wait for a key: the picture goes into a frame
// that stands for a second. Returns the time of the animation after it.
int64_t keywait(Device& d) {
    int64_t now = animnow(d);
    std::string why;
    bool changed = false;
    if (d.clock.rec != nullptr) settle(d.scr);
    if (d.clock.rec != nullptr && !rec_hold(*d.clock.rec, d.scr, now, changed, why)) stoprecording(d, why);
    return now + REC_HOLD_MS;
}

}  // namespace devicejobs

// What the parts of the device share (device.cpp, console.cpp,
// recclock.cpp, prints.cpp): the screen's kind, the recording's clock and
// the window's event pump. Only the device's own sources include it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/device.h"

namespace devicejobs {

// Asked several times per record: inline.
inline bool windowed(const Device& d) { return d.cfg.kind == ScreenKind::window; }

// The recording and its clock (recclock.cpp).
// The time of the animation now, and the clock set to ms from now on.
int64_t animnow(const Device& d);
void setclock(Device& d, int64_t ms);
// ARMPLOT_RECORD_SPEED: false with the reason when text is no speed.
bool readspeed(const char* text, double& speed, std::string& why);
// Starts the recording asked for (a failure is reported, the run goes
// on), completes it, takes a frame when one is due, and holds the picture
// for a wait for a key (returns the time of the animation after it).
void startrecording(Device& d);
void finishrecording(Device& d);
void recordtick(Device& d);
int64_t keywait(Device& d);
// Headless, a delay of 0 counts as this much time of the animation, so that
// a run at full speed plays at about 50 records a second.
constexpr int64_t HEADLESS_RECORD_MS = 20;

// The window's event pump and its wait, each followed by what the
// window's own keys asked for (console.cpp).
void pump(Device& d, bool force);
void waitevent(Device& d, int timeout_ms);

}  // namespace devicejobs

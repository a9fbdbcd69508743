// What a screen backend provides to the device (device.cpp), and the few
// device services it calls back. Only backend sources include a platform
// library; the rest of the program sees device.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "gfx/picture/language.h"

struct Device;

// Window backend (window_sdl.cpp and the window_*.cpp beside it). The
// window shows d.scr.
// win_open: opens a window for the picture of d.scr.width x d.scr.height,
//   sized to fit the desktop; false with a German reason in why (and how to
//   run without a display) when no display can be opened.
// win_close: closes it; the text console is what remains.
// win_pump: handles pending window events without blocking: typed keys go
//   into d.con.kb through pushkey, closing the window sets d.con.closed; a window
//   that another program destroyed, or an X error, sets d.lost and
//   d.con.closed; presents the framebuffer when a display refresh is due (or
//   always when force is set).
// win_waitevent: presents, then sleeps until an event arrives or timeout_ms
//   (-1: no timeout) passes, and handles it as win_pump does.
// win_settitle: shows the title and the status line below the picture
//   from the texts handed over (d.title.text), the record on the screen
//   (d.title.recinfo, recnt, rect), the wait for a followed file
//   (d.title.followwait), whether the window pauses (d.con.paused) and, in
//   the status line only, the values under the mouse (d.title.readout) and
//   for a few seconds the picture written last (d.title.saved); win_pump
//   and win_waitevent bring the title's record up to date a few times per
//   second and the rest at once. The status line's rows lie below the
//   picture in the window and are no part of d.scr.
// The window's own keys never reach d.con.kb: Pause sets d.con.paused (the
// key that ends the pause is dropped) and, while it is set, adds a step
// (d.con.steps); Print Screen and F12 count up d.prints.asked, F11 switches
// between the window and the full screen. The window writes no pictures
// itself.
// win_waitfd: the wait of a program that waits for a file: presents the
//   picture if it changed (at the coming refresh at the latest), then waits
//   until fd (-1: none) is readable (true), a key is typed, the window is
//   closed, Pause or a step is asked for, Print Screen or F12 is pressed,
//   or timeout_ms passes. Window events are handled as win_waitevent does;
//   fd is waited on together with the display's connection, or looked at
//   every 10 ms where there is none.
bool win_open(Device& d, std::string& why);
void win_close(Device& d);
void win_pump(Device& d, bool force);
void win_waitevent(Device& d, int timeout_ms);
bool win_waitfd(Device& d, int fd, int timeout_ms);
void win_settitle(Device& d);

// The window backend as the device calls it: the functions above in one
// table. With the window built, the backend and SDL are a module of their
// own (armplot-window.so), loaded only when a window is asked for, so that
// a headless run never loads SDL and its libraries. The module exports one
// symbol, WINDOW_ENTRY, an extern "C" function returning its table. It
// calls nothing in the program: it reads and writes the plain data of
// Device and carries its own copies of the pure helpers it uses (the key
// buffer, the values under the mouse, the code page, the palette), so the
// program needs to export no symbol to it. abi and device tell whether
// module and program agree on the table and on Device.
constexpr uint32_t WINDOW_ABI = 4;
struct WindowBackend {
    uint32_t abi;
    size_t device;  // sizeof(Device) in the module
    bool (*open)(Device& d, std::string& why);
    void (*close)(Device& d);
    void (*pump)(Device& d, bool force);
    void (*waitevent)(Device& d, int timeout_ms);
    bool (*waitfd)(Device& d, int fd, int timeout_ms);
    void (*settitle)(Device& d);
};
#define WINDOW_ENTRY "armplot_window_backend"
// The module is built with hidden symbols; this one is its interface.
extern "C" __attribute__((visibility("default"))) const WindowBackend* armplot_window_backend();

// The backend for a window (winmodule.cpp, window_none.cpp): the module,
// loaded on the first call and kept until the program ends; null with a
// German no-display message in why (as win_open gives) when the module or
// SDL cannot be loaded. A build without the window gives its backend that
// opens none.
const WindowBackend* window_backend(const Device& d, std::string& why);

// What the device does for the backend (device.cpp).
// windowrequests: carries out what the window's own keys asked for in the
//   last win_pump or win_waitevent: one screenprint per Print Screen. The
//   device calls it after every event pump.
// screenprint: writes the screen as a PNG into the current folder, named by
//   printname, and sounds one bell on standard output; a failure is
//   reported on standard error; either way the window title says it
//   (setsaved).
// lostconnection: the backend calls it through d.onlostconnection when the
//   connection to the display is gone and no call into the window may
//   follow: sets d.lost (with why, unless already lost),
//   completes the recording and writes the snapshot from the framebuffer,
//   reports the lost window on standard error, flushes the console and
//   ends the program at once with status 1.
// printname: program-file-YYYYMMDD-HHMMSS in local time, without ".png";
//   the file's base name with characters that are unsafe in file names
//   replaced by '_'.
void windowrequests(Device& d);
void screenprint(Device& d);
[[noreturn]] void lostconnection(Device& d, const char* why);
std::string printname(const std::string& program, const std::string& file, std::time_t when);

// Why no window opens, and how the program runs without one: the message of
// the window backend when it finds no display, and of the device when the
// backend itself cannot be loaded.
inline std::string nowindow(const std::string& program, const std::string& reason) {
    std::string name = program.empty() ? "armplot" : program;
    const char* format = tr("Kein Bildschirm: Fenster kann nicht geöffnet werden (%s)\n"
                            "Ohne Bildschirm läuft es so, das Bild steht danach in bild.png:\n"
                            "  ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=bild.png %s DATEI");
    int n = std::snprintf(nullptr, 0, format, reason.c_str(), name.c_str());
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(out.data(), out.size() + 1, format, reason.c_str(), name.c_str());
    return out;
}

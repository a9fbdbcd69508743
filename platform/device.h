// The graphics device: start-up and shut-down of the screen, and the console
// services (getch, kbhit, delay) over a key source. Which backend shows the
// screen (headless memory or a window) is decided here and nowhere above.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "plot/readout.h"
#include "gfx/screen.h"

// getch returns this when the keyboard is gone: the window was closed, or a
// headless key script is used up at a blocking read. The run then ends.
constexpr int16_t KEY_CLOSED = -1;
// getch returns this from a blocking read in the window when the mouse asked
// for another view of the workspace (wheel, drag, double-click) while the
// program takes views (setviewable), or for a seek at the final key
// (setendseek): no key is read, the view or the seek is pending.
constexpr int16_t KEY_VIEW = -2;

enum class ScreenKind { window, headless };

struct Recording;      // gfx/picture/record.h
struct WindowBackend;  // platform/backend.h
struct FileWatch;      // platform/watch.h

// What the start-up needs to know; config_from_env fills it from
// ARMPLOT_SCREEN, ARMPLOT_RENDERER, ARMPLOT_KEYS (or ARMPLOT_KEYS_FILE),
// ARMPLOT_SNAPSHOT, ARMPLOT_RECORD and ARMPLOT_RECORD_SPEED.
struct DeviceConfig {
    ScreenKind kind = ScreenKind::window;
    bool software = false;  // the window draws without the graphics card (no GL)
    std::string keys;      // key script, see keys.h
    std::string snapshot;  // written on every closegraph when not empty
    std::string record;    // animated GIF of the run when not empty
    double recordspeed = 1;  // the recording plays this many times faster than the run
    std::string program;   // program name, for the names of screen prints
};

// What a seek in a pause asks for: the record before the one on the
// screen, the first, the last one read, or the record at a time.
enum class SeekAsk : uint8_t { none, back, first, last, attime };

// What the mouse asks of the workspace's view (see Console::view).
struct ViewAsk {
    bool asked = false;
    int32_t notches = 0;
    int32_t viewx = 0, viewy = 0;
    int32_t dragx = 0, dragy = 0;
    bool reset = false;
};

// The console: the keyboard buffer with the key script, and what the
// window's own keys asked for.
struct Console {
    Keyboard kb;
    bool closed = false;  // the keyboard is gone (see KEY_CLOSED)
    // Pause was pressed in the window: the next key poll or delay holds
    // until the window's next key. Pause pressed again during the pause
    // adds a step: the hold lets one record (or one replay step) through,
    // stepping being set until the next key poll holds again.
    bool paused = false;
    int32_t steps = 0;
    bool stepping = false;
    // While the program plays records (canseek), Left, Home and End in the
    // pause, or a click in the strip, ask for a seek: the hold returns with
    // the pause still in force, and the program shows the record asked
    // for (takeseek) before it holds again. Right is a step.
    bool canseek = false;
    // At the final key of a playback that can seek, Left, Home and a click
    // in the strip ask for a seek without a pause: back into the run.
    bool endseek = false;
    SeekAsk seek = SeekAsk::none;
    double seektime = 0;  // the time clicked, for SeekAsk::attime
    // While the program takes views (canview: it plays records, replays a
    // periodic motion or waits for the final key), the wheel over the
    // workspace, a drag in it and a double-click ask for another view: the
    // wheel's notches (up: nearer) about the picture pixel (viewx, viewy),
    // the pixels dragged, or the file's own scale (viewreset). The program
    // draws the picture anew (takeview); a pause holds on after it.
    bool canview = false;
    ViewAsk view;
};

// The words of the status line below the picture (statusline.h), handed
// over with the title's texts: the file shown (without its folder), what
// stands before the record's number and before its time, what the program
// does (state; pausedstate while the window pauses, followstate while the
// program waits for a followed file), what it says of a followed file
// (note), what the keys do now (keys, pausedkeys in a pause), and what
// stands before the picture written (saved, notsaved).
struct StatusText {
    std::string file;
    std::string record;
    std::string time;
    std::string state;
    std::string pausedstate;
    std::string followstate;
    std::string note;
    std::string keys;
    std::string pausedkeys;
    std::string saved;
    std::string notsaved;
};

// The texts of the window title as the program hands them over; the
// platform composes none of them. The title is short, so that a window
// manager that cuts it keeps what matters: head (program and file), then
// the record (recordlabel, its number, timelabel, its time) while there is
// one, then the state: pausedstatus while the window pauses, waiting while
// the program waits for a followed file, else status. The rest goes into
// the status line (line).
struct TitleText {
    std::string head;
    std::string recordlabel;
    std::string timelabel;
    std::string waiting;
    std::string status;
    std::string pausedstatus;
    StatusText line;  // the status line's words
};

// What the window title shows besides its texts.
struct TitleState {
    TitleText text;
    // The record on the screen (setrecordinfo).
    bool recinfo = false;
    int32_t recnt = 0;
    double rect = 0;
    // The program follows a growing file and waits for its data.
    bool followwait = false;
    // The last picture written (setsaved): its file and whether it was.
    std::string saved;
    bool savedok = false;
    uint32_t savedcount = 0;  // counts up with every picture written
    // The scales of the picture, for the values under the mouse; counts up
    // with every new set so that the window sees it.
    Readout readout;
    uint32_t readoutcount = 0;
};

// The clock of the recording's animation: animms at the moment realms of
// the steady clock, or headless before the runms of delays that followed
// (see device.cpp).
struct RecordClock {
    Recording* rec = nullptr;
    int64_t animms = 0;
    int64_t realms = 0;
    int64_t runms = 0;
};

// The screen prints of Print Screen and F12.
struct ScreenPrints {
    // Pressed this many times: the device writes the pictures once the
    // event pump has returned.
    int16_t asked = 0;
    std::string file;  // the file shown, for the names of the prints
};

struct Device {
    Screen scr;
    DeviceConfig cfg;
    Console con;
    TitleState title;
    RecordClock clock;
    ScreenPrints prints;
    bool open = false;    // between a successful initgraph and closegraph
    // The window was lost, not closed by the user: another program destroyed
    // it, or the connection to the display broke. The keyboard is gone then
    // too; lostwhy says what happened.
    bool lost = false;
    std::string lostwhy;
    // What the window backend calls when the connection to the display is
    // gone (lostconnection, backend.h): a plain pointer, since the backend
    // as a module calls nothing of the program by its name.
    void (*onlostconnection)(Device& d, const char* why) = nullptr;
    void* win = nullptr;  // backend handle of the window backend
    // The window backend, found when the first window opens (a test may
    // set one beforehand).
    const WindowBackend* backend = nullptr;
    // The snapshot or the recording could not be written (see batchfailed).
    bool outfailed = false;
};

// Program start, before anything else: closed standard descriptors are
// opened on /dev/null (no output file may get their numbers), a console
// pipe whose reader has gone no longer ends the program, and the file
// arguments are protected from being overwritten by an output file.
void startprogram(int argc, char** argv);

// Reads the environment. On a bad value returns false with a message in why.
bool config_from_env(DeviceConfig& cfg, std::string& why);

// Starts the screen of the given size: parses the key script, opens the
// backend, clears the screen, starts the recording if one is asked for (a
// file that cannot be written is reported on standard error and the run goes
// on without). Returns false with a German message in why when the screen
// cannot be started (bad key script, no display).
bool initgraph(Device& d, int16_t width, int16_t height, std::string& why);

// Completes the recording and writes the snapshot if they are asked for (a
// failure is reported on standard error), then closes the backend. A lost
// window is reported on standard error.
void closegraph(Device& d);

// True when a headless run could not write its snapshot or its recording:
// a batch run then ends with status 1, so that a script can tell.
bool batchfailed(const Device& d);

// True when the window was lost (see Device::lost): the run then ends with
// status 1, since it did not end as the user asked.
bool windowlost(const Device& d);

// Names the file being shown (for the names of screen prints) and hands
// over the title's texts, composed by the program; the record shown so far
// is forgotten. The window shows the new title at once.
void settitle(Device& d, const char* filename, const TitleText& text);

// Hands over new texts of the title (the file stays); the window shows
// them at once.
void settitletext(Device& d, const TitleText& text);

// Forgets the record and the picture written (the start of a playback).
void forgetrecord(Device& d);

// The record on the screen: its number and its time t (window title). Only
// stores them; the window shows them a few times per second.
void setrecordinfo(Device& d, int32_t nt, double t);

// A picture was written to name (ok), or could not be (!ok); the window
// title says so.
void setsaved(Device& d, const std::string& name, bool ok);

// The scales of the picture for the values under the mouse in the window.
void setreadout(Device& d, const Readout& ro);

// The program follows a file and now waits for it to grow, or no longer
// (window title; shown a few times per second as the record is).
void setfollowwait(Device& d, bool waiting);

// Waits for a file to grow: returns after ms milliseconds, or earlier when
// the watch reports a change of the file (true then). Headless only the
// watch or the time ends it. In a window the window's events are handled
// meanwhile; a typed key, closing the window, Pause or a step, Print Screen
// or F12 end the wait too (the pictures are written before it returns), and
// with notification the wait may last up to 100 ms, since nothing else
// needs the program meanwhile.
bool waitchange(Device& d, FileWatch& w, int ms);

// Console services: a blocking key read that gives 0 first for an extended
// key, a test that returns at once without taking the key, and a wait.
int16_t getch(Device& d);
int kbhit(Device& d);
void delay(Device& d, uint16_t ms);

// The key poll of a wait for something other than a key (a file to grow):
// as kbhit, but a step asked for in a pause goes on through it, so that the
// step still lets the next record through however long the program waits
// for that record.
int kbhitwaiting(Device& d);

// The program plays records now (a seek may be asked for in a pause, and
// another view), or no longer: then a seek or a view asked for is
// forgotten.
void setseekable(Device& d, bool on);

// The program waits for the final key of a playback it can seek in (on), or
// no longer: Left, Home and a click in the strip of the window then ask for
// a seek back into the run, which a blocking read gives way to (KEY_VIEW).
void setendseek(Device& d, bool on);

// The program takes another view of the workspace now, or no longer (then
// a view asked for is forgotten): besides the records, in the replay of a
// periodic motion and at the final key, where a blocking read gives way
// to it (KEY_VIEW).
void setviewable(Device& d, bool on);

// A pause can come: the screen is a window, or the key script holds a
// pause key.
bool canpause(const Device& d);

// The view the mouse asked for, taken (asked false when none).
ViewAsk takeview(Device& d);

// A seek, or another view, is asked for and not yet taken.
bool seekpending(const Device& d);
bool viewpending(const Device& d);

// The seek asked for in a pause, taken (SeekAsk::none when there is none);
// t receives the time clicked.
SeekAsk takeseek(Device& d, double& t);

// True when no key can ever arrive for a poll any more: a headless script
// that is used up or whose next key waits for a blocking read. A loop that
// only a key can end leaves as for 'q' then, so a headless run never hangs.
bool nokeyahead(Device& d);

// True when no key can ever arrive any more, not even for a blocking read:
// a headless script that is used up, a window that is gone.
bool keysusedup(Device& d);

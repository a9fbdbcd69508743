// The state of the SDL window backend and the functions its files share:
// presenting (window_present.cpp), events (window_events.cpp), the title
// (window_title.cpp), and the window's creation with the backend's entry
// points (window_sdl.cpp). Only the backend includes it.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/sdlkeys.h"
#include "platform/statusline.h"

namespace sdlwin {

// One display refresh; presenting more often cannot be seen.
constexpr uint64_t FRAME_US = 16000;
// While the program runs without waiting, presenting may take at most this
// share (1 / PRESENT_SHARE) of its time, so that a slow display (a virtual X
// server, a remote desktop) hardly slows the playback down.
constexpr uint64_t PRESENT_SHARE = 20;
// While the program waits for a file, the file is looked at this often
// (milliseconds) between the window's events.
constexpr int FDLOOK_MS = 10;
// The record in the title changes at most this often (milliseconds): more
// cannot be read, and every change costs the window manager work.
constexpr uint64_t TITLE_MS = 250;
// A window manager that frames the window this late (milliseconds after it
// is shown) still gets it placed to fit.
constexpr uint64_t PLACE_MS = 2000;

// The source pixels that one output column (or row) of a shrunk picture
// averages: from first on, count of them, with their weights from weight[at].
struct Spans {
    std::vector<int> first, count, at;
    std::vector<float> weight;
};

struct SdlWindow {
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    SDL_Texture* mid = nullptr;    // the picture k times enlarged, for the smooth step
    SDL_Texture* small = nullptr;  // the picture shrunk by averaging
    SdlView view{0, 0, 0, 0, 1, SdlScaling::whole};
    bool scaledok = false;  // mid or small holds the picture in shown
    Spans hspans, vspans;   // of the shrinking
    std::vector<float> hrows;  // the rows after the horizontal pass, RGB
    float rgb[16][3];          // the palette as numbers for the averaging
    uint64_t lastpump = 0;   // SDL_GetTicks64 of the last event poll
    uint64_t lastshow = 0;   // microseconds, start of the last present
    uint64_t cost = 0;       // microseconds the last present took
    bool repaint = true;     // the window lost its contents (expose, resize)
    bool uploaded = false;   // the texture holds the picture in shown
    uint64_t lasttitle = 0;  // SDL_GetTicks64 when the title last changed
    bool titleinfo = false;  // the record the title shows, if any
    int32_t titlent = 0;
    double titlet = 0;
    bool titlewait = false;  // the title says that it waits for a followed file
    int xfd = -1;            // the X display's connection, -1 on other drivers
    char titlerest[512] = {};  // the title's part after the record, as shown
    // The picture pixel under the mouse while it is over the picture, and
    // the text of its values as last computed.
    bool mousein = false;  // the mouse is in the window, at (mousex, mousey)
    int mousex = 0, mousey = 0;
    bool pointing = false;
    int px = 0, py = 0;
    // A drag with the left button over the workspace: where it stood last.
    bool dragging = false;
    int dragx = 0, dragy = 0;
    bool pointok = false;
    int textpx = 0, textpy = 0;
    uint32_t textreadout = 0;
    char pointtext[160] = {};
    bool framed = false;   // placed with the decorations known
    uint64_t opened = 0;   // SDL_GetTicks64 when shown
    // The status line as drawn into its rows of shown, which the texture
    // has not taken yet while statusnew; when the picture written last was
    // first seen (savedseen: d.title.savedcount then).
    StatusLines status;
    bool statusnew = true;
    uint32_t savedseen = 0;
    uint64_t savedat = 0;
    bool savedon = false;  // the status line shows the picture written
    uint64_t statusat = 0;  // SDL_GetTicks64 when its text was last composed
    uint32_t argb[16];       // the palette in the texture's format
    // The framebuffer as last uploaded, and below it the status line's rows.
    uint8_t shown[(MAXSCRH + STATUSH) * MAXSCRW];
};

// The rows the window shows: the picture and the status line below it.
inline int shownheight(const Device& d) { return d.scr.height + STATUSH; }

inline SdlWindow& state(Device& d) { return *static_cast<SdlWindow*>(d.win); }

inline uint64_t micros() {
    // In two steps: counter * 10^6 would overflow after some days of uptime.
    uint64_t c = SDL_GetPerformanceCounter();
    uint64_t f = SDL_GetPerformanceFrequency();
    return c / f * 1000000 + c % f * 1000000 / f;
}

// Presenting (window_present.cpp).
bool changed(const Device& d, const SdlWindow& w);
void dropscaled(SdlWindow& w);
void setview(const Device& d, SdlWindow& w);
void show(Device& d, SdlWindow& w);
uint64_t sincelast(const SdlWindow& w);
bool dueinrun(const SdlWindow& w);
bool fitsinwait(const SdlWindow& w, int timeout_ms);

// Events (window_events.cpp).
void takelost(Device& d);
void drain(Device& d, SdlWindow& w);
void waitfor(Device& d, SdlWindow& w, int timeout_ms);
bool readable(int fd);
void waitboth(Device& d, SdlWindow& w, int fd, int timeout_ms);

// The title (window_title.cpp).
void titlenow(const Device& d, SdlWindow& w);
bool recorddue(const Device& d, const SdlWindow& w);
void retitle(const Device& d, SdlWindow& w, bool urgent);

// The status line (window_title.cpp): drawn anew into shown when its text
// changed, at most once a display refresh unless urgent (before a wait);
// how long (milliseconds) until the name of the picture written goes from
// it, -1 when it shows none.
void restatus(const Device& d, SdlWindow& w, bool urgent);
int statusdue(const SdlWindow& w);

// Placing the window (window_sdl.cpp).
void lateframe(const Device& d, SdlWindow& w);

}  // namespace sdlwin

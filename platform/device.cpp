// The graphics device: start-up and shut-down of the program and of the
// screen. Headless, the screen lives only in memory; in a window the
// backend shows it and delivers the keys. The device also keeps what the
// window title and the values under the mouse need. The console services
// are in console.cpp, the recording's clock in recclock.cpp, the screen
// prints in prints.cpp.
#include "platform/device.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/devicejobs.h"
#include "gfx/bands.h"
#include "gfx/picture/picfile.h"
#include "gfx/picture/safefile.h"
#include "gfx/picture/language.h"
#include "platform/sys/sysfile.h"

using namespace devicejobs;

namespace {

// Finds the window backend on the first window, then opens the window.
bool openwindow(Device& d, std::string& why) {
    if (d.backend == nullptr) d.backend = window_backend(d, why);
    d.onlostconnection = lostconnection;
    return d.backend != nullptr && d.backend->open(d, why);
}

}  // namespace

void startprogram(int argc, char** argv) {
    outfile_guardstdio();
    sys_startprocess(argc, argv);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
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
        why = textf(tr("ARMPLOT_SCREEN: unbekannter Wert '%s' (erlaubt: window, headless)"), k.c_str());
        return false;
    }
    const char* renderer = std::getenv("ARMPLOT_RENDERER");
    std::string r = renderer ? renderer : "";
    if (r != "" && r != "auto" && r != "software") {
        why = textf(tr("ARMPLOT_RENDERER: unbekannter Wert '%s' (erlaubt: auto, software)"), r.c_str());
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
        settle(d.scr);
        if (!write_picture(d.scr, d.cfg.snapshot.c_str(), why)) {
            d.outfailed = true;
            std::fprintf(stderr, tr("\nSchnappschuss %s kann nicht geschrieben werden: %s\n"),
                         d.cfg.snapshot.c_str(), why.c_str());
        }
    }
}

void saylost(const Device& d) {
    std::fprintf(stderr, tr("\nFenster verloren: %s\n"), d.lostwhy.c_str());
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
    ++d.title.savedcount;
}

void setreadout(Device& d, const Readout& ro) {
    d.title.readout = ro;
    ++d.title.readoutcount;
}

void setfollowwait(Device& d, bool waiting) { d.title.followwait = waiting; }

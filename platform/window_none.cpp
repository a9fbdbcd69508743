// The window backend of a build without SDL: no window can be opened, so the
// program runs only with the headless screen.
#include "platform/backend.h"
#include "platform/device.h"

bool win_open(Device&, std::string& why) {
    why = tr("Kein Bildschirm: das Programm wurde ohne Fenster gebaut "
             "(nur ARMPLOT_SCREEN=headless ist möglich)");
    return false;
}

void win_close(Device&) {}
void win_pump(Device&, bool) {}
void win_waitevent(Device&, int) {}
bool win_waitfd(Device&, int, int) { return false; }
void win_settitle(Device&) {}

const WindowBackend* window_backend(const Device&, std::string&) {
    static const WindowBackend table{WINDOW_ABI, sizeof(Device), win_open, win_close, win_pump, win_waitevent,
                                     win_waitfd, win_settitle};
    return &table;
}

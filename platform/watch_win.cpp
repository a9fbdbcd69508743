// Change notification for one file on Windows (see watch.h): none is used.
// Windows' notifications (ReadDirectoryChangesW) come on handles that
// cannot be waited on together with SDL's window, so the program looks at
// the file after every wait instead (every 20 ms, headless and in a
// window), which shows a new record well within a tenth of a second.
#include "platform/watch.h"

#include <chrono>
#include <thread>

bool watchstart(FileWatch& w, const char* path) {
    watchstop(w);
    w.path = path;
    return false;
}

void watchstop(FileWatch& w) { w = FileWatch{}; }

bool watching(const FileWatch& w, const char* path) { return !w.path.empty() && w.path == path; }

bool watchtake(FileWatch&) { return false; }

bool watchwait(FileWatch&, int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

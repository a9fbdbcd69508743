// The SDL window backend's title and status line: the texts the program
// hands over, with the record, the values under the mouse and the picture
// written; a new state at once, a new record in the title a few times per
// second.
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/sdlwindow.h"

namespace sdlwin {

// The title's head with the record.
std::string windowtitle(const Device& d) {
    const TitleText& text = d.title.text;
    std::string title = text.head;
    if (d.title.recinfo) {
        char rec[64];
        std::snprintf(rec, sizeof rec, "%ld", static_cast<long>(d.title.recnt));
        title += text.recordlabel + rec + text.timelabel;
        std::snprintf(rec, sizeof rec, "%g", d.title.rect);
        title += rec;
    }
    return title;
}

// The title with the dash as '-' and every other non-ASCII character as '?'.
std::string asciititle(const std::string& title) {
    std::string ascii;
    for (size_t i = 0; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c < 0x80)
            ascii += title[i];
        else if (c >= 0xC0)  // the first byte of a UTF-8 sequence
            ascii += title.compare(i, 3, "\u2013") == 0 ? '-' : '?';
    }
    return ascii;
}

// Xlib converts a window title by the C library's character type, which is
// "C" in this program, and then drops or garbles every non-ASCII character
// (the dash, umlauts in file names). A UTF-8 character type while SDL hands
// the title over keeps it intact; without one the title is made ASCII.
void puttitle(SDL_Window* win, const std::string& title) {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "C.utf8") ||
                std::setlocale(LC_CTYPE, "en_US.UTF-8");
    SDL_SetWindowTitle(win, utf8 ? title.c_str() : asciititle(title).c_str());
    std::setlocale(LC_CTYPE, before.c_str());
}

// The values under the mouse, computed anew when the pixel or the scales
// changed.
void pointvalues(const Device& d, SdlWindow& w) {
    if (!w.pointing) return;
    if (w.pointok && w.textpx == w.px && w.textpy == w.py && w.textreadout == d.title.readoutcount) return;
    readout_text(d.title.readout, w.px, w.py, w.pointtext, sizeof w.pointtext);
    w.textpx = w.px;
    w.textpy = w.py;
    w.textreadout = d.title.readoutcount;
    w.pointok = true;
}

// The title after the record: the state, the pause or what the program
// does. The wait for a followed file, which may begin and end with every
// record, is no part of it: it shows as the record does (showtitle).
void titlerest(const Device& d, char* out, size_t n) {
    const TitleText& text = d.title.text;
    std::snprintf(out, n, "%s", (d.con.paused ? text.pausedstatus : text.status).c_str());
}

void showtitle(const Device& d, SdlWindow& w, const char* rest) {
    bool waiting = d.title.followwait && !d.con.paused;
    puttitle(w.win, windowtitle(d) + (waiting ? d.title.text.waiting : std::string(rest)));
    w.titleinfo = d.title.recinfo;
    w.titlent = d.title.recnt;
    w.titlet = d.title.rect;
    w.titlewait = d.title.followwait;
    std::snprintf(w.titlerest, sizeof w.titlerest, "%s", rest);
    w.lasttitle = SDL_GetTicks64();
}

bool savedshown(const Device& d, SdlWindow& w) {
    uint64_t now = SDL_GetTicks64();
    if (d.title.savedcount != w.savedseen) {
        w.savedseen = d.title.savedcount;
        w.savedat = now;
    }
    return !d.title.saved.empty() && w.savedat != 0 && now - w.savedat < STATUS_SAVED_MS;
}

void restatus(const Device& d, SdlWindow& w, bool urgent) {
    // More often than the display refreshes cannot be seen; a fast playback
    // changes the record at every poll.
    uint64_t now = SDL_GetTicks64();
    if (!urgent && now - w.statusat < FRAME_US / 1000) return;
    w.statusat = now;
    pointvalues(d, w);
    w.savedon = savedshown(d, w);
    StatusLines lines = status_lines(d, w.pointing ? w.pointtext : "", w.savedon);
    if (lines == w.status && !w.statusnew) return;
    w.status = lines;
    status_draw(w.shown + static_cast<size_t>(d.scr.width) * d.scr.height, d.scr.width, lines);
    w.statusnew = true;
}

int statusdue(const SdlWindow& w) {
    if (!w.savedon) return -1;
    uint64_t now = SDL_GetTicks64();
    uint64_t end = w.savedat + STATUS_SAVED_MS;
    return now >= end ? -1 : static_cast<int>(end - now) + 1;
}

void titlenow(const Device& d, SdlWindow& w) {
    restatus(d, w, true);
    char rest[sizeof w.titlerest];
    titlerest(d, rest, sizeof rest);
    showtitle(d, w, rest);
}

// The title's record part (the record and whether it waits for a followed
// file) shows something else than the device holds.
bool recorddue(const Device& d, const SdlWindow& w) {
    return d.title.recinfo != w.titleinfo || d.title.recnt != w.titlent || d.title.rect != w.titlet ||
           d.title.followwait != w.titlewait;
}

// Brings the status line and the title up to date: in the title a new
// state at once, a new record (or the start or end of a wait for a
// followed file, which may come with every record) at most every TITLE_MS,
// or at once when the program is about to wait (urgent).
void retitle(const Device& d, SdlWindow& w, bool urgent) {
    restatus(d, w, urgent);
    char rest[sizeof w.titlerest];
    titlerest(d, rest, sizeof rest);
    bool restsame = std::strcmp(rest, w.titlerest) == 0;
    if (restsame && !recorddue(d, w)) return;
    if (restsame && !urgent && SDL_GetTicks64() - w.lasttitle < TITLE_MS) return;
    showtitle(d, w, rest);
}

}  // namespace sdlwin

// The texts of the window title and the status line (title.h), in German as everything the program
// shows, or in the language of the messages where the locale asks for
// another (gfx/picture/language.h).
#include "scene/title.h"

#include <cstdio>

#include "gfx/picture/language.h"

namespace {

const std::string DASH = " \u2013 ";

// Cuts after the last slash or backslash, whichever comes later: "runs/a.dat" gives "a.dat". A
// path without either comes back whole, and one that ends in a separator gives an empty string.
std::string filepart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programname(const Device& d) { return d.cfg.program.empty() ? "armplot" : d.cfg.program; }

// What the program does in a phase (title and status line), and what the
// keys do then (status line).
std::string statetext(Phase phase, bool stopped) {
    switch (phase) {
        case Phase::start: return tr("Start");
        case Phase::playing: return tr("l\u00E4uft");
        case Phase::replay: return tr("Wiederholung");
        case Phase::finalkey: return stopped ? tr("gestoppt") : tr("Dateiende");
        default: return "";
    }
}

std::string keystext(Phase phase, bool cansave, bool nextfile) {
    switch (phase) {
        case Phase::start: return tr("Taste = Start, 0-9 = Start mit Verz\u00F6gerung");
        case Phase::playing:
            return tr("q = Ende, 0-9 = Tempo, c = Arme, Pause = anhalten, Rad/Ziehen = Zoom");
        case Phase::replay: return tr("q = Ende der Wiederholung, 0-9 = Tempo, Pause = anhalten");
        case Phase::finalkey: {
            char buf[160];
            // The translated text is itself the format, so every translation must keep exactly two
            // %s in this order: the save hint, then what another key does. With cansave set and
            // nextfile not, the German line reads "w = noch einmal, s = speichern, andere Taste =
            // beenden". snprintf cuts anything beyond 159 bytes.
            std::snprintf(buf, sizeof buf, tr("w = noch einmal%s, andere Taste = %s"),
                          cansave ? tr(", s = speichern") : "",
                          nextfile ? tr("n\u00E4chste Datei") : tr("beenden"));
            return buf;
        }
        default: return "";
    }
}

}  // namespace

void title_start(Device& d) {
    // Starts from a fresh TitleText, whereas the functions below copy d.title.text and replace
    // only their own fields. Calling this later would therefore drop the file, state and note.
    TitleText text;
    text.head = programname(d);
    StatusText& line = text.line;
    line.record = tr("Datensatz ");
    line.time = "t = ";
    line.pausedstate = tr("Pause");
    line.followstate = tr("folgt der Datei");
    text.recordlabel = DASH + line.record;
    text.timelabel = ", " + line.time;
    text.waiting = DASH + line.followstate;
    text.pausedstatus = DASH + line.pausedstate;
    line.pausedkeys = tr("Pause/Rechts = Schritt, Links = zur\u00FCck, Pos1/Ende, andere Taste = weiter");
    line.saved = tr("gespeichert: ");
    line.notsaved = tr("nicht gespeichert: ");
    settitletext(d, text);
}

void title_file(Device& d, const char* filename) {
    TitleText text = d.title.text;
    // Builds the head anew instead of appending to the old one, so names do not pile up from file
    // to file. An empty filename leaves the program's name alone.
    text.head = programname(d);
    if (filename[0] != 0) text.head += DASH + filepart(filename);
    text.line.file = filepart(filename);
    settitle(d, filename, text);
}

void title_phase(Device& d, Phase phase, bool cansave, bool nextfile, bool stopped) {
    TitleText text = d.title.text;
    text.line.state = statetext(phase, stopped);
    // Phase::none has no state text; without this test the title would end in a bare dash.
    text.status = text.line.state.empty() ? "" : DASH + text.line.state;
    text.line.keys = keystext(phase, cansave, nextfile);
    settitletext(d, text);
    if (phase == Phase::start) forgetrecord(d);
}

void title_note(Device& d, const char* note) {
    TitleText text = d.title.text;
    text.line.note = note;
    settitletext(d, text);
}

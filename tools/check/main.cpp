// armplot-check: reads trajectory record files with the viewer's own reader
// and reports, one finding a line as FILE:LINE:COLUMN: message, what the
// viewer would silently accept or get wrong; then one summary line per file.
// Exit status 0 when every file is clean, 1 when anything was found, 2 when
// a file cannot be read. This file holds the command line: the table of the
// options in front of the file names and the loop over the files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sys/sysfile.h"
#include "tools/check/check.h"
#include "viewer/console.h"

#ifndef ARMPLOT_VERSION
#define ARMPLOT_VERSION "unbekannt"
#endif

namespace {

struct CmdLine {
    bool help = false;     // --help: the help text, exit status 0
    bool version = false;  // --version: program and version, exit status 0
    bool all = false;      // --all: every finding shown, none only counted
    bool table = false;    // --table: one tab-separated row of figures per file
    const char* unknown = nullptr;  // an argument taken for a misspelt option
    int first = 1;         // argv index of the first file argument
};

// One option: its name, the flag it sets and its line in the help, and a
// short name for it. An option the checker learns adds one entry here and
// one flag to CmdLine.
struct Option {
    const char* name;
    bool CmdLine::*flag;
    const char* help;
    const char* shortname = nullptr;
};

constexpr Option options[] = {
    {"--all", &CmdLine::all, N_("zeigt jeden Befund einzeln, auch die, die sonst nur gezählt\n"
                                "werden (die Folgen einer Ursache, gleichartige Befunde)")},
    {"--table", &CmdLine::table, N_("statt der Befunde eine Tabelle, durch Tabulatoren getrennt,\n"
                                    "mit einer Kopfzeile und einer Zeile je Datei: Datei, Form,\n"
                                    "Punkte, Datensätze, erste und letzte Zeit, erste, letzte und\n"
                                    "kleinste Kosten mit ihrem Datensatz, letztes und kleinstes\n"
                                    "Maß, Länge der Spitzenbahn, größte Änderung der Länge eines\n"
                                    "Glieds, Zahl der Befunde, und warum eine Datei nicht gelesen\n"
                                    "werden kann")},
    {"--help", &CmdLine::help, N_("zeigt diese Hilfe"), "-h"},
    {"--version", &CmdLine::version, N_("zeigt Programm und Version")},
};

const Option* findoption(const char* arg) {
    for (const Option& o : options)
        if (std::strcmp(arg, o.name) == 0 || (o.shortname && std::strcmp(arg, o.shortname) == 0))
            return &o;
    return nullptr;
}

// Each leading argument that is an option sets its flag; "--" ends the
// options and is skipped; the first other argument is the first file. An
// argument before "--" written like an option that is none and names no
// file ("--fllow") is a misspelt option, as in the viewers; "-" alone is
// standard input, and an option's name behind a file stays a file name.
CmdLine parsecmdline(int argc, char** argv) {
    CmdLine cl;
    int i = 1;
    bool ended = false;
    while (i < argc) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            ended = true;
            break;
        }
        const Option* o = findoption(argv[i]);
        if (!o) break;
        cl.*(o->flag) = true;
        ++i;
    }
    cl.first = i;
    for (int k = i; k < argc && !ended && !cl.unknown; k++)
        if (std::strcmp(argv[k], "--") != 0 && !findoption(argv[k]) && looksunknown(argv[k]))
            cl.unknown = argv[k];
    return cl;
}

// The options' help lines, each further line of a text under the first.
void printoptions(FILE* f) {
    std::fputs(tr("\nOptionen, vor den Dateinamen:\n"), f);
    for (const Option& o : options) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%s%s", o.shortname ? o.shortname : "",
                      o.shortname ? ", " : "", o.name);
        std::fprintf(f, "  %-11s ", name);
        for (const char* c = tr(o.help); *c; c++) {
            std::fputc(*c, f);
            if (*c == '\n') std::fprintf(f, "%14s", "");
        }
        std::fputc('\n', f);
    }
    std::fprintf(f, tr("  %-11s beendet die Optionen; jedes weitere Argument ist eine Datei\n"), "--");
}

void usage(FILE* f) {
    std::fputs(tr("Aufruf: armplot-check [Optionen] DATEI...\n"
                  "Prüft Trajektoriendateien und meldet, was der Betrachter stillschweigend\n"
                  "hinnimmt oder falsch zeigt, als DATEI:ZEILE:SPALTE: Meldung, dann eine\n"
                  "Zusammenfassung je Datei. Ein Fehler, der alles Weitere verschiebt, kommt\n"
                  "zuerst; was nur aus ihm folgt, wird in einer Zeile gezählt. Ende mit 0 ohne\n"
                  "Befund, 1 mit Befunden, 2 wenn eine Datei nicht gelesen werden kann.\n"),
               f);
    printoptions(f);
}

}  // namespace

int main(int argc, char** argv) {
    sys_startprocess(argc, argv);
    startmessages();
    CmdLine cl = parsecmdline(argc, argv);
    if (cl.help) {
        usage(stdout);
        return 0;
    }
    if (cl.unknown) return unknownoption("armplot-check", cl.unknown);
    if (cl.version) {
        std::printf("armplot-check (armplot) %s\n", ARMPLOT_VERSION);
        return 0;
    }
    if (argc <= cl.first) {
        usage(stderr);
        return 2;
    }
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    int status = 0;
    if (cl.table) checker::printtablehead();
    for (int i = cl.first; i < argc; i++) {
        int r = checker::checkfile(argv[i], cl.all, cl.table);
        if (r > status) status = r;
    }
    // A report that cannot be written (full disk, closed output) is an
    // error, not a silent success.
    int err = std::fflush(stdout) != 0 ? errno : 0;
    if (err != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, tr("armplot-check: der Bericht kann nicht geschrieben werden: %s\n"),
                     std::strerror(err != 0 ? err : EIO));
        return 2;
    }
    return status;
}

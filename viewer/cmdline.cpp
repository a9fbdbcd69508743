// The options of the viewers: a table of the GNU-style options that may
// stand in front of the file names, the parse of them, and the texts of
// --help and --version. Every argument that is not a leading option is a
// file argument, as it has always been, so a command line without options
// means what it meant before.
#include "viewer/cmdline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "trajectory/format.h"
#include "viewer/console.h"
#include "viewer/messages.h"

#ifndef ARMPLOT_VERSION
// Leading arguments are compared with a table that ties each option name to a flag and a help
// text. parsecmdline sets the flags and notes where the file arguments begin, and dropoptions uses
// that index to shift argv, so it needs the same argc and argv that were parsed. The help is
// assembled from the usage text, the same option table, the environment variables and the window
// keys.
#define ARMPLOT_VERSION "unbekannt"
#endif

namespace {

// One option: its name, the flag it sets and its line in the help. An
// opt-in feature adds one entry here and one flag to CmdLine.
struct Option {
    const char* name;
    // A pointer to member lets the parser set the flag of whichever entry matched, without a
    // branch per option.
    bool CmdLine::*flag;
    const char* help;
};

constexpr Option options[] = {
    {"--help", &CmdLine::help, N_("zeigt diese Hilfe")},
    {"-h", &CmdLine::help, nullptr},  // short for --help, shown on its line
    {"--version", &CmdLine::version, N_("zeigt Programm und Version")},
    {"--compare", &CmdLine::compare,
     N_("Vergleich: jede weitere Datei zeichnet Spitzenbahn, Kostenkurve,\n"
        "              Arm und Startkonfiguration in eigener Farbe und Linienart;\n"
        "              eine Legende unter dem Streifen nennt jede Datei")},
    {"--follow", &CmdLine::follow,
     N_("folgt Dateien, die noch geschrieben werden: am Ende der Daten\n"
        "              wartet die Wiedergabe auf weitere Datensätze")},
    {"--fit", &CmdLine::fit,
     N_("Maßstab und Ursprung so, dass Startkonfiguration, Hindernis und\n"
        "              jeder Arm ins Bild passen; Zeitachse bis zum letzten Datensatz")},
    {"--clean", &CmdLine::clean,
     N_("ein gelöschter Arm gibt zurück, was er verdeckte: Hindernis,\n"
        "              Kreuz am Fußpunkt, Startkonfiguration und Spitzenbahn")},
};

// The joints a file can have: one fewer than its arm's points.
constexpr int MAXJOINT = MAXANZ - 1;

// A joint number: decimal digits only, 1 to MAXJOINT.
int jointnumber(const char* arg) {
    int k = 0;
    if (*arg == 0) return 0;
    for (const char* p = arg; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return 0;
        k = 10 * k + (*p - '0');
        if (k > MAXJOINT) return 0;
    }
    return k;
}

bool isjoint(const char* arg) { return std::strcmp(arg, "--joint") == 0 || std::strncmp(arg, "--joint=", 8) == 0; }

// --joint K or --joint=K; true when arg is the option, whose value is then
// taken (from the next argument, which i moves past).
bool takejoint(CmdLine& cl, int argc, char** argv, int& i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    if (!isjoint(arg)) return false;
    if (arg[7] == '=')
        value = arg + 8;
    else if (i + 1 < argc)
        value = argv[++i];
    cl.joint = value != nullptr ? jointnumber(value) : 0;
    if (cl.joint == 0) {
        cl.jointbad = true;
        cl.jointarg = value;
    }
    return true;
}

// What a K that is no joint number gets, as every wrong call does.
int badjoint(const char* program, const char* value) {
    std::string what = value != nullptr
                           ? textf(tr("--joint braucht eine Gelenknummer von 1 bis %d, nicht »%s«"),
                                   MAXJOINT, value)
                           : textf(tr("--joint braucht eine Gelenknummer von 1 bis %d"), MAXJOINT);
    return wrongcall(program, what.c_str());
}

// Only the full spelling matches, so an abbreviation or a form with "=value" gives null and counts
// as a file argument.
const Option* findoption(const char* arg) {
    for (const Option& o : options)
        if (std::strcmp(arg, o.name) == 0) return &o;
    return nullptr;
}

void printoptions() {
    std::printf(tr("\nOptionen, vor den Dateinamen:\n"));
    for (const Option& o : options) {
        if (!o.help) continue;
        bool help = o.flag == &CmdLine::help;
        std::printf("  %-11s %s\n", help ? "-h, --help" : o.name, tr(o.help));
    }
    std::printf(tr("  %-11s zeigt im Streifen nur die Kurve von Gelenk K (1 bis %d): mit\n"
                   "              --compare für jede Datei in ihrer Farbe und Linienart\n"),
                "--joint K", MAXJOINT);
    std::printf(tr("  %-11s beendet die Optionen; jedes weitere Argument ist eine Datei,\n"
                   "  %-11s auch eines wie --help\n"),
                "--", "");
}

// The usage text says "filename.bmp"; the help says what name that is and
// where it goes, apart from the PNG of the window keys.
void printbmpname(const Deliverable& del) {
    if (!del.pictureexport) return;
    std::printf(tr(
        "\n»filename.bmp« heißt wie die Datendatei, mit .bmp statt ihrer Endung, und\n"
        "liegt neben ihr (daten/lauf.dat: daten/lauf.bmp); Druck und F12 schreiben\n"
        "dagegen ein PNG in den aktuellen Ordner (siehe unten).\n"));
}

}  // namespace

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
        if (takejoint(cl, argc, argv, i)) {
            ++i;
            continue;
        }
        const Option* o = findoption(argv[i]);
        if (!o) break;
        cl.*(o->flag) = true;
        ++i;
    }
    cl.first = i;
    // Behind the options every argument is a file name, but one written
    // like an option that is none and names no file is a mistyped option,
    // not a file that is missing. "--" and the options themselves stay file
    // arguments there, as they always were.
    for (int k = i; k < argc && !ended && !cl.unknown; k++)
        if (std::strcmp(argv[k], "--") != 0 && !findoption(argv[k]) && !isjoint(argv[k]) && looksunknown(argv[k]))
            cl.unknown = argv[k];
    return cl;
}

void dropoptions(const CmdLine& cl, int& argc, char**& argv) {
    int skip = cl.first - 1;
    if (skip <= 0) return;
    // The program name overwrites the last skipped argument, and argv then starts there. "prog
    // --compare --follow a" has first 3, so skip is 2, argv[2] becomes "prog" and argc falls from
    // 4 to 2. The array is changed in place, so a second call with the same CmdLine would remove
    // file arguments.
    argv[skip] = argv[0];
    argv += skip;
    argc -= skip;
}

void printhelp(const Deliverable& del) {
    printusage(del);
    printbmpname(del);
    printoptions();
    printenvironment();
    printwindowkeys(del);
}

void printversion(const Deliverable& del) { std::printf("%s (armplot) %s\n", del.program, ARMPLOT_VERSION); }

int printanswer(const CmdLine& cl, const Deliverable& del) {
    if (cl.jointbad && !cl.help && !cl.version) return badjoint(del.program, cl.jointarg);
    if (cl.unknown && !cl.help && !cl.version) return unknownoption(del.program, cl.unknown);
    if (cl.help)
        printhelp(del);
    else
        printversion(del);
    return 0;
}

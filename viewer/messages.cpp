// The usage text and the error messages. Console text is UTF-8, so the
// German letters show on today's terminals; each piece is looked up in the
// catalogue of the messages' language as it is printed.
#include "viewer/messages.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "viewer/console.h"

// Each piece is a catalogue key of its own and the pieces join into sentences on the console, so
// their order and their leading or trailing blanks and newlines matter. Every piece is used as a
// printf format: a literal percent sign in one, or in its translation, has to be doubled.
void printusage(const Deliverable& del) {
    // This is the one piece with an argument; a translation must keep exactly one %s for the
    // program name.
    std::printf(tr("\nSie müssen das Programm mit '%s file1 [file2]"), del.program);
    std::printf(tr(" [...] [/[n][Nr.]]' starten!\n\n"));
    std::printf(tr("File2, 3, ... für einen Vergleich mit File1 angeben!\n"));
    std::printf(tr("Der optionale Parameterstring enthält ein 'n' für "));
    std::printf(tr("Negativdarstellung des Bildes\n(Zum Ausdrucken!)\n"));
    std::printf(tr("und/oder\neine ganze Zahl, die angibt, alle wieviele "));
    std::printf(tr("Iterationsschritte der Roboterarm\ngezeichnet werden "));
    std::printf(tr("soll, ohne ihn wieder zu löschen (Taste 'c' zum "));
    std::printf(tr("Umschalten)!\n\n\n"));
    std::printf(tr("Für vorzeitiges Ende die Taste 'q' drücken!\n"));
    std::printf(tr("Für Zeitlupe die Tasten '0' bis '9' drücken!\n"));
    std::printf(tr("Für Wiederholung der Graphik die Taste 'w' drücken!\n"));
    // The 's' key is listed only for a deliverable that has picture export.
    if (del.pictureexport) {
        std::printf(tr("Zum Abspeichern der Graphik in einer Bitmapdatei "));
        std::printf(tr("namens filename.bmp am Ende\ndie Taste 's' drücken!\n"));
    }
}

// The name is passed as an argument, not as part of the format, so percent signs in a file name
// print unchanged. It must not be null.
void printopenfailure(const char* name) {
    std::printf(tr("\nFehler beim Öffnen von %s!  Falscher Dateiname?\n"), name);
}

void printbufferfailure() { std::printf(tr("\nFehler beim Vergrößern des Dateipuffers!\n")); }

// Like the other failure messages here, this only prints and returns; ending the run or going on
// is left to the caller.
void printtoomanyobstacles() {
    std::printf(tr("\nAnzahl der Hindernispunkte ist zu groß! "));
    std::printf(tr("MAXHIND erhöhen!\n"));
}

void printtoomanyjoints() { std::printf(tr("\nAnzahl der Gelenke ist zu groß! MAXANZ erhöhen!\n")); }

// The reason is printed as it was handed in, without a catalogue lookup, and as an argument, so
// percent signs in it do no harm.
void printstartfailure(const std::string& why) { std::fprintf(stderr, "\n%s\n", why.c_str()); }

namespace {

// One line of the help: a variable or a key and what it does. Each further
// line of the text stands under the first.
struct HelpEntry {
    // Holds the untranslated text, since the tables are constexpr; printentries looks it up when
    // it prints.
    const char* name;
    // A newline starts a further line, which printentries indents; no blanks are needed after it
    // here. The last line carries no newline, because printentries adds one.
    const char* text;
};

constexpr HelpEntry environment[] = {
    {"ARMPLOT_SCREEN", N_("window (Vorgabe): ein Fenster; headless: der Bildschirm\n"
                          "besteht nur im Speicher, Wartezeiten kehren sofort zurück")},
    {"ARMPLOT_RENDERER", N_("auto (Vorgabe): das Fenster zeichnet über die Graphikkarte,\n"
                            "wo das geht, sonst in Software; software: immer in\n"
                            "Software, ohne GL")},
    {"ARMPLOT_KEYS", N_("Tasten, die vor der Tastatur getippt werden, getrennt\n"
                        "durch Leerzeichen: 'x q', '5 c@10 q@200', 'f1', 'enter' ...\n"
                        "(@N: getippt, während das Programm läuft, sichtbar ab\n"
                        "seiner N-ten Tastaturabfrage); ohne Fenster beendet ein\n"
                        "aufgebrauchtes Skript den Lauf")},
    {"ARMPLOT_KEYS_FILE", N_("eine Datei mit einer Tastenfolge wie ARMPLOT_KEYS,\n"
                             "gelesen, wenn ARMPLOT_KEYS nicht gesetzt ist")},
    {"ARMPLOT_SNAPSHOT", N_("eine Datei: das Bild wird beim Schließen der Graphik\n"
                            "dorthin geschrieben (.png als PNG, sonst als 4-Bit-BMP)")},
    {"ARMPLOT_RECORD", N_("eine Datei: der Lauf wird dort als animiertes GIF\n"
                          "aufgezeichnet")},
    {"ARMPLOT_RECORD_SPEED", N_("eine Zahl F ab 0.001 (Vorgabe 1): die Aufnahme läuft\n"
                                "F-mal so schnell wie der Lauf")},
    {"ARMPLOT_WINDOW_MODULE", N_("die Datei des Fenstermoduls (armplot-window.so), wenn\n"
                                 "es nicht neben dem Programm oder unter lib/armplot/ liegt")},
    {"ARMPLOT_CODECS_MODULE", N_("die Datei des Bildmoduls für PNG und GIF\n"
                                 "(armplot-codecs.so), ebenso")},
    {"ARMPLOT_THREADS", N_("wie viele Threads die Datensätze einer Datei lesen und\n"
                           "ohne Fenster zeichnen, das Programm selbst mitgezählt,\n"
                           "1 bis 64 (Vorgabe: die Zahl der Prozessoren, höchstens 8);\n"
                           "Werte und Bilder sind dieselben")},
    {"ARMPLOT_LOCALEDIR", N_("der Ordner der Übersetzungen der Meldungen (wie\n"
                             "share/locale), wenn sie nicht beim Programm liegen")},
};

// Only the entry for F12 contains %s, which is why this table is printed with the program's name.
constexpr HelpEntry windowkeys[] = {
    {"Pause", N_("hält die Wiedergabe an; die nächste Taste setzt sie fort und\n"
                 "wirkt (q beendet, eine Ziffer setzt die Wartezeit); Pause während\n"
                 "des Anhaltens zeichnet genau einen Datensatz weiter")},
    {N_("Linkspfeil, Rechtspfeil"), N_("während des Anhaltens: ein Datensatz zurück, einer weiter; bei der\n"
                                      "Schlusstaste nach Pause geht Linkspfeil zurück in den Lauf, angehalten")},
    {N_("Pos1, Ende"), N_("während des Anhaltens: zum ersten, zum letzten gelesenen Datensatz;\n"
                         "Pos1 auch bei der Schlusstaste nach Pause, zurück in den Lauf")},
    {N_("Klick"), N_("während des Anhaltens oder bei der Schlusstaste ein Klick oder\n"
                     "Ziehen im Streifen: zum Datensatz dieser Zeit; das Bild ist genau\n"
                     "das der Wiedergabe dort")},
    {N_("Mausrad"), N_("über dem Arbeitsraum, während der Wiedergabe, des Anhaltens, der\n"
                       "Wiederholung und bei der Schlusstaste: vergrößert (vom Bildschirm\n"
                       "weg: verkleinert) um die Maus herum; Ziehen verschiebt, ein\n"
                       "Doppelklick gibt den Maßstab der Datei zurück")},
    {N_("Druck, F12"), N_("schreibt das Bild als %s-DATEI-JJJJMMTT-HHMMSS.png in den\n"
                          "aktuellen Ordner")},
    {"F11", N_("schaltet den Vollbildmodus ein und aus")},
};

// The entries with their texts in the column indent; a name too long for
// the column stands before two blanks, or on a line of its own when the
// column is narrow. A text may hold the program's name as %s.
void printentries(const HelpEntry* e, size_t n, int indent, bool ownline, const char* program) {
    for (; n > 0; e++, n--) {
        const char* name = tr(e->name);
        // Counted in bytes, as printf counts the field width below, so the column lines up for
        // ASCII names such as those in both tables. The cast gives the int that the signed
        // comparison and the * width need.
        int width = static_cast<int>(std::strlen(name));
        // Two blanks before the name and at least one after it make the 3. With indent 20,
        // ARMPLOT_KEYS_FILE (17 bytes) just fits; ARMPLOT_RECORD_SPEED (20) does not, so its text
        // starts at column 24 while its further lines stay at 20. With indent 10, Mausrad (7) just
        // fits and "Pos1, Ende" (10) gets its own line.
        if (width + 3 <= indent)
            std::printf("  %-*s ", indent - 3, name);
        else if (ownline)
            std::printf("  %s\n%*s", name, indent, "");
        else
            std::printf("  %s  ", name);
        // Written byte by byte rather than as a printf format, so that the indent can follow each
        // newline and a percent sign not followed by s prints as it stands. UTF-8 letters pass
        // through whole, as none of their bytes equals '%' or a newline.
        for (const char* c = tr(e->text); *c; c++) {
            // Reading c[1] stays inside the string: after a '%' it is at worst the terminating
            // zero.
            if (c[0] == '%' && c[1] == 's') {
                std::fputs(program, stdout);
                // Steps over the '%'; the loop's own increment then steps over the 's'.
                c++;
                continue;
            }
            std::putchar(*c);
            if (*c == '\n') std::printf("%*s", indent, "");
        }
        std::putchar('\n');
    }
}

}  // namespace

void printenvironment() {
    std::printf(tr("\nUmgebungsvariablen:\n"));
    // No text in this table contains %s, so the program name can be empty. Adding an entry needs
    // no change here, as std::size follows the table.
    printentries(environment, std::size(environment), 20, false, "");
}

void printwindowkeys(const Deliverable& del) {
    std::printf(tr("\nTasten des Fensters, die das Programm nicht sieht:\n"));
    // The narrow column of 10 suits short key names, and ownline puts the longer ones above their
    // text instead of pushing its first line to the right.
    printentries(windowkeys, std::size(windowkeys), 10, true, del.program);
    std::printf(tr("\nUnter dem Bild zeigt das Fenster eine Statuszeile: Datei, Datensatz, Zeit\n"
                   "und Zustand, die Werte unter der Maus, was die Tasten tun, und einige\n"
                   "Sekunden lang das eben geschriebene Bild. Der Titel des Fensters nennt\n"
                   "Programm, Datei, Datensatz, Zeit und Zustand.\n"));
}

// The usage text and the error messages. Console text is UTF-8, so the
// German letters show on today's terminals.
#include "viewer/messages.h"

#include <cstdio>

// Writes the viewer's console texts and leaves all control to the caller. In the driver's error
// path the graphics screen is closed first, then one message is printed and flushed, and status 1
// is returned. The usage text takes its program name and its last paragraph from the deliverable.
void printusage(const Deliverable& del) {
    std::printf("\nSie müssen das Programm mit '%s file1 [file2]", del.program);
    std::printf(" [...] [/[n][Nr.]]' starten!\n\n");
    std::printf("File2, 3, ... für einen Vergleich mit File1 angeben!\n");
    std::printf("Der optionale Parameterstring enthält ein 'n' für ");
    std::printf("Negativdarstellung des Bildes\n(Zum Ausdrucken!)\n");
    std::printf("und/oder\neine ganze Zahl, die angibt, alle wieviele ");
    std::printf("Iterationsschritte der Roboterarm\ngezeichnet werden ");
    std::printf("soll, ohne ihn wieder zu löschen (Taste 'c' zum ");
    std::printf("Umschalten)!\n\n\n");
    std::printf("Für vorzeitiges Ende die Taste 'q' drücken!\n");
    std::printf("Für Zeitlupe die Tasten '0' bis '9' drücken!\n");
    std::printf("Für Wiederholung der Graphik die Taste 'w' drücken!\n");
    // Only armplot1 has this set, so armplot's usage text ends with the key 'w'.
    if (del.pictureexport) {
        std::printf("Zum Abspeichern der Graphik in einer Bitmapdatei ");
        std::printf("namens filename.bmp am Ende\ndie Taste 's' drücken!\n");
    }
}

// The name is the file argument as typed; passed through %s, a '%' in it prints unchanged.
void printopenfailure(const char* name) {
    std::printf("\nFehler beim Öffnen von %s!  Falscher Dateiname?\n", name);
}

void printbufferfailure() { std::printf("\nFehler beim Vergrößern des Dateipuffers!\n"); }

void printtoomanyobstacles() {
    std::printf("\nAnzahl der Hindernispunkte ist zu groß! ");
    std::printf("MAXHIND erhöhen!\n");
}

void printtoomanyjoints() { std::printf("\nAnzahl der Gelenke ist zu groß! MAXANZ erhöhen!\n"); }

// Standard error is not covered by the error path's flush of stdout.
void printstartfailure(const std::string& why) { std::fprintf(stderr, "\n%s\n", why.c_str()); }

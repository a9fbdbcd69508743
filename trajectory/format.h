// The facts of the trajectory record file that more than one program needs:
// the limits of the arm and the obstacle, the forms of the file, the bytes
// that separate tokens and end the data, the unit of the angles, and the
// name a file argument is shown under. The reader, the writer, the tools and the viewer take them
// from here, so that a change is made once.
#pragma once
#include <cstdint>

constexpr int16_t MAXANZ = 50;   // most points of the arm
constexpr int16_t MAXHIND = 50;  // most obstacle points

// The file modes that hflag takes from the keyword.
constexpr int8_t MODE_PLAIN = 0;     // no keyword: arm and curves only
constexpr int8_t MODE_OBSTACLE = 1;  // with an obstacle
constexpr int8_t MODE_PERIODIC = 2;  // with an obstacle; the motion repeats
constexpr int8_t MODE_MEASURE = 3;   // with an obstacle and a measure per record

// What the last number of a record is: nothing, or in mode 3 a convergence
// value or a distance (dflag 1).
enum class Measure : uint8_t { none, convergence, distance };

// The forms of the file: its keyword (the first token; none for the plain
// form), the mode it is read in and the measure its records end with. The
// writer's Form names the rows in this order.
struct FileForm {
    const char* keyword;
    int8_t mode;
    Measure measure;
};

constexpr FileForm FORMS[] = {
    {"", MODE_PLAIN, Measure::none},
    {"mit_Hindernis", MODE_OBSTACLE, Measure::none},
    {"periodisch_mit_Hindernis", MODE_PERIODIC, Measure::none},
    {"mit_H._und_Konvergenz-v", MODE_MEASURE, Measure::convergence},
    {"mit_H._und_Distanz", MODE_MEASURE, Measure::distance},
};
constexpr int NFORMS = sizeof FORMS / sizeof FORMS[0];

// The dflag of a form: 1 when its measure is a distance.
constexpr int16_t dflagof(const FileForm& f) { return f.measure == Measure::distance ? 1 : 0; }

// The row of FORMS that a file read in mode hflag with distance flag dflag
// has (the plain form for a mode outside 0..3).
constexpr int formindex(int8_t hflag, int16_t dflag) {
    Measure m = hflag != MODE_MEASURE ? Measure::none
                : dflag != 0          ? Measure::distance
                                      : Measure::convergence;
    for (int i = 1; i < NFORMS; ++i)
        if (FORMS[i].mode == hflag && FORMS[i].measure == m) return i;
    return 0;
}

// What the records of a file read in mode hflag with distance flag dflag
// end with.
constexpr Measure measureof(int8_t hflag, int16_t dflag) {
    return FORMS[formindex(hflag, dflag)].measure;
}

// A Ctrl-Z byte ends the readable data exactly as the end of the file does.
constexpr char CTRLZ = 26;

// White space between tokens: blank, tab, line feed, vertical tab, form feed
// and carriage return, as the C formatted input conversions skip it.
inline bool iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The joint angles are in radians.
constexpr double pi = 3.141592653589793;

// The part of a file argument behind its last '/' or '\'.
inline const char* basename_of(const char* arg) {
    const char* base = arg;
    for (const char* p = arg; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

// The facts of the trajectory record file that more than one program needs:
// the limits of the arm and the obstacle, the bytes that separate tokens and
// end the data, the unit of the angles, and the name a file argument is
// shown under. The reader, the writer, the tools and the viewer take them
// from here, so that a change is made once.
#pragma once
#include <cstdint>

constexpr int16_t MAXANZ = 50;   // most points of the arm
constexpr int16_t MAXHIND = 50;  // most obstacle points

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

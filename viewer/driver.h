// The program driver: command line, the cycle over the named files, the
// console messages and the exit status.
#pragma once

#include "viewer/deliverable.h"
#include "viewer/run.h"

int armplot_main(int argc, char** argv, const Deliverable& del);

// What the option string "/[n][number]" sets.
struct Options {
    int8_t negja = 0;  // 1: negative colour scheme
    int32_t weg = 0;   // keep interval; 0 when the string holds no number
};

Options parseoptions(const char* opt);

// True when another file argument follows the current one.
bool morefiles(const Run& r);

// Sets r to the state a program starts with, over the device and the
// trajectory given: the program's scales, layout and picture export, no
// file open yet. Also a run in the same process (tests, fuzzing) starts
// this way.
void startrun(Run& r, const Deliverable& del, Device& dev, Traj& tr, int argc, char** argv);

// Hands the scene the file argv[argnr]: its name in the picture and in the
// window title, the argument the saved picture is named after, whether
// another file follows, and the colour scheme, for a later file of a
// comparison with its own colour.
void startfile(Run& r);

// The program driver: command line, the cycle over the named files, the
// console messages and the exit status.
#pragma once

#include "viewer/deliverable.h"
#include "viewer/run.h"

int armplot_main(int argc, char** argv, const Deliverable& del);

// Reads the option string "/[n][number]" into negja and weg.
void parseoptions(Run& r, const char* opt);

// True when another file argument follows the current one.
bool morefiles(const Run& r);

// The part of a file argument behind its last '/' or '\'.
const char* basename_of(const char* arg);

// The program driver: command line, the cycle over the named files, the
// console messages and the exit status.
#pragma once

#include "viewer/deliverable.h"
#include "viewer/run.h"

int armplot_main(int argc, char** argv, const Deliverable& del);

// Reads the option string "/[n][number]" into negja and weg.
void parseoptions(Run& r, const char* opt);

// Every console message of the viewer: the usage text and the German error
// messages, printed to standard output.
#pragma once

#include "viewer/deliverable.h"

void printusage(const Deliverable& del);
void printopenfailure(const char* name);
void printbufferfailure();
void printtoomanyobstacles();
void printtoomanyjoints();

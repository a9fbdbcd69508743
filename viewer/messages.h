// Every console message of the viewer: the usage text and the German error
// messages on standard output, and the reason the screen could not start on
// standard error. That reason is worded by the device, which lies below the
// viewer; so are the device's own reports of a recording or a snapshot that
// cannot be written.
#pragma once
#include <string>

#include "viewer/deliverable.h"

void printusage(const Deliverable& del);
void printopenfailure(const char* name);
void printbufferfailure();
void printtoomanyobstacles();
void printtoomanyjoints();
void printstartfailure(const std::string& why);

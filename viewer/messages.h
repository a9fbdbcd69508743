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

// The environment variables the viewers read, one entry each, and the
// keys the window acts on without the program seeing them: the help
// prints them from these tables, and a test holds the manual page and the
// variables read in the code against them.
void printenvironment();
void printwindowkeys(const Deliverable& del);

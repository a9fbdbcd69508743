// The GNU-style options in front of the file names of the viewers: which
// are given, and where the file arguments begin. Also the texts of --help
// and --version.
#pragma once

#include "viewer/deliverable.h"

struct CmdLine {
    bool help = false;     // --help: the help text, exit status 0
    bool version = false;  // --version: program and version, exit status 0
    bool compare = false;  // --compare: each later file in a colour of its own
    bool follow = false;   // --follow: the playback waits for the files to grow
    int joint = 0;         // --joint K: only joint K's curve and number; 0 for all
    bool jointbad = false; // --joint without a joint number after it
    const char* jointarg = nullptr;  // what stood after --joint, when it was bad
    bool fit = false;      // --fit: the workspace scaled to the file's arms, the strip to its last record
    bool clean = false;    // --clean: an erased arm gives back the scene and the tip path beneath it
    int first = 1;         // argv index of the first file argument
    const char* unknown = nullptr;  // the first file argument written like
                                    // an option that names no file
};

// Reads the leading options: each argument that is one of the options
// (-h is --help) sets its flag; --joint takes the next argument (or what
// follows "--joint=") as its joint number; "--" ends the options and is
// skipped; the first other argument is the first file argument. Unless
// "--" came first, a file argument that begins with "-" (not "-" or "--"
// alone), is none of the options and names no existing file is noted as
// unknown.
CmdLine parsecmdline(int argc, char** argv);

// Leaves argv[0] followed by the file arguments (and the option string):
// the options are taken out, so the rest of the driver sees the command
// line it would see without them.
void dropoptions(const CmdLine& cl, int& argc, char**& argv);

// Prints what --help (which wins) or --version asks for, or else the
// report of a bad joint number or of the unknown option; returns the exit
// status, 0 or 2.
int printanswer(const CmdLine& cl, const Deliverable& del);

// The usage text, the options, the environment variables and the keys of
// the window, on standard output.
void printhelp(const Deliverable& del);

// "<program> (armplot) <version>" on standard output.
void printversion(const Deliverable& del);

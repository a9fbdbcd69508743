// Console text that all four programs share: the language of their
// messages (translated with tr(), trn() and N_() of gfx/picture/language.h),
// and the report of an argument that looks like an option but is none, or
// of another wrong call, with the pointer to the help.
#pragma once

#include "gfx/picture/language.h"

// Takes the language of the messages from the locale (LC_ALL,
// LC_MESSAGES, LANG, and LANGUAGE unless the locale is C or POSIX) and
// finds the catalogue: ARMPLOT_LOCALEDIR when set, else the build folder's
// locale/ beside the program, else the installed share/locale. Only the
// messages follow the locale: numbers are read and written as before.
void startmessages();

// True when arg is written like an option ("-x", "--fllow"; a lone "-" is
// not) and no file of that name exists, so that it cannot be meant as a
// file name.
bool looksunknown(const char* arg);

// Prints on standard error
//     PROGRAM: unbekannte Option »ARG«
//     Hilfe: PROGRAM --help
// and returns 2, the exit status of a wrong call.
int unknownoption(const char* program, const char* arg);

// The same for any wrong call: "PROGRAM: WHAT", then the pointer to the
// help; returns 2.
int wrongcall(const char* program, const char* what);

// Console text that all four programs share: the report of an argument
// that looks like an option but is none, or of another wrong call, with
// the pointer to the help.
#pragma once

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

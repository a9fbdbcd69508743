// Console text that all four programs share: the language of their
// messages, and the report of an argument that looks like an option but
// is none, or of another wrong call, with the pointer to the help.
#pragma once

#include <libintl.h>

// Takes the language of the messages from the locale (LC_ALL,
// LC_MESSAGES, LANG, and LANGUAGE unless the locale is C or POSIX) and
// finds the catalogue: ARMPLOT_LOCALEDIR when set, else the build folder's
// locale/ beside the program, else the installed share/locale. Only the
// messages follow the locale: numbers are read and written as before.
void startmessages();

// The German text msgid in the language of the messages: itself in the C,
// POSIX and German locales and wherever the catalogue has no translation.
__attribute__((format_arg(1))) inline const char* tr(const char* msgid) {
    return dgettext("armplot", msgid);
}

// The German text of count n in the language of the messages, the
// singular for 1, the plural for every other count (so in German and in
// English).
__attribute__((format_arg(1))) __attribute__((format_arg(2))) inline const char* trn(
    const char* singular, const char* plural, long long n) {
    return dngettext("armplot", singular, plural, n == 1 ? 1 : 2);
}

// Marks a German text in a table for the catalogue; it is translated
// with tr() where it is printed.
constexpr const char* N_(const char* msgid) { return msgid; }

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

// The message catalogues' interface for the Windows build, where the C
// library has no gettext: every text is the German original, as in the C
// locale on Linux. The Windows toolchain (tools/mingw-w64.cmake) puts this
// folder among the system's headers; no other build sees it.
#pragma once
#include <clocale>

// Windows' C library has no category of its own for the messages; asking
// for the character classes instead changes nothing the programs print.
#ifndef LC_MESSAGES
#define LC_MESSAGES LC_CTYPE
#endif

inline char* dgettext(const char*, const char* msgid) { return const_cast<char*>(msgid); }
inline char* dngettext(const char*, const char* singular, const char* plural, unsigned long n) {
    return const_cast<char*>(n == 1 ? singular : plural);
}
inline char* gettext(const char* msgid) { return const_cast<char*>(msgid); }
inline char* bindtextdomain(const char*, const char* dir) { return const_cast<char*>(dir); }
inline char* bind_textdomain_codeset(const char*, const char* codeset) { return const_cast<char*>(codeset); }
inline char* textdomain(const char* domain) { return const_cast<char*>(domain); }

// Console text that all four programs share: the report of an unknown
// option. One wording for all of them, so that a user sees the same line
// whichever program was mistyped.
#include "viewer/console.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

bool looksunknown(const char* arg) {
    if (arg[0] != '-' || arg[1] == '\0') return false;
    // Only a name that is certainly not there: a file behind a folder the
    // user may not search (EACCES) may still exist and is left to the open.
    struct stat st;
    return stat(arg, &st) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG);
}

int unknownoption(const char* program, const char* arg) {
    std::fprintf(stderr, "%s: unbekannte Option »%s«\nHilfe: %s --help\n", program, arg, program);
    return 2;
}

int wrongcall(const char* program, const char* what) {
    std::fprintf(stderr, "%s: %s\nHilfe: %s --help\n", program, what, program);
    return 2;
}

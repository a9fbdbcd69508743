// Console text that all four programs share: the language of the messages
// and the report of an unknown option. One wording for all of them, so
// that a user sees the same line whichever program was mistyped.
#include "viewer/console.h"

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/sysfile.h"

#ifndef ARMPLOT_LOCALE_DIR
#define ARMPLOT_LOCALE_DIR "../share/locale"
#endif

namespace {

bool isdir(const std::string& path) { return sys_kind(path.c_str()) == SysKind::folder; }

// The folder of the catalogues: named, in the build folder beside the
// program, or installed relative to the program's folder, so that a tree
// installed under any prefix finds its own.
std::string localedir() {
    const char* named = std::getenv("ARMPLOT_LOCALEDIR");
    if (named != nullptr && *named != 0) return named;
    std::string path = sys_programpath();
    if (path.empty()) return "";
    std::string dir = path.substr(0, path.rfind('/') + 1);
    if (isdir(dir + "locale")) return dir + "locale";
    return dir + ARMPLOT_LOCALE_DIR;
}

}  // namespace

void startmessages() {
    messagesplain = true;
    const char* got = std::setlocale(LC_MESSAGES, "");
    // In the C and POSIX locales every text stays the German original, and
    // nothing more is looked up.
    if (got == nullptr || std::strcmp(got, "C") == 0 || std::strcmp(got, "POSIX") == 0) return;
    std::string dir = localedir();
    if (dir.empty()) return;
    bindtextdomain("armplot", dir.c_str());
    bind_textdomain_codeset("armplot", "UTF-8");
    // The system's own texts (strerror, dlerror) stand inside the program's
    // sentences and stay as they were printed before, untranslated: their
    // catalogue is looked for where there is none.
    bindtextdomain("libc", dir.c_str());
    // A catalogue applies when it gives its header for the empty msgid
    // (named apart, so that the extraction of the messages passes it by).
    const char* header = "";
    messagesplain = dgettext("armplot", header)[0] == 0;
}

bool looksunknown(const char* arg) {
    if (arg[0] != '-' || arg[1] == '\0') return false;
    // Only a name that is certainly not there: a file behind a folder the
    // user may not search (EACCES) may still exist and is left to the open.
    struct stat st;
    return stat(arg, &st) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG);
}

int unknownoption(const char* program, const char* arg) {
    std::fprintf(stderr, tr("%s: unbekannte Option »%s«\nHilfe: %s --help\n"), program, arg, program);
    return 2;
}

int wrongcall(const char* program, const char* what) {
    std::fprintf(stderr, tr("%s: %s\nHilfe: %s --help\n"), program, what, program);
    return 2;
}

// Module lookup and loading (module.h): the program's own folder comes from
// /proc/self/exe, so that it holds also when the program was started
// through a link or from another folder. Only a regular file goes to the
// dynamic loader: it opens a FIFO for reading and would wait for a writer
// for ever, and opening a device can set it going.
#include "gfx/picture/module.h"
#include "gfx/picture/language.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#ifndef ARMPLOT_MODULE_DIR
#define ARMPLOT_MODULE_DIR "../lib/armplot"
#endif

namespace {

// The folder of the running program with a '/' at its end; empty when the
// system does not tell.
std::string programdir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return "";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The module's file, or empty with the reason.
std::string findmodule(const char* file, const char* var, const std::string& what, std::string& reason) {
    const char* named = std::getenv(var);
    if (named != nullptr && *named != 0) {
        // A name without a folder would make dlopen search the library path.
        std::string path = named;
        if (path.find('/') == std::string::npos) path = "./" + path;
        if (exists(path)) return path;
        reason = textf(tr("%s %s fehlt"), tr(what.c_str()), path.c_str());
        return "";
    }
    std::string dir = programdir();
    if (dir.empty()) {
        reason = textf(tr("%s %s nicht zu finden: Programmpfad unbekannt"), tr(what.c_str()), file);
        return "";
    }
    std::string here = dir + file;
    std::string installed = dir + ARMPLOT_MODULE_DIR + "/" + file;
    if (exists(here)) return here;
    if (exists(installed)) return installed;
    reason = textf(tr("%s fehlt: weder %s noch %s"), tr(what.c_str()), here.c_str(), installed.c_str());
    return "";
}

// What a file that is no regular file is, for the reason; nullptr for a
// regular file (or one that cannot be looked at, which dlopen reports).
//
// The file is looked at by name and then loaded by name, so a FIFO moved
// onto the name in between would still be opened. Loading through the
// checked descriptor (/proc/self/fd/N) would close that gap, but the loader
// would then know the module only by that name: its own file list, dladdr,
// debuggers and the sanitizers' symbolizer could no longer tell which file
// was loaded. Whoever can move files onto a module's name can put any
// library there anyway; what matters is that a FIFO, a device or a folder
// lying at the name is refused.
const char* notregular(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return tr("ein Ordner");
    if (S_ISFIFO(st.st_mode)) return tr("eine FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return tr("ein Gerät");
    if (S_ISSOCK(st.st_mode)) return tr("ein Socket");
    return tr("etwas anderes");
}

}  // namespace

bool loadmodule(Module& m, const char* file, const char* var, const char* what, const char* entry,
                std::string& reason) {
    m.path = findmodule(file, var, what, reason);
    if (m.path.empty()) return false;
    if (const char* kind = notregular(m.path)) {
        reason = textf(tr("%s %s ist keine gewöhnliche Datei, sondern %s"), tr(what), m.path.c_str(), kind);
        m.path.clear();
        return false;
    }
    m.lib = dlopen(m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.lib == nullptr) {
        const char* err = dlerror();
        reason = textf(tr("%s %s nicht ladbar: %s"), tr(what), m.path.c_str(), err ? err : "?");
        return false;
    }
    m.entry = dlsym(m.lib, entry);
    if (m.entry == nullptr) dropmodule(m, what, reason);
    return m.entry != nullptr;
}

void dropmodule(Module& m, const char* what, std::string& reason) {
    reason = textf(tr("%s %s passt nicht zu diesem Programm"), tr(what), m.path.c_str());
    dlclose(m.lib);
    m.lib = nullptr;
    m.entry = nullptr;
}

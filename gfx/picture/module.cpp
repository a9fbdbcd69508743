// Module lookup and loading (module.h): the program's own folder is the
// one the system names for the running program, so that it holds also when
// the program was started through a link or from another folder. Only a
// regular file goes to the dynamic loader: it opens a FIFO for reading and
// would wait for a writer for ever, and opening a device can set it going.
#include "gfx/picture/module.h"
#include "gfx/picture/language.h"

#include <cstdlib>

#include "platform/sys/sysfile.h"

#ifndef ARMPLOT_MODULE_DIR
#define ARMPLOT_MODULE_DIR "../lib/armplot"
#endif
// How the system names a loadable library (".so", ".dll").
#ifndef ARMPLOT_MODULE_SUFFIX
#define ARMPLOT_MODULE_SUFFIX ".so"
#endif

namespace {

// The folder of the running program with a '/' at its end; empty when the
// system does not tell.
std::string programdir() {
    std::string path = sys_programpath();
    return path.substr(0, path.rfind('/') + 1);
}

bool exists(const std::string& path) { return sys_kind(path.c_str()) != SysKind::none; }

// The module's file, or empty with the reason.
std::string findmodule(const char* file, const char* var, const std::string& what, std::string& reason) {
    const char* named = std::getenv(var);
    if (named != nullptr && *named != 0) {
        // A name without a folder would make dlopen search the library path.
        std::string path = named;
        if (!sys_hasfolder(path)) path = "./" + path;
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
    switch (sys_kind(path.c_str())) {
    case SysKind::none:
    case SysKind::regular: return nullptr;
    case SysKind::folder: return tr("ein Ordner");
    case SysKind::fifo: return tr("eine FIFO");
    case SysKind::device: return tr("ein Gerät");
    case SysKind::socket: return tr("ein Socket");
    case SysKind::other: break;
    }
    return tr("etwas anderes");
}

}  // namespace

bool loadmodule(Module& m, const char* name, const char* var, const char* what, const char* entry,
                std::string& reason) {
    std::string file = std::string(name) + ARMPLOT_MODULE_SUFFIX;
    m.path = findmodule(file.c_str(), var, what, reason);
    if (m.path.empty()) return false;
    if (const char* kind = notregular(m.path)) {
        reason = textf(tr("%s %s ist keine gewöhnliche Datei, sondern %s"), tr(what), m.path.c_str(), kind);
        m.path.clear();
        return false;
    }
    std::string err;
    m.lib = sys_loadlib(m.path.c_str(), err);
    if (m.lib == nullptr) {
        reason = textf(tr("%s %s nicht ladbar: %s"), tr(what), m.path.c_str(), err.c_str());
        return false;
    }
    m.entry = sys_findsym(m.lib, entry);
    if (m.entry == nullptr) dropmodule(m, what, reason);
    return m.entry != nullptr;
}

void dropmodule(Module& m, const char* what, std::string& reason) {
    reason = textf(tr("%s %s passt nicht zu diesem Programm"), tr(what), m.path.c_str());
    sys_unloadlib(m.lib);
    m.lib = nullptr;
    m.entry = nullptr;
}

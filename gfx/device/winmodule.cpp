// Loads the window backend, a module of its own (armplot-window.so) that
// links SDL, when the first window is asked for: a headless run never loads
// SDL and the libraries behind it, and starts without their cost.
// The module is looked for next to the program (the build folder), then in
// the program's library folder of the installation (ARMPLOT_MODULE_DIR,
// relative to the folder of the program), both found from the program's own
// path; ARMPLOT_WINDOW_MODULE names the file instead.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/device/backend.h"
#include "gfx/device/device.h"

#ifndef ARMPLOT_MODULE_DIR
#define ARMPLOT_MODULE_DIR "../lib/armplot"
#endif

namespace {

constexpr const char* MODULE_NAME = "armplot-window.so";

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
std::string findmodule(std::string& reason) {
    const char* named = std::getenv("ARMPLOT_WINDOW_MODULE");
    if (named != nullptr && *named != 0) {
        // A name without a folder would make dlopen search the library path.
        std::string path = named;
        if (path.find('/') == std::string::npos) path = "./" + path;
        if (exists(path)) return path;
        reason = "Fenstermodul " + path + " fehlt";
        return "";
    }
    std::string dir = programdir();
    if (dir.empty()) {
        reason = std::string("Fenstermodul ") + MODULE_NAME + " nicht zu finden: Programmpfad unbekannt";
        return "";
    }
    std::string here = dir + MODULE_NAME;
    std::string installed = dir + ARMPLOT_MODULE_DIR + "/" + MODULE_NAME;
    if (exists(here)) return here;
    if (exists(installed)) return installed;
    reason = "Fenstermodul fehlt: weder " + here + " noch " + installed;
    return "";
}

// Loads the module and takes its table; null with the reason. The module
// stays loaded until the program ends: SDL may leave threads and exit
// handlers behind that need its code.
const WindowBackend* loadmodule(const std::string& path, std::string& reason) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* err = dlerror();
        reason = "Fenstermodul " + path + " nicht ladbar: " + (err ? err : "?");
        return nullptr;
    }
    auto entry = reinterpret_cast<const WindowBackend* (*)()>(dlsym(lib, WINDOW_ENTRY));
    const WindowBackend* b = entry ? entry() : nullptr;
    if (b == nullptr || b->abi != WINDOW_ABI || b->device != sizeof(Device)) {
        reason = "Fenstermodul " + path + " passt nicht zu diesem Programm";
        dlclose(lib);
        return nullptr;
    }
    return b;
}

}  // namespace

const WindowBackend* window_backend(const Device& d, std::string& why) {
    static const WindowBackend* loaded = nullptr;
    if (loaded != nullptr) return loaded;
    std::string reason;
    std::string path = findmodule(reason);
    if (!path.empty()) loaded = loadmodule(path, reason);
    if (loaded == nullptr) why = nowindow(d.cfg.program, reason);
    return loaded;
}

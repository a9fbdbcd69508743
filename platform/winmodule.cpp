// Loads the window backend, a module of its own (armplot-window.so) that
// links SDL, when the first window is asked for: a headless run never loads
// SDL and the libraries behind it, and starts without their cost. Where the
// module is looked for: gfx/picture/module.h; ARMPLOT_WINDOW_MODULE names
// the file instead.
#include "platform/backend.h"
#include "platform/device.h"
#include "gfx/picture/module.h"

const WindowBackend* window_backend(const Device& d, std::string& why) {
    static const WindowBackend* loaded = nullptr;
    if (loaded != nullptr) return loaded;
    std::string reason;
    Module m;
    if (loadmodule(m, "armplot-window", "ARMPLOT_WINDOW_MODULE", N_("Fenstermodul"), WINDOW_ENTRY, reason)) {
        const WindowBackend* b = reinterpret_cast<const WindowBackend* (*)()>(m.entry)();
        if (b != nullptr && b->abi == WINDOW_ABI && b->device == sizeof(Device))
            loaded = b;
        else
            dropmodule(m, N_("Fenstermodul"), reason);
    }
    if (loaded == nullptr) why = nowindow(d.cfg.program, reason);
    return loaded;
}

// Loads the codec module (codecs.h) with the first PNG or GIF.
#include "gfx/picture/codecs.h"
#include "gfx/picture/language.h"
#include "gfx/picture/module.h"

const Codecs* codecs(std::string& why) {
    static const Codecs* loaded = nullptr;
    static std::string failed;  // a module that did not load is not tried again
    if (loaded != nullptr) return loaded;
    if (!failed.empty()) {
        why = failed;
        return nullptr;
    }
    Module m;
    std::string reason;
    if (loadmodule(m, "armplot-codecs", "ARMPLOT_CODECS_MODULE", N_("Bildmodul"), CODECS_ENTRY, reason)) {
        const Codecs* c = reinterpret_cast<const Codecs* (*)()>(m.entry)();
        if (c != nullptr && c->abi == CODECS_ABI && c->screen == sizeof(Screen))
            loaded = c;
        else
            dropmodule(m, N_("Bildmodul"), reason);
    }
    if (loaded == nullptr) why = failed = reason;
    return loaded;
}

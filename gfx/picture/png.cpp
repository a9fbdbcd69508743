// PNG pictures through the codec module, loaded with the first one.
#include "gfx/picture/png.h"

#include "gfx/picture/codecs.h"

bool encode_png(const Screen& s, picsink sink, void* ctx, std::string& why) {
    const Codecs* c = codecs(why);
    return c != nullptr && c->png(s, sink, ctx, why);
}

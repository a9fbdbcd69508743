// The encoders of PNG (over libpng) and of the GIF recording (our own) as
// a module of their own (armplot-codecs.so) loaded the first time a PNG or
// a GIF is written: a run that writes neither never loads them nor libpng,
// and starts without their cost. The
// module exports one symbol, CODECS_ENTRY, an extern "C" function returning
// its table; it calls nothing in the program (it carries its own copies of
// the palette and of the row packing), so the program exports nothing to
// it. abi and screen tell whether module and program agree on the table
// and on Screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/picture/encode.h"
#include "gfx/screen.h"

struct GifEncoder;  // the GIF encoder's state, inside the module

constexpr uint32_t CODECS_ABI = 1;
struct Codecs {
    uint32_t abi;
    size_t screen;  // sizeof(Screen) in the module
    // The whole screen as an indexed PNG into the sink; false with libpng's
    // reason in why.
    bool (*png)(const Screen& s, picsink sink, void* ctx, std::string& why);
    // Starts a GIF of width x height pixels with the 16 colours, looping
    // forever; its head goes into the sink at once. Null with the reason.
    GifEncoder* (*gifopen)(int32_t width, int32_t height, picsink sink, void* ctx, std::string& why);
    // One image of w x h pixels at (l, t), its rows from pix, stride bytes
    // apart, shown for delay centiseconds over the images before it.
    bool (*gifimage)(GifEncoder* g, int32_t l, int32_t t, int32_t w, int32_t h, int delay, const uint8_t* pix,
                     int32_t stride, std::string& why);
    // Puts the trailer into the sink and frees g, also when that fails.
    bool (*gifclose)(GifEncoder* g, std::string& why);
};
#define CODECS_ENTRY "armplot_codecs"
// The module is built with hidden symbols; this one is its interface.
extern "C" __attribute__((visibility("default"))) const Codecs* armplot_codecs();

// The module's table, loaded on the first call and kept until the program
// ends; null with a German reason in why when the module or its libraries
// cannot be loaded. ARMPLOT_CODECS_MODULE names its file instead of the
// places of gfx/picture/module.h.
const Codecs* codecs(std::string& why);

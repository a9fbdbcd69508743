// The screen as an indexed PNG picture: 4 bits per pixel with the 16-colour
// palette, written through libpng to a sink (see encode.h).
#pragma once
#include <string>

#include "gfx/picture/encode.h"
#include "gfx/screen.h"

// Writes the whole picture into the sink. Returns false with libpng's
// reason in why when the encoder fails (for instance on an empty screen).
bool encode_png(const Screen& s, picsink sink, void* ctx, std::string& why);

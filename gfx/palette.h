// The fixed 16-colour palette of the screen, as (red, green, blue) per colour
// index. Picture files and the window backend show the framebuffer through it.
#pragma once
#include <cstdint>

extern const uint8_t palette16[16][3];

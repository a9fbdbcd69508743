// What makes armplot1 and armplot two programs: display profile, layout,
// program word of the usage text and the picture export. Each program's
// main passes its own; the driver reads it from here and hands the scene
// its layout, its scales and whether the picture can be saved.
#pragma once

#include "plot/layout.h"
#include "plot/profile.h"

struct Deliverable {
    const char* program;     // program name, as in the usage text
    const Profile* profile;
    const Layout* layout;
    bool pictureexport;      // the final key 's' saves the screen as BMP
};

constexpr Deliverable armplot1_deliverable = {"armplot1", &profile_svga, &layout_svga, true};
constexpr Deliverable armplot_deliverable = {"armplot", &profile_vga, &layout_vga, false};

// Saving the screen as a BMP file beside the data file.
#include "export/savebmp.h"

#include <cstdio>

#include "gfx/bands.h"
#include "gfx/picture/picfile.h"

namespace {

void bells(const char* b) {
    std::fputs(b, stdout);
    // A bell carries no newline, so without the flush a buffered stdout could hold back the start
    // bell until after the picture is written.
    std::fflush(stdout);
}

}  // namespace

std::string bmpname(const char* arg) {
    std::string name = arg;
    size_t base = name.find_last_of("/\\");
    base = base == std::string::npos ? 0 : base + 1;
    size_t dot = name.rfind('.');
    // A dot before base belongs to a directory: "runs.d/arm" has its dot at 4 and base 7, so it
    // becomes "runs.d/arm.bmp".
    if (dot != std::string::npos && dot >= base) name.erase(dot);
    return name + ".bmp";
}

bool savebmp(const Screen& s, const char* arg) {
    settle(s);
    std::string name = bmpname(arg);
    std::string why;
    PicFile pf;
    // A save refused before its file exists rings as one that failed while
    // writing, so that the bells tell only saved from not saved.
    bool ok = picture_create(pf, name.c_str(), why);
    bells("\a");
    ok = ok && picture_commit(pf, s, why);
    bells(ok ? "\a" : "\a\a");
    return ok;
}

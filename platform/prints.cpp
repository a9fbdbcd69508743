// Screen prints: Print Screen and F12 in the window write the screen as
// a PNG into the current folder, named by the program, the file and the
// time.
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/backend.h"
#include "platform/device.h"
#include "gfx/bands.h"
#include "gfx/picture/picfile.h"
#include "gfx/picture/language.h"
#include "platform/sys/sysfile.h"

std::string printname(const std::string& program, const std::string& file, std::time_t when) {
    std::string name = program.empty() ? "armplot" : program;
    size_t slash = file.find_last_of("/\\");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (!base.empty()) name += "-";
    // Letters of any script stay; what a shell or another system would read
    // as something else does not.
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        bool unsafe = u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>| '`$&;").find(c) != std::string_view::npos;
        name += unsafe ? '_' : c;
    }
    char stamp[32];
    std::tm tm{};
    sys_localtime(when, tm);
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &tm);
    return name + stamp;
}

void windowrequests(Device& d) {
    for (; d.prints.asked > 0; --d.prints.asked) screenprint(d);
}

void screenprint(Device& d) {
    std::string stem = printname(d.cfg.program, d.prints.file, std::time(nullptr));
    // A second picture in the same second gets a number, so no picture is
    // lost.
    std::string name = stem + ".png";
    for (int n = 2; n < 100 && sys_kind(name.c_str()) != SysKind::none; ++n) name = stem + "-" + std::to_string(n) + ".png";
    std::string why;
    settle(d.scr);
    if (!write_picture(d.scr, name.c_str(), why)) {
        std::fprintf(stderr, tr("\nBildschirmfoto %s kann nicht geschrieben werden: %s\n"), name.c_str(),
                     why.c_str());
        setsaved(d, name, false);
        return;
    }
    setsaved(d, name, true);
    std::fputs("\a", stdout);
    std::fflush(stdout);
}

// statusread: prints the two lines of the status line that a screenshot of
// the window shows (a binary PPM), or draws the rows of a status line as
// the window does into a PPM, for the window tests' expected pictures.
// Use: statusread SHOT.ppm PICTUREWIDTH PICTUREHEIGHT
//      statusread --draw PICTUREWIDTH LEFT RIGHT SECOND OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "platform/statusline.h"
#include "tests/support/statusread.h"

namespace {

// The next number of a PPM header, past blanks and comments.
bool headernumber(std::ifstream& in, int& v) {
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in.get();
        } else {
            break;
        }
    }
    return static_cast<bool>(in >> v);
}

// The status line's rows for a picture width wide, in the palette's colours.
int draw(int width, const char* left, const char* right, const char* second, const char* out) {
    if (width <= 0 || width > MAXSCRW) return 2;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * STATUSH);
    status_draw(rows.data(), width, StatusLines{left, right, second});
    std::ofstream f(out, std::ios::binary);
    f << "P6\n" << width << " " << STATUSH << "\n255\n";
    for (uint8_t c : rows) f.write(reinterpret_cast<const char*>(palette16[c & 15]), 3);
    return f ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "--draw") return draw(std::atoi(argv[2]), argv[3], argv[4], argv[5], argv[6]);
    if (argc != 4) {
        std::fprintf(stderr, "Use: statusread SHOT.ppm PICTUREWIDTH PICTUREHEIGHT\n"
                             "     statusread --draw PICTUREWIDTH LEFT RIGHT SECOND OUT.ppm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    char magic[2] = {};
    int w = 0, h = 0, maxval = 0;
    in.read(magic, 2);
    bool ok = in && magic[0] == 'P' && magic[1] == '6' && headernumber(in, w) && headernumber(in, h) &&
              headernumber(in, maxval);
    in.get();
    if (!ok || maxval != 255 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "statusread: %s is no binary PPM of 8 bits\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        std::fprintf(stderr, "statusread: %s is cut short\n", argv[1]);
        return 1;
    }
    std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    int picw = std::atoi(argv[2]), pich = std::atoi(argv[3]);
    StatusPlace at;
    if (picw <= 0 || pich <= 0 || !status_place(w, h, picw, pich, at)) {
        std::fprintf(stderr, "statusread: the window shows the picture at no whole factor\n");
        return 1;
    }
    for (int line = 0; line < 2; ++line) std::printf("%s\n", status_read(rgb, w, at, picw, pich, line).c_str());
    return 0;
}

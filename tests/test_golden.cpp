// Whole pictures of the real programs against stored references: the static
// scene (the prompt standing at the start key) and a short playback, for
// both programs, both colour schemes, a file with obstacle and one with a
// measure. The references in tests/data/golden/ are the programs' own
// indexed PNGs and are compared pixel for pixel, palette included.
//
// ARMPLOT_GOLDEN_UPDATE=1 rewrites the references from the current build.
// On a mismatch the test writes BUILD/golden-diff/NAME.png (the differing
// pixels in bright magenta over a dimmed copy of the new picture) and the
// new picture itself as NAME-actual.png, and names both.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/runprog.h"

namespace {

struct Indexed {
    int width = 0, height = 0;
    std::vector<png_color> palette;
    std::vector<unsigned char> index;  // one byte per pixel, row 0 at the top
};

struct File {
    std::FILE* f;
    explicit File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
    ~File() {
        if (f != nullptr) std::fclose(f);
    }
};

// Decodes an indexed PNG into one index per pixel; the reason when it is
// not one.
bool readindexed(const std::string& path, Indexed& pic, std::string& why) {
    File in(path, "rb");
    if (in.f == nullptr) {
        why = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = "not a readable PNG: " + path;
        return false;
    }
    png_init_io(png, in.f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = "not an indexed PNG: " + path;
        return false;
    }
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp plte = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &plte, &n);
    pic.palette.assign(plte, plte + n);
    png_set_packing(png);
    png_read_update_info(png, info);
    pic.index.assign(static_cast<size_t>(pic.width) * pic.height, 0);
    for (int y = 0; y < pic.height; ++y) png_read_row(png, &pic.index[static_cast<size_t>(y) * pic.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

png_color colourof(const Indexed& pic, size_t i) {
    unsigned char k = pic.index[i];
    return k < pic.palette.size() ? pic.palette[k] : png_color{0, 0, 0};
}

bool samecolour(png_color a, png_color b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// A pixel differs when its index or the colour it shows differs.
bool differs(const Indexed& want, const Indexed& got, size_t i) {
    return want.index[i] != got.index[i] || !samecolour(colourof(want, i), colourof(got, i));
}

// Writes the new picture dimmed to a quarter, with every differing pixel
// (all of them when the sizes differ) in bright magenta, as an RGB PNG. A
// dark yellow square around each one finds a single pixel in the picture.
bool writediff(const std::string& path, const Indexed& want, const Indexed& got) {
    bool samesize = want.width == got.width && want.height == got.height;
    std::vector<char> mark(got.index.size(), 0);  // 2 differs, 1 near one that does
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            size_t i = static_cast<size_t>(y) * got.width + x;
            if (samesize && !differs(want, got, i)) continue;
            mark[i] = 2;
            for (int v = std::max(0, y - 4); v <= std::min(got.height - 1, y + 4); ++v)
                for (int u = std::max(0, x - 4); u <= std::min(got.width - 1, x + 4); ++u) {
                    char& m = mark[static_cast<size_t>(v) * got.width + u];
                    if (m == 0) m = 1;
                }
        }
    File out(path, "wb");
    if (out.f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out.f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(got.width), static_cast<png_uint_32>(got.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(got.width) * 3);
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            size_t i = static_cast<size_t>(y) * got.width + x;
            png_color c = colourof(got, i);
            png_byte* p = &row[static_cast<size_t>(x) * 3];
            if (mark[i] == 2) {
                p[0] = 255, p[1] = 0, p[2] = 255;
            } else if (mark[i] == 1) {
                p[0] = 128, p[1] = 128, p[2] = 0;
            } else {
                p[0] = c.red / 4, p[1] = c.green / 4, p[2] = c.blue / 4;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Case {
    const char* prog;
    const char* file;  // in examples/
    bool negative;
    const char* keys;  // "" leaves the start prompt standing
    const char* phase;
};

const char* const playkeys = "x q@40 x";  // start, stop at the 40th poll, final key

const Case cases[] = {
    {"armplot1", "obstacle", false, "", "static"},    {"armplot1", "obstacle", false, playkeys, "play"},
    {"armplot1", "obstacle", true, "", "static"},     {"armplot1", "obstacle", true, playkeys, "play"},
    {"armplot1", "convergence", false, "", "static"}, {"armplot1", "convergence", false, playkeys, "play"},
    {"armplot1", "convergence", true, "", "static"},  {"armplot1", "convergence", true, playkeys, "play"},
    {"armplot", "obstacle", false, "", "static"},     {"armplot", "obstacle", false, playkeys, "play"},
    {"armplot", "obstacle", true, "", "static"},      {"armplot", "obstacle", true, playkeys, "play"},
    {"armplot", "convergence", false, "", "static"},  {"armplot", "convergence", false, playkeys, "play"},
    {"armplot", "convergence", true, "", "static"},   {"armplot", "convergence", true, playkeys, "play"},
};

std::string nameof(const Case& c) {
    return std::string(c.prog) + "-" + c.file + (c.negative ? "-neg-" : "-") + c.phase;
}

// The case's name in the test list, in place of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << nameof(c); }

bool updating() {
    const char* u = std::getenv("ARMPLOT_GOLDEN_UPDATE");
    return u != nullptr && std::string(u) == "1";
}

std::string describe(const Indexed& pic, size_t i) {
    png_color c = colourof(pic, i);
    return "index " + std::to_string(pic.index[i]) + " (" + std::to_string(c.red) + "," + std::to_string(c.green) +
           "," + std::to_string(c.blue) + ")";
}

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, PictureMatchesTheReference) {
    const Case& c = GetParam();
    std::string name = nameof(c);
    std::string snap = tempdir() + "/" + name + ".png";
    std::vector<std::string> args = {std::string(ARMPLOT_SRC) + "/examples/" + c.file + ".dat"};
    if (c.negative) args.push_back("/n");
    ProgResult r = runprog(c.prog, args, {std::string("ARMPLOT_KEYS=") + c.keys, "ARMPLOT_SNAPSHOT=" + snap});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    std::string ref = std::string(ARMPLOT_SRC) + "/tests/data/golden/" + name + ".png";
    if (updating()) {
        std::filesystem::copy_file(snap, ref, std::filesystem::copy_options::overwrite_existing);
        std::printf("rewritten: %s\n", ref.c_str());
    }
    std::string why;
    Indexed got, want;
    ASSERT_TRUE(readindexed(snap, got, why)) << why;
    bool haveref = readindexed(ref, want, why);

    size_t ndiff = 0, first = 0;
    bool samesize = haveref && want.width == got.width && want.height == got.height;
    if (samesize)
        for (size_t i = 0; i < got.index.size(); ++i)
            if (differs(want, got, i) && ndiff++ == 0) first = i;
    bool same = samesize && ndiff == 0 && want.palette.size() == got.palette.size();
    for (size_t k = 0; same && k < got.palette.size(); ++k) same = samecolour(want.palette[k], got.palette[k]);
    std::string dir = std::string(ARMPLOT_BIN) + "/golden-diff";
    std::string diff = dir + "/" + name + ".png", actual = dir + "/" + name + "-actual.png";
    if (same) {
        // Pictures of an earlier failure go once the case passes again.
        std::filesystem::remove(diff);
        std::filesystem::remove(actual);
        return;
    }
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(snap, actual, std::filesystem::copy_options::overwrite_existing);
    bool wrote = writediff(diff, want, got);
    std::string what;
    if (!haveref)
        what = why;
    else if (!samesize)
        what = "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", reference " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    else if (ndiff == 0)
        what = "the palette differs";
    else
        what = std::to_string(ndiff) + " pixels differ, the first at (" + std::to_string(first % got.width) + ", " +
               std::to_string(first / got.width) + "): " + describe(got, first) + ", reference " +
               describe(want, first);
    ADD_FAILURE() << name << ": " << what << "\n  difference picture: " << (wrote ? diff : "(not written)")
                  << "\n  new picture: " << actual << "\n  reference: " << ref
                  << "\n  (ARMPLOT_GOLDEN_UPDATE=1 rewrites the references)";
}

INSTANTIATE_TEST_SUITE_P(Pictures, Golden, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n = nameof(i.param);
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

}  // namespace

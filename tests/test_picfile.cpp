// Tests of the picture files: the 4-bit BMP encoder byte by byte, the
// indexed PNG encoder by decoding its output again, and write_picture's
// all-or-nothing file handling.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/picture/bmp.h"
#include "gfx/picture/picfile.h"
#include "gfx/picture/png.h"
#include "gfx/screen.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The pixel array is a member of Screen, so the whole screen lives on the heap here instead of
// taking up the test's stack.
std::unique_ptr<Screen> newscreen(int16_t w, int16_t h) {
    auto s = std::make_unique<Screen>();
    screen_init(*s, w, h);
    return s;
}

// A picture in which every position has its own mix of colours, so that
// flipped rows, swapped nibbles and shifted columns all show.
void pattern(Screen& s) {
    // The mask keeps each value a 4-bit colour, and rows follow each other at a stride of the
    // current width. Example: x = 5, y = 3 gives 35 + 9 + 1 * 1 = 45, and 45 & 15 = 13. Within a
    // block of five columns neighbours differ by 7 modulo 16, so the two pixels of a byte cannot
    // be exchanged unnoticed there.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.pix[y * s.width + x] = static_cast<uint8_t>((x * 7 + y * 3 + (x / 5) * (y / 3)) & 15);
}

// Output callback handed to both encoders. It appends, so the encoder may deliver its output in
// pieces of any size; ctx must point to a Bytes, since the cast cannot check it.
void tobytes(void* ctx, const void* data, size_t n) {
    auto* out = static_cast<Bytes*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + n);
}

Bytes bmpbytes(const Screen& s) {
    Bytes out;
    encode_bmp(s, tobytes, &out);
    return out;
}

// Reads four bytes, lowest first, without a bounds check, so at + 3 must lie inside b. The top
// byte is widened before the shift because a value of 0x80 or more shifted by 24 would not fit an
// int. Example: 76 00 06 00 gives 0x60076 = 393334.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// ---------------------------------------------------------------- BMP

TEST(Bmp, HeaderOf1024x768IsTheFixedTemplate) {
    // 118 bytes are 14 of file header, 40 of info header and 16 palette entries of 4 bytes, each
    // stored blue, green, red, zero. The pixel data size 0x60000 is 512 bytes a row times 768
    // rows; adding 118 gives the file size 0x60076.
    const uint8_t want[118] = {
        0x42, 0x4D, 0x76, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0x00, 0x00, 0x00,  // file header
        0x28, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,  // size, width, height
        0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,  // planes, bits, compr., data
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // resolution
        0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,                          // colours used, important
        0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0x00, 0x00,
        0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0x55, 0xAA, 0x00, 0xAA, 0xAA, 0xAA, 0x00,
        0x55, 0x55, 0x55, 0x00, 0xFF, 0x55, 0x55, 0x00, 0x55, 0xFF, 0x55, 0x00, 0xFF, 0xFF, 0x55, 0x00,
        0x55, 0x55, 0xFF, 0x00, 0xFF, 0x55, 0xFF, 0x00, 0x55, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
    };
    auto s = newscreen(1024, 768);
    pattern(*s);
    Bytes b = bmpbytes(*s);
    ASSERT_EQ(b.size(), 393334u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 118), Bytes(want, want + 118));
}

TEST(Bmp, SizesFollowTheScreen) {
    auto s = newscreen(640, 480);
    Bytes b = bmpbytes(*s);
    // Two pixels share a byte, so 640 columns take 320 bytes, already a multiple of four and thus
    // without padding.
    ASSERT_EQ(b.size(), 118u + 320 * 480);
    EXPECT_EQ(le32(b, 2), b.size());   // file size
    EXPECT_EQ(le32(b, 18), 640u);      // width
    EXPECT_EQ(le32(b, 22), 480u);      // height
    EXPECT_EQ(le32(b, 34), 320u * 480);  // pixel data
}

TEST(Bmp, PixelOrderBottomRowFirstLeftPixelHigh) {
    auto s = newscreen(1024, 768);
    putpixel(*s, 0, 767, 12);
    putpixel(*s, 1, 767, 7);
    putpixel(*s, 1022, 0, 3);
    putpixel(*s, 1023, 0, 10);
    putpixel(*s, 2, 766, 5);
    Bytes b = bmpbytes(*s);
    ASSERT_EQ(b.size(), 393334u);
    // The first data byte holds the two leftmost pixels of the bottom row: 12 in the high half and
    // 7 in the low half give 0xC7. The last byte holds the right end of the top row, 3 and 10,
    // hence 0x3A.
    EXPECT_EQ(b[118], 0xC7);
    EXPECT_EQ(b.back(), 0x3A);
    EXPECT_EQ(b[118 + 512 + 1], 0x50);  // second row from the bottom
    size_t nonzero = 0;
    for (size_t i = 118; i < b.size(); ++i)
        nonzero += b[i] != 0;
    // The five pixels set fall into three bytes, as two pairs share one; a pixel written twice or
    // to a wrong place as well would raise the count.
    EXPECT_EQ(nonzero, 3u);

    // Every byte of a busy picture against the screen.
    pattern(*s);
    b = bmpbytes(*s);
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            // Example: x = 3, y = 767 reads byte 118 + 0 + 1 = 119 and takes its low half, because
            // x is odd. Mismatches are counted, so that a broken encoder gives one failure and not
            // one for each pixel.
            uint8_t byte = b[118 + (767 - y) * 512 + x / 2];
            wrong += (x % 2 ? byte & 15 : byte >> 4) != getpixel(*s, x, y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Bmp, OddWidthRowsArePaddedToFourBytes) {
    auto s = newscreen(5, 3);
    std::memset(s->pix, 0, sizeof s->pix);
    for (int i = 0; i < 15; ++i)
        s->pix[i] = static_cast<uint8_t>(i + 1);  // rows 1..5, 6..10, 11..15
    Bytes b = bmpbytes(*s);
    // Five pixels need two and a half bytes: the unused low half is zero and a fourth byte fills
    // the row. The bottom row, colours 11 to 15, comes first as BC DE F0 00.
    const Bytes rows = {0xBC, 0xDE, 0xF0, 0, 0x67, 0x89, 0xA0, 0, 0x12, 0x34, 0x50, 0};
    EXPECT_EQ(Bytes(b.begin() + 118, b.end()), rows);
    EXPECT_EQ(le32(b, 2), 118u + 12);
    EXPECT_EQ(le32(b, 34), 12u);
}

// ---------------------------------------------------------------- PNG

struct Decoded {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colortype = 0;
    std::vector<png_color> plte;
    Bytes index;  // one byte per pixel
};

// Read position in an encoded picture held in memory. The bytes are only borrowed and must outlive
// the decoding.
struct Reader {
    const Bytes* data;
    size_t at;
};

void readbytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in decodepng, so a stream cut short
    // ends as a failed decode and the copy below never runs past the data.
    if (r->at + n > r->data->size())
        png_error(png, "short");
    std::memcpy(out, r->data->data() + r->at, n);
    r->at += n;
}

bool decodepng(const Bytes& data, Decoded& d) {
    Reader r{&data, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Room for the largest screen, one byte per pixel; the size check further down keeps the row
    // pointers inside it.
    d.index.assign(MAXSCRW * MAXSCRH, 0);
    // setjmp yields 0 on the direct call. Any later libpng error comes back here with a nonzero
    // value, frees both structures and reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, readbytes);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.depth = png_get_bit_depth(png, info);
    d.colortype = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int n = 0;
    // Without a palette chunk plte stays null and n stays 0, which leaves d.plte empty for the
    // caller's size check to catch.
    png_get_PLTE(png, info, &plte, &n);
    d.plte.assign(plte, plte + n);
    if (d.width > MAXSCRW || d.height > MAXSCRH)
        png_error(png, "too large");
    // Spreads the 4-bit pixels to one byte each, low values unchanged. It must be set before
    // png_read_update_info, which puts the transformation into effect for the row reads.
    png_set_packing(png);
    png_read_update_info(png, info);
    for (png_uint_32 y = 0; y < d.height; ++y)
        png_read_row(png, &d.index[y * d.width], nullptr);
    // Reads on to the end of the stream, so a missing or damaged tail after the last row fails the
    // decode too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

TEST(Png, DecodesToTheSameIndicesAndPalette) {
    // The width of 5 covers rows whose last byte is only half used.
    for (auto [w, h] : {std::pair<int16_t, int16_t>{1024, 768}, {640, 480}, {5, 3}}) {
        auto s = newscreen(w, h);
        pattern(*s);
        Bytes b;
        std::string why;
        ASSERT_TRUE(encode_png(*s, tobytes, &b, why)) << why;
        Decoded d;
        ASSERT_TRUE(decodepng(b, d));
        EXPECT_EQ(d.width, static_cast<png_uint_32>(w));
        EXPECT_EQ(d.height, static_cast<png_uint_32>(h));
        EXPECT_EQ(d.depth, 4);
        EXPECT_EQ(d.colortype, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(d.plte.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(d.plte[i].red, palette16[i][0]);
            EXPECT_EQ(d.plte[i].green, palette16[i][1]);
            EXPECT_EQ(d.plte[i].blue, palette16[i][2]);
        }
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += d.index[y * w + x] != getpixel(*s, x, y);
        EXPECT_EQ(wrong, 0) << w << "x" << h;
    }
}

// PNG does not allow a width or height of zero, so the encoder has to return false and give a
// reason.
TEST(Png, EmptyScreenIsRefused) {
    auto s = newscreen(0, 0);
    Bytes b;
    std::string why;
    EXPECT_FALSE(encode_png(*s, tobytes, &b, why));
    EXPECT_FALSE(why.empty());
}

// ---------------------------------------------------------------- files

Bytes readfile(const fs::path& p) {
    // A file that cannot be opened yields no bytes, so a missing picture fails the comparison with
    // the expected content.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the caller goes on. An existing file is replaced.
void writefile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted for comparison. Names starting with
    // a dot are listed as well, which lets a hidden temporary file show up.
    std::sort(names.begin(), names.end());
    return names;
}

class Picfile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/picfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        scr = newscreen(1024, 768);
        pattern(*scr);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::unique_ptr<Screen> scr;
};

TEST_F(Picfile, WritesBmpOrPngByNameAndReplacesOldFile) {
    // Fixes the mask so that the mode check below does not depend on the caller's: 0666 without
    // 022 is 0644. A file left with the private mode 0600 of a temporary file would fail it.
    mode_t old = umask(022);
    std::string why;
    writefile(dir / "a.bmp", "old picture");
    ASSERT_TRUE(write_picture(*scr, (dir / "a.bmp").c_str(), why)) << why;
    ASSERT_TRUE(write_picture(*scr, (dir / "b.PNG").c_str(), why)) << why;
    // Only the end of the name decides: .PNG in capitals selects PNG, while .png in the middle
    // still gives a BMP.
    ASSERT_TRUE(write_picture(*scr, (dir / "c.png.dat").c_str(), why)) << why;
    umask(old);

    EXPECT_EQ(readfile(dir / "a.bmp"), bmpbytes(*scr));
    EXPECT_EQ(readfile(dir / "c.png.dat"), bmpbytes(*scr));
    Decoded d;
    ASSERT_TRUE(decodepng(readfile(dir / "b.PNG"), d));
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            wrong += d.index[y * 1024 + x] != getpixel(*scr, x, y);
    EXPECT_EQ(wrong, 0);

    struct stat st;
    ASSERT_EQ(stat((dir / "a.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"a.bmp", "b.PNG", "c.png.dat"}));
}

TEST_F(Picfile, UnwritablePlacesFailWithoutLeftovers) {
    writefile(dir / "plain", "a file, not a directory");
    // These places refuse a new file even to root, for whom permission bits alone would be no
    // obstacle.
    const std::string paths[] = {
        (dir / "missing" / "x.bmp").string(),
        (dir / "plain" / "x.bmp").string(),
        "/proc/armplot-test-picture.bmp",
        "",
    };
    for (const std::string& p : paths) {
        std::string why;
        EXPECT_FALSE(write_picture(*scr, p.c_str(), why)) << p;
        EXPECT_FALSE(why.empty()) << p;
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{"plain"});
    EXPECT_EQ(readfile(dir / "plain").size(), 23u);
}

// A directory at the name cannot be replaced: the save is refused before
// anything is written, and the directory and its content stay.
TEST_F(Picfile, DirectoryAtTheNameIsRefusedAndKept) {
    fs::create_directory(dir / "pic.bmp");
    writefile(dir / "pic.bmp" / "inside", "keep");
    std::string why;
    EXPECT_FALSE(write_picture(*scr, (dir / "pic.bmp").c_str(), why));
    EXPECT_NE(why.find(std::strerror(EISDIR)), std::string::npos) << why;
    EXPECT_EQ(listing(dir), std::vector<std::string>{"pic.bmp"});
    EXPECT_EQ(readfile(dir / "pic.bmp" / "inside"), Bytes({'k', 'e', 'e', 'p'}));
}

// A file size limit makes the writes fail part way; the old picture stays
// as it was and no temporary file is left.
TEST_F(Picfile, FailedWriteKeepsOldPicture) {
    for (const char* name : {"old.bmp", "old.png"}) {
        writefile(dir / name, "the old picture");
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user's
        // process can raise the soft one again afterwards.
        struct rlimit small = saved;
        small.rlim_cur = 1024;  // below the size of either picture
        // Exceeding the limit raises SIGXFSZ, which by default ends the process; with the signal
        // ignored the write fails with an error that write_picture can report.
        auto oldsig = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string why;
        bool ok = write_picture(*scr, (dir / name).c_str(), why);
        // Limit and signal handling are put back before the checks, so that a failing expectation
        // cannot leave the other tests under the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldsig);
        EXPECT_FALSE(ok) << name;
        EXPECT_NE(why.find("schreiben"), std::string::npos) << why;
        EXPECT_EQ(listing(dir), std::vector<std::string>{name});
        EXPECT_EQ(readfile(dir / name).size(), 15u);
        // Clears the directory for the second name, whose listing must show that one file alone.
        fs::remove(dir / name);
    }
}

}  // namespace

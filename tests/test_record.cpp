// Tests of the GIF recording. The encoder directly: frames hold only the
// changed rectangle, their durations add up to the time of the animation,
// the file plays after every frame. And end to end through the programs:
// the pace of a run, the last frame against the snapshot, runs that end on
// the error path or with a used-up script, a file that cannot be written,
// and the size for a long file. Every GIF is read back with giflib's decoder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/picture/codecs.h"
#include "gfx/picture/record.h"
#include "gfx/screen.h"
#include "tests/support/guardedrun.h"
#include "tests/support/runprog.h"

namespace {

struct Box {
    int l, t, w, h;
    bool operator==(const Box&) const = default;
};

// A GIF as a viewer shows it: every image drawn over the ones before.
struct Movie {
    int width = 0, height = 0;
    std::vector<int> delays;  // centiseconds per frame
    std::vector<Box> boxes;   // where each frame draws
    std::vector<uint8_t> last;  // the picture after the last frame
    std::vector<std::vector<uint8_t>> pictures;  // after each frame, when asked for
    int total() const {
        int s = 0;
        for (int d : delays) s += d;
        return s;
    }
};

// Decodes path with DGifSlurp. Checks what every frame of the recording
// must have: the 16-colour palette, nothing transparent, nothing disposed,
// the first frame covering the whole picture.
::testing::AssertionResult readgif(const std::string& path, Movie& m, bool keepall = false) {
    int err = 0;
    GifFileType* f = DGifOpenFileName(path.c_str(), &err);
    if (f == nullptr) return ::testing::AssertionFailure() << path << ": " << GifErrorString(err);
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(f, [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    });
    if (DGifSlurp(f) != GIF_OK) return ::testing::AssertionFailure() << path << ": " << GifErrorString(f->Error);
    const ColorMapObject* map = f->SColorMap;
    if (map == nullptr || map->ColorCount != 16) return ::testing::AssertionFailure() << "no 16-colour palette";
    for (int i = 0; i < 16; ++i) {
        const GifColorType& c = map->Colors[i];
        if (c.Red != palette16[i][0] || c.Green != palette16[i][1] || c.Blue != palette16[i][2])
            return ::testing::AssertionFailure() << "palette entry " << i;
    }
    m = Movie{};
    m.width = f->SWidth;
    m.height = f->SHeight;
    m.last.assign(static_cast<size_t>(m.width) * m.height, 0);
    for (int i = 0; i < f->ImageCount; ++i) {
        const SavedImage& im = f->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(f, i, &gcb) != GIF_OK) return ::testing::AssertionFailure() << "frame " << i << " has no duration";
        if (gcb.DisposalMode != DISPOSE_DO_NOT || gcb.TransparentColor != NO_TRANSPARENT_COLOR)
            return ::testing::AssertionFailure() << "frame " << i << ": disposal or transparency";
        if (i == 0 && (d.Left != 0 || d.Top != 0 || d.Width != m.width || d.Height != m.height))
            return ::testing::AssertionFailure() << "the first frame does not cover the picture";
        if (d.Left + d.Width > m.width || d.Top + d.Height > m.height)
            return ::testing::AssertionFailure() << "frame " << i << " outside the picture";
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                m.last[static_cast<size_t>(d.Top + y) * m.width + d.Left + x] = im.RasterBits[y * d.Width + x];
        m.delays.push_back(gcb.DelayTime);
        m.boxes.push_back(Box{d.Left, d.Top, d.Width, d.Height});
        if (keepall) m.pictures.push_back(m.last);
    }
    return ::testing::AssertionSuccess();
}

// ---- The encoder ----

struct Rec {
    std::string dir = tempdir();
    std::string path = dir + "/lauf.gif";
    std::unique_ptr<Screen> s = std::make_unique<Screen>();
    Recording* r = nullptr;
    std::string why;
    Rec() {
        screen_init(*s, 640, 480);
        r = rec_open(*s, path.c_str(), why);
    }
    ~Rec() {
        if (r != nullptr) rec_drop(r);
    }
    void tick(int64_t ms) { ASSERT_TRUE(rec_tick(*r, *s, ms, why)) << why; }
    bool hold(int64_t ms) {
        bool changed = false;
        EXPECT_TRUE(rec_hold(*r, *s, ms, changed, why)) << why;
        return changed;
    }
    void close(int64_t ms) {
        Recording* q = r;
        r = nullptr;
        ASSERT_TRUE(rec_close(q, *s, ms, why)) << why;
    }
};

// ---- The coding of the images ----

struct Image {
    const char* name;
    int w, h;
    std::vector<uint8_t> pix;  // w x h, row by row
};

// Images that take every way of the LZW coding: noise that fills the
// dictionary again and again, one colour for long (runs longer than any
// string the dictionary can hold), runs of every length, rows of one pixel,
// a drawn picture, and bytes beyond the 16 colours (only their low four
// bits count).
std::vector<Image> codingimages() {
    std::vector<Image> v;
    uint32_t st = 12345;
    auto rnd = [&st] {
        st = st * 1103515245u + 12345u;
        return st >> 16;
    };
    Image noise{"noise", 300, 200, {}};
    for (int i = 0; i < 300 * 200; ++i) noise.pix.push_back(static_cast<uint8_t>(rnd() % 16));
    v.push_back(noise);
    v.push_back(Image{"one colour", 1024, 768, std::vector<uint8_t>(1024 * 768, 3)});
    Image runs{"runs", 517, 301, {}};
    for (int len = 1; runs.pix.size() < 517u * 301; len = len % 70 + 1)
        for (int i = 0; i < len && runs.pix.size() < 517u * 301; ++i) runs.pix.push_back(static_cast<uint8_t>(len % 3 == 0 ? 0 : len % 16));
    v.push_back(runs);
    v.push_back(Image{"one pixel", 1, 1, {9}});
    Image column{"column", 1, 5000, {}};
    for (int i = 0; i < 5000; ++i) column.pix.push_back(static_cast<uint8_t>(i / 700 % 2 ? 0 : rnd() % 4));
    v.push_back(column);
    auto s = std::make_unique<Screen>();
    screen_init(*s, 640, 480);
    for (int i = 0; i < 400; ++i) {
        setcolor(*s, static_cast<int16_t>(rnd() % 16));
        line(*s, static_cast<int16_t>(rnd() % 800 - 80), static_cast<int16_t>(rnd() % 600 - 60),
             static_cast<int16_t>(rnd() % 800 - 80), static_cast<int16_t>(rnd() % 600 - 60));
    }
    v.push_back(Image{"drawing", 640, 480, std::vector<uint8_t>(s->pix, s->pix + 640 * 480)});
    Image bytes{"bytes", 64, 64, {}};
    for (int i = 0; i < 64 * 64; ++i) bytes.pix.push_back(static_cast<uint8_t>(rnd() % 256));
    v.push_back(bytes);
    return v;
}

void tomemory(void* ctx, const void* data, size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

int giflibcollect(GifFileType* g, const GifByteType* data, int n) {
    tomemory(g->UserData, data, static_cast<size_t>(n));
    return n;
}

// The file giflib makes of the same images with the same calls as the
// recording made them with before it had an encoder of its own: the bytes
// the new encoder is held to.
std::vector<uint8_t> bygiflib(const Image& im, int32_t sw, int32_t sh, int32_t l, int32_t t) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, giflibcollect, &err);
    EXPECT_NE(g, nullptr);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = GifColorType{palette16[i][0], palette16[i][1], palette16[i][2]};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    EGifSetGifVersion(g, true);
    EXPECT_EQ(EGifPutScreenDesc(g, sw, sh, 8, 0, map), GIF_OK);
    GifFreeMapObject(map);
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[3] = {1, 0, 0};
    EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(g, 11, netscape);
    EGifPutExtensionBlock(g, 3, loop);
    EGifPutExtensionTrailer(g);
    for (int frame = 0; frame < 2; ++frame) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = 7 + frame * 300;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(g, l, t, im.w, im.h, false, nullptr);
        std::vector<GifPixelType> row(static_cast<size_t>(im.w));
        for (int y = 0; y < im.h; ++y) {
            std::memcpy(row.data(), im.pix.data() + static_cast<size_t>(y) * im.w, row.size());
            EXPECT_EQ(EGifPutLine(g, row.data(), im.w), GIF_OK);
        }
    }
    EXPECT_EQ(EGifCloseFile(g, &err), GIF_OK);
    return out;
}

int frommemory(GifFileType* g, GifByteType* to, int n) {
    auto* src = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(g->UserData);
    size_t k = std::min(static_cast<size_t>(n), src->first->size() - src->second);
    std::memcpy(to, src->first->data() + src->second, k);
    src->second += k;
    return static_cast<int>(k);
}

// Each image twice, at (l, t) of a larger picture, taken from a wider
// framebuffer (its rows a stride apart): the file decodes to its pixels
// and has the bytes giflib makes of it.
TEST(GifCoding, ImagesDecodeToTheirPixelsAndHaveGiflibsBytes) {
    std::string why;
    const Codecs* c = codecs(why);
    ASSERT_NE(c, nullptr) << why;
    for (const Image& im : codingimages()) {
        SCOPED_TRACE(im.name);
        const int32_t l = 3, t = 2, sw = im.w + 5, sh = im.h + 4, stride = im.w + 11;
        std::vector<uint8_t> fb(static_cast<size_t>(stride) * im.h, 0xEE);
        for (int y = 0; y < im.h; ++y)
            std::memcpy(fb.data() + static_cast<size_t>(y) * stride, im.pix.data() + static_cast<size_t>(y) * im.w,
                        static_cast<size_t>(im.w));
        std::vector<uint8_t> ours;
        GifEncoder* e = c->gifopen(sw, sh, tomemory, &ours, why);
        ASSERT_NE(e, nullptr) << why;
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_TRUE(c->gifimage(e, l, t, im.w, im.h, 7 + frame * 300, fb.data(), stride, why)) << why;
        ASSERT_TRUE(c->gifclose(e, why)) << why;
        EXPECT_TRUE(ours == bygiflib(im, sw, sh, l, t)) << ours.size() << " bytes";

        std::pair<const std::vector<uint8_t>*, size_t> src{&ours, 0};
        int err = 0;
        GifFileType* g = DGifOpen(&src, frommemory, &err);
        ASSERT_NE(g, nullptr) << GifErrorString(err);
        ASSERT_EQ(DGifSlurp(g), GIF_OK) << GifErrorString(g->Error);
        ASSERT_EQ(g->ImageCount, 2);
        for (int i = 0; i < 2; ++i) {
            const SavedImage& s = g->SavedImages[i];
            EXPECT_EQ(Box(s.ImageDesc.Left, s.ImageDesc.Top, s.ImageDesc.Width, s.ImageDesc.Height), Box(l, t, im.w, im.h));
            size_t bad = 0;
            for (size_t k = 0; k < im.pix.size(); ++k) bad += s.RasterBits[k] != (im.pix[k] & 15);
            EXPECT_EQ(bad, 0u) << "frame " << i;
        }
        DGifCloseFile(g, &err);
    }
    // Noise of every length up to a few dictionaries' worth: the end code
    // falls on every code size and just after each growth of it.
    uint32_t st = 99;
    std::vector<uint8_t> noise;
    for (int n = 1; n <= 1200; ++n) {
        st = st * 1103515245u + 12345u;
        noise.push_back(static_cast<uint8_t>((st >> 16) % 16));
        Image im{"", n, 1, noise};
        std::vector<uint8_t> ours;
        GifEncoder* e = c->gifopen(n, 1, tomemory, &ours, why);
        ASSERT_NE(e, nullptr);
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_TRUE(c->gifimage(e, 0, 0, n, 1, 7 + frame * 300, noise.data(), n, why)) << why;
        ASSERT_TRUE(c->gifclose(e, why));
        ASSERT_TRUE(ours == bygiflib(im, n, 1, 0, 0)) << n << " pixels";
    }
}

TEST(Record, FramesHoldTheChangedRectangleAndAtMostEvery40Ms) {
    Rec t;
    ASSERT_NE(t.r, nullptr) << t.why;
    Screen& s = *t.s;
    setcolor(s, 14);
    line(s, 10, 10, 100, 10);
    EXPECT_TRUE(t.hold(0));  // the start key: the whole picture
    putpixel(s, 300, 200, 12);
    t.tick(21);              // too soon for a frame
    t.tick(39);
    t.tick(40);              // one pixel changed
    t.tick(80);              // nothing changed: no frame
    setfillstyle(s, 1, 3);
    bar(s, 50, 60, 70, 65);
    putpixel(s, 600, 400, 9);  // the frame spans both changes
    t.tick(137);
    putpixel(s, 5, 470, 1);  // changed at the end: a last frame
    t.close(451);
    Movie m;
    ASSERT_TRUE(readgif(t.path, m, true));
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 480);
    EXPECT_EQ(m.boxes, (std::vector<Box>{{0, 0, 640, 480}, {300, 200, 1, 1}, {50, 60, 551, 341}, {5, 470, 1, 1}}));
    // Each frame lasts until the next begins, rounded to centiseconds on the
    // animation's clock; the last one stands for a second after the end.
    EXPECT_EQ(m.delays, (std::vector<int>{4, 10, 45 - 14, 100}));
    EXPECT_EQ(m.pictures[1][200 * 640 + 300], 12);
    EXPECT_EQ(m.pictures[1][10 * 640 + 10], 14);
    EXPECT_EQ(m.last, std::vector<uint8_t>(s.pix, s.pix + 640 * 480));
}

TEST(Record, DurationsAddUpOnOddTimesAndBeyondOneFramesLimit) {
    Rec t;
    ASSERT_NE(t.r, nullptr) << t.why;
    Screen& s = *t.s;
    // Frames at times that are no multiple of 10 ms: rounding each duration
    // on its own would lose a centisecond every frame.
    const int64_t times[] = {0, 46, 93, 141, 187, 233, 281};
    for (int64_t ms : times) {
        putpixel(s, static_cast<int16_t>(ms), 5, 15);
        t.tick(ms);
    }
    // The picture stands still for longer than one frame can last
    // (655.35 s): the time goes on in frames that change nothing.
    putpixel(s, 0, 0, 4);
    t.tick(281 + 800000);
    t.close(281 + 800000 + 20);
    Movie m;
    ASSERT_TRUE(readgif(t.path, m, true));
    EXPECT_EQ(m.total(), (281 + 800000 + 1000 + 5) / 10);
    ASSERT_EQ(m.delays.size(), 9u);
    EXPECT_EQ(std::vector<int>(m.delays.begin(), m.delays.begin() + 6), (std::vector<int>{5, 4, 5, 5, 4, 5}));
    EXPECT_EQ(m.delays[6], 65535);
    EXPECT_EQ(m.delays[7], 80000 - 65535);
    EXPECT_EQ(m.boxes[7], (Box{0, 0, 1, 1}));
    EXPECT_EQ(m.pictures[7], m.pictures[6]);
    EXPECT_EQ(m.last, std::vector<uint8_t>(s.pix, s.pix + 640 * 480));
}

TEST(Record, AKeyWaitSoonAfterAFrameJoinsItAndTheLastPictureStands) {
    Rec t;
    ASSERT_NE(t.r, nullptr) << t.why;
    Screen& s = *t.s;
    t.tick(0);
    putpixel(s, 1, 1, 2);
    t.tick(40);
    putpixel(s, 8, 9, 3);
    // 20 ms after a frame: the change goes into that frame, no new one.
    EXPECT_TRUE(t.hold(60));
    EXPECT_FALSE(t.hold(1060));  // nothing changed since
    t.close(2060);
    Movie m;
    ASSERT_TRUE(readgif(t.path, m));
    EXPECT_EQ(m.boxes, (std::vector<Box>{{0, 0, 640, 480}, {1, 1, 8, 9}}));
    EXPECT_EQ(m.delays, (std::vector<int>{4, 202}));
    EXPECT_EQ(m.last, std::vector<uint8_t>(s.pix, s.pix + 640 * 480));
}

TEST(Record, TheFilePlaysAfterEveryFrameAndWhenDropped) {
    Rec t;
    ASSERT_NE(t.r, nullptr) << t.why;
    Screen& s = *t.s;
    Movie m;
    for (int k = 0; k < 4; ++k) {
        putpixel(s, static_cast<int16_t>(k), 0, 15);
        t.tick(40 * k);
        if (k == 0) continue;  // the first frame waits for its duration
        ASSERT_TRUE(readgif(t.path, m)) << "after frame " << k;
        EXPECT_EQ(m.delays.size(), static_cast<size_t>(k));
    }
    rec_drop(t.r);
    t.r = nullptr;
    ASSERT_TRUE(readgif(t.path, m));
    EXPECT_EQ(m.delays, (std::vector<int>{4, 4, 4}));
}

TEST(Record, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
    std::string dir = tempdir();
    auto s = std::make_unique<Screen>();
    screen_init(*s, 640, 480);
    for (std::string path : {dir + "/fehlt/lauf.gif", dir, std::string("/dev/full"), std::string()}) {
        std::string why;
        Recording* r = rec_open(*s, path.c_str(), why);
        EXPECT_EQ(r, nullptr) << path;
        if (r != nullptr) rec_drop(r);
        EXPECT_FALSE(why.empty()) << path;
    }
}

// ---- End to end ----

// A file of n records in which every record moves the arm and the curves
// by several pixels.
std::string movingfile(int n) {
    std::string t = "mit_H._und_Distanz\n4\n3 1 0.01 3.0\n1.0 0.5 1\n1.5 0.5 1\n1.5 1.0 1\n1.0 1.0 1\n0 0\n0 0 1 0 2 0\n";
    char line[160];
    for (int i = 1; i <= n; ++i) {
        double a = i * 0.1;
        std::snprintf(line, sizeof line, "0 0 1 0 %.4f %.4f 0 %.4f %.4f %.4f\n", 1 + std::cos(a), std::sin(a), a,
                      0.8 - i * 0.02, 0.3 - i * 0.01);
        t += line;
    }
    return t;
}

struct Recorded {
    ProgResult res;
    Movie movie;
    Picture snap;
};

void record(Recorded& run, const std::string& prog, const std::vector<std::string>& files, const std::string& keys,
            const std::string& dir, std::vector<std::string> env = {}) {
    std::string gif = dir + "/lauf.gif", bmp = dir + "/lauf.bmp";
    env.insert(env.end(), {"ARMPLOT_KEYS=" + keys, "ARMPLOT_RECORD=" + gif, "ARMPLOT_SNAPSHOT=" + bmp});
    run.res = runprog(prog, files, env);
    ASSERT_TRUE(readgif(gif, run.movie)) << run.res.err;
    ASSERT_TRUE(readbmp4(bmp, run.snap));
    ASSERT_EQ(run.movie.width, run.snap.width);
    ASSERT_EQ(run.movie.height, run.snap.height);
    EXPECT_TRUE(run.movie.last == run.snap.pix) << "the last frame differs from the snapshot";
}

TEST(RecordRun, PlaysAtThePaceOfTheRun) {
    // The time of a headless run is the sum of its delays, 20 ms for a delay
    // of 0; a key wait shows its picture for a second. 7 records make 8
    // delays (the last pass finds the end of the data). With wait 0 there is
    // a frame every second delay (every 40 ms); with 150 ms every delay
    // gives one, and the final key adds none, since nothing changed after
    // the last delay.
    const int n = 7;
    struct Case {
        const char* prog;
        const char* keys;
        int percs;  // centiseconds per delay
        std::vector<int> delays;
    } cases[] = {
        // start key; the start and records 1+2, 3+4, 5+6; record 7; final key
        {"armplot1", "x", 2, {100, 4, 4, 4, 4, 100}},
        {"armplot", "x", 2, {100, 4, 4, 4, 4, 100}},
        // start key; the start, then each record; the last one stands 150 ms
        // and the final key's second
        {"armplot1", "5", 15, {100, 15, 15, 15, 15, 15, 15, 15, 15 + 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " keys '" + c.keys + "'");
        std::string dir = tempdir();
        Recorded run;
        record(run, c.prog, {writefile(dir, "lauf.dat", movingfile(n))}, c.keys, dir);
        EXPECT_EQ(run.res.status, 0);
        EXPECT_EQ(run.res.err, "");
        EXPECT_EQ(run.movie.delays, c.delays);
        // 1 s at the start key, n + 1 delays, 1 s at the final key.
        EXPECT_EQ(run.movie.total(), 100 + (n + 1) * c.percs + 100);
    }
}

TEST(RecordRun, TheSpeedDividesTheTimeOfTheRun) {
    // 200 records make 201 delays of 20 ms: 4020 ms of the run, 4020 / F ms
    // of the recording at speed F, between the start key's second and the
    // final key's. A frame begins at a delay (delay k at 1000 + 20 k / F ms)
    // when the last one began at least 40 ms before: from the first delay
    // to the last, 4000 / F ms, that is 4000 / F / 40 frames and one, after
    // the start key's frame. The final key comes 20 / F ms after the last
    // delay and finds nothing changed.
    const std::string dir = tempdir();
    const std::string dat = writefile(dir, "lauf.dat", movingfile(200));
    struct Case {
        const char* speed;
        int total;      // centiseconds
        size_t frames;
    } cases[] = {
        {"1", 100 + 402 + 100, 1 + 101},
        {"10", 100 + 40 + 100, 1 + 11},
        {"0.5", 100 + 804 + 100, 1 + 201},
    };
    for (const char* prog : {"armplot1", "armplot"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(prog) + " speed " + c.speed);
            std::string out = tempdir();
            Recorded run;
            record(run, prog, {dat}, "x", out, {std::string("ARMPLOT_RECORD_SPEED=") + c.speed});
            EXPECT_EQ(run.res.status, 0);
            EXPECT_EQ(run.res.out + run.res.err, "");
            EXPECT_EQ(run.movie.total(), c.total);
            EXPECT_EQ(run.movie.delays.size(), c.frames);
        }
    }
    // Each key wait stays one second: two files at speed 10.
    Recorded two;
    record(two, "armplot1", {dat, dat}, "x x x x", tempdir(), {"ARMPLOT_RECORD_SPEED=10"});
    EXPECT_EQ(two.movie.total(), 480);  // 1000 + 402 + 1000, twice: 4804 ms
    // Speed 1, given or empty, is the recording without the variable, byte
    // for byte.
    std::string plain = tempdir();
    Recorded base;
    record(base, "armplot1", {dat}, "5 x", plain);
    for (const char* speed : {"1", "", "1.0"}) {
        std::string out = tempdir();
        Recorded run;
        record(run, "armplot1", {dat}, "5 x", out, {std::string("ARMPLOT_RECORD_SPEED=") + speed});
        EXPECT_TRUE(readfile(out + "/lauf.gif") == readfile(plain + "/lauf.gif")) << "speed '" << speed << "'";
    }
}

TEST(RecordRun, ABadSpeedEndsTheRunBeforeAnythingIsDrawn) {
    std::string dir = tempdir();
    std::string dat = writefile(dir, "lauf.dat", movingfile(5));
    std::string gif = dir + "/lauf.gif", bmp = dir + "/lauf.bmp";
    for (const char* bad : {"0", "-2", "zehn", "10x", "0,5", " 2", "inf", "nan", "-inf", "1e999", "0.0009"}) {
        SCOPED_TRACE(bad);
        ProgResult r = runprog("armplot", {dat}, {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD=" + gif,
                                                  "ARMPLOT_SNAPSHOT=" + bmp, std::string("ARMPLOT_RECORD_SPEED=") + bad});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("\nARMPLOT_RECORD_SPEED: ungültiger Wert '") + bad +
                             "' (erlaubt: eine Zahl ab 0.001, wie 10 für zehnmal so schnell oder 0.5 für halb so "
                             "schnell)\n");
        struct stat st {};
        EXPECT_NE(stat(gif.c_str(), &st), 0) << "a recording was started";
        EXPECT_NE(stat(bmp.c_str(), &st), 0) << "a snapshot was written";
    }
    // The slowest speed: each of the 6 delays lasts 20 s of the recording.
    Recorded slow;
    record(slow, "armplot", {dat}, "x", dir, {"ARMPLOT_RECORD_SPEED=0.001"});
    EXPECT_EQ(slow.res.status, 0);
    EXPECT_EQ(slow.movie.total(), 100 + 6 * 2000 + 100);
}

TEST(RecordRun, EveryEndLeavesAPlayableFile) {
    std::string dir = tempdir();
    std::string ok = writefile(dir, "lauf.dat", movingfile(5));
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* keys;
        int status;
        size_t frames;
    } cases[] = {
        {"the script ends at the start key", {ok}, "", 0, 1},
        {"q in the middle, then the final key", {ok}, "5 q@3 x", 0, 0},
        {"error path: the second file is missing", {ok, dir + "/fehlt.dat"}, "x x", 1, 0},
        {"the second file is drawn over the first", {ok, ok}, "x x x", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = tempdir();
        Recorded run;
        record(run, "armplot1", c.files, c.keys, out);
        EXPECT_EQ(run.res.status, c.status);
        if (c.frames != 0) {
            EXPECT_EQ(run.movie.delays.size(), c.frames);
        }
        EXPECT_GE(run.movie.total(), 100);
    }
}

TEST(RecordRun, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    std::string dir = tempdir();
    std::string ok = writefile(dir, "lauf.dat", movingfile(5));
    ProgResult plain = runprog("armplot1", {ok, dir + "/fehlt.dat"}, {"ARMPLOT_KEYS=x x", "ARMPLOT_SNAPSHOT=" + dir + "/a.bmp"});
    for (const std::string& gif : {dir + "/fehlt/lauf.gif", dir, std::string("/dev/full")}) {
        SCOPED_TRACE(gif);
        ProgResult r = runprog("armplot1", {ok, dir + "/fehlt.dat"},
                               {"ARMPLOT_KEYS=x x", "ARMPLOT_RECORD=" + gif, "ARMPLOT_SNAPSHOT=" + dir + "/b.bmp"});
        EXPECT_EQ(r.status, plain.status);
        EXPECT_EQ(r.out, plain.out);
        std::string head = "\nAufnahme " + gif + " kann nicht geschrieben werden: ";
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("; es geht ohne Aufnahme weiter\n"), std::string::npos) << r.err;
        EXPECT_EQ(readfile(dir + "/b.bmp"), readfile(dir + "/a.bmp"));
    }
    EXPECT_EQ(plain.status, 1);
}

TEST(RecordRun, ADiskThatFillsUpStopsTheRecordingAndKeepsWhatWasWritten) {
    // A file-size limit, as a full disk, hit somewhere in the middle of the
    // frames of 200 records.
    std::string dir = tempdir();
    std::string dat = writefile(dir, "lauf.dat", movingfile(200));
    std::string gif = dir + "/lauf.gif";
    Guards g;
    g.env = {"ARMPLOT_KEYS=5 x", "ARMPLOT_RECORD=" + gif};
    g.maxfilesize = 30000;
    GuardedResult r = guardedrun("armplot1", {dat}, g);
    EXPECT_EQ(r.status, 1) << "a batch run tells that its recording failed";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nAufnahme " + gif + " kann nicht geschrieben werden: " + std::strerror(EFBIG) +
                         "; es geht ohne Aufnahme weiter\n");
    Movie m;
    ASSERT_TRUE(readgif(gif, m));
    EXPECT_GE(m.delays.size(), 2u);
    EXPECT_LT(m.delays.size(), 200u);
}

TEST(RecordRun, AKilledRunLeavesAPlayableFile) {
    std::string dir = tempdir();
    std::string dat = dir + "/lang.dat";
    std::string gif = dir + "/lauf.gif";
    ProgResult gen = runprog("armplot-gen", {"--records", "100000", "--output", dat});
    ASSERT_EQ(gen.status, 0) << gen.err;
    Guards g;
    g.env = {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD=" + gif};
    Started run = guardedstart("armplot1", {dat}, g);
    // Killed while it writes frame after frame.
    struct stat st {};
    for (int i = 0; i < 500 && (stat(gif.c_str(), &st) != 0 || st.st_size < 50000); ++i) usleep(2000);
    kill(run.pid, SIGKILL);
    GuardedResult r = guardedwait(run);
    ASSERT_EQ(r.signal, SIGKILL) << "the run ended before it was killed";
    Movie m;
    ASSERT_TRUE(readgif(gif, m));
    EXPECT_GE(m.delays.size(), 2u);
}

TEST(RecordRun, ALongFileStaysSmall) {
    // 20000 records of the generator's arm (2.3 MB, 400 s of animation):
    // measured 0.3 MB and some 2400 frames, where the unchanged ones are
    // left out. The 100 MB file of 860000 records gives 0.25 MB.
    std::string dir = tempdir();
    std::string dat = dir + "/lang.dat";
    ProgResult gen = runprog("armplot-gen", {"--records", "20000", "--output", dat});
    ASSERT_EQ(gen.status, 0) << gen.err;
    auto start = std::chrono::steady_clock::now();
    Recorded run;
    record(run, "armplot1", {dat}, "x", dir);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat st {};
    ASSERT_EQ(stat((dir + "/lauf.gif").c_str(), &st), 0);
    EXPECT_LT(st.st_size, 1000000) << "GIF of " << st.st_size << " bytes";
    EXPECT_LT(run.movie.delays.size(), 5000u);
    EXPECT_EQ(run.movie.total(), (1000 + 20001 * 20 + 1000) / 10);
    std::printf("20000 records: %ld bytes, %zu frames, %.2f s\n", static_cast<long>(st.st_size),
                run.movie.delays.size(), took);
}

}  // namespace

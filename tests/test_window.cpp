// Tests of the window backend. With SDL: the key translation, the window's
// size and scaling as tables, and the window itself on SDL's display-less
// "dummy" driver (what it shows at its own and at other sizes, which keys it
// delivers, closing, waiting, the title with the state, the status line
// below the picture with the values under the mouse, the window's own keys and the steps in a pause, refusing to
// open without a display). Without SDL: that no window can be opened.
// Always: the names of Print Screen's pictures.
#include <gtest/gtest.h>

#include <dirent.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "plot/profile.h"
#include "plot/readout.h"
#include "platform/watch.h"
#include "scene/title.h"
#include "gfx/picture/picfile.h"
#include "tests/support/runprog.h"

#ifdef ARMPLOT_WINDOW_SDL
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sdlkeys.h"
#include "platform/sdlwindow.h"
#include "platform/statusline.h"
#include "tests/support/statusread.h"

namespace {

SDL_Event textevent(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    return ev;
}

SDL_Event keyevent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = sym;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    ev.key.keysym.mod = mod;
    ev.key.repeat = repeat;
    return ev;
}

std::vector<int16_t> codesof(const SDL_Event& ev) {
    int16_t out[SDLKEYMAX];
    int n = sdl_event_codes(ev, out);
    return std::vector<int16_t>(out, out + n);
}

struct KeyCase {
    const char* what;
    SDL_Event ev;
    std::vector<int16_t> codes;
};

TEST(SdlKeys, EventsGiveThePcKeyCodes) {
    const KeyCase cases[] = {
        {"letter", textevent("q"), {'q'}},
        {"capital", textevent("Q"), {'Q'}},
        {"digit", textevent("9"), {'9'}},
        {"space", textevent(" "), {32}},
        {"two characters at once", textevent("ab"), {'a', 'b'}},
        {"umlaut in code page 437", textevent("\xC3\xA4"), {0x84}},
        {"capital umlaut", textevent("\xC3\x9C"), {0x9A}},
        {"sharp s", textevent("\xC3\x9F"), {0xE1}},
        {"degree sign", textevent("\xC2\xB0"), {0xF8}},
        {"euro sign has no code", textevent("\xE2\x82\xAC"), {}},
        {"broken UTF-8 is dropped", textevent("\xC3"), {}},
        {"enter", keyevent(SDLK_RETURN), {13}},
        {"keypad enter", keyevent(SDLK_KP_ENTER), {13}},
        {"escape", keyevent(SDLK_ESCAPE), {27}},
        {"backspace", keyevent(SDLK_BACKSPACE), {8}},
        {"tab", keyevent(SDLK_TAB), {9}},
        {"ctrl+c", keyevent(SDLK_c, KMOD_LCTRL), {3}},
        {"ctrl+alt is AltGr and types text", keyevent(SDLK_q, KMOD_LCTRL | KMOD_RALT), {}},
        {"F1", keyevent(SDLK_F1), {0, 59}},
        {"F10", keyevent(SDLK_F10), {0, 68}},
        {"F11 is not a PC key", keyevent(SDLK_F11), {}},
        {"home", keyevent(SDLK_HOME), {0, 71}},
        {"up", keyevent(SDLK_UP), {0, 72}},
        {"page up", keyevent(SDLK_PAGEUP), {0, 73}},
        {"left", keyevent(SDLK_LEFT), {0, 75}},
        {"right", keyevent(SDLK_RIGHT), {0, 77}},
        {"end", keyevent(SDLK_END), {0, 79}},
        {"down", keyevent(SDLK_DOWN), {0, 80}},
        {"page down", keyevent(SDLK_PAGEDOWN), {0, 81}},
        {"insert", keyevent(SDLK_INSERT), {0, 82}},
        {"delete", keyevent(SDLK_DELETE), {0, 83}},
        {"held key repeats", keyevent(SDLK_DOWN, KMOD_NONE, SDL_KEYDOWN, 1), {0, 80}},
        {"keypad 8 without Num Lock", keyevent(SDLK_KP_8), {0, 72}},
        {"keypad period without Num Lock", keyevent(SDLK_KP_PERIOD), {0, 83}},
        {"keypad 8 with Num Lock types text", keyevent(SDLK_KP_8, KMOD_NUM), {}},
        {"letter key: its text comes apart", keyevent(SDLK_q), {}},
        {"digit key: its text comes apart", keyevent(SDLK_5), {}},
        {"space key: its text comes apart", keyevent(SDLK_SPACE), {}},
        {"key release", keyevent(SDLK_RETURN, KMOD_NONE, SDL_KEYUP), {}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(codesof(c.ev), c.codes) << c.what;
}

TEST(SdlKeys, OtherEventsGiveNoKey) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    EXPECT_TRUE(codesof(ev).empty());
    ev.type = SDL_QUIT;
    EXPECT_TRUE(codesof(ev).empty());
}

TEST(SdlFit, LargestWholeFactorElseLargestSizeOfTheAspect) {
    struct Case {
        int w, h, aw, ah, fw, fh;
    } cases[] = {
        {1024, 768, 1920, 1050, 1024, 768},  {640, 480, 1920, 1050, 1280, 960}, {640, 480, 1280, 1000, 1280, 960},
        {640, 480, 1279, 1000, 640, 480},    {640, 480, 3840, 2100, 2560, 1920}, {1024, 768, 3840, 2130, 2048, 1536},
        {1024, 768, 2048, 1536, 2048, 1536}, {1024, 768, 2047, 1536, 1024, 768},
        // A laptop screen of 1366 x 768 without its title bar: 1:1 does not
        // fit, the largest size of the aspect does.
        {1024, 768, 1366, 740, 986, 740},    {1024, 768, 800, 600, 800, 600},    {1024, 768, 1000, 900, 1000, 750},
        {640, 480, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        int fw = 0, fh = 0;
        sdl_fit(c.w, c.h, c.aw, c.ah, fw, fh);
        EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h << " in " << c.aw << "x" << c.ah;
    }
}

TEST(SdlView, WholeFactorsSharpBetweenSmoothBelow) {
    struct Case {
        int ow, oh;
        SdlView v;
    } cases[] = {
        {640, 480, {0, 0, 640, 480, 1, SdlScaling::whole}},
        {1280, 960, {0, 0, 1280, 960, 2, SdlScaling::whole}},
        // Wider than the aspect: black bars left and right.
        {1400, 960, {60, 0, 1280, 960, 2, SdlScaling::whole}},
        {1280, 1024, {0, 32, 1280, 960, 2, SdlScaling::whole}},
        {960, 720, {0, 0, 960, 720, 1, SdlScaling::sharp}},
        {1920, 1080, {240, 0, 1440, 1080, 2, SdlScaling::sharp}},
        // Within a pixel of the aspect: filled.
        {641, 481, {0, 0, 641, 481, 1, SdlScaling::sharp}},
        {641, 480, {0, 0, 640, 480, 1, SdlScaling::whole}},
        {512, 384, {0, 0, 512, 384, 0, SdlScaling::smooth}},
        {639, 1000, {0, 260, 639, 479, 0, SdlScaling::smooth}},
        {1, 1, {0, 0, 1, 1, 0, SdlScaling::smooth}},
    };
    for (const Case& c : cases) {
        SdlView v = sdl_view(640, 480, c.ow, c.oh);
        EXPECT_EQ(v.x, c.v.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.y, c.v.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.w, c.v.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.h, c.v.h) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.k, c.v.k) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.how, c.v.how) << c.ow << "x" << c.oh;
    }
    // A picture of 1024 x 768 on a full screen of 1920 x 1080: 1440 x 1080;
    // in the window that fits a laptop screen of 1366 x 768: all of it.
    SdlView full = sdl_view(1024, 768, 1920, 1080);
    EXPECT_EQ(full.w, 1440);
    EXPECT_EQ(full.h, 1080);
    EXPECT_EQ(full.how, SdlScaling::sharp);
    int fw = 0, fh = 0;
    sdl_fit(1024, 768, 1364, 743, fw, fh);
    SdlView laptop = sdl_view(1024, 768, fw, fh);
    EXPECT_EQ(laptop.w, fw);
    EXPECT_EQ(laptop.h, fh);
    EXPECT_EQ(laptop.how, SdlScaling::smooth);
}

// The default palette as 0xRRGGBB, in colour index order.
const uint32_t rgb16[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The window tests: a device of 640 x 480 with the program's title texts,
// whose window goes to the dummy driver, which needs no display; the window
// is closed when the test ends.
class DummyWindow : public testing::Test {
  public:
    DummyWindow() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        d = std::make_unique<Device>();
        d->cfg.program = "armplot1";
        title_start(*d);
        d->scr.width = 640;
        d->scr.height = 480;
        // The backend linked in, where the programs load it as a module.
        d->backend = armplot_window_backend();
    }
    ~DummyWindow() override {
        win_close(*d);
        unsetenv("SDL_VIDEODRIVER");
    }
    void open() {
        std::string why;
        ASSERT_TRUE(win_open(*d, why)) << why;
    }
    // Opened, the events of its opening taken, no key waiting.
    void openquiet() {
        open();
        win_pump(*d, true);
        d->con.kb = Keyboard{};
    }
    // The one window the dummy driver has open, or null.
    static SDL_Window* window() {
        SDL_Window* win = nullptr;
        for (Uint32 id = 1; id < 64 && win == nullptr; ++id) win = SDL_GetWindowFromID(id);
        return win;
    }
    // What the window shows, read back from its renderer, as 0xRRGGBB.
    std::vector<uint32_t> shown() {
        SDL_Window* win = window();
        std::vector<uint32_t> px(static_cast<size_t>(d->scr.width) * d->scr.height);
        if (win == nullptr) return {};
        SDL_Rect all{0, 0, d->scr.width, d->scr.height};
        if (SDL_RenderReadPixels(SDL_GetRenderer(win), &all, SDL_PIXELFORMAT_ARGB8888, px.data(), d->scr.width * 4) != 0)
            return {};
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    void push(const SDL_Event& ev) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&ev)), 1) << SDL_GetError(); }
    // A key press as the X server sends it: the key, its text, its release.
    void presskey(SDL_Keycode sym, const char* text) {
        push(keyevent(sym));
        if (text != nullptr) push(textevent(text));
        push(keyevent(sym, KMOD_NONE, SDL_KEYUP));
    }
    // The two lines of the status line below the picture, read back from
    // what the window shows at 1:1 once it has waited.
    std::string status() {
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        push(ev);
        win_waitevent(*d, -1);
        const int w = d->scr.width, h = d->scr.height + STATUSH;
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(SDL_GetRenderer(window()), &all, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0)
            return "";
        StatusPlace at;
        return status_read(px, w, at, w, d->scr.height, 0) + "\n" + status_read(px, w, at, w, d->scr.height, 1);
    }
    // What the window shows at a size other than the picture's: read back
    // from its renderer as 0xRRGGBB, w x h from the top left corner.
    std::vector<uint32_t> shownat(int w, int h) {
        SDL_Window* win = window();
        SDL_SetWindowSize(win, w, h);
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        push(ev);
        win_waitevent(*d, -1);
        win_pump(*d, true);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(SDL_GetRenderer(win), &all, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return {};
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    std::unique_ptr<Device> d;
};

TEST_F(DummyWindow, ShowsEveryPixelInItsPaletteColour) {
    const int w = d->scr.width;
    for (int y = 0; y < d->scr.height; ++y)
        for (int x = 0; x < w; ++x) d->scr.pix[y * w + x] = static_cast<uint8_t>((x / 3 + y) % 16);
    open();
    win_pump(*d, true);
    std::vector<uint32_t> px = shown();
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * d->scr.height);
    int wrong = 0;
    for (size_t i = 0; i < px.size(); ++i) wrong += px[i] != rgb16[d->scr.pix[i]];
    EXPECT_EQ(wrong, 0);
}

TEST_F(DummyWindow, ShowsWhatWasDrawnBeforeItWaits) {
    open();
    win_pump(*d, true);
    // Drawn right after a present: a poll may leave it for the next refresh,
    // but a blocking wait must show it first.
    d->scr.pix[5 * d->scr.width + 7] = 14;
    win_pump(*d, false);
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    push(ev);
    win_waitevent(*d, -1);
    std::vector<uint32_t> px = shown();
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[5 * d->scr.width + 7], 0xFFFF55u);
    EXPECT_EQ(px[5 * d->scr.width + 8], 0x000000u);
}

TEST_F(DummyWindow, TypedKeysGoIntoTheKeyboardBufferInOrder) {
    openquiet();
    push(textevent("q"));
    push(keyevent(SDLK_q));  // the same key's press: no second 'q'
    push(keyevent(SDLK_UP));
    push(textevent("\xC3\xBC"));
    push(keyevent(SDLK_RETURN));
    win_pump(*d, true);
    std::vector<int16_t> got(d->con.kb.buf + d->con.kb.head, d->con.kb.buf + d->con.kb.head + d->con.kb.count);
    EXPECT_EQ(got, (std::vector<int16_t>{'q', 0, 72, 0x81, 13}));
    EXPECT_FALSE(d->con.closed);
}

TEST_F(DummyWindow, ClosingTheWindowEndsTheKeyboard) {
    for (Uint8 how : {Uint8(0), Uint8(1)}) {
        open();
        d->con.closed = false;
        SDL_Event ev{};
        if (how == 0) {
            ev.type = SDL_QUIT;
        } else {
            ev.type = SDL_WINDOWEVENT;
            ev.window.event = SDL_WINDOWEVENT_CLOSE;
        }
        push(ev);
        win_waitevent(*d, 1000);
        EXPECT_TRUE(d->con.closed) << (how == 0 ? "quit" : "window close");
        win_close(*d);
        EXPECT_EQ(d->win, nullptr);
    }
}

TEST_F(DummyWindow, WaitingSleepsInsteadOfSpinning) {
    open();
    win_pump(*d, true);
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    std::clock_t cpu0 = std::clock();
    // As a delay of 300 ms calls it: again and again with the time left.
    auto end = start + std::chrono::milliseconds(300);
    int calls = 0;
    for (auto now = start; now < end; now = clock::now(), ++calls)
        win_waitevent(*d, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
    double wall = std::chrono::duration<double>(clock::now() - start).count();
    double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    EXPECT_LT(calls, 50);
    EXPECT_LT(cpu, 0.3 * wall) << calls << " calls";
}

TEST_F(DummyWindow, TitleNamesProgramAndFile) {
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1");
    d->open = true;
    title_file(*d, "/daten/versuch 3/lauf1.dat");
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat");
    title_file(*d, "C:\\ROBOT\\LAUF2.DAT");
    d->open = false;
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 LAUF2.DAT");
}

TEST_F(DummyWindow, TitleShowsTheRecordAFewTimesPerSecond) {
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    title_file(*d, "lauf1.dat");
    d->open = true;
    setrecordinfo(*d, 120, 2.4);
    SDL_Delay(260);
    win_pump(*d, true);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat \u2013 Datensatz 120, t = 2.4");
    // Records that follow at once wait for the next turn of the title.
    setrecordinfo(*d, 121, 2.42);
    SDL_Delay(2);
    win_pump(*d, true);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat \u2013 Datensatz 120, t = 2.4");
    SDL_Delay(260);
    win_pump(*d, true);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat \u2013 Datensatz 121, t = 2.42");
    // Before the program waits for a key the title is brought up to date.
    setrecordinfo(*d, 122, 2.44);
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    push(ev);
    win_waitevent(*d, -1);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat \u2013 Datensatz 122, t = 2.44");
    // A new file begins without a record.
    title_file(*d, "lauf2.dat");
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf2.dat");
    d->open = false;
}

// Following a file: the title says that the program follows the file while
// it waits for data, the status line gives the follow mode's notes, and the
// wait ends at a change of the file or at a typed key, the window's
// events being handled meanwhile.
TEST_F(DummyWindow, FollowWaitShowsInTheTitleAndEndsAtAChangeOrAKey) {
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    title_file(*d, "lauf1.dat");
    d->open = true;
    setfollowwait(*d, true);
    SDL_Delay(260);
    win_pump(*d, true);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat \u2013 folgt der Datei");
    std::string path = writefile(tempdir(), "lauf1.dat", "3 5 0.02 1.0\n");
    FileWatch w;
    ASSERT_TRUE(watchstart(w, path.c_str()));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::FILE* f = std::fopen(path.c_str(), "a");
        std::fputs("0 0\n", f);
        std::fclose(f);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitchange(*d, w, 3000));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.join();
    EXPECT_LT(took, 1.0);
    watchtake(w);
    d->con.kb = Keyboard{};
    SDL_Event key = textevent("q");
    push(key);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitchange(*d, w, 3000));
    took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 1.0);
    EXPECT_EQ(d->con.kb.count, 1);
    // Data came: the title no longer says that it waits.
    setfollowwait(*d, false);
    SDL_Delay(260);
    win_pump(*d, true);
    EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat");
    // The follow mode's notes: waiting for the file itself, why it ended.
    for (const char* note : {"wartet auf die Datei", "keine Zahl in Zeile 5, Spalte 9: Ende der Daten"}) {
        title_note(*d, note);
        EXPECT_EQ(status(), std::string("lauf1.dat\n") + note) << note;
        EXPECT_STREQ(SDL_GetWindowTitle(win), "armplot1 \u2013 lauf1.dat");
    }
    watchstop(w);
    d->open = false;
}

std::vector<std::string> filesin(const std::string& dir) {
    std::vector<std::string> names;
    DIR* dp = opendir(dir.c_str());
    for (dirent* e; dp != nullptr && (e = readdir(dp)) != nullptr;)
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (dp != nullptr) closedir(dp);
    return names;
}

TEST_F(DummyWindow, WindowKeysNeverReachTheProgram) {
    openquiet();
    // F11 twice: full screen and back; Pause, then 'x' ends the pause and
    // is the program's as any key; then 'q' is a key of the program too.
    presskey(SDLK_F11, nullptr);
    presskey(SDLK_F11, nullptr);
    presskey(SDLK_PAUSE, nullptr);
    win_pump(*d, true);
    EXPECT_TRUE(d->con.paused);
    push(keyevent(SDLK_LSHIFT));  // a modifier alone does not end it
    win_pump(*d, true);
    EXPECT_TRUE(d->con.paused);
    presskey(SDLK_x, "x");
    presskey(SDLK_q, "q");
    win_pump(*d, true);
    EXPECT_FALSE(d->con.paused);
    std::vector<int16_t> got(d->con.kb.buf + d->con.kb.head, d->con.kb.buf + d->con.kb.head + d->con.kb.count);
    EXPECT_EQ(got, (std::vector<int16_t>{'x', 'q'}));
    // Not left in the full screen.
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(DummyWindow, PauseHoldsTheNextKeyPollUntilAKey) {
    openquiet();
    presskey(SDLK_PAUSE, nullptr);
    win_pump(*d, true);
    ASSERT_TRUE(d->con.paused);
    SDL_Delay(2);  // so that the poll asks SDL again
    auto start = std::chrono::steady_clock::now();
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        presskey(SDLK_c, "c");
    });
    int hit = kbhit(*d);
    double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    typist.join();
    EXPECT_GE(held, 0.25);
    // The key that ended the pause is the program's (its text may come
    // with the next pump).
    (void)hit;
    win_pump(*d, true);
    EXPECT_EQ(d->con.kb.count, 1);
    EXPECT_EQ(getch(*d), 'c');
    EXPECT_FALSE(d->con.paused);
    // Closing the window ends a pause too.
    presskey(SDLK_PAUSE, nullptr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    SDL_Delay(2);
    EXPECT_EQ(kbhit(*d), 1);
    EXPECT_TRUE(d->con.closed);
}

TEST_F(DummyWindow, PrintScreenAndF12WriteThePictureAndRingOnce) {
    for (int i = 0; i < 640 * 480; ++i) d->scr.pix[i] = static_cast<uint8_t>(i % 7);
    d->prints.file = "mein lauf?.dat";
    open();
    win_pump(*d, true);
    std::string dir = tempdir();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStdout();
    presskey(SDLK_PRINTSCREEN, nullptr);
    win_pump(*d, true);
    // The window only asks; the device writes the picture after the pump.
    EXPECT_EQ(d->prints.asked, 1);
    EXPECT_TRUE(filesin(dir).empty());
    windowrequests(*d);
    std::string bells = testing::internal::GetCapturedStdout();
    std::string first = d->title.saved;
    presskey(SDLK_F12, nullptr);  // mostly in the same second: a second file
    testing::internal::CaptureStdout();
    win_pump(*d, true);
    windowrequests(*d);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(bells, "\a");
    EXPECT_EQ(d->con.kb.count, 0);
    std::vector<std::string> names = filesin(dir);
    ASSERT_EQ(names.size(), 2u);
    std::string want;
    std::string why;
    ASSERT_TRUE(write_picture(d->scr, (dir + "/soll.png").c_str(), why)) << why;
    for (const std::string& n : names) {
        EXPECT_EQ(n.rfind("armplot1-mein_lauf_.dat-20", 0), 0u) << n;
        EXPECT_EQ(readfile(dir + "/" + n), readfile(dir + "/soll.png")) << n;
    }
    // The title names the picture written last.
    EXPECT_TRUE(d->title.savedok);
    EXPECT_EQ(d->title.saved.rfind("armplot1-mein_lauf_.dat-20", 0), 0u) << d->title.saved;
    // Within the same second the second picture gets a number; a slow
    // machine may have crossed into the next second, which names it anew.
    std::string stem = first.substr(0, first.size() - 4);
    if (d->title.saved.rfind(stem, 0) == 0)
        EXPECT_EQ(d->title.saved, stem + "-2.png");
    else
        EXPECT_NE(d->title.saved, first);
}

TEST_F(DummyWindow, PauseAgainLetsOneRecordThroughAndHoldsAgain) {
    openquiet();
    presskey(SDLK_PAUSE, nullptr);
    win_pump(*d, true);
    ASSERT_TRUE(d->con.paused);
    // Two presses in the pause: two steps. Each record polls the keyboard
    // once and waits its delay; a step passes both, the next poll holds.
    presskey(SDLK_PAUSE, nullptr);
    presskey(SDLK_PAUSE, nullptr);
    push(keyevent(SDLK_PAUSE, KMOD_NONE, SDL_KEYDOWN, 1));  // a held Pause does not step
    SDL_Delay(2);
    // A hold that should not be there ends by closing the window, so that
    // the test fails instead of waiting for ever.
    std::atomic<bool> done{false};
    std::thread watchdog([this, &done] {
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
    });
    using clock = std::chrono::steady_clock;
    for (int record = 0; record < 2; ++record) {
        auto start = clock::now();
        EXPECT_EQ(kbhit(*d), 0) << record;
        delay(*d, 0);
        EXPECT_LT(std::chrono::duration<double>(clock::now() - start).count(), 0.2) << record;
        EXPECT_TRUE(d->con.paused) << record;
    }
    // No step is left: the next poll holds until a key ends the pause.
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        presskey(SDLK_c, "c");
    });
    auto start = clock::now();
    int hit = kbhit(*d);
    double held = std::chrono::duration<double>(clock::now() - start).count();
    typist.join();
    done = true;
    watchdog.join();
    EXPECT_GE(held, 0.25);
    (void)hit;
    win_pump(*d, true);
    EXPECT_EQ(d->con.kb.count, 1);
    EXPECT_FALSE(d->con.paused);
    EXPECT_FALSE(d->con.closed);
    EXPECT_EQ(d->con.steps, 0);
}

// While the program plays records, Left, Home and End in a pause ask for a
// seek and Right for a step, all without ending the pause or reaching the
// program; elsewhere (the replay, the final key) they end the pause and are
// the program's keys.
TEST_F(DummyWindow, SeekKeysInAPauseAskForASeek) {
    openquiet();
    setseekable(*d, true);
    presskey(SDLK_PAUSE, nullptr);
    const std::pair<SDL_Keycode, SeekAsk> keys[] = {
        {SDLK_LEFT, SeekAsk::back}, {SDLK_HOME, SeekAsk::first}, {SDLK_END, SeekAsk::last}};
    for (const auto& [key, ask] : keys) {
        presskey(key, nullptr);
        win_pump(*d, true);
        EXPECT_TRUE(d->con.paused);
        double t = -1;
        EXPECT_EQ(takeseek(*d, t), ask);
        EXPECT_EQ(takeseek(*d, t), SeekAsk::none);
    }
    presskey(SDLK_RIGHT, nullptr);
    win_pump(*d, true);
    EXPECT_EQ(d->con.steps, 1);
    EXPECT_EQ(d->con.kb.count, 0);
    setseekable(*d, false);
    d->con.steps = 0;
    presskey(SDLK_LEFT, nullptr);
    win_pump(*d, true);
    EXPECT_FALSE(d->con.paused);
    std::vector<int16_t> got(d->con.kb.buf + d->con.kb.head, d->con.kb.buf + d->con.kb.head + d->con.kb.count);
    EXPECT_EQ(got, (std::vector<int16_t>{0, 75}));
}

// The title stays short, so that a window manager that cuts it keeps what
// matters: program, file, record and time, then the state.
TEST_F(DummyWindow, TitleIsShortProgramFileRecordAndState) {
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    d->open = true;
    title_file(*d, "lauf1.dat");
    const std::string file = "armplot1 \u2013 lauf1.dat";
    const std::string rec = file + " \u2013 Datensatz 7, t = 0.5";
    // The keys and the picture written are the status line's, not the title's.
    struct Step {
        const char* what;
        void (*act)(Device&);
        std::string title;
    } steps[] = {
        {"start key", [](Device& d) { title_phase(d, Phase::start); }, file + " \u2013 Start"},
        {"playing", [](Device& d) { title_phase(d, Phase::playing); setrecordinfo(d, 7, 0.5); }, rec + " \u2013 l\u00E4uft"},
        {"following", [](Device& d) { setfollowwait(d, true); }, rec + " \u2013 folgt der Datei"},
        {"paused while following", [](Device& d) { d.con.paused = true; }, rec + " \u2013 Pause"},
        {"replay", [](Device& d) { d.con.paused = false; setfollowwait(d, false); title_phase(d, Phase::replay); },
         rec + " \u2013 Wiederholung"},
        {"final key", [](Device& d) { title_phase(d, Phase::finalkey, true, false); }, rec + " \u2013 Dateiende"},
        {"stopped by q", [](Device& d) { title_phase(d, Phase::finalkey, true, true, true); }, rec + " \u2013 gestoppt"},
        {"saved", [](Device& d) { setsaved(d, "/daten/lauf1.bmp", true); }, rec + " \u2013 gestoppt"},
        // The start of the playback again (w): no record.
        {"start again", [](Device& d) { title_phase(d, Phase::start); }, file + " \u2013 Start"},
    };
    for (const Step& st : steps) {
        st.act(*d);
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        push(ev);
        win_waitevent(*d, -1);  // before a wait the title is brought up to date
        EXPECT_EQ(std::string(SDL_GetWindowTitle(win)), st.title) << st.what;
    }
    d->open = false;
}

// The status line below the picture: the file, the record, the state and
// what the keys do, the values under the mouse on the right, the picture
// written; the picture itself stays as the program drew it.
TEST_F(DummyWindow, StatusLineTellsTheStateBelowThePicture) {
    for (int i = 0; i < d->scr.width * d->scr.height; ++i) d->scr.pix[i] = static_cast<uint8_t>(i % 16);
    open();
    d->open = true;
    title_file(*d, "daten/lauf1.dat");
    Readout ro = readout_of(scales_of(profile_vga), 640 / 2.0, Measure::none, "");
    setreadout(*d, ro);
    const std::string rec = "lauf1.dat | Datensatz 7 | t = 0.5";
    const std::string final = "w = noch einmal, s = speichern, andere Taste = beenden";
    const std::string after = "w = noch einmal, andere Taste = beenden";
    const std::string pausekeys = "Pause/Rechts = Schritt, Links = zur\u00FCck, Pos1/Ende, andere Taste = weiter";
    struct Step {
        const char* what;
        void (*act)(Device&);
        std::string lines;
    } steps[] = {
        {"start key", [](Device& d) { title_phase(d, Phase::start); },
         "lauf1.dat | Start\nTaste = Start, 0-9 = Start mit Verz\u00F6gerung"},
        {"playing", [](Device& d) { title_phase(d, Phase::playing); setrecordinfo(d, 7, 0.5); },
         rec + " | l\u00E4uft\nq = Ende, 0-9 = Tempo, c = Arme, Pause = anhalten, Rad/Ziehen = Zoom"},
        {"paused", [](Device& d) { d.con.paused = true; }, rec + " | Pause\n" + pausekeys},
        {"following", [](Device& d) { d.con.paused = false; setfollowwait(d, true); title_note(d, "wartet"); },
         rec + " | folgt der Datei\nwartet | q = Ende, 0-9 = Tempo, c = Arme, Pause = anhalten, Rad/Ziehen = Zoom"},
        {"replay", [](Device& d) { setfollowwait(d, false); title_note(d, ""); title_phase(d, Phase::replay); },
         rec + " | Wiederholung\nq = Ende der Wiederholung, 0-9 = Tempo, Pause = anhalten"},
        {"final key", [](Device& d) { title_phase(d, Phase::finalkey, true, false); }, rec + " | Dateiende\n" + final},
        {"stopped by q", [](Device& d) { title_phase(d, Phase::finalkey, true, false, true); },
         rec + " | gestoppt\n" + final},
        // After 's' the final key saves no more.
        {"saved", [](Device& d) { setsaved(d, "/daten/lauf1.bmp", true); title_phase(d, Phase::finalkey, false, false, true); },
         rec + " | gestoppt\ngespeichert: lauf1.bmp | " + after},
        {"not saved", [](Device& d) { setsaved(d, "lauf1.bmp", false); },
         rec + " | gestoppt\nnicht gespeichert: lauf1.bmp | " + after},
    };
    for (const Step& st : steps) {
        st.act(*d);
        EXPECT_EQ(status(), st.lines) << st.what;
    }
    // The values under the mouse stand at the right end of the first line;
    // over the status line itself there are none.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window());
    motion.motion.x = 255;
    motion.motion.y = 360;
    push(motion);
    win_waitevent(*d, -1);
    std::string lines = status();
    const std::string values = "x = 1, y = 1";
    EXPECT_EQ(lines.substr(0, rec.size() + 11), rec + " | gestoppt") << lines;
    size_t nl = lines.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(lines.substr(0, nl).size(), static_cast<size_t>(status_columns(640))) << lines;
    EXPECT_EQ(lines.substr(nl - values.size(), values.size()), values) << lines;
    motion.motion.y = 480 + 10;
    push(motion);
    win_waitevent(*d, -1);
    EXPECT_EQ(status(), rec + " | gestoppt\nnicht gespeichert: lauf1.bmp | " + after);
    // The picture above is untouched.
    std::vector<uint32_t> px = shown();
    int wrong = 0;
    for (size_t i = 0; i < px.size(); ++i) wrong += px[i] != rgb16[d->scr.pix[i]];
    EXPECT_EQ(wrong, 0);
    d->open = false;
}

// A first line too long for the width gives way to the values under the
// mouse and ends in an ellipsis; so does a second line.
TEST(StatusLine, LongLinesAreCutWithAnEllipsis) {
    const int w = 640;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * STATUSH);
    const std::string longname(100, 'a');
    status_draw(rows.data(), w, StatusLines{longname, "x = 1, y = 2", longname});
    std::vector<uint32_t> px(static_cast<size_t>(w) * (1 + STATUSH));
    for (size_t i = 0; i < rows.size(); ++i) px[w + i] = rgb16[rows[i]];
    StatusPlace at;
    const int cols = status_columns(w);
    EXPECT_EQ(status_read(px, w, at, w, 1, 0), std::string(cols - 12 - 3, 'a') + "...  x = 1, y = 2");
    EXPECT_EQ(status_read(px, w, at, w, 1, 1), std::string(cols - 1, 'a') + "...");
    // The dividing row above the lines.
    for (int x = 0; x < w; ++x) EXPECT_EQ(rows[x], STATUS_RULE) << x;
}

// Where the locale asks for English, the title is English; back in the C
// locale it is German again.
TEST_F(DummyWindow, TitleInTheLanguageOfTheMessages) {
    setenv("LANGUAGE", "en", 1);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    bindtextdomain("armplot", ARMPLOT_BIN "/locale");
    bind_textdomain_codeset("armplot", "UTF-8");
    title_start(*d);
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    d->open = true;
    title_file(*d, "lauf1.dat");
    const std::string rec = "armplot1 \u2013 lauf1.dat \u2013 record 7, t = 0.5";
    auto shown = [&] {
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        push(ev);
        win_waitevent(*d, -1);
        return std::string(SDL_GetWindowTitle(win));
    };
    title_phase(*d, Phase::start);
    EXPECT_EQ(shown(), "armplot1 \u2013 lauf1.dat \u2013 start");
    title_phase(*d, Phase::playing);
    setrecordinfo(*d, 7, 0.5);
    d->con.paused = true;
    EXPECT_EQ(shown(), rec + " \u2013 Pause");
    EXPECT_EQ(status(), "lauf1.dat | record 7 | t = 0.5 | Pause\nPause/Right = step, Left = back, Home/End, other key = go on");
    d->con.paused = false;
    title_phase(*d, Phase::finalkey, true, false);
    setsaved(*d, "lauf1.bmp", false);
    EXPECT_EQ(shown(), rec + " \u2013 end of file");
    EXPECT_EQ(status(), "lauf1.dat | record 7 | t = 0.5 | end of file\nnot saved: lauf1.bmp | w = once more, s = save, "
                        "other key = quit");
    // German again in the C locale, as the tests of the other titles see it.
    std::setlocale(LC_MESSAGES, "C");
    unsetenv("LANGUAGE");
    title_start(*d);
    title_file(*d, "lauf1.dat");
    title_phase(*d, Phase::start);
    EXPECT_EQ(shown(), "armplot1 \u2013 lauf1.dat \u2013 Start");
    d->open = false;
}

// The values under the mouse stand at the right end of the status line's
// first line; the title, which window managers cut, has none.
TEST_F(DummyWindow, StatusLineShowsTheValuesUnderTheMouse) {
    open();
    SDL_Window* win = window();
    ASSERT_NE(win, nullptr);
    // The picture of armplot: 640 x 480 with the world origin at (220, 395), 35 pixels
    // a unit, and a strip from row 17 to 157 with its time axis at row 87.
    Readout ro = readout_of(scales_of(profile_vga), 640 / 2.0, Measure::none, "");
    setreadout(*d, ro);
    title_file(*d, "lauf1.dat");
    const std::string name = "lauf1.dat";
    auto line = [&](const std::string& values) {
        if (values.empty()) return name + "\n";
        // Cells, not bytes: the degree sign is one.
        size_t cells = values.size() - (values.find("\u00B0") != std::string::npos ? 1 : 0);
        return name + std::string(status_columns(640) - name.size() - cells, ' ') + values + "\n";
    };
    struct Point {
        int x, y;
        std::string values;
    } points[] = {
        {220, 395, "x = 0, y = 0"},
        {255, 360, "x = 1, y = 1"},
        {320, 87, "t = 1, U = 0.87, Winkel = 0\u00B0"},
        {320, 5, ""},  // the title line above the strip
    };
    for (const Point& p : points) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = SDL_GetWindowID(win);
        ev.motion.x = p.x;
        ev.motion.y = p.y;
        push(ev);
        win_waitevent(*d, -1);
        win_waitevent(*d, 0);
        EXPECT_EQ(status(), line(p.values)) << p.x << "," << p.y;
        EXPECT_EQ(std::string(SDL_GetWindowTitle(win)).find("x = "), std::string::npos);
    }
    // The mouse leaves the window: no values.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 220;
    motion.motion.y = 395;
    push(motion);
    win_waitevent(*d, -1);
    push(leave);
    win_waitevent(*d, -1);
    win_waitevent(*d, 0);
    EXPECT_EQ(status(), line(""));
    // Shrunk to 0.8 the mouse still finds its picture pixel: window pixel
    // (204, 288) shows picture pixel (255, 360), world (1, 1). The shrunk
    // line cannot be read back; the window's own text of it can.
    shownat(512, 402);
    motion.motion.windowID = SDL_GetWindowID(win);
    motion.motion.x = 204;
    motion.motion.y = 288;
    push(motion);
    win_waitevent(*d, -1);
    SDL_Event again{};
    again.type = SDL_USEREVENT;
    push(again);
    win_waitevent(*d, -1);  // before a wait the status line is brought up to date
    EXPECT_EQ(sdlwin::state(*d).status.right, "x = 1, y = 1");
}

TEST_F(DummyWindow, AnySizeShowsTheWholePicture) {
    // White lines one pixel wide on black: a column, a row, the corners.
    const int w = d->scr.width, h = d->scr.height;
    for (int y = 0; y < h; ++y) d->scr.pix[y * w + 101] = 15;
    for (int x = 0; x < w; ++x) d->scr.pix[203 * w + x] = 15;
    d->scr.pix[0] = d->scr.pix[w - 1] = d->scr.pix[(h - 1) * w] = d->scr.pix[h * w - 1] = 14;
    open();
    // Twice the size of the picture with its status line: every pixel a
    // 2 x 2 square of its colour.
    const int fh = h + STATUSH;
    std::vector<uint32_t> px = shownat(2 * w, 2 * fh);
    ASSERT_EQ(px.size(), static_cast<size_t>(4 * w * fh));
    int wrong = 0;
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x) wrong += px[y * 2 * w + x] != rgb16[d->scr.pix[(y / 2) * w + x / 2]];
    EXPECT_EQ(wrong, 0);
    // Shrunk to 0.8: the column and the row show in every line of the
    // picture (its 384 rows above the status line), the corners stay in the
    // corners.
    const int sw = 512, sh = 402, ph = 384;
    px = shownat(sw, sh);
    ASSERT_EQ(px.size(), static_cast<size_t>(sw * sh));
    auto bright = [](uint32_t c) { return (c & 0xFF) >= 0x66; };
    int missing = 0;
    for (int y = 0; y < ph; ++y) missing += !(bright(px[y * sw + 80]) || bright(px[y * sw + 81]));
    for (int x = 0; x < sw; ++x) missing += !(bright(px[162 * sw + x]) || bright(px[163 * sw + x]));
    EXPECT_EQ(missing, 0);
    for (uint32_t corner : {px[0], px[sw - 1], px[(ph - 1) * sw], px[ph * sw - 1]}) EXPECT_NE(corner, 0u);
    EXPECT_EQ(px[sw / 2 + ph / 2 * sw], 0u);  // black stays black
}

TEST_F(DummyWindow, WithoutADisplayOpeningFailsWithTheReason) {
    // An unknown driver: SDL itself cannot start. The invisible fallback
    // driver: a window there would never be seen.
    for (const char* driver : {"keiner", "keiner,offscreen"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        std::string why;
        EXPECT_FALSE(win_open(*d, why)) << driver;
        EXPECT_EQ(d->win, nullptr);
        EXPECT_EQ(why.rfind("Kein Bildschirm: Fenster kann nicht geöffnet werden (", 0), 0u) << why;
        EXPECT_GT(why.size(), std::string("Kein Bildschirm: Fenster kann nicht geöffnet werden ()").size()) << why;
        // And how the program runs without one.
        EXPECT_NE(why.find("ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=bild.png armplot1 DATEI"),
                  std::string::npos)
            << why;
    }
}

}  // namespace

#else  // no SDL

TEST(WindowNone, OpeningFailsAndSaysTheProgramHasNoWindow) {
    auto d = std::make_unique<Device>();
    d->scr.width = 640;
    d->scr.height = 480;
    std::string why;
    EXPECT_FALSE(win_open(*d, why));
    EXPECT_EQ(why.rfind("Kein Bildschirm", 0), 0u) << why;
    EXPECT_NE(why.find("ohne Fenster"), std::string::npos) << why;
    EXPECT_EQ(d->win, nullptr);
}

#endif

TEST(PrintName, ProgramFileAndLocalTime) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 22;
    tm.tm_hour = 17;
    tm.tm_min = 45;
    tm.tm_sec = 1;
    tm.tm_isdst = -1;
    std::time_t when = std::mktime(&tm);
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"lauf1.dat", "armplot1-lauf1.dat-20261222-174501"},
        {"/daten/versuch 3/lauf1.dat", "armplot1-lauf1.dat-20261222-174501"},
        {"C:\\ROBOT\\LAUF2.DAT", "armplot1-LAUF2.DAT-20261222-174501"},
        {"a b*c?d\"e<f>g|h:i$j.dat", "armplot1-a_b_c_d_e_f_g_h_i_j.dat-20261222-174501"},
        {"l\xC3\xA4uf.dat", "armplot1-l\xC3\xA4uf.dat-20261222-174501"},
        {"", "armplot1-20261222-174501"},
    };
    for (const Case& c : cases) EXPECT_EQ(printname("armplot1", c.file, when), c.name) << c.file;
}

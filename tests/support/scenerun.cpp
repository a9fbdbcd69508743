// A run over one file with the headless screen, for in-process tests.
#include "tests/support/scenerun.h"

#include <gtest/gtest.h>

// Brings one static SceneRun to the point where the file's head is read and the screen is up, for
// px and countcolour to inspect what is drawn later; each call reuses the object, so references
// from earlier calls see the new run.
SceneRun& scenerun(const Deliverable& del, const std::string& file, int32_t grflag, int8_t negja,
                   const char* keys, int32_t weg) {
    static SceneRun s;
    s.dev = Device{};
    s.args = {del.program};
    // Fillers put file at argv[grflag]: 3 gives two of them.
    for (int i = 1; i < grflag; ++i) s.args.push_back("earlier.dat");
    s.args.push_back(file);
    s.argv.clear();
    // Taken only once args is complete, as growing it could move the strings.
    for (std::string& a : s.args) s.argv.push_back(a.data());
    s.argv.push_back(nullptr);
    startrun(s.run, del, s.dev, s.tr, static_cast<int>(s.args.size()), s.argv.data());
    s.run.argnr = grflag;
    s.run.negja = negja;
    s.r.grflag = grflag;
    s.r.weg = weg;
    EXPECT_EQ(opendat(s.tr, file.c_str()), OpenResult::ok) << file;
    EXPECT_EQ(readhead(s.tr), HeadResult::ok) << file;
    s.dev.cfg.kind = ScreenKind::headless;
    s.dev.cfg.keys = keys;
    std::string why;
    EXPECT_TRUE(initgraph(s.dev, del.profile->width, del.profile->height, why)) << why;
    startfile(s.run);
    return s;
}

int px(const SceneRun& s, int x, int y) {
    return getpixel(s.dev.scr, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

int countcolour(const SceneRun& s, int l, int t, int r, int b, int colour) {
    int n = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) n += px(s, x, y) == colour;
    return n;
}

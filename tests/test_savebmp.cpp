// The picture export of armplot1: the name rule, the bells, and the saved
// file end to end through the real programs with key scripts.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "export/savebmp.h"
#include "tests/support/runprog.h"

namespace {

TEST(SaveBmp, NameRule) {
    const struct {
        const char* arg;
        const char* name;
    } cases[] = {
        {"LAUF1.DAT", "LAUF1.bmp"},
        {"D:\\DATEN\\LAUF1.DAT", "D:\\DATEN\\LAUF1.bmp"},
        {"LAUF1", "LAUF1.bmp"},
        {"RUN.V2.DAT", "RUN.V2.bmp"},
        {"LAUF.", "LAUF.bmp"},
        // only a dot in the file's own name counts
        {"..\\LAUF1", "..\\LAUF1.bmp"},
        {"../runs/lauf1", "../runs/lauf1.bmp"},
        {"./lauf1.dat", "./lauf1.bmp"},
        {"runs.v1/lauf1", "runs.v1/lauf1.bmp"},
        {"runs/.hidden", "runs/.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(bmpname(c.arg), c.name) << c.arg;
    std::string longname(300, 'a');
    EXPECT_EQ(bmpname((longname + ".dat").c_str()), longname + ".bmp");
}

const char* datafile =
    "mit_Hindernis\n4\n3 1 1 4\n1 0.5 1\n1.5 0.5 1\n1.5 1 1\n1 1 1\n0 0\n0 0 1 0 2 0\n"
    "0 0 1 0 1.9 0.3 0 0.1 0.5\n0 0 0.9 0.3 1.7 0.8 0.3 0.2 0.4\n";

// The 118 header bytes of a 1024 x 768 picture, colour table included.
std::string header1024() {
    const unsigned char h[54] = {
        'B', 'M', 0x76, 0x00, 0x06, 0x00, 0, 0, 0, 0, 118, 0, 0, 0,  // file header
        40, 0, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x03, 0, 0,             // size, width, height
        1, 0, 4, 0, 0, 0, 0, 0, 0x00, 0x00, 0x06, 0x00,              // planes, bits, compr., data size
        0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0};           // resolution, colours
    const unsigned char table[64] = {
        0x00, 0x00, 0x00, 0, 0xAA, 0x00, 0x00, 0, 0x00, 0xAA, 0x00, 0, 0xAA, 0xAA, 0x00, 0,
        0x00, 0x00, 0xAA, 0, 0xAA, 0x00, 0xAA, 0, 0x00, 0x55, 0xAA, 0, 0xAA, 0xAA, 0xAA, 0,
        0x55, 0x55, 0x55, 0, 0xFF, 0x55, 0x55, 0, 0x55, 0xFF, 0x55, 0, 0xFF, 0xFF, 0x55, 0,
        0x55, 0x55, 0xFF, 0, 0xFF, 0x55, 0xFF, 0, 0x55, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    return std::string(reinterpret_cast<const char*>(h), 54) + std::string(reinterpret_cast<const char*>(table), 64);
}

struct SaveCase {
    const char* keys;
    const char* bells;  // what standard output holds
    bool saved;
};

TEST(SaveBmp, FinalKeysEndToEnd) {
    const SaveCase cases[] = {
        {"x s x", "\a\a", true},
        {"x s s", "\a\a", true},          // a second s ends the file, no second save
        {"x s w x x", "\a\a", true},      // saved, then the file is repeated
        {"x s w x s x", "\a\a\a\a", true},
        {"x x", "", false},
        {"x q@1 s q", "\a\a", true},      // also after q
    };
    for (const SaveCase& c : cases) {
        std::string dir = tempdir();
        std::string f = writefile(dir, "lauf1.dat", datafile);
        std::string snap = dir + "/snap.bmp";
        ProgResult r = runprog("armplot1", {f}, {std::string("ARMPLOT_KEYS=") + c.keys, "ARMPLOT_SNAPSHOT=" + snap});
        EXPECT_EQ(r.status, 0) << c.keys;
        EXPECT_EQ(r.out, c.bells) << c.keys;
        std::string bmp = readfile(dir + "/lauf1.bmp");
        EXPECT_EQ(!bmp.empty(), c.saved) << c.keys;
        if (!c.saved) continue;
        ASSERT_EQ(bmp.size(), 393334u) << c.keys;
        EXPECT_EQ(bmp.substr(0, 118), header1024()) << c.keys;
        EXPECT_EQ(bmp, readfile(snap)) << c.keys << ": the saved picture is the screen";
    }
}

TEST(SaveBmp, ArmplotHasNoExport) {
    std::string dir = tempdir();
    std::string f = writefile(dir, "lauf1.dat", datafile);
    ProgResult r = runprog("armplot", {f}, {"ARMPLOT_KEYS=x s w x x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    struct stat st;
    EXPECT_NE(stat((dir + "/lauf1.bmp").c_str(), &st), 0);
}

TEST(SaveBmp, SecondFilesSaveHoldsBothAndIsNamedAfterIt) {
    std::string dir = tempdir();
    std::string f1 = writefile(dir, "eins.dat", datafile);
    std::string f2 = writefile(dir, "zwei.dat", datafile);
    ProgResult r = runprog("armplot1", {f1, f2}, {"ARMPLOT_KEYS=x x x s x"});
    EXPECT_EQ(r.out, "\a\a");
    Picture pic;
    ASSERT_TRUE(readbmp4(dir + "/zwei.bmp", pic));
    // The file-name column holds both names: lines at y = 5 and y = 19.
    int first = 0, second = 0;
    for (int x = 910; x < 1000; ++x)
        for (int y = 0; y < 8; ++y) {
            first += pic.at(x, 5 + y) == 15;
            second += pic.at(x, 19 + y) == 15;
        }
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 20);
}

TEST(SaveBmp, FailedSaveKeepsTheOlderPictureAndRingsThrice) {
    // The picture's name is taken by a non-empty directory: it cannot be
    // replaced, the save is refused before it starts, and what stands there
    // stays.
    std::string dir = tempdir();
    std::string f = writefile(dir, "lauf1.dat", datafile);
    mkdir((dir + "/lauf1.bmp").c_str(), 0755);
    writefile(dir + "/lauf1.bmp", "old", "older picture");
    ProgResult r = runprog("armplot1", {f}, {"ARMPLOT_KEYS=x s x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\a\a\a") << "the failure bells";
    EXPECT_EQ(readfile(dir + "/lauf1.bmp/old"), "older picture");
    // A readable file in a place where nothing can be created at all: the
    // failure bells.
    r = runprog("armplot1", {"/proc/version"}, {"ARMPLOT_KEYS=x s x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\a\a\a");
    // No temporary file is left beside the target.
    int entries = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 2) << "lauf1.dat and lauf1.bmp only";
}

}  // namespace

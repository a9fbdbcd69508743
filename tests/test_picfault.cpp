// Saving the picture onto a place that fails, end to end through armplot1
// with the final key s: a file-size limit, a full file system, a read-only
// file system and a directory the user may not write. Each time the older
// picture of that name stays as it was, no partial or temporary file is
// left, the failure bells sound, and the program goes on to the next final
// key (here w, which repeats the file and leads to a second failed save).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/support/guardedrun.h"
#include "tests/support/runprog.h"

namespace {

const char* datafile =
    "mit_Hindernis\n4\n3 1 1 4\n1 0.5 1\n1.5 0.5 1\n1.5 1 1\n1 1 1\n0 0\n0 0 1 0 2 0\n"
    "0 0 1 0 1.9 0.3 0 0.1 0.5\n0 0 0.9 0.3 1.7 0.8 0.3 0.2 0.4\n";

// Two saves, with a repeat of the file in between.
const std::string twosaves = "ARMPLOT_KEYS=x s w x s x";

// The bells of one save that could not even create its file, and of one
// whose file was created but could not be written: the same, so that the
// bells tell a saved picture from one that is not.
const std::string nowrite = "\a\a\a";
const std::string nocreate = nowrite;

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A directory of its own for one test, removed with what is in it.
struct Scratch {
    std::string dir = tempdir();
    ~Scratch() {
        for (const std::string& n : entries(dir)) unlink((dir + "/" + n).c_str());
        rmdir(dir.c_str());
    }
};

// Puts the data file and an older picture of it (in the negative scheme,
// so that it differs from what the failed save would write) into dir.
// Returns the older picture's bytes.
std::string prepare(const std::string& dir) {
    std::string f = writefile(dir, "lauf.dat", datafile);
    GuardedResult r = guardedrun("armplot1", {f, "/n"}, {{"ARMPLOT_KEYS=x s x"}});
    EXPECT_EQ(r.out, "\a\a") << "the older picture is saved";
    std::string old = readfile(dir + "/lauf.bmp");
    EXPECT_EQ(old.size(), 393334u);
    return old;
}

// The failed saves and what they must leave behind.
void expectfailedsaves(const std::string& dir, const std::string& old, const std::string& bells,
                       const Guards& g, const std::vector<std::string>& left) {
    Guards guards = g;
    guards.env.push_back(twosaves);
    GuardedResult r = guardedrun("armplot1", {dir + "/lauf.dat"}, guards);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, bells + bells) << "both saves fail and say so; the second shows the program went on";
    EXPECT_TRUE(readfile(dir + "/lauf.bmp") == old) << "the older picture is kept as it was";
    EXPECT_EQ(entries(dir), left) << "no partial or temporary file is left";
}

TEST(PictureFault, FileSizeLimit) {
    Scratch scratch;
    const std::string& dir = scratch.dir;
    std::string old = prepare(dir);
    Guards g;
    g.maxfilesize = 100000;  // a quarter of the picture
    expectfailedsaves(dir, old, nowrite, g, {"lauf.bmp", "lauf.dat"});
}

// A small file system of its own, mounted for one test and unmounted again.
struct Mount {
    std::string dir;
    bool ok = false;
    std::string why;
    Mount(const char* options) : dir(tempdir()) {
        ok = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
        if (!ok) why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    bool readonly() { return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    ~Mount() {
        if (ok) umount2(dir.c_str(), MNT_DETACH);
        for (const std::string& n : entries(dir)) unlink((dir + "/" + n).c_str());
        rmdir(dir.c_str());
    }
};

TEST(PictureFault, FullFileSystem) {
    // Room for the data file, the older picture and the filler, and 100 KB
    // more: the new picture gets a quarter of the way.
    Mount m("size=1024k");
    if (!m.ok) GTEST_SKIP() << m.why;
    std::string old = prepare(m.dir);
    std::string filler = writefile(m.dir, "filler", std::string(1024 * 1024, 'f'));
    size_t full = readfile(filler).size();  // it stops where the file system is full
    ASSERT_LT(full, 1024u * 1024u);
    // Give back 100 KB: less than a picture needs.
    ASSERT_EQ(truncate(filler.c_str(), off_t(full > 100000 ? full - 100000 : 0)), 0);
    expectfailedsaves(m.dir, old, nowrite, {}, {"filler", "lauf.bmp", "lauf.dat"});
}

TEST(PictureFault, ReadOnlyFileSystem) {
    Mount m("size=2048k");
    if (!m.ok) GTEST_SKIP() << m.why;
    std::string old = prepare(m.dir);
    ASSERT_TRUE(m.readonly()) << std::strerror(errno);
    expectfailedsaves(m.dir, old, nocreate, {}, {"lauf.bmp", "lauf.dat"});
}

TEST(PictureFault, DirectoryTheUserMayNotWrite) {
    if (!canswitchuser()) GTEST_SKIP() << "not run as root: cannot run the program as user nobody";
    Scratch scratch;
    const std::string& dir = scratch.dir;
    std::string old = prepare(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // nobody may read it, not write it
    Guards g;
    g.asnobody = true;
    expectfailedsaves(dir, old, nocreate, g, {"lauf.bmp", "lauf.dat"});
}

}  // namespace

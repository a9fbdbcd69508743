// Output files end to end through the real programs. What stands at the
// name decides how a file is written: replaced beside a link's target with
// the old file's mode, written into when it is a device or a FIFO, left
// alone when the user may not write it or when it is one of the files the
// program reads. And what the environment does (a signal inside the save,
// a console pipe without reader, closed standard descriptors, a full disk)
// never leaves a part or a temporary file behind. Each case checks the
// bells, the exit status and the kind, mode and bytes of every file in its
// folder afterwards; a preload shim shows that the folder is synced after
// the new name and before the bells. Device nodes, FIFOs and file systems
// are made in the test's own folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <regex>
#include <thread>

#include "tests/support/guardedrun.h"
#include "tests/support/runprog.h"

namespace {

const char* datafile =
    "mit_Hindernis\n4\n3 1 1 4\n1 0.5 1\n1.5 0.5 1\n1.5 1 1\n1 1 1\n0 0\n0 0 1 0 2 0\n"
    "0 0 1 0 1.9 0.3 0 0.1 0.5\n0 0 0.9 0.3 1.7 0.8 0.3 0.2 0.4\n";
// The bytes as a std::string, so that they can be put into an Entry and compared with what
// readfile gives back. This and the strings below are built at start-up in the order they stand
// here, so a constant that uses another one has to come after it.
const std::string DAT = datafile;
const std::string OLD = "das alte Bild";
// The owner and group of what the runs as nobody find and create. run() gives the test folder to
// this number, and the expected entries carry it as uid and, unless they say otherwise, as gid.
const int NOBODY = 65534;
const int USERS = 100;  // a group for nobody's runs to be in or not

// One thing in a test's folder: to make before a run, or as found after.
struct Entry {
    std::string name;  // relative to the folder
    char kind;         // f file, l symbolic link, d folder, c character device, p FIFO, h hard link (made only)
    // Permission bits including the sticky bit, such as 01777. A symbolic link is listed with
    // 0777, which is what lstat reports for it on Linux; make() does not apply the mode of links
    // or hard links.
    unsigned mode;
    std::string data;  // a file's bytes, a link's target, a device's "major:minor", what a hard link names
    // Taken anew for each entry that names no owner, so the lists hold for root and for an
    // ordinary user alike.
    int uid = static_cast<int>(geteuid());
    int gid = -1;  // -1: the group of the same number as uid
    int group() const { return gid >= 0 ? gid : uid; }
    // Compares the resolved groups and not gid itself: an expected entry with uid 65534 and gid -1
    // equals a scanned one with uid 65534 and gid 65534.
    bool operator==(const Entry& o) const {
        return name == o.name && kind == o.kind && mode == o.mode && data == o.data && uid == o.uid &&
               group() == o.group();
    }
};

// Googletest picks this up by argument-dependent lookup when a comparison of entries fails. The
// mode goes out in octal and the stream is set back to decimal, or the uid and gid after it would
// be octal too.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.name << " " << e.kind << " " << std::oct << e.mode << std::dec << " uid " << e.uid << " gid "
        << e.group() << " ";
    // A picture has hundreds of thousands of bytes, so above 40 bytes only the size and the first
    // eight are printed.
    if (e.data.size() > 40) *os << e.data.size() << " bytes beginning " << testing::PrintToString(e.data.substr(0, 8));
    else *os << testing::PrintToString(e.data);
}

// Puts dir in for each "{d}": with dir "/tmp/a", "{d}/x {d}/y" becomes "/tmp/a/x /tmp/a/y". The
// search starts at the front again after each replacement, so dir itself must not contain "{d}",
// or the loop would not end.
std::string with(std::string s, const std::string& dir) {
    for (size_t at; (at = s.find("{d}")) != std::string::npos;) s.replace(at, 3, dir);
    return s;
}

std::vector<std::string> with(std::vector<std::string> v, const std::string& dir) {
    for (std::string& s : v) s = with(s, dir);
    return v;
}

// Makes the entries in the order of the list, so a folder has to come before what lies in it and a
// file before a hard link to it. The assertions leave only this function when they fail; the
// caller goes on, with the failure recorded.
void make(const std::string& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        std::string p = dir + "/" + e.name;
        // Stays 0 for a plain file, whose writefile result is not looked at here; a file that was
        // not made shows up at the lchown below.
        int made = 0;
        switch (e.kind) {
            case 'f': writefile(dir, e.name, e.data); break;
            // The modes given at creation are provisional. The umask would cut them, so the chmod
            // at the end of the loop sets the exact ones.
            case 'd': made = mkdir(p.c_str(), 0700); break;
            // The target is stored as written. A relative one such as "bilder/echt.bmp" is
            // resolved from the link's own folder, and it need not exist, which is how the
            // dangling link is made.
            case 'l': made = symlink(e.data.c_str(), p.c_str()); break;
            // Here data is a name within the test folder and needs the folder put before it,
            // unlike the target of a symbolic link.
            case 'h': made = link((dir + "/" + e.data).c_str(), p.c_str()); break;
            case 'p': made = mkfifo(p.c_str(), 0600); break;
            case 'c': {
                unsigned maj = 0, min = 0;
                std::sscanf(e.data.c_str(), "%u:%u", &maj, &min);
                made = mknod(p.c_str(), S_IFCHR | 0600, makedev(maj, min));
                break;
            }
        }
        ASSERT_EQ(made, 0) << p << ": " << std::strerror(errno);
        // lchown changes a link itself and not its target. It comes before chmod because a change
        // of owner can clear the set-user-ID and set-group-ID bits of a mode already set.
        ASSERT_EQ(lchown(p.c_str(), e.uid, e.group()), 0) << p;
        // chmod follows a symbolic link and would change its target, or fail on a dangling one. A
        // hard link shares its inode with the data file, so the mode 0 that such an entry carries
        // would take away the data file's permissions.
        if (e.kind != 'l' && e.kind != 'h') {
            ASSERT_EQ(chmod(p.c_str(), e.mode), 0) << p;
        }
    }
}

// Every entry below dir, sorted by name, folders before what is in them.
void scanto(const std::string& dir, const std::string& rel, std::vector<Entry>& out) {
    // A folder that cannot be opened adds nothing to the list, so its contents are then missing
    // from the comparison. The runs as nobody have a folder of mode 0333 that can be listed here
    // only because the test itself is root.
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order, and the lists are compared element by element. The sort is by
    // bytes, so capitals come before small letters.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string p = dir + "/" + n;
        struct stat st;
        // lstat describes a link itself. With stat, a link replaced by a regular file would look
        // the same as one that stayed.
        if (lstat(p.c_str(), &st) != 0) continue;
        // The mask 07777 drops the file type and keeps the sticky bit. A kind that is none of
        // those below keeps its '?', which matches no expected entry. The group is always filled
        // in here, so the -1 rule of Entry applies only to lists written by hand.
        Entry e{rel + n, '?', static_cast<unsigned>(st.st_mode & 07777), "", static_cast<int>(st.st_uid),
                static_cast<int>(st.st_gid)};
        if (S_ISREG(st.st_mode)) {
            e.kind = 'f';
            // Only regular files are opened. Opening a FIFO to read it would wait for a writer,
            // and a device has no contents to compare.
            e.data = readfile(p);
        } else if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            char to[4096];
            // readlink writes no terminating zero, so the string is taken by the returned length;
            // a failure gives an empty target.
            ssize_t k = readlink(p.c_str(), to, sizeof to);
            e.data.assign(to, k > 0 ? static_cast<size_t>(k) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
        } else if (S_ISCHR(st.st_mode)) {
            e.kind = 'c';
            // The same "major:minor" form that make() reads, so one entry can serve as the start
            // and as the expected end.
            e.data = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        } else if (S_ISFIFO(st.st_mode)) {
            e.kind = 'p';
        }
        // The folder goes in before its contents, and these come before the folder's next
        // neighbour: "bilder", "bilder/echt.bmp", "lauf.bmp". The expected lists have to be
        // written in this order.
        out.push_back(e);
        if (e.kind == 'd') scanto(p, rel + n + "/", out);
    }
}

std::vector<Entry> scan(const std::string& dir) {
    std::vector<Entry> out;
    scanto(dir, "", out);
    return out;
}

// What a run leaves in a clean folder of its own: the measure for runs
// under trouble. The folder's own path differs, so the environment names
// files by {d}.
struct Plain {
    std::string out;
    int status;
    std::vector<Entry> files;
};

// Runs the program once in a fresh folder and scans it only after the program has ended. The umask
// is set to 022 so that the modes of new files do not depend on the tester's own; a run compared
// with the result has to use the same mask.
Plain plainrun(const std::string& prog, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::vector<Entry>& before) {
    std::string dir = tempdir();
    make(dir, before);
    Guards g;
    g.env = with(env, dir);
    g.mask = 022;
    GuardedResult r = guardedrun(prog, with(args, dir), g);
    EXPECT_EQ(r.err, "");
    return Plain{r.out, r.status, scan(dir)};
}

// The picture armplot1 saves of the data file of that name with "x s x".
const std::string& picture(const std::string& datname) {
    // Made once for each name. The references handed out stay valid when another name is added,
    // since a std::map does not move its elements; the first test below holds two of them at once.
    static std::map<std::string, std::string> made;
    auto it = made.find(datname);
    if (it != made.end()) return it->second;
    std::string dir = tempdir();
    std::string f = writefile(dir, datname, DAT);
    Guards g;
    g.env = {"ARMPLOT_KEYS=x s x"};
    GuardedResult r = guardedrun("armplot1", {f}, g);
    // Cuts the four characters ".dat" off and puts ".bmp" there: "lauf.dat" gives "lauf.bmp". A
    // datname without such an ending would look for a wrong file.
    std::string bmp = readfile(f.substr(0, f.size() - 4) + ".bmp");
    EXPECT_EQ(r.out, "\a\a");
    EXPECT_EQ(bmp.size(), 393334u);
    return made[datname] = bmp;
}

// The bytes expected of a run of the generator with --records 20, made at the first call and kept.
// The comparisons rest on the generator giving the same bytes for the same options in each run. If
// nothing was made, the next call tries again.
const std::string& generated() {
    static std::string g;
    if (g.empty()) {
        std::string dir = tempdir();
        EXPECT_EQ(guardedrun("armplot-gen", {"--records", "20", "--output", dir + "/g.dat"}).status, 0);
        g = readfile(dir + "/g.dat");
    }
    return g;
}

// The preload library: fsync, O_TMPFILE and naming under the test's control.
std::vector<std::string> shimenv() {
    // Options the tester has set are kept and the one needed here goes after them: "a=1" becomes
    // "a=1:verify_asan_link_order=0". Without the variable there is no leading colon.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A sanitized program wants its runtime first among the libraries.
    return {std::string("LD_PRELOAD=") + ARMPLOT_SHIM,
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

// The environment of a run on a file system without unnamed temporary
// files.
std::vector<std::string> notmpfile(std::vector<std::string> env) {
    // env is a copy, so the shared constant passed in keeps its contents. The shim's switch has an
    // effect only with the library preloaded, which is why both are added together.
    for (const std::string& e : shimenv()) env.push_back(e);
    env.push_back("ARMPLOT_SHIM_NOTMPFILE=1");
    return env;
}

struct Case {
    const char* what;
    std::vector<Entry> before;
    std::string prog;
    std::vector<std::string> args;  // {d} is the folder
    std::vector<std::string> env;
    std::string out;                // standard output, exactly
    // A failed save by the key s leaves the status at 0 and shows only in the bells; a failed
    // snapshot or recording gives 1.
    int status;
    std::string err;                // standard error, exactly ({d} is the folder)
    // Written in the order of scan(), not in that of before: "lauf.bmp" stands ahead of
    // "lauf.dat".
    std::vector<Entry> after;       // every entry of the folder afterwards
    // A file made with 0666 gets 0644 under this mask; the case with 027 expects 0640.
    int mask = 022;
    int group = -1;                 // a supplementary group of the run as nobody
};

// Sets up the folder, runs the program and compares everything it left. The texts of the case
// still contain "{d}", which is filled in here because the folder exists only now.
void run(const Case& c, bool asnobody) {
    SCOPED_TRACE(c.what);
    std::string dir = tempdir();
    if (asnobody) {
        // The folder was made by the test's own user; nobody could create neither a new file nor a
        // temporary one in it without this.
        ASSERT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0);
    }
    make(dir, c.before);
    Guards g;
    g.env = with(c.env, dir);
    g.asnobody = asnobody;
    g.group = c.group;
    g.mask = c.mask;
    // A bound for programs that block, as an open of a FIFO without a reader would. A run that
    // reaches it is reported as hanging and its results are not compared.
    g.seconds = 20;
    GuardedResult r = guardedrun(c.prog, with(c.args, dir), g);
    ASSERT_FALSE(r.hung) << "the run hangs";
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, with(c.err, dir));
    // Compares the whole folder and not just the output file, so a temporary file left behind
    // fails the case as well.
    EXPECT_EQ(scan(dir), c.after);
}

const std::vector<std::string> save = {"ARMPLOT_KEYS=x s x"};
const std::string savebells = "\a\a";   // one at the start, one when the picture stands
const std::string failed = "\a\a\a";    // started, then failed: one at the start, two after
// A copy of the string above, so it has to stay below it: an earlier line would copy a string that
// is not built yet.
const std::string refused = failed;      // refused before the file exists: rung as a failure

// The path appears twice, once from the message and once from the error text put into it. "{d}"
// stays in the result until run() fills it in.
std::string errsnap(const std::string& why) {
    return "\nSchnappschuss {d}/snap.bmp kann nicht geschrieben werden: {d}/snap.bmp: " + why + "\n";
}
std::string errrec(const std::string& why) {
    return "\nAufnahme {d}/lauf.gif kann nicht geschrieben werden: " + why + "; es geht ohne Aufnahme weiter\n";
}
// The step that failed and the system's text for it, for example "ersetzen: Permission denied".
std::string denied(const char* step) { return std::string(step) + ": " + std::strerror(EACCES); }

// Needs root twice over: to start the programs as another user, and to make files with foreign
// owners. Run as root, the programs would pass the permission checks that these cases are about.
TEST(OutFile, WhatTheUserMayNotWriteStaysAndWhatIsReplacedKeepsItsMode) {
    if (!canswitchuser()) GTEST_SKIP() << "not run as root: cannot run the programs as user nobody";
    const int U = NOBODY;
    const std::string& pic = picture("lauf.dat");
    // 246 characters and ".dat" make 250, within the 255 that Linux file systems commonly allow
    // for a name. A temporary name that added 15 characters such as ".armplot-" and six more to
    // the output name would come to 265 and be refused, so these cases show that the temporary
    // name does not grow with the output name.
    const std::string longdat = std::string(246, 'x') + ".dat", longbmp = std::string(246, 'x') + ".bmp";
    const std::string& longpic = picture(longdat);
    const Entry dat{"lauf.dat", 'f', 0644, DAT, U};
    const std::vector<std::string> args = {"{d}/lauf.dat"};
    // A rename asks only for rights on the folder, so the write-protected files stay only if the
    // program checks the file's own permission as well. In a sticky folder it is the other way
    // round: a file of mode 0666 may be written, but only its owner, the folder's owner or root
    // may replace it. An unprivileged user can give a file only to a group he is in, hence the two
    // cases with group 100: with it as a supplementary group it is kept, without it the file gets
    // the user's own.
    const Case cases[] = {
        {"a write-protected file", {dat, {"lauf.bmp", 'f', 0444, OLD, U}}, "armplot1", args, save, refused, 0, "",
         {{"lauf.bmp", 'f', 0444, OLD, U}, dat}},
        {"a write-protected file in a sticky folder",
         {{"box", 'd', 01777, "", 0}, {"box/lauf.bmp", 'f', 0444, OLD, U}, {"box/lauf.dat", 'f', 0644, DAT, U}},
         "armplot1", {"{d}/box/lauf.dat"}, save, refused, 0, "",
         {{"box", 'd', 01777, "", 0}, {"box/lauf.bmp", 'f', 0444, OLD, U}, {"box/lauf.dat", 'f', 0644, DAT, U}}},
        {"a folder the user may not write",
         {{"ro", 'd', 0755, "", 0}, {"ro/lauf.dat", 'f', 0644, DAT, U}}, "armplot1", {"{d}/ro/lauf.dat"}, save,
         refused, 0, "", {{"ro", 'd', 0755, "", 0}, {"ro/lauf.dat", 'f', 0644, DAT, U}}},
        {"a folder the user may write in but not read: saved, only its sync is left out",
         {{"wx", 'd', 0333, "", 0}, {"wx/lauf.dat", 'f', 0644, DAT, U}}, "armplot1", {"{d}/wx/lauf.dat"}, save,
         savebells, 0, "",
         {{"wx", 'd', 0333, "", 0}, {"wx/lauf.bmp", 'f', 0644, pic, U}, {"wx/lauf.dat", 'f', 0644, DAT, U}}},
        {"someone else's writable file in a sticky folder cannot be replaced",
         {{"box", 'd', 01777, "", 0}, {"box/lauf.bmp", 'f', 0666, OLD, 0}, {"box/lauf.dat", 'f', 0644, DAT, U}},
         "armplot1", {"{d}/box/lauf.dat"}, save, refused, 0, "",
         {{"box", 'd', 01777, "", 0}, {"box/lauf.bmp", 'f', 0666, OLD, 0}, {"box/lauf.dat", 'f', 0644, DAT, U}}},
        {"a private file stays private", {dat, {"lauf.bmp", 'f', 0600, OLD, U}}, "armplot1", args, save, savebells, 0,
         "", {{"lauf.bmp", 'f', 0600, pic, U}, dat}},
        {"a new file as a plain create makes it", {dat}, "armplot1", args, save, savebells, 0, "",
         {{"lauf.bmp", 'f', 0640, pic, U}, dat}, 027},
        {"a file of a group the user is in keeps its group", {dat, {"lauf.bmp", 'f', 0660, OLD, U, USERS}},
         "armplot1", args, save, savebells, 0, "", {{"lauf.bmp", 'f', 0660, pic, U, USERS}, dat}, 022, USERS},
        {"a file of a group the user is not in gets the user's", {dat, {"lauf.bmp", 'f', 0664, OLD, U, USERS}},
         "armplot1", args, save, savebells, 0, "", {{"lauf.bmp", 'f', 0664, pic, U}, dat}},
        {"through a link, beside its target; the link stays",
         {dat, {"bilder", 'd', 0755, "", U}, {"bilder/echt.bmp", 'f', 0640, OLD, U},
          {"lauf.bmp", 'l', 0777, "bilder/echt.bmp", U}},
         "armplot1", args, save, savebells, 0, "",
         {{"bilder", 'd', 0755, "", U}, {"bilder/echt.bmp", 'f', 0640, pic, U},
          {"lauf.bmp", 'l', 0777, "bilder/echt.bmp", U}, dat}},
        {"a dangling link: its target is made",
         {dat, {"bilder", 'd', 0755, "", U}, {"lauf.bmp", 'l', 0777, "bilder/echt.bmp", U}}, "armplot1", args, save,
         savebells, 0, "",
         {{"bilder", 'd', 0755, "", U}, {"bilder/echt.bmp", 'f', 0644, pic, U},
          {"lauf.bmp", 'l', 0777, "bilder/echt.bmp", U}, dat}},
        {"a name of 250 characters", {{longdat, 'f', 0644, DAT, U}}, "armplot1", {"{d}/" + longdat}, save, savebells,
         0, "", {{longbmp, 'f', 0644, longpic, U}, {longdat, 'f', 0644, DAT, U}}},
        {"a name of 250 characters replaced through a named temporary file",
         {{longbmp, 'f', 0644, OLD, U}, {longdat, 'f', 0644, DAT, U}}, "armplot1", {"{d}/" + longdat}, notmpfile(save),
         savebells, 0, "", {{longbmp, 'f', 0644, longpic, U}, {longdat, 'f', 0644, DAT, U}}},
        {"the snapshot onto a write-protected file", {dat, {"snap.bmp", 'f', 0444, OLD, U}}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 1, errsnap(denied("ersetzen")),
         {dat, {"snap.bmp", 'f', 0444, OLD, U}}},
        {"the snapshot into a folder the user may not write", {{"ro", 'd', 0755, "", 0}, dat}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/ro/snap.bmp"}, "", 1,
         "\nSchnappschuss {d}/ro/snap.bmp kann nicht geschrieben werden: {d}/ro/snap.bmp: " + denied("anlegen") + "\n",
         {dat, {"ro", 'd', 0755, "", 0}}},
        {"the recording onto a write-protected file", {dat, {"lauf.gif", 'f', 0444, OLD, U}}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}, "", 1, errrec(denied("ersetzen")),
         {dat, {"lauf.gif", 'f', 0444, OLD, U}}},
        {"the generator onto a write-protected file", {{"g.dat", 'f', 0444, OLD, U}}, "armplot-gen",
         {"--records", "20", "--output", "{d}/g.dat"}, {}, "", 1,
         "armplot-gen: {d}/g.dat kann nicht geschrieben werden: " + denied("ersetzen") + "\n",
         {{"g.dat", 'f', 0444, OLD, U}}},
        {"the generator keeps a private file private", {{"g.dat", 'f', 0600, OLD, U}}, "armplot-gen",
         {"--records", "20", "--output", "{d}/g.dat"}, {}, "", 0, "", {{"g.dat", 'f', 0600, generated(), U}}},
    };
    for (const Case& c : cases) run(c, true);
}

TEST(OutFile, RootReplacesAFileWithItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "not run as root";
    const std::string& pic = picture("lauf.dat");
    const Entry dat{"lauf.dat", 'f', 0644, DAT};
    // A file newly made by root would belong to root. The expected entry still has nobody's uid
    // and group and the unusual mode 0604, so all three have to be carried over from the old file.
    // The last argument keeps the run as root.
    run(Case{"someone else's file, as an open for writing would have kept them",
             {dat, {"lauf.bmp", 'f', 0604, OLD, NOBODY}}, "armplot1", {"{d}/lauf.dat"}, save, savebells, 0, "",
             {{"lauf.bmp", 'f', 0604, pic, NOBODY}, dat}},
        false);
}

// The data file is reached by its own name, by a hard link and by a symbolic link. Comparing path
// strings would find only the first, so these cases hold only when the files themselves are
// compared.
TEST(OutFile, TheFilesTheProgramReadsAreNeverWritten) {
    const Entry dat{"lauf.dat", 'f', 0644, DAT, static_cast<int>(geteuid())};
    const int me = static_cast<int>(geteuid());
    const std::string input = "ist eine Eingabedatei dieses Aufrufs";
    // The hard link is made from an entry of kind h with mode 0, but afterwards it is listed as a
    // regular file with the data file's mode and bytes, since nothing tells the two names of one
    // inode apart. In each case the list afterwards shows the data unchanged.
    const Case cases[] = {
        {"the picture's name is the data file's", {{"RUN.bmp", 'f', 0644, DAT, me}}, "armplot1", {"{d}/RUN.bmp"},
         save, refused, 0, "", {{"RUN.bmp", 'f', 0644, DAT, me}}},
        {"the snapshot onto the data file", {dat}, "armplot1", {"{d}/lauf.dat"},
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/lauf.dat"}, "", 1,
         "\nSchnappschuss {d}/lauf.dat kann nicht geschrieben werden: {d}/lauf.dat: " + input + "\n", {dat}},
        {"the recording onto the data file", {dat}, "armplot1", {"{d}/lauf.dat"},
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.dat"}, "", 1,
         "\nAufnahme {d}/lauf.dat kann nicht geschrieben werden: " + input + "; es geht ohne Aufnahme weiter\n",
         {dat}},
        {"the snapshot onto a second name of the data file", {dat, {"snap.bmp", 'h', 0, "lauf.dat", me}}, "armplot1",
         {"{d}/lauf.dat"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 1, errsnap(input),
         {dat, {"snap.bmp", 'f', 0644, DAT, me}}},
        {"the snapshot through a link to the data file", {dat, {"snap.bmp", 'l', 0777, "lauf.dat", me}}, "armplot1",
         {"{d}/lauf.dat"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 1, errsnap(input),
         {dat, {"snap.bmp", 'l', 0777, "lauf.dat", me}}},
    };
    for (const Case& c : cases) run(c, false);
}

// Private device nodes: a null device and a full one (writes fail with
// ENOSPC), as /dev/null and /dev/full are.
bool cannodes() {
    // Tries it out instead of asking for root, because mknod for a device needs a privilege that
    // root in a container may lack.
    std::string dir = tempdir();
    return mknod((dir + "/n").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

TEST(OutFile, DevicesAndFifosAreWrittenIntoAndNeverReplaced) {
    if (!cannodes()) GTEST_SKIP() << "cannot make device nodes here";
    const int me = static_cast<int>(geteuid());
    const Entry dat{"lauf.dat", 'f', 0644, DAT, me};
    // The data strings are the numbers that make() gives to mknod and that scan() reads back, so
    // each entry describes the node before and after the run.
    const Entry null{"lauf.bmp", 'c', 0666, "1:3", me}, full{"lauf.bmp", 'c', 0666, "1:7", me};
    const Entry fifo{"lauf.bmp", 'p', 0644, "", me};
    // Copies an entry under another name, since the snapshot and the recording are written to
    // names of their own.
    auto as = [](Entry e, const char* name) {
        e.name = name;
        return e;
    };
    const std::string nospace = std::strerror(ENOSPC);
    const std::string noreader = "öffnen: niemand liest die FIFO";
    const std::vector<std::string> args = {"{d}/lauf.dat"};
    const std::vector<std::string> gen = {"--records", "20", "--output", "{d}/lauf.bmp"};
    // Each case lists the same node before and after, so a node replaced by a regular file fails
    // even when the output is right. For the key s the full device differs from the null device
    // only by the third bell; the snapshot, the recording and the generator report it with status
    // 1.
    const Case cases[] = {
        {"the picture into a null device", {dat, null}, "armplot1", args, save, savebells, 0, "", {null, dat}},
        {"the picture into a full device", {dat, full}, "armplot1", args, save, failed, 0, "", {full, dat}},
        {"the picture into a FIFO nobody reads: at once", {dat, fifo}, "armplot1", args, save, refused, 0, "",
         {fifo, dat}},
        {"the snapshot into a null device", {dat, as(null, "snap.bmp")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 0, "", {dat, as(null, "snap.bmp")}},
        {"the snapshot into a full device", {dat, as(full, "snap.bmp")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 1, errsnap("schreiben: " + nospace),
         {dat, as(full, "snap.bmp")}},
        {"the snapshot into a FIFO nobody reads", {dat, as(fifo, "snap.bmp")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"}, "", 1, errsnap(noreader), {dat, as(fifo, "snap.bmp")}},
        {"the recording into a null device", {dat, as(null, "lauf.gif")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}, "", 0, "", {dat, as(null, "lauf.gif")}},
        {"the recording into a full device", {dat, as(full, "lauf.gif")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}, "", 1, errrec(nospace), {dat, as(full, "lauf.gif")}},
        {"the recording into a FIFO nobody reads", {dat, as(fifo, "lauf.gif")}, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}, "", 1, errrec(noreader), {dat, as(fifo, "lauf.gif")}},
        {"the generator into a null device", {null}, "armplot-gen", gen, {}, "", 0, "", {null}},
        {"the generator into a full device", {full}, "armplot-gen", gen, {}, "", 1,
         "armplot-gen: {d}/lauf.bmp: Schreiben fehlgeschlagen\n", {full}},
        {"the generator into a FIFO nobody reads", {fifo}, "armplot-gen", gen, {}, "", 1,
         "armplot-gen: {d}/lauf.bmp kann nicht geschrieben werden: " + noreader + "\n", {fifo}},
    };
    for (const Case& c : cases) run(c, false);
}

// Reads everything that comes through fd until its last writer closes it.
struct Reader {
    // The thread is declared last because members are initialized in this order: it starts reading
    // at once and needs fd and got to be ready. It works on the object through this, so the object
    // must stay where it is until done() has been called.
    int fd;
    std::string got;
    std::thread t;
    explicit Reader(int f) : fd(f), t([this] {
        char buf[65536];
        // Ends at the end of file or at an error. The descriptor has to be a blocking one, since a
        // read that finds the pipe empty for the moment would otherwise return -1 and end the loop
        // too early.
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    }) {}
    // To be called once, after the writers are closed, or join waits for good. Until the join, got
    // belongs to the thread. A Reader destroyed without this call would end the test program, as
    // std::thread does when it is still joinable.
    std::string done() {
        t.join();
        close(fd);
        return got;
    }
};

TEST(OutFile, AFifoWithAReaderGetsTheWholeFile) {
    // The reference bytes come from the same program writing to a regular file. In the scan
    // "lauf.dat" comes before "out", so the output is files[1]; the size checks below guard that
    // index.
    const Plain snap = plainrun("armplot1", {"{d}/lauf.dat"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/out"},
                                {{"lauf.dat", 'f', 0644, DAT}});
    const Plain rec = plainrun("armplot1", {"{d}/lauf.dat"}, {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/out"},
                               {{"lauf.dat", 'f', 0644, DAT}});
    ASSERT_EQ(snap.files.size(), 2u);
    ASSERT_EQ(rec.files.size(), 2u);
    struct {
        const char* what;
        std::vector<std::string> env;
        std::string out;
        const std::string& bytes;
    } cases[] = {
        {"the snapshot", {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/fifo"}, "", snap.files[1].data},
        {"the recording, in order and without a trailer in between", {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/fifo"},
         "", rec.files[1].data},
        {"the picture of s", {"ARMPLOT_KEYS=x s x"}, "\a\a", picture("lauf.dat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = tempdir();
        std::string dat = writefile(dir, "lauf.dat", DAT);
        // The snapshot and the recording are told their name, while the picture's name follows
        // from the data file, so there the FIFO has to stand at lauf.bmp. The expected bells tell
        // the cases apart: only the picture's is not empty.
        std::string fifo = dir + "/" + (c.out.empty() ? "fifo" : "lauf.bmp");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // The test's own writer keeps the reader from seeing an end before
        // the program has opened the FIFO.
        int rfd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // Comes after the reading end: opening a FIFO for writing blocks until it has a reader,
        // and opening it for reading without O_NONBLOCK blocks until it has a writer. In this
        // order neither waits.
        int wfd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(rfd, 0);
        ASSERT_GE(wfd, 0);
        // Clears O_NONBLOCK again, so that the reader thread waits for data and does not stop at
        // an empty FIFO.
        fcntl(rfd, F_SETFL, 0);
        Reader reader(rfd);
        Guards g;
        g.env = with(c.env, dir);
        g.seconds = 20;
        GuardedResult r = guardedrun("armplot1", {dat}, g);
        // The program has ended, so this is the last writer. While it is open the reader sees no
        // end of file and done() would hang.
        close(wfd);
        std::string got = reader.done();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(got == c.bytes) << got.size() << " bytes came through, not " << c.bytes.size();
        struct stat st;
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";
        // The data file and the FIFO: no temporary file was made beside them.
        EXPECT_EQ(scan(dir).size(), 2u);
    }
    // Standard output as the target, when it is a pipe.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    Reader reader(p[0]);
    std::string dir = tempdir();
    Guards g;
    g.env = {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=/dev/stdout"};
    g.outfd = p[1];
    GuardedResult r = guardedrun("armplot1", {writefile(dir, "lauf.dat", DAT)}, g);
    // The test's copy of the writing end has to go before done(), for the same reason as with the
    // FIFO.
    close(p[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(reader.done() == snap.files[1].data) << "the snapshot through /dev/stdout";
}

const char* signame(int sig) { return sig == SIGKILL ? "SIGKILL" : strsignal(sig); }

TEST(OutFile, ASignalInsideTheSaveLeavesTheOldFileAndNoTemporaryOne) {
    const std::string OLDGIF = "GIF89a, das alte";
    // Written in the order of scan(), because the same list is what the folder is compared with
    // after the signal.
    const std::vector<Entry> before = {{"lauf.bmp", 'f', 0644, OLD}, {"lauf.dat", 'f', 0644, DAT},
                                       {"lauf.gif", 'f', 0644, OLDGIF}};
    struct Target {
        const char* what;
        std::vector<std::string> env;
        const char* out;
    } targets[] = {
        {"the picture of s", {"ARMPLOT_KEYS=x s x"}, "\a"},
        {"the snapshot", {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/lauf.bmp"}, ""},
        // Its first fsync comes when the first frame is in the file.
        {"the recording before its first frame has the name", {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}, ""},
    };
    // SIGKILL comes only with unnamed temporary files. A process cannot clean up after it, so a
    // named one would stay in the folder, while an unnamed one vanishes when its last descriptor
    // is closed.
    struct Way {
        int sig;
        bool unnamed;  // the file system makes unnamed temporary files
    } ways[] = {{SIGINT, true},  {SIGTERM, true},  {SIGHUP, true},  {SIGKILL, true},
                {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}};
    for (const Way& w : ways) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(t.what) + ", " + signame(w.sig) + (w.unnamed ? "" : ", named temporary file"));
            // The mark goes into a second folder; in the first one it would turn up in the scan as
            // a file left behind.
            std::string dir = tempdir(), marks = tempdir();
            make(dir, before);
            Guards g;
            g.env = with(t.env, dir);
            for (const std::string& e : shimenv()) g.env.push_back(e);
            g.env.push_back("ARMPLOT_SHIM_FSYNC_MARK=" + marks + "/in");
            // The three times have to keep their order: the loop below waits at most 2000 times 5
            // ms, that is 10 s, for the mark, the shim is given 30 s, and the run as a whole 40 s.
            // The signal then arrives while the save is still inside fsync.
            g.env.push_back("ARMPLOT_SHIM_FSYNC_MS=30000");
            if (!w.unnamed) g.env.push_back("ARMPLOT_SHIM_NOTMPFILE=1");
            g.seconds = 40;
            Started s = guardedstart("armplot1", {dir + "/lauf.dat"}, g);
            bool inside = false;
            for (int i = 0; i < 2000 && !inside; ++i) {
                inside = access((marks + "/in").c_str(), F_OK) == 0;
                if (!inside) usleep(5000);
            }
            // Not an assertion that leaves the test: the program has been started and still has to
            // be ended and waited for below.
            EXPECT_TRUE(inside) << "the save never reached fsync";
            kill(s.pid, w.sig);
            GuardedResult r = guardedwait(s);
            // The program has to die of the signal itself. Cleaning up and then leaving with an
            // ordinary exit status would not pass.
            EXPECT_EQ(r.signal, w.sig) << "status " << r.status << ": " << r.err;
            EXPECT_EQ(r.out, t.out);
            EXPECT_EQ(scan(dir), before);
        }
    }
}

// The bytes can be written here and only the last step, giving the file its name, fails. The list
// before is also the one expected afterwards, so the old file has to be untouched and the
// temporary one gone, whether it had a name or not.
TEST(OutFile, AFileThatCannotBeNamedLeavesTheOldOne) {
    const std::vector<Entry> before = {{"lauf.bmp", 'f', 0644, OLD}, {"lauf.dat", 'f', 0644, DAT},
                                       {"lauf.gif", 'f', 0644, OLD}};
    const std::string eio = std::strerror(EIO);
    for (bool unnamed : {true, false}) {
        std::vector<std::string> env = shimenv();
        env.push_back("ARMPLOT_SHIM_NONAME=1");
        if (!unnamed) env.push_back("ARMPLOT_SHIM_NOTMPFILE=1");
        // Appends the shim's settings to the variables of a case. It refers to env, which is why
        // the switches are added before the first use.
        auto plus = [&env](std::vector<std::string> v) {
            v.insert(v.end(), env.begin(), env.end());
            return v;
        };
        const Case cases[] = {
            {"the picture of s", before, "armplot1", {"{d}/lauf.dat"}, plus(save), failed, 0, "", before},
            {"the recording", before, "armplot1", {"{d}/lauf.dat"},
             plus({"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"}), "", 1, errrec("umbenennen: " + eio), before},
            {"the generator", before, "armplot-gen", {"--records", "20", "--output", "{d}/lauf.gif"}, env, "", 1,
             "armplot-gen: {d}/lauf.gif: umbenennen: " + eio + "\n", before},
        };
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        for (const Case& c : cases) run(c, false);
    }
}

// The trace of the shim with the temporary names made comparable.
std::string notemps(std::string s) {
    // Temporary names end in six characters that change from run to run; ".armplot-aB3xYz" becomes
    // ".armplot-*". The rest of the path stays, so the trace still shows in which folder the file
    // was made.
    static const std::regex temp("\\.armplot-[A-Za-z0-9]{6}");
    return std::regex_replace(s, temp, ".armplot-*");
}

// The shim writes its trace to standard output among the bells, so one string comparison checks
// the order of both. A new name is given by linkat alone. linkat cannot replace an existing name,
// so over an old file it first gives a temporary name and rename then takes the old one's place.
// The final bell comes after the sync of the folder; if that fails, two bells take its place.
TEST(OutFile, TheFolderIsSyncedAfterTheNameAndBeforeTheBells) {
    const std::string OLDGIF = "GIF89a, das alte";
    const std::vector<Entry> dat = {{"lauf.dat", 'f', 0644, DAT}};
    const std::vector<Entry> old = {{"lauf.bmp", 'f', 0644, OLD}, {"lauf.dat", 'f', 0644, DAT}};
    const std::vector<Entry> linked = {{"bilder", 'd', 0755, ""},
                                       {"bilder/echt.bmp", 'f', 0644, OLD},
                                       {"lauf.bmp", 'l', 0777, "bilder/echt.bmp"},
                                       {"lauf.dat", 'f', 0644, DAT}};
    const std::vector<std::string> args = {"{d}/lauf.dat"}, gen = {"--records", "20", "--output", "{d}/g.dat"};
    const std::string eio = std::strerror(EIO);
    struct {
        const char* what;
        std::vector<Entry> before;
        std::string prog;
        std::vector<std::string> args, env;
        std::string out;  // the bells and the trace of the shim, {d} the folder
        int status;
        std::string err;
    } cases[] = {
        {"s, a new picture", dat, "armplot1", args, save,
         "\afsync file\nlinkat {d}/lauf.bmp\nfsync dir {d}\n\a", 0, ""},
        {"s over an old picture", old, "armplot1", args, save,
         "\afsync file\nlinkat {d}/.armplot-*\nrename {d}/lauf.bmp\nfsync dir {d}\n\a", 0, ""},
        {"s over an old picture through a named temporary file", old, "armplot1", args,
         {"ARMPLOT_KEYS=x s x", "ARMPLOT_SHIM_NOTMPFILE=1"}, "\afsync file\nrename {d}/lauf.bmp\nfsync dir {d}\n\a",
         0, ""},
        {"s through a link: the folder of its target", linked, "armplot1", args, save,
         "\afsync file\nlinkat {d}/bilder/.armplot-*\nrename {d}/bilder/echt.bmp\nfsync dir {d}/bilder\n\a", 0,
         ""},
        {"the snapshot", dat, "armplot1", args, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp"},
         "fsync file\nlinkat {d}/snap.bmp\nfsync dir {d}\n", 0, ""},
        {"the recording: named with its first frame, synced again at its end", dat, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif"},
         "fsync file\nlinkat {d}/lauf.gif\nfsync dir {d}\nfsync file\n", 0, ""},
        {"the recording through a named temporary file", dat, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif", "ARMPLOT_SHIM_NOTMPFILE=1"},
         "fsync file\nrename {d}/lauf.gif\nfsync dir {d}\nfsync file\n", 0, ""},
        {"the generator", {}, "armplot-gen", gen, {}, "fsync file\nlinkat {d}/g.dat\nfsync dir {d}\n", 0, ""},
        // A folder that cannot be synced: the file has its name, but the
        // save is not told a success.
        {"s, the folder's sync fails", dat, "armplot1", args, {"ARMPLOT_KEYS=x s x", "ARMPLOT_SHIM_DIRSYNC_EIO=1"},
         "\afsync file\nlinkat {d}/lauf.bmp\nfsync dir {d}\n\a\a", 0, ""},
        {"the snapshot, the folder's sync fails", dat, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT={d}/snap.bmp", "ARMPLOT_SHIM_DIRSYNC_EIO=1"},
         "fsync file\nlinkat {d}/snap.bmp\nfsync dir {d}\n", 1, errsnap("Ordner synchronisieren: " + eio)},
        {"the recording, the folder's sync fails", dat, "armplot1", args,
         {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD={d}/lauf.gif", "ARMPLOT_SHIM_DIRSYNC_EIO=1"},
         "fsync file\nlinkat {d}/lauf.gif\nfsync dir {d}\n", 1, errrec("Ordner synchronisieren: " + eio)},
        {"the generator, the folder's sync fails", {}, "armplot-gen", gen, {"ARMPLOT_SHIM_DIRSYNC_EIO=1"},
         "fsync file\nlinkat {d}/g.dat\nfsync dir {d}\n", 1,
         "armplot-gen: {d}/g.dat: Ordner synchronisieren: " + eio + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char real[PATH_MAX];
        // The path is resolved so that the expected names also match when the temporary folder is
        // itself reached through a symbolic link.
        std::string dir = realpath(tempdir().c_str(), real);
        make(dir, c.before);
        Guards g;
        g.env = with(c.env, dir);
        for (const std::string& e : shimenv()) g.env.push_back(e);
        g.env.push_back("ARMPLOT_SHIM_TRACE=1");
        g.seconds = 20;
        GuardedResult r = guardedrun(c.prog, with(c.args, dir), g);
        // Both sides are prepared: the temporary names in the output are masked and the folder is
        // filled into the expected text.
        EXPECT_EQ(notemps(r.out), with(c.out, dir));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, with(c.err, dir));
    }
}

// What a run with a snapshot, a recording and a saved picture leaves,
// against the same run in a clean folder.
struct Whole {
    // Has to stay above plain, whose initializer uses it. Creating a Whole therefore runs the
    // program once, and the tests then use the same variables with a folder of their own.
    std::vector<std::string> env = {"ARMPLOT_KEYS=x s x", "ARMPLOT_SNAPSHOT={d}/snap.bmp",
                                    "ARMPLOT_RECORD={d}/lauf.gif"};
    Plain plain = plainrun("armplot1", {"{d}/lauf.dat"}, env, {{"lauf.dat", 'f', 0644, DAT}});
};

TEST(OutFile, AConsolePipeWithoutReaderDoesNotEndTheRun) {
    Whole w;
    ASSERT_EQ(w.plain.out, "\a\a");
    ASSERT_EQ(w.plain.files.size(), 4u) << "the picture, the snapshot, the recording and the data";
    std::string dir = tempdir();
    writefile(dir, "lauf.dat", DAT);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Closed before the program starts, so its very first write to standard output, the starting
    // bell, already finds no reader. By default that raises SIGPIPE and would end the run before
    // the files are written.
    close(p[0]);
    Guards g;
    g.env = with(w.env, dir);
    g.outfd = p[1];
    g.mask = 022;
    GuardedResult r = guardedrun("armplot1", {dir + "/lauf.dat"}, g);
    close(p[1]);
    // A death by SIGPIPE would show here; the comparison at the end shows that the picture, the
    // snapshot and the recording were still written in full.
    EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(scan(dir), w.plain.files);
}

// A new file gets the lowest free descriptor number. With 1 closed, an output file could become
// standard output and the bells would land in it. The comparison with the bytes of the clean run
// would show such a stray character.
TEST(OutFile, ClosedStandardDescriptorsGetNoFile) {
    Whole w;
    for (std::vector<int> closed : {std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}, std::vector<int>{1}}) {
        SCOPED_TRACE("closed: " + testing::PrintToString(closed));
        std::string dir = tempdir();
        writefile(dir, "lauf.dat", DAT);
        Guards g;
        g.env = with(w.env, dir);
        g.closed = closed;
        g.mask = 022;
        GuardedResult r = guardedrun("armplot1", {dir + "/lauf.dat"}, g);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(scan(dir), w.plain.files);
    }
    // The generator: its file gets no closed number either (its messages
    // would land in it); output to a closed standard output is an error.
    std::string dir = tempdir();
    Guards g;
    // With 2 closed as well nothing can be reported, so only the status and the file itself are
    // checked.
    g.closed = {1, 2};
    g.mask = 022;
    GuardedResult r = guardedrun("armplot-gen", {"--records", "20", "--output", dir + "/g.dat"}, g);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scan(dir), (std::vector<Entry>{{"g.dat", 'f', 0644, generated(), static_cast<int>(geteuid())}}));
    // Standard error is open again from here on, because the next two runs are expected to say
    // what went wrong on it.
    g.closed = {1};
    r = guardedrun("armplot-gen", {"--records", "20", "--output", "-"}, g);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "armplot-gen: -: die Standardausgabe ist geschlossen\n");
    // Reads the file that the first generator run above has left in this folder. The checker
    // answers a report it cannot write with 2, the generator with 1.
    r = guardedrun("armplot-check", {dir + "/g.dat"}, g);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("armplot-check: der Bericht kann nicht geschrieben werden: ") + std::strerror(EBADF) +
                         "\n");
}

TEST(OutFile, AReportThatCannotBeWrittenIsAnError) {
    if (!cannodes()) GTEST_SKIP() << "cannot make device nodes here";
    std::string dir = tempdir();
    std::string full = dir + "/full";
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    std::string dat = writefile(dir, "lauf.dat", DAT);
    // One descriptor serves both runs below. The full device accepts the open and refuses only the
    // writes, so the error appears when the buffered output is really written; a program that does
    // not look then would report success.
    int fd = open(full.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    Guards g;
    g.outfd = fd;
    GuardedResult r = guardedrun("armplot-check", {dat}, g);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("armplot-check: der Bericht kann nicht geschrieben werden: ") +
                         std::strerror(ENOSPC) + "\n");
    r = guardedrun("armplot-gen", {"--records", "20", "--output", "-"}, g);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "armplot-gen: -: Schreiben fehlgeschlagen\n");
    close(fd);
}

// A small file system of its own, unmounted again at the end.
struct Mount {
    // Has to be made before ok, whose initializer mounts over this folder; members are initialized
    // in the order they stand here.
    std::string dir = tempdir();
    // False without the privilege to mount. The caller should test it at once, while errno still
    // tells the reason.
    bool ok = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
    ~Mount() {
        // A lazy unmount also succeeds while something in the file system is still open. It is
        // left out if nothing was mounted.
        if (ok) umount2(dir.c_str(), MNT_DETACH);
    }
};

// Fills the file system of dir.
void fill(const std::string& dir) {
    // Offers 1024 KiB to a file system of 256 KiB. The check below that the file came out shorter
    // proves that the space ran out and not just that something was written.
    std::string filler = writefile(dir, "filler", std::string(1024 * 1024, 'f'));
    ASSERT_LT(readfile(filler).size(), 1024u * 1024u);
}

TEST(OutFile, AFullDiskKeepsTheOldFile) {
    Mount m;
    if (!m.ok) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The old files are put there before the disk is filled, so they are complete when the runs
    // begin. Writing over them in place would destroy them at the first truncation.
    const std::string old(30000, 'o');
    writefile(m.dir, "g.dat", old);
    writefile(m.dir, "lauf.gif", old);
    writefile(m.dir, "lauf.dat", DAT);
    fill(m.dir);
    // Taken after the filling, so the filler is part of the comparison and the space it holds has
    // to be the same after the runs.
    std::vector<Entry> before = scan(m.dir);
    GuardedResult r = guardedrun("armplot-gen", {"--records", "2000", "--output", m.dir + "/g.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "armplot-gen: " + m.dir + "/g.dat: Schreiben fehlgeschlagen\n");
    EXPECT_EQ(scan(m.dir), before);
    // The second run meets the disk just as full, because the first left neither a temporary file
    // nor a shorter old one.
    Guards g;
    g.env = {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD=" + m.dir + "/lauf.gif"};
    r = guardedrun("armplot1", {m.dir + "/lauf.dat"}, g);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nAufnahme " + m.dir + "/lauf.gif kann nicht geschrieben werden: " + std::strerror(ENOSPC) +
                         "; es geht ohne Aufnahme weiter\n");
    EXPECT_EQ(scan(m.dir), before);
}

TEST(OutFile, ARecordingReplacesOnlyWithItsFirstFrame) {
    // A file-size limit that the GIF's head stays under and its first
    // frame does not.
    std::string dir = tempdir();
    std::vector<Entry> before = {{"lauf.dat", 'f', 0644, DAT, static_cast<int>(geteuid())},
                                 {"lauf.gif", 'f', 0644, OLD, static_cast<int>(geteuid())}};
    make(dir, before);
    Guards g;
    g.env = {"ARMPLOT_KEYS=x", "ARMPLOT_RECORD=" + dir + "/lauf.gif"};
    g.maxfilesize = 2000;
    GuardedResult r = guardedrun("armplot1", {dir + "/lauf.dat"}, g);
    EXPECT_EQ(r.status, 1);
    // Going over a file-size limit raises SIGXFSZ, which by default ends a process. The expected
    // EFBIG message and the status 1 above mean that the program lives on to report it.
    EXPECT_EQ(r.err, "\nAufnahme " + dir + "/lauf.gif kann nicht geschrieben werden: " + std::strerror(EFBIG) +
                         "; es geht ohne Aufnahme weiter\n");
    EXPECT_EQ(scan(dir), before);
}

}  // namespace

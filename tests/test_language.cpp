// The language of the messages, run as programs: English where the locale
// asks for it (through LANGUAGE, or an English locale), the German texts
// byte for byte in the C and POSIX locales and in a German one, also when
// LANGUAGE names English after German. The system's own error texts stay
// as they are printed in the C locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/runprog.h"

namespace {

// en_US.UTF-8 and de_DE.UTF-8 made from the system's locale sources into a
// folder of the test's own (the machine need not have them installed);
// empty when localedef cannot make them.
const std::string& locales() {
    static std::string dir = [] {
        std::string d = tempdir();
        for (const char* l : {"en_US", "de_DE"}) {
            std::string cmd = "localedef -i " + std::string(l) + " -f UTF-8 " + d + "/" + l +
                              ".UTF-8 >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) return std::string();
        }
        return d;
    }();
    return dir;
}

struct Locale {
    const char* name;
    std::vector<std::string> env;
    bool english;
};

// The locales to try; those that need localedef only where it worked.
std::vector<Locale> localecases() {
    std::vector<Locale> cases = {
        {"C", {"LC_ALL=C", "LANGUAGE="}, false},
        {"C with LANGUAGE=en", {"LC_ALL=C", "LANGUAGE=en"}, false},
        {"POSIX with LANGUAGE=en", {"LC_ALL=POSIX", "LANGUAGE=en"}, false},
        {"C.UTF-8 with LANGUAGE=en", {"LC_ALL=C.UTF-8", "LANGUAGE=en"}, true},
        {"C.UTF-8 with LANGUAGE=de:en", {"LC_ALL=C.UTF-8", "LANGUAGE=de:en"}, false},
    };
    if (!locales().empty()) {
        std::string path = "LOCPATH=" + locales();
        cases.push_back({"en_US.UTF-8", {"LC_ALL=", "LANGUAGE=", "LANG=en_US.UTF-8", path}, true});
        cases.push_back({"LC_MESSAGES=en_US.UTF-8",
                         {"LC_ALL=", "LANGUAGE=", "LANG=C", "LC_MESSAGES=en_US.UTF-8", path}, true});
        cases.push_back({"de_DE.UTF-8", {"LC_ALL=de_DE.UTF-8", "LANGUAGE=", path}, false});
        cases.push_back({"de_DE.UTF-8 with LANGUAGE=de:en", {"LC_ALL=de_DE.UTF-8", "LANGUAGE=de:en", path}, false});
    }
    return cases;
}

std::string firstline(const std::string& s) {
    size_t from = s.find_first_not_of('\n');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find('\n', from) - from);
}

TEST(Language, ViewersSpeakTheLanguageOfTheLocale) {
    if (locales().empty()) std::printf("localedef failed: only the C locales are tried\n");
    const std::string plain = std::string(ARMPLOT_SRC) + "/examples/plain.dat";
    const std::string dir = tempdir();
    for (const char* prog : {"armplot1", "armplot"}) {
        std::string p = prog;
        // What the German program prints, in the C locale.
        ProgResult help = runprog(p, {"--help"}, {"LC_ALL=C"});
        ProgResult unknown = runprog(p, {"--fllow", plain}, {"LC_ALL=C"});
        ProgResult missing = runprog(p, {dir + "/nothere.dat"}, {"LC_ALL=C"});
        // A message with the system's text of an error in it.
        std::vector<std::string> snap = {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/no/such/folder.bmp"};
        ProgResult nosnap = runprog(p, {plain}, [&] {
            auto e = snap;
            e.push_back("LC_ALL=C");
            return e;
        }());
        ASSERT_NE(nosnap.err.find("No such file or directory"), std::string::npos) << nosnap.err;

        for (const Locale& l : localecases()) {
            SCOPED_TRACE(p + " in " + l.name);
            ProgResult h = runprog(p, {"--help"}, l.env);
            ProgResult u = runprog(p, {"--fllow", plain}, l.env);
            ProgResult m = runprog(p, {dir + "/nothere.dat"}, l.env);
            auto env = snap;
            env.insert(env.end(), l.env.begin(), l.env.end());
            ProgResult s = runprog(p, {plain}, env);
            EXPECT_EQ(h.status, 0);
            EXPECT_EQ(u.status, 2);
            EXPECT_EQ(m.status, 1);
            EXPECT_EQ(s.status, 1);
            if (!l.english) {
                EXPECT_EQ(h.out, help.out);
                EXPECT_EQ(u.err, unknown.err);
                EXPECT_EQ(m.out, missing.out);
                EXPECT_EQ(s.err, nosnap.err);
                continue;
            }
            EXPECT_EQ(firstline(h.out), "Start the program as '" + p + " file1 [file2] [...] [/[n][No.]]'!");
            for (const char* part : {"Options, before the file names:", "  -h, --help  shows this help",
                                     "Environment variables:", "Keys of the window that the program does not see:"})
                EXPECT_NE(h.out.find(part), std::string::npos) << part;
            EXPECT_EQ(h.out.find("ü"), std::string::npos) << "German left in the help";
            EXPECT_EQ(u.err, p + ": unknown option '--fllow'\nHelp: " + p + " --help\n");
            EXPECT_EQ(m.out, "\nError opening " + dir + "/nothere.dat!  Wrong file name?\n");
            // The system's error text is not translated with the messages.
            EXPECT_NE(s.err.find("No such file or directory"), std::string::npos) << s.err;
        }
    }
}

// The picture is the same in every language: its texts are part of it.
TEST(Language, ThePictureStaysGerman) {
    const std::string dir = tempdir();
    const std::string ex = std::string(ARMPLOT_SRC) + "/examples/distance.dat";
    std::string german = dir + "/de.bmp", english = dir + "/en.bmp";
    ProgResult a = runprog("armplot1", {ex}, {"LC_ALL=C", "ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + german});
    ProgResult b = runprog("armplot1", {ex},
                           {"LC_ALL=C.UTF-8", "LANGUAGE=en", "ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + english});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    std::string pa = readfile(german);
    EXPECT_GT(pa.size(), 1000u);
    EXPECT_TRUE(pa == readfile(english));
}

}  // namespace

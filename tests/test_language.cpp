// The language of the messages, run as programs: English where the locale
// asks for it (through LANGUAGE, or an English locale), the German texts
// byte for byte in the C and POSIX locales and in a German one, also when
// LANGUAGE names English after German. The system's own error texts stay
// as they are printed in the C locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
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

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The checker on every bad-input fixture: in English where the locale asks
// for it, with the same places and counts and no German left; else the
// German report byte for byte.
TEST(Language, CheckerFindingsInTheLanguageOfTheLocale) {
    std::vector<std::string> files;
    std::string data = std::string(ARMPLOT_SRC) + "/tests/data/check";
    for (const auto& f : std::filesystem::recursive_directory_iterator(data))
        if (f.path().extension() == ".dat") files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 30u);
    const std::regex place("^([^:]+:[0-9]+:[0-9]+: |  … )");
    const std::regex german("[äöüßÄÖÜ»«]|Datensatz|Befund|Punkte|Betrachter|liegt|in Ordnung");
    std::vector<Locale> cases = localecases();
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ProgResult c = runprog("armplot-check", {f}, {"LC_ALL=C"});
        ASSERT_TRUE(c.status == 0 || c.status == 1) << c.out;
        for (const Locale& l : cases) {
            SCOPED_TRACE(l.name);
            ProgResult r = runprog("armplot-check", {f}, l.env);
            EXPECT_EQ(r.status, c.status);
            if (!l.english) {
                EXPECT_EQ(r.out, c.out);
                continue;
            }
            std::vector<std::string> de = lines(c.out), en = lines(r.out);
            ASSERT_EQ(en.size(), de.size()) << r.out;
            for (size_t i = 0; i < en.size(); i++) {
                std::smatch a, b;
                bool da = std::regex_search(de[i], a, place), eb = std::regex_search(en[i], b, place);
                EXPECT_EQ(da, eb) << en[i];
                if (da && eb) {
                    EXPECT_EQ(a[1], b[1]) << en[i];
                }
                EXPECT_FALSE(std::regex_search(en[i], german)) << en[i];
            }
        }
    }
    // One report in full.
    ProgResult en = runprog("armplot-check", {data + "/decimal_comma.dat"}, {"LC_ALL=C.UTF-8", "LANGUAGE=en"});
    EXPECT_EQ(en.out, data + "/decimal_comma.dat:5:14: record 2: decimal comma in '0,1': the viewer reads '0' "
                             "and nothing from the comma on, numbers are written with a decimal point\n" +
                          data + "/decimal_comma.dat: no keyword, 3 points (2 links), 0 obstacle points, "
                                 "2 records, time 0 to 0.1 (tmax 1): 1 finding\n");
    ProgResult clean = runprog("armplot-check", {data + "/clean.dat"}, {"LC_ALL=C.UTF-8", "LANGUAGE=en"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_NE(clean.out.find("): OK\n"), std::string::npos) << clean.out;
}

// The tools' help and wrong calls.
TEST(Language, ToolsSpeakTheLanguageOfTheLocale) {
    for (const Locale& l : localecases()) {
        SCOPED_TRACE(l.name);
        ProgResult gen = runprog("armplot-gen", {"--help"}, l.env);
        ProgResult bad = runprog("armplot-gen", {"--links", "60", "--output", "-"}, l.env);
        ProgResult check = runprog("armplot-check", {"--help"}, l.env);
        EXPECT_EQ(gen.status, 0);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(check.status, 0);
        if (l.english) {
            EXPECT_EQ(lines(gen.out)[0], "Usage: armplot-gen [options] --output FILE");
            EXPECT_NE(gen.out.find("links of the arm, 1 to 49 (default: 4)"), std::string::npos) << gen.out;
            EXPECT_EQ(bad.err, "armplot-gen: invalid value --links 60 (allowed: 1 to 49)\n"
                               "Help: armplot-gen --help\n");
            EXPECT_EQ(lines(check.out)[0].rfind("Usage: armplot-check", 0), 0u) << check.out;
        } else {
            EXPECT_EQ(lines(gen.out)[0], "Aufruf: armplot-gen [Optionen] --output DATEI");
            EXPECT_EQ(bad.err, "armplot-gen: ungültige Angabe --links 60 (erlaubt: 1 bis 49)\n"
                               "Hilfe: armplot-gen --help\n");
            EXPECT_EQ(lines(check.out)[0].rfind("Aufruf: armplot-check", 0), 0u) << check.out;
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

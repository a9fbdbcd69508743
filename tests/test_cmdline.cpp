// The options in front of the file names, run as programs: --help and
// --version answer with status 0, "--" ends the options, every other
// argument stays a file argument, and the command line behind the options
// is read as it would be without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/runprog.h"

namespace {

const std::string version = ARMPLOT_VERSION;

std::string firstline(const std::string& s) {
    size_t from = s.find_first_not_of('\n');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find('\n', from) - from);
}

TEST(CmdLine, ViewersAnswerHelpVersionAndEndOfOptions) {
    for (const char* prog : {"armplot1", "armplot"}) {
        SCOPED_TRACE(prog);
        std::string p = prog;
        ProgResult usage = runprog(p, {});
        ASSERT_EQ(usage.status, 0);

        // The help begins with the usage text as it is, then the options,
        // the environment and the window keys with this program's name.
        ProgResult help = runprog(p, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(runprog(p, {"-h"}).out, help.out);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.substr(0, usage.out.size()), usage.out);
        for (const char* part : {"--version", "--compare", "--follow", "ARMPLOT_SCREEN", "ARMPLOT_KEYS",
                                 "ARMPLOT_SNAPSHOT", "ARMPLOT_RECORD", "ARMPLOT_RENDERER", "F11"})
            EXPECT_NE(help.out.find(part, usage.out.size()), std::string::npos) << part;
        EXPECT_NE(help.out.find(p + "-DATEI-JJJJMMTT-HHMMSS.png"), std::string::npos);

        struct Case {
            std::vector<std::string> args;
            int status;
            std::string out;
        };
        const std::string openfail = "\nFehler beim Öffnen von --help!  Falscher Dateiname?\n";
        const Case cases[] = {
            {{"--version"}, 0, p + " (armplot) " + version + "\n"},
            {{"--version", "--help"}, 0, help.out},        // help wins
            {{"--help", "no-such-file.dat"}, 0, help.out},  // nothing is opened
            {{"--"}, 0, usage.out},                          // as no argument at all
            {{"--", "--help"}, 1, openfail},                 // a file after "--"
            {{"--", "--", "x"}, 1, "\nFehler beim Öffnen von --!  Falscher Dateiname?\n"},
            {{"--", "/n"}, 1, "\nFehler beim Öffnen von /n!  Falscher Dateiname?\n"},
            // A lone "-" is a file name, not an option.
            {{"-"}, 1, "\nFehler beim Öffnen von -!  Falscher Dateiname?\n"},
            {{"--", "--xyz"}, 1, "\nFehler beim Öffnen von --xyz!  Falscher Dateiname?\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
            ProgResult r = runprog(p, c.args);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
        }
    }
}

// An argument written like an option that is none and names no file is
// a mistyped option: named on standard error with the pointer to the help,
// status 2, nothing opened or drawn, wherever it stands before "--". A file
// of that name is shown.
TEST(CmdLine, ViewersNameAnUnknownOption) {
    std::string dir = tempdir();
    const std::string plain = std::string(ARMPLOT_SRC) + "/examples/plain.dat";
    for (const char* prog : {"armplot1", "armplot"}) {
        SCOPED_TRACE(prog);
        std::string p = prog;
        const std::vector<std::string> lines[] = {
            {"--fllow", plain},
            {"-x"},
            {"--follow", "--compare", "--fllow", plain},
            {plain, "--fllow", "/n"},  // behind a file: nothing of it is shown
            {plain, plain, "-x"},
        };
        for (const auto& args : lines) {
            std::string bad;
            for (const std::string& a : args)
                if (bad.empty() && a[0] == '-' && a != "--follow" && a != "--compare") bad = a;
            SCOPED_TRACE(bad);
            std::string snap = dir + "/u.bmp";
            ProgResult r = runprog(p, args, {"ARMPLOT_KEYS=x x x x", "ARMPLOT_SNAPSHOT=" + snap});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, p + ": unbekannte Option »" + bad + "«\nHilfe: " + p + " --help\n");
            EXPECT_FALSE(std::filesystem::exists(snap));
        }
        // --help still wins over a mistyped option after it.
        EXPECT_EQ(runprog(p, {"--help", "--fllow"}).status, 0);
    }

    // A file named like an option is shown, in front or behind.
    std::filesystem::copy_file(plain, dir + "/--fllow");
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ProgResult front = runprog("armplot1", {"--fllow"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=a.bmp"});
    ProgResult behind = runprog("armplot1", {plain, "--fllow"}, {"ARMPLOT_KEYS=x x x x", "ARMPLOT_SNAPSHOT=b.bmp"});
    std::filesystem::current_path(was);
    EXPECT_EQ(front.status, 0);
    EXPECT_EQ(front.err, "");
    EXPECT_GT(readfile(dir + "/a.bmp").size(), 1000u);
    EXPECT_EQ(behind.status, 0);
    EXPECT_EQ(behind.err, "");
    EXPECT_EQ(behind.out, "");
    EXPECT_GT(readfile(dir + "/b.bmp").size(), 1000u);
}

// Behind "--" the option string and the file cycle work as without it: the
// same picture, the same output.
TEST(CmdLine, FilesAfterEndOfOptionsAreShownAsWithout) {
    std::string dir = tempdir();
    std::string ex = std::string(ARMPLOT_SRC) + "/examples/";
    const std::vector<std::string> lines[] = {
        {ex + "obstacle.dat", "/n3"},
        {ex + "periodic.dat", ex + "distance.dat"},
    };
    for (const auto& args : lines) {
        std::string a = dir + "/a.bmp", b = dir + "/b.bmp";
        std::vector<std::string> withend = {"--"};
        withend.insert(withend.end(), args.begin(), args.end());
        ProgResult ra = runprog("armplot1", args, {"ARMPLOT_KEYS=x x x", "ARMPLOT_SNAPSHOT=" + a});
        ProgResult rb = runprog("armplot1", withend, {"ARMPLOT_KEYS=x x x", "ARMPLOT_SNAPSHOT=" + b});
        EXPECT_EQ(ra.status, 0);
        EXPECT_EQ(rb.status, ra.status);
        EXPECT_EQ(rb.out, ra.out);
        std::string pa = readfile(a);
        EXPECT_GT(pa.size(), 1000u);
        EXPECT_EQ(readfile(b), pa);
    }

    // A file really named --help is shown when "--" comes first.
    std::filesystem::copy_file(ex + "plain.dat", dir + "/--help");
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ProgResult r = runprog("armplot", {"--", "--help"}, {"ARMPLOT_KEYS=x", "ARMPLOT_SNAPSHOT=" + dir + "/c.bmp"});
    std::filesystem::current_path(was);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_GT(readfile(dir + "/c.bmp").size(), 1000u);
}

TEST(CmdLine, ToolsAnswerHelpAndVersion) {
    ProgResult help = runprog("armplot-gen", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(firstline(help.out), "Aufruf: armplot-gen [Optionen] --output DATEI");
    for (const char* range : {"1 bis 49", "1 bis 2^40", "1 bis 1000000", "0 bis 2^62", "--version"})
        EXPECT_NE(help.out.find(range), std::string::npos) << range;
    ProgResult check = runprog("armplot-check", {"--help"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(firstline(check.out), "Aufruf: armplot-check DATEI...");
    for (const char* prog : {"armplot-gen", "armplot-check"}) {
        ProgResult v = runprog(prog, {"--version"});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, std::string(prog) + " (armplot) " + version + "\n");
    }

    // "--" ends the checker's options too: what follows is a file, also one
    // named like an option.
    const std::string plain = std::string(ARMPLOT_SRC) + "/examples/plain.dat";
    ProgResult dashed = runprog("armplot-check", {"--", plain});
    EXPECT_EQ(dashed.status, 0) << dashed.out << dashed.err;
    EXPECT_NE(dashed.out.find("in Ordnung"), std::string::npos);
    ProgResult asfile = runprog("armplot-check", {"--", "--help"});
    EXPECT_EQ(asfile.status, 2);
    EXPECT_EQ(asfile.out.find("Aufruf"), std::string::npos);
    EXPECT_NE((asfile.out + asfile.err).find("--help: Datei kann nicht gelesen werden"), std::string::npos)
        << asfile.out << asfile.err;

    // An unknown option is named, with one line that points to the help,
    // not the whole help.
    ProgResult bad = runprog("armplot-gen", {"--recods", "5", "--output", "-"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "armplot-gen: unbekannte Option --recods\nHilfe: armplot-gen --help\n");
    ProgResult range = runprog("armplot-gen", {"--links", "0", "--output", "-"});
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.err, "armplot-gen: ungültige Angabe --links 0 (erlaubt: 1 bis 49)\n"
                         "Hilfe: armplot-gen --help\n");
}

}  // namespace

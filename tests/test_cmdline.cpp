// The options in front of the file names, run as programs: --help and
// --version answer with status 0, "--" ends the options, every other
// argument stays a file argument, and the command line behind the options
// is read as it would be without them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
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
        for (const char* part : {"--version", "--compare", "--follow", "--joint", "ARMPLOT_SCREEN", "ARMPLOT_KEYS",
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
            // A lone "-" is no option but standard input, here empty: it
            // reads as an empty file does.
            {{"-"}, 0, ""},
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

// The names that begin the lines of a help section, from the line after
// the heading up to the next empty line.
std::vector<std::string> helpnames(const std::string& help, const std::string& heading) {
    std::vector<std::string> names;
    std::istringstream in(help.substr(help.find(heading + "\n") + heading.size() + 1));
    for (std::string line; std::getline(in, line) && !line.empty();)
        if (line.size() > 2 && line[2] != ' ') {
            size_t end = 2;  // a name ends at a blank that follows no comma ("Druck, F12")
            while (end < line.size() && (line[end] != ' ' || line[end - 1] == ',')) end++;
            names.push_back(line.substr(2, end - 2));
        }
    return names;
}

// The lines of a manual page's section, from its .SH heading to the next.
std::vector<std::string> mansection(const std::string& page, const std::string& heading) {
    std::vector<std::string> lines;
    std::ifstream in(std::string(ARMPLOT_SRC) + "/docs/man/" + page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + heading;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// Every ARMPLOT_ variable named in the programs' code (not the tests' and
// benchmarks' own) stands in the viewers' help and in the manual page, and
// those name no other; each window key of the help stands in the manual
// page's keys. So in German and in English.
TEST(CmdLine, HelpAndManualNameEveryVariableAndWindowKey) {
    std::set<std::string> code;
    const std::regex literal("\"(ARMPLOT_[A-Z_]+)\"");
    for (const char* room : {"gfx", "trajectory", "viewer", "scene", "export", "tools", "plot", "platform"}) {
        std::filesystem::path dir = std::filesystem::path(ARMPLOT_SRC) / room;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
            std::string ext = f.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::string text = readfile(f.path());
            for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m)
                code.insert((*m)[1]);
        }
    }
    EXPECT_TRUE(code.count("ARMPLOT_THREADS"));
    // The German page with the help in the C locale, the English one with
    // the English help.
    struct Language {
        const char* page;
        const char* environment;
        const char* keysection;
        const char* helpvars;
        const char* helpkeys;
        std::vector<std::string> env;
    };
    const Language languages[] = {
        {"de/armplot1.1.in", "UMGEBUNG", "TASTEN", "Umgebungsvariablen:",
         "Tasten des Fensters, die das Programm nicht sieht:", {"LC_ALL=C"}},
        {"en/armplot1.1.in", "ENVIRONMENT", "KEYS", "Environment variables:",
         "Keys of the window that the program does not see:", {"LC_ALL=C.UTF-8", "LANGUAGE=en"}},
    };
    for (const Language& lang : languages) {
        SCOPED_TRACE(lang.page);
        std::vector<std::string> man = mansection(lang.page, lang.environment);
        std::set<std::string> inman;
        for (size_t i = 0; i + 1 < man.size(); i++)
            if (man[i] == ".TP" && man[i + 1].rfind(".B ARMPLOT_", 0) == 0) inman.insert(man[i + 1].substr(3));
        EXPECT_EQ(inman, code);
        std::string keys;
        for (const std::string& line : mansection(lang.page, lang.keysection))
            if (line.rfind(".B", 0) == 0) keys += line + "\n";
        for (const char* prog : {"armplot1", "armplot"}) {
            SCOPED_TRACE(prog);
            std::string help = runprog(prog, {"--help"}, lang.env).out;
            std::vector<std::string> vars = helpnames(help, lang.helpvars);
            EXPECT_EQ(std::set<std::string>(vars.begin(), vars.end()), code);
            std::vector<std::string> names = helpnames(help, lang.helpkeys);
            EXPECT_EQ(names.size(), 7u);
            for (const std::string& name : names)
                for (std::string word : {name.substr(0, name.find(", ")),
                                         name.find(", ") == std::string::npos ? name : name.substr(name.find(", ") + 2)})
                    EXPECT_TRUE(std::regex_search(keys, std::regex("\\b" + word + "\\b"))) << word;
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

// The tools as the viewers: an argument that begins with "-", is no option
// and names no file is a misspelt option, wherever it stands before "--":
// named on standard error with the pointer to the help, status 2, nothing
// done. -h is --help. A file of such a name is still checked, and so is
// any file behind "--"; "-" alone is no option.
TEST(CmdLine, ToolsNameUnknownOptions) {
    std::string dir = tempdir();
    std::string plain = std::string(ARMPLOT_SRC) + "/examples/plain.dat";
    std::filesystem::copy_file(plain, dir + "/--fllow");
    const std::string checkbad = "armplot-check: unbekannte Option »--fllw«\n"
                                 "Hilfe: armplot-check --help\n";
    const std::string genbad = "armplot-gen: unbekannte Option »--recods«\n"
                               "Hilfe: armplot-gen --help\n";
    struct Case {
        const char* prog;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"armplot-check", {"--fllw", plain}, 2, checkbad},
        {"armplot-check", {"--all", "--fllw"}, 2, checkbad},
        {"armplot-check", {plain, "--fllw"}, 2, checkbad},  // behind a file: nothing checked
        {"armplot-check", {"-x"}, 2, "armplot-check: unbekannte Option »-x«\nHilfe: armplot-check --help\n"},
        {"armplot-gen", {"--recods", "5", "--output", "-"}, 2, genbad},
        {"armplot-gen", {"-r", "5"}, 2, "armplot-gen: unbekannte Option »-r«\nHilfe: armplot-gen --help\n"},
        {"armplot-gen", {"--output", "-", "--", "x"}, 2,
         "armplot-gen: überzähliges Argument »x«\nHilfe: armplot-gen --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " " + c.args[0]);
        ProgResult r = runprog(c.prog, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    for (const char* prog : {"armplot-check", "armplot-gen"}) {
        ProgResult help = runprog(prog, {"--help"}), shorthelp = runprog(prog, {"-h"});
        EXPECT_EQ(shorthelp.status, 0);
        EXPECT_EQ(shorthelp.out, help.out);
        EXPECT_NE(help.out.find("-h, --help"), std::string::npos) << help.out;
    }
    ProgResult tostdout = runprog("armplot-gen", {"--records", "2", "--output", "-", "--"});
    EXPECT_EQ(tostdout.status, 0);
    EXPECT_EQ(tostdout.out.rfind("mit_Hindernis\n", 0), 0u);

    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ProgResult named = runprog("armplot-check", {"--fllow"});
    ProgResult behind = runprog("armplot-check", {"--", "--fllw"});
    ProgResult dash = runprog("armplot-check", {"-"});
    std::filesystem::current_path(was);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out.rfind("--fllow: ohne Schlüsselwort", 0), 0u) << named.out;
    EXPECT_EQ(behind.status, 2);
    EXPECT_EQ(behind.out, std::string("--fllw: Datei kann nicht gelesen werden: ") + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(dash.err.find("unbekannte Option"), std::string::npos) << dash.err;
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
    EXPECT_EQ(firstline(check.out), "Aufruf: armplot-check [Optionen] DATEI...");
    EXPECT_NE(check.out.find("--all"), std::string::npos);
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
    EXPECT_NE((asfile.out + asfile.err).find("--help: Datei kann nicht gelesen werden: No such file"),
              std::string::npos)
        << asfile.out << asfile.err;

    ProgResult range = runprog("armplot-gen", {"--links", "0", "--output", "-"});
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.err, "armplot-gen: ungültige Angabe --links 0 (erlaubt: 1 bis 49)\n"
                         "Hilfe: armplot-gen --help\n");
}

}  // namespace

// Runs one of the built programs as a child process with a given
// environment and captures its standard output, standard error and exit
// status, for end-to-end tests.
#pragma once
#include <string>
#include <vector>

struct ProgResult {
    std::string out, err;
    int status = -1;  // exit status, or -1 when it did not exit normally
};

// Runs ARMPLOT_BIN/<prog> with args; env entries "NAME=value" are added to
// the environment (ARMPLOT_SCREEN=headless is always set). A run that hangs
// is killed after a minute (status -1).
ProgResult runprog(const std::string& prog, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});

// A fresh temporary directory for one test, and a file written into it.
std::string tempdir();
std::string writefile(const std::string& dir, const std::string& name, const std::string& text);
std::string readfile(const std::string& path);

// Reads a 4-bit BMP as written by the programs into colour indices, row 0
// at the top. False when it is not such a file.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pix;
    int at(int x, int y) const { return pix[static_cast<size_t>(y) * width + x]; }
};
bool readbmp4(const std::string& path, Picture& pic);

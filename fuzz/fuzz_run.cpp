// Fuzz target: a whole headless run of armplot1 or armplot, in process, on
// an arbitrary trajectory file with an arbitrary key script.
//
// Input: one steering byte, then the key script up to the first '|', then
// the file. The steering byte picks the program, the option string, whether
// the file is named twice (a run over two files), whether a snapshot is
// written when the screen closes, and whether the run compares its files
// (--compare) and shows one joint (--joint 2). The work of one run stays bounded: the
// script is cut to MAXSCRIPT bytes and every @N to three digits, so the
// polls a key can wait for are few; the file is cut to MAXFILE bytes, which
// bounds the records of a pass, and every pass needs a key of the script.
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/deliverable.h"
#include "viewer/driver.h"

namespace {

constexpr size_t MAXSCRIPT = 64;
constexpr size_t MAXFILE = 64 * 1024;
constexpr int MAXPOLLDIGITS = 3;

const char* const options[] = {nullptr, "/n", "/3", "/-2", "/n1", "/", "/x", "/99999999999"};

std::string workdir;

// The script as given, with NUL bytes as blanks and every @N cut to at most
// three digits.
std::string boundedscript(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && i < MAXSCRIPT; ++i) {
        char c = p[i] == 0 ? ' ' : char(p[i]);
        s += c;
        if (c != '@') continue;
        int digits = 0;
        while (i + 1 < n && i + 1 < MAXSCRIPT && p[i + 1] >= '0' && p[i + 1] <= '9') {
            ++i;
            if (digits++ < MAXPOLLDIGITS) s += char(p[i]);
        }
    }
    return s;
}

void writefile(const std::string& path, const uint8_t* p, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(p, 1, n, f) != n || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bells and messages are of no interest here; sanitizer reports go to
    // standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    char dir[] = "/dev/shm/armplot-fuzz-XXXXXX";
    if (!mkdtemp(dir)) {
        std::strcpy(dir, "/tmp/armplot-fuzz-XXXXXX");
        if (!mkdtemp(dir)) std::abort();
    }
    workdir = dir;
    std::atexit([] {
        unlink((workdir + "/lauf.dat").c_str());
        unlink((workdir + "/lauf.bmp").c_str());
        unlink((workdir + "/snap.bmp").c_str());
        rmdir(workdir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t steer = data[0];
    const uint8_t* rest = data + 1;
    size_t restsize = size - 1;
    const uint8_t* bar = static_cast<const uint8_t*>(std::memchr(rest, '|', restsize));
    size_t scriptsize = bar ? size_t(bar - rest) : 0;
    const uint8_t* file = bar ? bar + 1 : rest;
    size_t filesize = restsize - (bar ? scriptsize + 1 : 0);
    if (filesize > MAXFILE) filesize = MAXFILE;

    const Deliverable& del = steer & 1 ? armplot_deliverable : armplot1_deliverable;
    const char* opt = options[(steer >> 1) & 7];
    const bool twofiles = steer & 0x10;
    const bool snapshot = steer & 0x20;
    const bool compare = steer & 0x40;
    const bool onejoint = steer & 0x80;

    std::string path = workdir + "/lauf.dat";
    writefile(path, file, filesize);
    setenv("ARMPLOT_SCREEN", "headless", 1);
    setenv("ARMPLOT_KEYS", boundedscript(rest, scriptsize).c_str(), 1);
    std::string snap = workdir + "/snap.bmp";
    if (snapshot)
        setenv("ARMPLOT_SNAPSHOT", snap.c_str(), 1);
    else
        unsetenv("ARMPLOT_SNAPSHOT");

    std::vector<std::string> args{del.program};
    if (compare) args.push_back("--compare");
    if (onejoint) args.insert(args.end(), {"--joint", "2"});
    args.push_back(path);
    if (twofiles) args.push_back(path);
    if (opt) args.push_back(opt);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = armplot_main(int(args.size()), argv.data(), del);
    if (status != 0 && status != 1) {
        __sanitizer_report_error_summary(("exit status " + std::to_string(status)).c_str());
        std::abort();
    }
    unlink((workdir + "/lauf.bmp").c_str());
    return 0;
}

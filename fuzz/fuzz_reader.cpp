// Fuzz target: the trajectory reader on arbitrary bytes, called in the order
// the viewer calls it over one file: head, obstacle block, start
// configuration, the pre-read of the first record and the return to it, the
// records up to the end, the periodic replay, then the head once more and a
// second pass.
//
// Besides what the sanitizers catch, it checks what the reader promises:
// the counts stay within the arrays, restorepos returns exactly to the first
// record, and for an unchanged file the second pass reads what the first one
// read. The first input byte steers the run: how often the replay reads, and
// whether the file shrinks or grows before the second pass, as a file that
// another program rewrites while it is shown.
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trajectory/traj.h"

namespace {

constexpr int MAXRECORDS = 1 << 20;  // far above what a capped input holds

// A broken promise ends the run like a sanitizer report, and is told on the
// sanitizers' channel, which stays open when the fuzzer closes stderr.
void check(bool ok, const char* what) {
    if (ok) return;
    std::string msg = std::string("reader check failed: ") + what;
    __sanitizer_report_error_summary(msg.c_str());
    std::abort();
}

bool writeall(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// The file as the viewer opens it: a name that open(2) accepts.
int memfile(const uint8_t* data, size_t size, std::string& name) {
    int fd = memfd_create("fuzz.dat", MFD_CLOEXEC);
    if (fd < 0 || !writeall(fd, data, size)) {
        std::perror("memfd");
        std::abort();
    }
    name = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

void checkcounts(const Traj& tr) {
    check(tr.anz >= 0 && tr.anz <= MAXANZ, "anz within 0..MAXANZ");
    check(tr.hind >= 0 && tr.hind <= MAXHIND, "hind within 0..MAXHIND");
    check(tr.hflag >= 0 && tr.hflag <= 3, "hflag within 0..3");
}

// What one pass reads before the records, and the first record.
struct Pass {
    double hindp[MAXHIND + 1][2];
    int16_t verb[MAXHIND];
    double winkelalt[MAXANZ - 1];
    double ortalt[MAXANZ][2];
    int64_t rpos;
    double ort[MAXANZ][2];
    double winkel[MAXANZ - 1];
    double kosten, singul;
};

void keepfirst(const Traj& tr, Pass& p) {
    std::memcpy(p.ort, tr.ort, sizeof p.ort);
    std::memcpy(p.winkel, tr.winkel, sizeof p.winkel);
    p.kosten = tr.kosten;
    p.singul = tr.singul;
}

bool samefirst(const Traj& tr, const Pass& p) {
    return std::memcmp(p.ort, tr.ort, sizeof p.ort) == 0 &&
           std::memcmp(p.winkel, tr.winkel, sizeof p.winkel) == 0 &&
           std::memcmp(&p.kosten, &tr.kosten, sizeof p.kosten) == 0 &&
           std::memcmp(&p.singul, &tr.singul, sizeof p.singul) == 0;
}

// Obstacle block, start configuration, the first record and the records up
// to the end of the data.
void onepass(Traj& tr, Pass& p) {
    if (tr.hflag != 0) readhind(tr);
    readstart(tr);
    std::memcpy(p.hindp, tr.hindp, sizeof p.hindp);
    std::memcpy(p.verb, tr.verb, sizeof p.verb);
    std::memcpy(p.winkelalt, tr.winkelalt, sizeof p.winkelalt);
    std::memcpy(p.ortalt, tr.ortalt, sizeof p.ortalt);
    markpos(tr);
    p.rpos = tr.rpos;
    bool first = readrecord(tr);
    keepfirst(tr, p);
    restorepos(tr);
    check(readrecord(tr) == first, "the first record again after restorepos");
    check(samefirst(tr, p), "restorepos returns exactly to the first record");
    int n = 0;
    while (first && readrecord(tr)) check(++n < MAXRECORDS, "the records end");
    checkcounts(tr);
}

bool samehead(const Pass& a, const Pass& b) {
    return std::memcmp(a.hindp, b.hindp, sizeof a.hindp) == 0 &&
           std::memcmp(a.verb, b.verb, sizeof a.verb) == 0 &&
           std::memcmp(a.winkelalt, b.winkelalt, sizeof a.winkelalt) == 0 &&
           std::memcmp(a.ortalt, b.ortalt, sizeof a.ortalt) == 0 && a.rpos == b.rpos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t steer = data[0];
    const uint8_t* file = data + 1;
    const size_t filesize = size - 1;
    const int cycles = (steer & 0x3f) * 4;
    const bool shrink = steer & 0x40;
    const bool grow = steer & 0x80;

    std::string name;
    int fd = memfile(file, filesize, name);
    static Traj tr;
    closedat(tr);
    tr = Traj{};
    check(opendat(tr, name.c_str()) == OpenResult::ok, "a readable file opens");
    HeadResult head = readhead(tr);
    checkcounts(tr);
    if (head == HeadResult::ok) {
        static Pass p1, p2;
        onepass(tr, p1);
        for (int i = 0; i < cycles; ++i) readcyclic(tr);
        checkcounts(tr);
        if (shrink && ftruncate(fd, off_t(filesize / 2)) != 0) std::abort();
        if (grow && !writeall(fd, file, filesize)) std::abort();
        int16_t anz = tr.anz, hind = tr.hind;
        rereadhead(tr);
        checkcounts(tr);
        if (!shrink && !grow)
            check(tr.anz == anz && tr.hind == hind, "rereadhead reads the same counts");
        onepass(tr, p2);
        if (!shrink && !grow) check(samehead(p1, p2), "the second pass reads what the first read");
    }
    closedat(tr);
    close(fd);
    return 0;
}

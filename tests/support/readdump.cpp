// Prints every value the viewer's reader takes from a file, one a line, a
// double as the hexadecimal of its bits: the header, the obstacle block,
// the start configuration and each record. The Python package's reader is
// compared with it bit for bit.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "trajectory/traj.h"

namespace {

void put(const char* what, double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    std::printf("%s %016" PRIx64 "\n", what, b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto tr = std::make_unique<Traj>();
    if (opendat(*tr, argv[1]) != OpenResult::ok || readhead(*tr) != HeadResult::ok) return 1;
    std::printf("head %d %d %d %d %d\n", tr->hflag, tr->dflag, tr->anz, tr->hind, tr->tjmp);
    put("dt", tr->dt);
    put("tmax", tr->tmax);
    readhind(*tr);
    readstart(*tr);
    for (int i = 0; i < tr->hind; i++) {
        put("hx", tr->hindp[i][0]);
        put("hy", tr->hindp[i][1]);
        std::printf("verb %d\n", tr->verb[i] != 0);
    }
    for (int i = 0; i < tr->anz - 1; i++) put("sa", tr->winkelalt[i]);
    for (int i = 0; i < tr->anz; i++) put("sx", tr->ortalt[i][0]), put("sy", tr->ortalt[i][1]);
    markpos(*tr);
    while (readrecord(*tr)) {
        for (int i = 0; i < tr->anz; i++) put("x", tr->ort[i][0]), put("y", tr->ort[i][1]);
        for (int i = 0; i < tr->anz - 1; i++) put("a", tr->winkel[i]);
        put("c", tr->kosten);
        if (tr->hflag == MODE_MEASURE) put("m", tr->singul);
    }
    closedat(*tr);
    return 0;
}

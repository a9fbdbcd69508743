// armplot-readall FILE: reads all records of a trajectory file with the
// viewer's reader, in the viewer's calling order, and prints the same line
// as armplot-fscanf: equal checksums show that both read the same values.
#include "bench/readsummary.h"
#include "trajectory/traj.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: armplot-readall FILE\n");
        return 2;
    }
    auto start = benchclock::now();
    static Traj tr;
    if (opendat(tr, argv[1]) != OpenResult::ok || readhead(tr) != HeadResult::ok) {
        std::fprintf(stderr, "armplot-readall: cannot read %s\n", argv[1]);
        return 1;
    }
    if (tr.hflag != 0) readhind(tr);
    readstart(tr);
    markpos(tr);
    readrecord(tr);
    restorepos(tr);
    Recordsum sum;
    const double* singul = tr.hflag == 3 ? &tr.singul : nullptr;
    while (readrecord(tr)) mixrecord(sum, tr.ort, tr.winkel, tr.anz, tr.kosten, singul);
    closedat(tr);
    return printsummary("armplot", argv[1], sum, start);
}

// armplot-readall [--pernumber] FILE: reads all records of a trajectory
// file with the viewer's reader, in the viewer's calling order, and prints
// the same line as armplot-fscanf: equal checksums show that both read the
// same values. The threads are those of the viewer (ARMPLOT_THREADS);
// --pernumber reads every number with scanreal on one thread, as the reader
// did before its scanners and threads.
#include <cstring>

#include "bench/readsummary.h"
#include "trajectory/ahead.h"
#include "trajectory/scan.h"
#include "trajectory/traj.h"

int main(int argc, char** argv) {
    bool pernumber = argc == 3 && std::strcmp(argv[1], "--pernumber") == 0;
    if (argc != 2 && !pernumber) {
        std::fprintf(stderr, "usage: armplot-readall [--pernumber] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    if (pernumber) {
        scanuse(ScanKind::none);
        aheadtuning(0, 1);
    }
    auto start = benchclock::now();
    static Traj tr;
    if (opendat(tr, file) != OpenResult::ok || readhead(tr) != HeadResult::ok) {
        std::fprintf(stderr, "armplot-readall: cannot read %s\n", file);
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
    return printsummary("armplot", file, sum, start);
}

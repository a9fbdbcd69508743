// armplot-fscanf FILE: reads all records of a trajectory file with the stdio
// reference reader, in the viewer's calling order (head, obstacle block,
// start configuration, pre-read of the first record and back, then every
// record), and prints the record count, a checksum of the values and the
// time taken.
#include "bench/fscanf_reader.h"
#include "bench/readsummary.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: armplot-fscanf FILE\n");
        return 2;
    }
    auto start = benchclock::now();
    static Fstraj tr;
    if (fs_opendat(tr, argv[1]) != Fsresult::ok || fs_readhead(tr) != Fsresult::ok) {
        std::fprintf(stderr, "armplot-fscanf: cannot read %s\n", argv[1]);
        return 1;
    }
    if (tr.hflag != 0) fs_readhind(tr);
    fs_readstart(tr);
    fs_markpos(tr);
    fs_readrecord(tr);
    fs_restorepos(tr);
    Recordsum sum;
    const double* singul = tr.hflag == 3 ? &tr.singul : nullptr;
    while (fs_readrecord(tr)) mixrecord(sum, tr.ort, tr.winkel, tr.anz, tr.kosten, singul);
    fs_closedat(tr);
    return printsummary("fscanf", argv[1], sum, start);
}

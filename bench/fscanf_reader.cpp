// The reference reader over stdio (see fscanf_reader.h). Every number is one
// fscanf call, as a straightforward C reader of the format does it; only the
// first read of a record is looked at, for the end of the data.
#include "bench/fscanf_reader.h"

#include <cstring>

namespace {

const struct {
    const char* word;
    int hflag, dflag;
} keywords[] = {
    {"mit_Hindernis", 1, 0},
    {"periodisch_mit_Hindernis", 2, 0},
    {"mit_H._und_Konvergenz-v", 3, 0},
    {"mit_H._und_Distanz", 3, 1},
};

// Counts are kept within the arrays whatever the file says.
int inrange(int v, int max) { return v < 0 ? 0 : (v > max ? max : v); }

}  // namespace

Fsresult fs_opendat(Fstraj& tr, const char* name) {
    tr.robodat = std::fopen(name, "rt");
    if (!tr.robodat) return Fsresult::cannotopen;
    if (std::setvbuf(tr.robodat, nullptr, _IOFBF, 32765) != 0) return Fsresult::bufferrefused;
    return Fsresult::ok;
}

Fsresult fs_readhead(Fstraj& tr) {
    tr.hflag = 0;
    tr.dflag = 0;
    if (std::fscanf(tr.robodat, "%39s", tr.string) == 1) {
        for (const auto& k : keywords) {
            if (std::strcmp(tr.string, k.word) == 0) {
                tr.hflag = k.hflag;
                tr.dflag = k.dflag;
                break;
            }
        }
    }
    if (tr.hflag == 0) std::rewind(tr.robodat);
    if (tr.hflag != 0) {
        std::fscanf(tr.robodat, "%d", &tr.hind);
        if (int16_t(tr.hind) > MAXHIND) return Fsresult::toomanyobstacles;
        tr.hind = inrange(tr.hind, MAXHIND);
    }
    std::fscanf(tr.robodat, "%d%ld%lg%lg", &tr.anz, &tr.tjmp, &tr.dt, &tr.tmax);
    if (int16_t(tr.anz) > MAXANZ) return Fsresult::toomanyjoints;
    tr.anz = inrange(tr.anz, MAXANZ);
    return Fsresult::ok;
}

void fs_readhind(Fstraj& tr) {
    for (int i = 0; i < tr.hind; ++i)
        std::fscanf(tr.robodat, "%lg%lg%d", &tr.hindp[i][0], &tr.hindp[i][1], &tr.verb[i]);
    tr.hindp[tr.hind][0] = tr.hindp[0][0];
    tr.hindp[tr.hind][1] = tr.hindp[0][1];
}

void fs_readstart(Fstraj& tr) {
    for (int i = 0; i < tr.anz - 1; ++i) std::fscanf(tr.robodat, "%lg", &tr.winkelalt[i]);
    for (int i = 0; i < tr.anz; ++i)
        std::fscanf(tr.robodat, "%lg%lg", &tr.ortalt[i][0], &tr.ortalt[i][1]);
}

void fs_markpos(Fstraj& tr) { std::fgetpos(tr.robodat, &tr.rpos); }

void fs_restorepos(Fstraj& tr) { std::fsetpos(tr.robodat, &tr.rpos); }

// A first read that converts nothing ends the data too (not only the end of
// the file), so that a stray letter cannot keep a benchmark run going.
bool fs_readrecord(Fstraj& tr) {
    if (tr.anz == 0 || std::fscanf(tr.robodat, "%lg%lg", &tr.ort[0][0], &tr.ort[0][1]) < 1)
        return false;
    for (int i = 1; i < tr.anz; ++i)
        std::fscanf(tr.robodat, "%lg%lg", &tr.ort[i][0], &tr.ort[i][1]);
    for (int i = 0; i < tr.anz - 1; ++i) std::fscanf(tr.robodat, "%lg", &tr.winkel[i]);
    std::fscanf(tr.robodat, "%lg", &tr.kosten);
    if (tr.hflag == 3) std::fscanf(tr.robodat, "%lg", &tr.singul);
    return true;
}

void fs_closedat(Fstraj& tr) {
    if (tr.robodat) std::fclose(tr.robodat);
    tr.robodat = nullptr;
}

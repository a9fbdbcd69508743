// The reference reader: reads a trajectory record file through a stdio
// stream with a 32765-byte buffer and one fscanf call per point, per angle
// and per single value, in the calling order of the viewer. It is the
// baseline that the viewer's own reader is measured against.
#pragma once
#include <cstdint>
#include <cstdio>

#include "trajectory/format.h"

struct Fstraj {
    FILE* robodat = nullptr;
    fpos_t rpos{};
    double ort[MAXANZ][2] = {};
    double winkel[MAXANZ - 1] = {};
    double ortalt[MAXANZ][2] = {};
    double winkelalt[MAXANZ - 1] = {};
    double hindp[MAXHIND + 1][2] = {};
    int verb[MAXHIND] = {};
    char string[40] = {};
    double kosten = 0, singul = 0, dt = 0, tmax = 0;
    long tjmp = 0;
    int anz = 0, hind = 0;
    int hflag = 0, dflag = 0;
};

enum class Fsresult { ok, cannotopen, bufferrefused, toomanyobstacles, toomanyjoints };

Fsresult fs_opendat(Fstraj& tr, const char* name);
Fsresult fs_readhead(Fstraj& tr);
void fs_readhind(Fstraj& tr);
void fs_readstart(Fstraj& tr);
void fs_markpos(Fstraj& tr);
bool fs_readrecord(Fstraj& tr);  // false: end of data
void fs_restorepos(Fstraj& tr);
void fs_closedat(Fstraj& tr);

// How a finding is kept: told as it is, counted as the consequence of a
// known cause, or, in the first reading, kept as a candidate cause.
#include <iterator>

#include "tools/check/check.h"

namespace checker {

// The cause among the known ones that the finding of kind kind at off is,
// or the one it follows from.
static Cause* samecause(Check& p, Kind kind, int64_t off) {
    for (int i = 0; i < p.ncauses; i++)
        if (p.causes[i].kind == kind && p.causes[i].off == off) return &p.causes[i];
    return nullptr;
}

static Cause* followsfrom(Check& p, Kind kind, int64_t off) {
    for (int i = 0; i < p.ncauses; i++) {
        Cause& u = p.causes[i];
        if (off >= u.from && off < u.to && (u.kinds & bit(kind))) return &u;
    }
    return nullptr;
}

static void vfinding(Check& p, Kind kind, int64_t off, int64_t from, const char* format,
                     va_list args) {
    Pass& l = *p.l;
    if (l.suspect && (derailing & bit(kind))) {
        l.suspect = false;
        l.cleanrecords = 0;
        turningpoint(p, linefit, l.suspectat, l.suspectfrom, "%s", l.suspecttext);
    }
    l.findings++;
    if ((derailing & bit(kind)) && off < l.derail) l.derail = off;
    if ((suspicious & bit(kind)) && l.records > 0 && off >= l.recordat && off < l.recordodd)
        l.recordodd = off;
    if (l.purpose == Purpose::test) {
        // The first reading keeps its turning points: one of them may be the
        // cause of what follows.
        if (l.reading.way == Way::viewer && (turningpoints & bit(kind)) && p.ncauses < 8) {
            Cause& u = p.causes[p.ncauses++];
            u = Cause{};
            u.kind = kind;
            u.off = off;
            u.from = from;
            std::vsnprintf(u.text, sizeof u.text, tr(format), args);
        }
        return;
    }
    if (l.purpose != Purpose::report || samecause(p, kind, off)) return;
    if (p.table) return;  // only counted
    if (p.all) {
        // Every finding is shown: a full store is printed to make room.
        if (p.nnotes == int(std::size(p.notes))) printnotes(p, false);
    } else if (Cause* u = followsfrom(p, kind, off)) {
        u->consequences++;
        l.hidden++;
        return;
    } else if (l.perkind[kind]++ >= showlimit[kind] || p.nnotes == int(std::size(p.notes))) {
        l.hidden++;
        return;
    }
    Note& m = p.notes[p.nnotes++];
    m.off = off;
    m.kind = kind;
    std::vsnprintf(m.text, sizeof m.text, tr(format), args);
}

// A finding at the token that begins at offset off; its format is the
// German text, translated here into the language of the messages.
void finding(Check& p, Kind kind, int64_t off, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfinding(p, kind, off, off, format, args);
    va_end(args);
}

// A finding after which the reading is shifted from offset from on.
void turningpoint(Check& p, Kind kind, int64_t off, int64_t from, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfinding(p, kind, off, from, format, args);
    va_end(args);
}


}  // namespace checker

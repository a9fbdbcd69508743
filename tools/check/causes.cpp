// What the first reading's trouble comes from: readings under other
// assumptions (counts, a keyword, the lines after it, the header's whole
// numbers, a byte-order mark), records with their angles first, a swapped
// start configuration, angles in degrees; and which of the candidates are
// causes of their own.
#include <cstdlib>

#include "tools/check/check.h"

namespace checker {

// Whether a reading under another assumption fits better than the viewer's:
// it reads on further without going astray, over at least two clean records
// (or one, when nothing at all goes astray), and there is something that
// could have gone astray: its records stand on lines of their own, or its
// arm has links whose lengths were held against the start configuration.
static bool fitsbetter(const Pass& h, const Pass& d) {
    if (h.unfit || h.derail <= d.derail) return false;
    if (!h.linewise && !h.rigidtested) return false;
    return h.derail == never ? h.records >= 1 : h.cleanrecords >= 2;
}

// Of two readings that both fit, the one that goes astray later.
static bool preferable(const Pass& a, const Pass& b) {
    if (a.derail != b.derail) return a.derail > b.derail;
    return a.cleanrecords > b.cleanrecords;
}

// How far a reading fits, for the message.
static void fitreach(Check& p, const Pass& h, char* out, size_t cap) {
    if (h.derail == never)
        std::snprintf(out, cap, "%s", tr("passt die ganze Datei"));
    else
        std::snprintf(out, cap, tr("passt die Datei bis Zeile %lld"),
                      static_cast<long long>(placeof(p.z, h.derail).line));
}

// A new candidate cause, at the end or, for one that comes before a
// turning point at its own place, at the front.
static Cause& newcause(Check& p, bool first) {
    if (!first) {
        Cause& u = p.causes[p.ncauses++];
        u = Cause{};
        return u;
    }
    std::move_backward(p.causes, p.causes + p.ncauses, p.causes + p.ncauses + 1);
    p.ncauses++;
    p.causes[0] = Cause{};
    return p.causes[0];
}

// Reads the file under each assumption that may explain the trouble of the
// first reading d, and makes the one that fits best a cause.
void tryassumptions(Check& p, const Pass& d) {
    static Pass h, best;
    bool found = false;
    auto attempt = [&](Reading a) {
        h = Pass{};
        h.reading = a;
        readpass(p, h);
        if (fitsbetter(h, d) && (!found || preferable(h, best))) {
            best = h;
            found = true;
        }
    };
    if (d.hflag == 0 && d.anzoff == tokenstart(p.z, 0)) {
        // A file that begins with a number: perhaps it lacks its keyword.
        attempt(Reading{Way::withkeyword, 1, 0, 0});
        attempt(Reading{Way::withkeyword, 3, 1, 0});
    }
    if (d.hflag != 0) {
        for (int16_t n = 0; n <= MAXHIND; n++)
            attempt(Reading{Way::withoutcount, d.hflag, d.dflag, n});
        for (int16_t n = 0; n <= MAXHIND; n++)
            if (n != d.hind) attempt(Reading{Way::othercount, d.hflag, d.dflag, n});
        attempt(Reading{Way::swappedlines, d.hflag, d.dflag, 0});
    }
    attempt(Reading{Way::anzplus});
    attempt(Reading{Way::anzminus});
    if (!found) return;
    Cause& u = newcause(p, false);
    u.kind = assumption;
    u.inferred = true;
    char howfar[64];
    fitreach(p, best, howfar, sizeof howfar);
    switch (best.reading.way) {
        case Way::withkeyword:
            u.off = u.from = tokenstart(p.z, 0);
            std::snprintf(u.text, sizeof u.text, tr("die Datei beginnt mit einer Zahl der "
                          "Hindernispunkte und einem Hindernisblock, doch ohne Schlüsselwort "
                          "liest der Betrachter sie als Kopf des Arms: fehlt das Schlüsselwort? "
                          "Mit »%s« davor %s"),
                          best.reading.hflag == 3
                              ? tr("mit_H._und_Distanz« oder »mit_H._und_Konvergenz-v")
                              : tr("mit_Hindernis« oder »periodisch_mit_Hindernis"),
                          howfar);
            return;
        case Way::withoutcount:
            u.off = u.from = d.hindoff;
            std::snprintf(u.text, sizeof u.text, tr("nach dem Schlüsselwort steht, was wie der Kopf "
                          "des Arms aussieht (anz tjmp dt tmax), der Betrachter liest hier aber "
                          "die Zahl der Hindernispunkte: fehlt sie? Mit »%d« in einer Zeile davor "
                          "%s"),
                          best.reading.hind, howfar);
            return;
        case Way::othercount: {
            int n = best.reading.hind;
            long long was = d.hind;
            long long diff = n > was ? n - was : was - n;
            u.off = u.from = d.hindoff;
            if (n > was)
                std::snprintf(u.text, sizeof u.text,
                              trn("der Hindernisblock hält %lld Punkt mehr, als "
                                  "die Zahl der Hindernispunkte sagt: mit »%d« statt »%lld« %s",
                                  "der Hindernisblock hält %lld Punkte mehr, als "
                                  "die Zahl der Hindernispunkte sagt: mit »%d« statt »%lld« %s",
                                  diff),
                              diff, n, was, howfar);
            else
                std::snprintf(u.text, sizeof u.text,
                              trn("die Zahl der Hindernispunkte sagt %lld Punkt "
                                  "mehr, als der Hindernisblock hält: mit »%d« statt »%lld« %s",
                                  "die Zahl der Hindernispunkte sagt %lld Punkte "
                                  "mehr, als der Hindernisblock hält: mit »%d« statt »%lld« %s",
                                  diff),
                              diff, n, was, howfar);
            return;
        }
        case Way::swappedlines:
            u.off = u.from = d.hindoff;
            std::snprintf(u.text, sizeof u.text, tr("hier steht, was wie der Kopf des Arms aussieht "
                          "(anz tjmp dt tmax), und danach die Zahl der Hindernispunkte: sind die "
                          "beiden Zeilen nach dem Schlüsselwort vertauscht? Erst kommt die Zahl, "
                          "dann der Kopf; so gelesen %s"),
                          howfar);
            return;
        default: {
            bool more = best.reading.way == Way::anzplus;
            int has = 0, want = 0;
            {
                Traj& tr = p.tr;  // (its name hides tr() only in here)
                tr.anz = int16_t(d.anz);
                tr.hflag = d.hflag;
                has = recordnumbers(tr);
                tr.anz = int16_t(best.anz);
                want = recordnumbers(tr);
            }
            u.off = d.anzoff;
            u.from = d.headerend;
            std::snprintf(u.text, sizeof u.text,
                          more ? tr("anz = %lld, doch jeder Datensatz hält %d Zahlen mehr als ein "
                                    "Datensatz mit diesem anz (%d statt %d): ist anz die Zahl der "
                                    "Punkte, also Glieder + 1? Mit anz = %lld %s")
                               : tr("anz = %lld, doch jeder Datensatz hält %d Zahlen weniger als "
                                    "ein Datensatz mit diesem anz (%d statt %d): zählt anz einen "
                                    "Punkt zu viel? Mit anz = %lld %s"),
                          static_cast<long long>(d.anz), std::abs(want - has), want, has,
                          static_cast<long long>(best.anz), howfar);
        }
    }
}

// The header's whole numbers written as a program writes every number
// (numpy's "3.0" or savetxt's "3.000000000000000000e+00"), or a byte-order
// mark before the first token: read without it, the file fits.
void headerassumptions(Check& p, const Pass& d) {
    static Pass h;
    bool bom = byteat(p.z, 0) == 0xEF && byteat(p.z, 1) == 0xBB && byteat(p.z, 2) == 0xBF;
    h = Pass{};
    h.reading = bom ? Reading{Way::withoutbom} : Reading{Way::wholeheader, d.hflag, d.dflag, 0};
    readpass(p, h);
    if (!fitsbetter(h, d)) return;
    Cause& u = newcause(p, true);
    u.kind = assumption;
    u.inferred = true;
    char howfar[64];
    fitreach(p, h, howfar, sizeof howfar);
    if (bom) {
        u.off = u.from = 0;
        std::snprintf(u.text, sizeof u.text, tr("die Datei beginnt mit einer Byte-Order-Mark (die "
                      "Bytes EF BB BF, wie sie manche Editoren und Pythons »utf-8-sig« "
                      "schreiben), die der Betrachter als Teil %s liest: ohne sie gespeichert %s"),
                      h.hflag != 0 ? tr("des Schlüsselworts") : tr("der ersten Zahl"), howfar);
        return;
    }
    const char* names[4];
    int n = 0;
    if (h.wholecount) names[n++] = tr("die Zahl der Hindernispunkte");
    if (h.wholeanz) names[n++] = "anz";
    if (h.wholetjmp) names[n++] = "tjmp";
    if (h.wholeflags) names[n++] = tr("die Verbindungsmarken der Hindernispunkte");
    // "a", "a und b", "a, b und c": the fields so written, in file order
    char fields[160] = "";
    for (int i = 0; i < n; i++) {
        const char* sep = i == 0 ? "" : i == n - 1 ? tr(" und ") : ", ";
        std::strncat(fields, sep, sizeof fields - std::strlen(fields) - 1);
        std::strncat(fields, names[i], sizeof fields - std::strlen(fields) - 1);
    }
    std::strncat(fields, n == 1 ? tr(" muss eine ganze Zahl") : tr(" müssen ganze Zahlen"),
                 sizeof fields - std::strlen(fields) - 1);
    u.off = u.from = h.wholeat;
    std::snprintf(u.text, sizeof u.text, tr("%s ohne Punkt und Exponent sein: »%.0f« statt »%s« "
                  "(mit numpy.savetxt ein Format %%d für sie); so geschrieben %s"), fields,
                  std::strtod(h.wholetext, nullptr), h.wholetext, howfar);
}

// Records that hold their angles before their points: read so, every
// record keeps the links of the start configuration. Then the start
// configuration is not to blame for what follows.
bool anglesfirstcheck(Check& p, const Pass& d) {
    if (!d.anglesfirst || !d.asreadvaries) return false;
    Cause& u = newcause(p, false);
    u.kind = recordorder;
    u.inferred = true;
    u.off = u.from = d.firstrecord;
    long long anz = d.anz;
    std::snprintf(u.text, sizeof u.text,
                  trn("die Datensätze halten ihre Winkel vor ihren Punkten: "
                      "so gelesen behält jedes Glied in dem %lld Datensatz die Länge aus der "
                      "Startkonfiguration. Das Format will in jedem Datensatz erst die %lld Punkte, "
                      "dann die %lld Winkel, dann die Kosten",
                      "die Datensätze halten ihre Winkel vor ihren Punkten: "
                      "so gelesen behält jedes Glied in allen %lld Datensätzen die Länge aus der "
                      "Startkonfiguration. Das Format will in jedem Datensatz erst die %lld Punkte, "
                      "dann die %lld Winkel, dann die Kosten",
                      d.records),
                  static_cast<long long>(d.records), anz, anz - 1);
    return true;
}

// The start configuration holds anz - 1 angles and then anz points. Read
// with the points first, its links may have the lengths of the records'
// arm where, read as it stands, they have not.
void swapcheck(Check& p, const Pass& d) {
    int anz = int(d.anz);
    if (anz < 2 || anz > MAXANZ || !d.startread || !d.record1read || d.nstart != 3 * anz - 1)
        return;
    Point swappedpoints[MAXANZ];
    for (int i = 0; i < anz; i++) {
        swappedpoints[i].x = d.startvalues[2 * i];
        swappedpoints[i].y = d.startvalues[2 * i + 1];
        swappedpoints[i].error = std::hypot(d.starterror[2 * i], d.starterror[2 * i + 1]);
    }
    bool asread = true, swappedfits = true;
    for (int j = 0; j + 1 < anz; j++) {
        asread = asread && samelength(d.startpoint, d.record1, j);
        swappedfits = swappedfits && samelength(swappedpoints, d.record1, j);
    }
    if (asread || !swappedfits) return;
    Cause& u = newcause(p, false);
    u.kind = swapped;
    u.inferred = true;
    u.off = u.from = d.startoff;
    u.to = d.record1end;
    u.span = N_("bis zum Ende von Datensatz 1");
    std::snprintf(u.text, sizeof u.text, tr("die Startkonfiguration passt nicht zum Arm der "
                  "Datensätze, wohl aber mit den Punkten vor den Winkeln gelesen: sind Winkel und "
                  "Punkte vertauscht? Erst kommen die %d Winkel, dann die %d Punkte"), anz - 1, anz);
}

// Many angles beyond -pi..pi, at least half of them, none beyond
// -360..360: written in degrees.
void degreecheck(Check& p, const Pass& d) {
    if (d.beyond < 3 || 2 * d.beyond < d.anglecount || d.maxabs > 360) return;
    Cause& u = newcause(p, false);
    u.kind = degrees;
    u.inferred = true;
    u.off = u.from = d.beyondat;
    u.kinds = bit(anglestrip) | bit(anglejump);
    u.span = N_("zu Winkeln");
    std::snprintf(u.text, sizeof u.text, tr("%s = %g liegt außerhalb von -pi bis pi wie %lld von "
                  "%lld Winkeln der Datei, doch keiner außerhalb von -360 bis 360: Winkel in Grad "
                  "statt im Bogenmaß?"), d.beyondname, d.beyondvalue,
                  static_cast<long long>(d.beyond), static_cast<long long>(d.anglecount));
}

// Of the candidates, in file order, those that do not follow from one
// before them become the causes.
void choosecauses(Check& p) {
    std::stable_sort(p.causes, p.causes + p.ncauses,
                     [](const Cause& a, const Cause& b) { return a.off < b.off; });
    int n = 0;
    for (int i = 0; i < p.ncauses; i++) {
        Cause& u = p.causes[i];
        bool follows = false;
        for (int k = 0; k < n; k++) {
            const Cause& a = p.causes[k];
            if (u.off >= a.from && u.off < a.to && (a.kinds & bit(u.kind))) follows = true;
        }
        if (!follows) p.causes[n++] = u;
    }
    p.ncauses = n;
}

}  // namespace checker

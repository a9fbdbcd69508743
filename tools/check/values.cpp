// What each conversion of the reader says: the header, the obstacle block,
// the start configuration and the records, and the conversions that fail.
#include <iterator>

#include "tools/check/check.h"

namespace checker {

// Turns the conversions of the reader into stored values and findings. Each one enters through
// seen, which locates its token and passes a failure to failedconversion and a good value, by its
// field, to headervalue, obstaclevalue, startvalue or recordvalue. These share the Pass behind
// p.l, whose tokenat must be set before a handler runs. Some state waits there for a later call:
// an x for its y, and the end of one number, by which tellglued judges the next. A pass for the
// digits leaves seen early and gathers the written precision, from which the rounding errors are
// computed.
static const char* fieldname(Field f) {
    switch (f) {
        case Field::count: return tr("die Zahl der Hindernispunkte");
        case Field::anz: return tr("anz (ganze Zahl)");
        case Field::tjmp: return tr("tjmp (ganze Zahl)");
        case Field::dt: return tr("dt (Zahl)");
        case Field::tmax: return tr("tmax (Zahl)");
        default: return tr("eine Zahl");
    }
}

// The section a value belongs to, for a message.
static const char* sectionname(Check& p, Field f, char* out, size_t cap) {
    switch (f) {
        case Field::keyword:
        case Field::count:
        case Field::anz:
        case Field::tjmp:
        case Field::dt:
        case Field::tmax: return tr("Kopf");
        case Field::hindx:
        case Field::hindy:
        case Field::verb: return tr("Hindernisblock");
        case Field::startangle:
        case Field::startx:
        case Field::starty: return tr("Startkonfiguration");
        default:
            std::snprintf(out, cap, tr("Datensatz %lld"), static_cast<long long>(p.l->records));
            return out;
    }
}

// The fields whose value is taken from s.integer. The messages in tellglued name exactly these
// four; a new whole-number field needs a branch there too, or it is called tjmp.
static bool integerfield(Field f) {
    return f == Field::count || f == Field::anz || f == Field::tjmp || f == Field::verb;
}

// A number glued to the one before it is read by the viewer as a number of
// its own, where the format asks for white space between the two. When the
// one before was read as a whole number, the rest of a number written with
// a point becomes the next value, and everything after it is shifted.
static void tellglued(Check& p) {
    Pass& l = *p.l;
    char t[40], wholetext[40], readtext[40];
    tokentext(p.z, l.tokenat, t, sizeof t);
    // Example: for anz written as 4.5 the reader takes 4, and the next token starts at the point,
    // so the message quotes 4.5, 4 and .5. After a number with a fraction, or before anything but
    // a point, the plain finding is enough.
    if (!l.gluedwhole || byteat(p.z, l.tokenat) != '.') {
        finding(p, glued, l.tokenat, "Zahl ohne Leerraum an die vorige angehängt: »%s« wird "
                "als eigene Zahl gelesen", t);
        return;
    }
    tokentext(p.z, l.gluedstart, wholetext, sizeof wholetext);
    excerpt(p.z, l.gluedstart, l.tokenat, readtext, sizeof readtext);
    char where[80];
    if (l.gluedfield == Field::verb)
        std::snprintf(where, sizeof where, tr("die Verbindungsmarke von Hindernispunkt %d"),
                      l.gluedindex + 1);
    else if (l.gluedfield == Field::count)
        std::snprintf(where, sizeof where, "%s", tr("die Zahl der Hindernispunkte"));
    else
        std::snprintf(where, sizeof where, "%s", l.gluedfield == Field::anz ? "anz" : "tjmp");
    turningpoint(p, wholepoint, l.tokenat, l.tokenat,
                 "»%s« ist keine ganze Zahl, wie sie %s sein muss: "
                 "der Betrachter liest »%s« und »%s« als nächste Zahl, alles danach ist um eine "
                 "Stelle verschoben",
                 wholetext, where, readtext, t);
}

// A token that is no number where one is due.
static void nonumber(Check& p, const Seen& s, bool wasglued) {
    Pass& l = *p.l;
    char t[40], what[64];
    tokentext(p.z, l.tokenat, t, sizeof t);
    bool atrecordstart = s.field == Field::x && s.index == 0;
    const char* where = sectionname(p, s.field, what, sizeof what);
    // For a field of a record `where` points into `what`, so rewriting the buffer changes both.
    // With four records begun, "Datensatz 4" becomes "Datensatz 5", the one that was due.
    if (atrecordstart)
        std::snprintf(what, sizeof what, tr("Datensatz %lld"), static_cast<long long>(l.records + 1));
    // A comma right behind the digits of a number and before more digits
    // is a decimal comma: the number before it is read, the rest is not.
    if (t[0] == ',' && wasglued && digit(byteat(p.z, l.tokenat + 1))) {
        char wholetext[40], readtext[40];
        tokentext(p.z, l.gluedstart, wholetext, sizeof wholetext);
        excerpt(p.z, l.gluedstart, l.tokenat, readtext, sizeof readtext);
        turningpoint(p, comma, l.tokenat, l.gluedstart, "%s: Dezimalkomma in »%s«: der Betrachter "
                     "liest »%s« und ab dem Komma nichts mehr, Zahlen schreiben sich mit "
                     "Dezimalpunkt", where, wholetext, readtext);
        return;
    }
    const char* hint = t[0] == ',' ? tr(" (Dezimalkomma statt Punkt?)") : "";
    // The header is recognised by its translated text, so this literal must stay the same as the
    // one sectionname returns.
    bool inheader = std::strcmp(where, tr("Kopf")) == 0;
    char word[80];
    if (inheader) std::snprintf(word, sizeof word, "%s", tr("Kopf nicht lesbar"));
    else if (atrecordstart) std::snprintf(word, sizeof word, tr("Beginn von %s"), what);
    else std::snprintf(word, sizeof word, "%s", where);
    // A position behind the start of the token means that the reader moved on although the
    // conversion failed, so reading continues there. Otherwise it stands still and the rest of the
    // data is lost to it.
    if (s.result.pos > l.tokenat && !atrecordstart)
        finding(p, notanumber, l.tokenat, "%s: »%s« ist keine vollständige Zahl: der Betrachter "
                "überliest sie und behält den Wert davor%s", word, t, hint);
    else
        finding(p, notanumber, l.tokenat, "%s: %s erwartet, gefunden »%s«%s; der Betrachter liest "
                "ab hier nichts mehr", word, inheader ? fieldname(s.field) : tr("eine Zahl"), t, hint);
}

// A conversion that failed. Where the reader stands still, or the data have
// ended, every later conversion fails at the same token: only the first one
// is told.
static void failedconversion(Check& p, const Seen& s, bool wasglued) {
    Pass& l = *p.l;
    // Set before the early returns, so that failures which are not told count as well. The first
    // number of the next record clears it.
    l.broken = true;
    if (s.field == Field::keyword) return;  // an empty file: the header tells it
    // If hindx fails at a word and the reader stays there, hindy fails with the same tokenat and
    // returns here without a second message.
    if (l.failat == l.tokenat) return;
    l.failat = l.tokenat;
    bool atend = s.result.status == ScanStatus::end;
    if (atend) l.endat = l.tokenat;
    bool inrecord = s.field >= Field::x;
    bool atrecordstart = s.field == Field::x && s.index == 0;
    if (atrecordstart && atend) return;  // the records end here, as they should
    if (!atend) {
        nonumber(p, s, wasglued);
        return;
    }
    // The finding points at the start of the record, not at the end of the data, and counts the
    // numbers that were really converted.
    if (inrecord) {
        finding(p, cutshort, l.recordat, "Datensatz %lld bricht ab: nur %lld von %d Zahlen vor dem "
                "Ende der Daten", static_cast<long long>(l.records),
                static_cast<long long>(l.numbersread), recordnumbers(p.tr));
        return;
    }
    switch (s.field) {
        case Field::hindx:
        case Field::hindy:
        case Field::verb:
            // The index starts at 0, so it is also the number of complete points: data that end at
            // the x or y of index 3 leave three whole points. The same holds for the angles and
            // points of the start configuration below.
            finding(p, cutshort, l.tokenat, "Hindernisblock endet nach %d von %lld Punkten",
                    s.index, static_cast<long long>(p.tr.hind));
            return;
        case Field::startangle:
            finding(p, cutshort, l.tokenat, "Startkonfiguration endet nach %d von %lld Winkeln",
                    s.index, static_cast<long long>(p.tr.anz - 1));
            return;
        case Field::startx:
        case Field::starty:
            finding(p, cutshort, l.tokenat, "Startkonfiguration endet nach %d von %lld Punkten",
                    s.index, static_cast<long long>(p.tr.anz));
            return;
        default:
            finding(p, cutshort, l.tokenat, "Datei endet im Kopf: %s fehlt", fieldname(s.field));
    }
}

static void headervalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    int64_t v = s.integer;
    switch (s.field) {
        case Field::count:
            // The value is stored before it is checked, so a count above MAXHIND stays in l.hind
            // as the file gives it. A negative one is replaced by 0 below, since the viewer then
            // reads no points.
            l.hind = v;
            l.hindoff = l.tokenat;
            if (v > MAXHIND)
                finding(p, header, l.tokenat, "%lld Hindernispunkte, höchstens %d: der Betrachter "
                        "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXHIND);
            if (v < 0) {
                finding(p, header, l.tokenat, "negative Zahl der Hindernispunkte %lld: der "
                        "Betrachter liest keinen", static_cast<long long>(v));
                l.hind = 0;
            }
            return;
        case Field::anz:
            l.anz = v;
            l.anzoff = l.tokenat;
            if (v > MAXANZ)
                finding(p, header, l.tokenat, "%lld Punkte des Arms, höchstens %d: der Betrachter "
                        "bricht mit einer Fehlermeldung ab", static_cast<long long>(v), MAXANZ);
            if (v < 1)
                finding(p, header, l.tokenat, "anz = %lld, der Arm braucht mindestens einen Punkt: "
                        "der Betrachter liest nichts weiter", static_cast<long long>(v));
            return;
        case Field::tjmp:
            l.tjmp = v;
            // The range is tested before the sign, so that a value such as -3000000000 gets one
            // finding and not two.
            if (v < INT32_MIN || v > INT32_MAX)
                finding(p, header, l.tokenat, "tjmp = %lld passt nicht in 32 Bit",
                        static_cast<long long>(v));
            else if (v <= 0)
                finding(p, header, l.tokenat, "tjmp = %lld ist nicht positiv: die Zeit läuft nicht "
                        "vorwärts", static_cast<long long>(v));
            return;
        case Field::dt:
            l.dt = s.real;
            if (!std::isfinite(l.dt) || !(l.dt > 0))
                finding(p, header, l.tokenat,
                        "dt = %g ist keine positive Zahl: die Zeit läuft nicht "
                        "vorwärts",
                        l.dt);
            return;
        default:  // tmax, the last of the header
            l.tmax = s.real;
            if (!std::isfinite(l.tmax) || !(l.tmax > 0))
                finding(p, header, l.tokenat,
                        "tmax = %g ist keine positive Zahl: die Zeitachse hat "
                        "keinen Maßstab",
                        l.tmax);
            // Set even when tmax itself is refused: what counts is that the last field was
            // converted and the position behind it is known.
            l.headerread = true;
            l.headerend = s.result.pos;
            l.headerline = endsline(p.z, s.result.pos);
    }
}

static void obstaclevalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    // The x waits in l.hindx until its y arrives, and the pair is reported at the offset of the x.
    // If the x is not finite, the y is not checked, so that a broken point is told once.
    if (s.field == Field::hindx) {
        l.hindx = s.real;
        l.hindxoff = l.tokenat;
        finitevalue(p, s.real);
    } else if (s.field == Field::hindy) {
        if (std::isfinite(l.hindx) && finitevalue(p, s.real))
            pointvalue(p, ValueName{N_("Hindernispunkt"), 0, s.index + 1}, l.hindx, s.real,
                       l.hindxoff);
    } else if (s.integer < INT16_MIN || s.integer > INT16_MAX) {
        finding(p, header, l.tokenat, "Verbindungsmarke %lld von Hindernispunkt %d passt nicht in "
                "16 Bit", static_cast<long long>(s.integer), s.index + 1);
    }
}

static void startvalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    if (l.nstart == 0) l.startoff = l.tokenat;
    // A start configuration has anz - 1 angles and 2 * anz coordinates, 11 values for anz = 4, so
    // 3 * MAXANZ places suffice for a permitted anz. The counter runs on past the bound, so it
    // must be checked before it serves as an index.
    if (l.nstart < 3 * MAXANZ) {
        l.startvalues[l.nstart] = s.real;
        l.starterror[l.nstart] = roundingerror(p.z, l.tokenat, l.digits);
    }
    l.nstart++;
    if (s.field == Field::startangle) {
        // Seeds the comparison in recordvalue: a jump in the first record is measured against the
        // start configuration.
        l.previous[s.index] = s.real;
        anglevalue(p, ValueName{N_("Startwinkel"), 0, s.index + 1}, s.real);
        return;
    }
    Point& q = l.startpoint[s.index];
    if (s.field == Field::startx) {
        q.x = s.real;
        q.off = l.tokenat;
        q.error = roundingerror(p.z, l.tokenat, l.digits);
        finitevalue(p, s.real);
        return;
    }
    q.y = s.real;
    // Until now q.error held the error of x alone. Both are joined as the legs of a right
    // triangle: 0.003 and 0.004 give 0.005 for the point.
    double fx = q.error;
    q.error = std::hypot(fx, roundingerror(p.z, l.tokenat, l.digits));
    if (std::isfinite(q.x) && finitevalue(p, s.real))
        pointvalue(p, ValueName{N_("Startpunkt"), 0, s.index + 1}, q.x, q.y, q.off);
}

static void recordvalue(Check& p, const Seen& s) {
    Pass& l = *p.l;
    char what[64];
    // The state of the record before is reset here and the count raised first, because the
    // messages and the tests for the first record below use l.records.
    if (s.field == Field::x && s.index == 0) {
        // The first number of a record: the record begins.
        l.records++;
        l.recordat = l.tokenat;
        l.recordfrom = s.from;
        l.numbersread = 0;
        l.recordodd = never;
        l.hasmeasure = false;
        l.broken = false;
        l.tlast = l.t;
        timevalue(p, l.t, l.tokenat);
    }
    // Numbers beyond the array are counted but not stored, so numbersread can exceed the number of
    // valid entries.
    if (l.numbersread < int64_t(std::size(l.recordvalues))) {
        l.recordvalues[l.numbersread] = s.real;
        l.recordoffs[l.numbersread] = l.tokenat;
    }
    l.numbersread++;
    switch (s.field) {
        case Field::x: {
            Point& q = l.points[s.index];
            q.x = s.real;
            q.off = l.tokenat;
            q.error = roundingerror(p.z, l.tokenat, l.digits);
            finitevalue(p, s.real);
            return;
        }
        case Field::y: {
            Point& q = l.points[s.index];
            q.y = s.real;
            double fx = q.error;
            q.error = std::hypot(fx, roundingerror(p.z, l.tokenat, l.digits));
            // The link is checked at the y, when both coordinates are known, and only if both are
            // finite.
            if (std::isfinite(q.x) && finitevalue(p, s.real)) {
                pointvalue(p, ValueName{N_("Punkt"), l.records, s.index + 1}, q.x, q.y, q.off);
                checklink(p, s.index);
            }
            return;
        }
        case Field::angle: {
            ValueName name{N_("Winkel"), l.records, s.index + 1};
            anglevalue(p, name, s.real);
            double dw = s.real - l.previous[s.index];
            // The square covers both directions: from 3.0 to -3.0 is -6, and 36 is above pi * pi,
            // about 9.87; from 1.0 to -2.0 is -3, and 9 stays below. A difference that is not
            // finite is no jump.
            if (std::isfinite(dw) && dw * dw >= pi * pi)
                finding(p, anglejump, l.tokenat, "%s springt um %g (pi oder mehr): der Betrachter "
                        "zeichnet hier keine Linie", namevalue(name, what, sizeof what), dw);
            l.previous[s.index] = s.real;
            return;
        }
        case Field::cost:
            l.lastcost = s.real;
            if (l.records == 1) l.firstcost = s.real;
            // The first record seeds the minimum. The strict comparison keeps the earliest of
            // equal costs: 0.9, 0.5, 0.5 gives record 2.
            if (l.records == 1 || s.real < l.mincost) {
                l.mincost = s.real;
                l.mincostrecord = l.records;
            }
            costvalue(p, s.real);
            return;
        default:
            // Cleared at the start of each record, so it tells whether this record has brought its
            // measure yet.
            l.hasmeasure = true;
            l.lastmeasure = s.real;
            if (l.records == 1 || s.real < l.minmeasure) l.minmeasure = s.real;
            measurevalue(p, s.real);
    }
}

// The reader tells of one conversion.
void seen(void* ctx, const Seen& s) {
    Check& p = *static_cast<Check*>(ctx);
    Pass& l = *p.l;
    l.tokenat = tokenstart(p.z, s.from);
    l.stop = s.result.pos;
    // Taken over and cleared before any return, so that a failed conversion leaves no glue behind
    // for the one after it.
    bool wasglued = l.glues;
    l.glues = false;
    bool ok = s.result.status == ScanStatus::ok;
    bool inrecord = s.field >= Field::x;
    if (l.purpose == Purpose::digits) {
        // The digits of the numbers of the arm tell how the file was written.
        if (ok && s.field >= Field::startangle) {
            Notation nt = notation(p.z, l.tokenat);
            if (nt.decimal) l.digits = std::max(l.digits, nt.sig);
        }
        return;
    }
    if (!ok) {
        failedconversion(p, s, wasglued);
        return;
    }
    if (s.field == Field::keyword) {
        l.wordlength = s.integer;
        return;
    }
    // Must come before the glued fields are overwritten below, since the message needs the start,
    // field and index of the previous number.
    if (wasglued) tellglued(p);
    int c = byteat(p.z, s.result.pos);
    // A number is glued when a byte follows it directly that is neither white space nor CTRLZ. The
    // end of the data, where byteat gives a negative value, does not count.
    l.glues = c >= 0 && c != CTRLZ && !iswhite(c);
    l.gluedwhole = integerfield(s.field);
    l.gluedfield = s.field;
    l.gluedindex = s.index;
    l.gluedstart = l.tokenat;
    // The tests run from the last section to the first and rely on the order of Field: header,
    // obstacle, start, record. A field added out of that order would reach the wrong handler.
    if (inrecord) recordvalue(p, s);
    else if (s.field >= Field::startangle) startvalue(p, s);
    else if (s.field >= Field::hindx) obstaclevalue(p, s);
    else headervalue(p, s);
}

}  // namespace checker

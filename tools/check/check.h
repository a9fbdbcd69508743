// The shared state of armplot-check: the window onto the file's bytes, the
// kinds of findings and the causes they follow from, one reading of the
// file (a pass) and the check of one file, and the functions each part of
// the checker offers the others.
//
// The checker walks no file format of its own: it calls the reader's
// operations (readhead, readhind, readstart, readrecord) and is told of each
// conversion they make, what value it was for and where it stood. A plain
// window onto the same bytes tells what stands between and behind tokens
// and counts lines, lazily, only as far as a finding or the record layout
// needs. Both hold one fixed buffer, so a file of any size is checked in
// constant memory.
//
// A mistake that shifts the reading of everything after it (a count, a
// number too many or too few, a swapped block) makes most later findings
// mere consequences. So the file is read more than once: a first reading
// finds the trouble, readings with a count or a keyword changed tell what
// makes the file fit, and the reading that reports names the cause first
// and only counts what follows from it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "trajectory/format.h"
#include "trajectory/traj.h"
#include "trajectory/writer.h"
#include "plot/mapping.h"
#include "viewer/console.h"

namespace checker {

constexpr int64_t never = INT64_MAX;  // an offset that never comes: nothing happened

inline bool digit(int c) { return c >= '0' && c <= '9'; }

// ---- the window onto the file's bytes ----

struct ByteView {
    int fd = -1;
    int64_t base = 0;       // offset of buf[0]
    int32_t len = 0;        // bytes in buf
    int64_t countedto = 0;  // lines are counted up to here
    int64_t lines = 0;      // line ends before countedto
    int64_t lastend = -1;   // offset of the last of them
    char buf[1 << 16];
};

// Brings offset off into the window; false at the end of the file.
bool fetch(ByteView& z, int64_t off);

// The byte at offset off, -1 behind the end of the file.
inline int byteat(ByteView& z, int64_t off) {
    if (off >= z.base && off < z.base + z.len)
        return static_cast<unsigned char>(z.buf[off - z.base]);
    return fetch(z, off) ? static_cast<unsigned char>(z.buf[0]) : -1;
}

struct Place {
    int64_t line, column;
};

// How a number is written: its significant digits, whether it has a point
// or an exponent, and the power of ten of its last digit.
struct Notation {
    int sig = 0;
    bool decimal = false;
    bool whole = false;  // nothing but zeros behind the point, no exponent ("2.0")
    int64_t lastpower = 0;
};

bool haslineend(ByteView& z, int64_t from, int64_t to);
int64_t tokenstart(ByteView& z, int64_t from);
bool endsline(ByteView& z, int64_t off);
Place placeof(ByteView& z, int64_t off);
void excerpt(ByteView& z, int64_t from, int64_t to, char* out, size_t cap);
void tokentext(ByteView& z, int64_t off, char* out, size_t cap);
int64_t tokensonline(ByteView& z, int64_t off);
Notation notation(ByteView& z, int64_t off);
double roundingerror(ByteView& z, int64_t off, int digits);

// ---- findings ----

enum Kind : int8_t {
    keywordslip,   // no keyword, but one was perhaps meant
    assumption,    // read with another count or a keyword, the whole file fits
    header,        // header or counts
    cutshort,      // a section or record ends early
    notanumber,    // a token that is not a number
    comma,         // a decimal comma
    wholepoint,    // a whole number written with a point
    glued,         // a number glued to the one before
    infinite,      // a number beyond the range of double
    offscreen,     // a point outside the screen
    anglestrip,    // an angle outside the strip
    anglejump,     // an angle jump of pi or more
    coststrip,     // a cost outside the strip
    measurestrip,  // a measure outside the strip
    pasttmax,      // records past tmax
    linefit,       // a line with a number too many or too few
    swapped,       // the blocks of the start configuration swapped
    degrees,       // angles in degrees
    rigid,         // a link that changes its length
    ctrlz,         // data behind a Ctrl-Z
    recordorder,   // records with their angles before their points
    kindcount
};

constexpr uint32_t bit(Kind a) { return uint32_t(1) << a; }
constexpr uint32_t allkinds = ~uint32_t(0);

// Findings of one kind beyond this many are only counted: most of them are
// the consequence of the first.
constexpr int64_t showlimit[kindcount] = {1,  1,  10, 1,  1, 1, 1, 10, 10, 10, 10,
                                          10, 10, 10, 1, 1, 1, 1, 1,  1,  1};

// What breaks the reading or the arm: where it first happens, the reading
// goes astray. Readings with a count or a keyword changed are compared by
// it.
constexpr uint32_t derailing =
    bit(cutshort) | bit(notanumber) | bit(comma) | bit(wholepoint) | bit(linefit) | bit(rigid);

// Findings about the values of a record: where the first of them stands,
// a record with a number too many or too few first goes wrong.
constexpr uint32_t suspicious = bit(infinite) | bit(offscreen) | bit(anglestrip) | bit(anglejump) |
                                bit(coststrip) | bit(measurestrip) | bit(rigid);

// Findings that shift the reading of everything after them.
constexpr uint32_t turningpoints = bit(keywordslip) | bit(comma) | bit(wholepoint) | bit(linefit);

// A finding that other findings follow from: it is shown first, and the
// findings of the kinds in kinds in [from, to) are only counted.
struct Cause {
    Kind kind = keywordslip;
    int64_t off = 0;
    int64_t from = 0, to = never;
    uint32_t kinds = allkinds;
    const char* span = N_("von hier an");  // names [from, to) in the line of consequences
    int64_t consequences = 0;
    bool inferred = false;  // found by comparing readings: no reading reports it by itself
    char text[512] = {};
};

// A finding as it is shown.
struct Note {
    int64_t off;
    int8_t kind;
    char text[320];
};

// ---- how a file is read ----

enum class Way : int8_t {
    viewer,        // as the viewer reads it
    anzplus,       // with anz one more
    anzminus,      // with anz one less
    withkeyword,   // as if a keyword stood before it
    withoutcount,  // as if no obstacle count stood after the keyword
    othercount,    // with another obstacle count
    swappedlines,  // the header of the arm before the obstacle count
    wholeheader,   // the header's whole numbers written with a point or exponent
    withoutbom     // the file without the byte-order mark it begins with
};

struct Reading {
    Way way = Way::viewer;
    int8_t hflag = 0;  // withkeyword, withoutcount: the mode
    int16_t dflag = 0;
    int16_t hind = 0;  // withoutcount, othercount: the obstacle points
};

enum class Purpose : int8_t {
    digits,  // only learn how many digits the numbers carry
    test,    // run every test, show nothing
    report   // collect what is shown
};

struct Point {
    double x = 0, y = 0;
    double error = 0;  // how far the written point may lie from the real one
    int64_t off = -1;  // where its x stands
};

// One reading of the file: what it says and what was found.
struct Pass {
    Reading reading;
    Purpose purpose = Purpose::test;
    // what the file says, as read
    int8_t hflag = 0;
    int16_t dflag = 0;
    int64_t hind = 0, anz = 0, tjmp = 0;
    double dt = 0, tmax = 0;
    int64_t wordlength = 0;   // the first token's length
    int64_t anzoff = -1;      // where anz stands
    int64_t hindoff = -1;     // where the obstacle count stands
    bool headerread = false;  // the header was read to its end
    int64_t headerend = 0;    // stream position behind the header
    bool headerline = false;  // the header ends its line
    bool unfit = false;       // the reading cannot be made
    // the conversion just made: where its token begins and where it stopped
    int64_t tokenat = 0, stop = 0;
    bool glues = false;       // the last number runs on into the next token
    bool gluedwhole = false;  // ... and it was read as a whole number
    Field gluedfield = Field::keyword;
    int gluedindex = 0;
    int64_t gluedstart = 0;
    int64_t failat = -1;  // where the last failed conversion stood
    int64_t endat = -1;   // where the data ended
    bool broken = false;  // a conversion failed in the current section
    // obstacle block
    double hindx = 0;  // x of the obstacle point being read
    int64_t hindxoff = 0;
    // start configuration
    int64_t startoff = -1;
    int nstart = 0;
    double startvalues[3 * MAXANZ] = {};  // its numbers in file order
    double starterror[3 * MAXANZ] = {};
    Point startpoint[MAXANZ];
    bool startread = false;
    // records
    int64_t records = 0;
    // where the record's first token and its conversion begin
    int64_t recordat = 0, recordfrom = 0;
    int64_t numbersread = 0;    // numbers of the record read
    int64_t recordodd = never;  // where the first value of the record looks wrong
    bool hasmeasure = false;
    double t = 0, tlast = 0;
    Point points[MAXANZ];
    double previous[MAXANZ] = {};  // the angles before, for the jumps
    Point record1[MAXANZ];
    int64_t record1end = 0;
    bool record1read = false;
    // layout
    bool linewise = false;   // the first record stood on lines of its own
    bool oneline = false;    // ... on one line
    bool layoutoff = false;  // the layout is no longer followed
    bool rigidtold = false;
    // A first record that misses its line is told only when the reading
    // then goes astray: else its lines are merely laid out otherwise.
    bool suspect = false;
    int64_t suspectat = 0, suspectfrom = 0;
    char suspecttext[200] = {};
    bool rigidtested = false;  // a link of some length was held against the start
    // The numbers of the current record in file order and where they
    // stand, to hold its points against the start configuration also as
    // if its angles came first.
    double recordvalues[3 * MAXANZ + 1] = {};
    int64_t recordoffs[3 * MAXANZ + 1] = {};
    bool anglesfirst = false;   // every record so far fits with its angles first
    bool asreadvaries = false;  // ... and, read as it stands, a link changes between records
    int64_t firstrecord = -1;   // where the first record stands
    // wholeheader: where the first whole number written otherwise stands,
    // how it is written, and which fields are so written
    int64_t wholeat = -1;
    char wholetext[40] = {};
    bool wholecount = false, wholeanz = false, wholetjmp = false, wholeflags = false;
    // the figures of a table row, over the complete records as read
    double firsttime = 0, firstcost = 0, lastcost = 0, mincost = 0;
    int64_t mincostrecord = 0;
    double lastmeasure = 0, minmeasure = 0;
    double tippath = 0;        // from the start configuration's tip through each record's
    double maxlinkchange = 0;  // the largest difference of a link's length to the start
    Point lasttip;
    // angles
    int64_t anglecount = 0, beyond = 0;
    double maxabs = 0;
    int64_t beyondat = -1;
    double beyondvalue = 0;
    char beyondname[64] = {};
    // findings
    int64_t derail = never;    // where the reading first goes astray
    int64_t cleanrecords = 0;  // complete records before that
    int64_t findings = 0, hidden = 0;
    int64_t perkind[kindcount] = {};
    int digits = 0;  // the most significant digits a number shows
};

struct Check {
    const char* name = nullptr;
    Traj tr;
    Watch watch{};
    ByteView z;
    Pass* l = nullptr;
    int digits = 0;
    bool all = false;    // every finding is shown, none only counted
    bool table = false;  // one row of figures instead of the findings
    Cause causes[16];
    int ncauses = 0;
    Note notes[128];
    int nnotes = 0;
    int nextcause = 0;  // the first cause not yet printed
};

// A finding at the token that begins at offset off.
void finding(Check& p, Kind kind, int64_t off, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A finding after which the reading is shifted from offset from on.
void turningpoint(Check& p, Kind kind, int64_t off, int64_t from, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---- the keyword ----

const char* modename(int8_t hflag, int16_t dflag);
void keywordform(const char* word, int8_t& hflag, int16_t& dflag);
void nearkeyword(Check& p, const char* word, size_t wordlen);

// ---- where values land on the screen ----

// Names a value in a message, "Datensatz 17: Punkt 3" or "Startwinkel 2";
// the text is made only for a finding.
struct ValueName {
    const char* word;
    int64_t record;  // record from 1, 0 outside the records
    int64_t number;
};

const char* namevalue(const ValueName& n, char* out, size_t cap);
bool finitevalue(Check& p, double v);
void pointvalue(Check& p, const ValueName& what, double x, double y, int64_t off);
void anglevalue(Check& p, const ValueName& what, double a);
void costvalue(Check& p, double k);
void measurevalue(Check& p, double s);
void timevalue(Check& p, double t, int64_t off);

// ---- the rigid arm ----

bool samelength(const Point* a, const Point* b, int j);
void checkorder(Check& p);
void checklink(Check& p, int i);

// ---- what a conversion says ----

void seen(void* ctx, const Seen& s);

// ---- the layout in lines ----

void sectionend(Pass& l, ByteView& z);
void recordend(Check& p);
void afterctrlz(Check& p);

// ---- one reading ----

void readpass(Check& p, Pass& l);

// ---- what the first reading's trouble comes from ----

void tryassumptions(Check& p, const Pass& d);
void headerassumptions(Check& p, const Pass& d);
bool anglesfirstcheck(Check& p, const Pass& d);
void swapcheck(Check& p, const Pass& d);
void degreecheck(Check& p, const Pass& d);
void choosecauses(Check& p);

// ---- the report ----

void printnotes(Check& p, bool atend);
void recordfigures(Check& p);
void printtablehead();
int checkfile(const char* name, bool all, bool table);

// The same check for another program (the Python package): the status
// checkfile would give and the first line of its report, nothing printed.
// Not for two threads at once.
int checkfirst(const char* name, std::string& first);

}  // namespace checker

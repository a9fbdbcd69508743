// The trajectory state and the operations that read a trajectory record file:
// keyword, obstacle count and header, obstacle block, start configuration and
// one record at a time. The file is never held in memory as a whole.
//
// The records are read a whole record at a time where its numbers lie in
// the stream's buffer as whole reals (scan.h), and on a machine with several
// cores worker threads read them ahead from the first record on (ahead.h).
// Either way the values, the results and the positions are exactly those of
// reading number by number.
#pragma once
#include <cstdint>

#include "trajectory/ahead.h"
#include "trajectory/format.h"
#include "trajectory/stream.h"

// Values of tokens of the stream's buffer converted ahead of the records
// that take them (traj.cpp).
struct TokenBatch {
    static constexpr int32_t SIZE = 512;
    double vals[SIZE];
    int32_t ends[SIZE];    // buffer index behind each token
    int32_t n = 0;         // values in the batch
    int32_t next = 0;      // the next value to take
    uint64_t filling = 0;  // the filling of the stream's buffer they come from
    int32_t cur = -1;      // where the stream stands after the last value taken
    // Where most tokens of a batch went the general way (exponents, long
    // digit strings), reading number by number is quicker: so many records
    // are read that way before the next batch, and twice as many after the
    // next such batch, up to PAUSEMAX.
    static constexpr int32_t PAUSEMIN = 16, PAUSEMAX = 4096;
    int32_t pause = 0;
    int32_t pausenext = PAUSEMIN;
};

struct Traj {
    double ort[MAXANZ][2] = {};         // points of the current record
    double winkel[MAXANZ - 1] = {};     // joint angles of the current record
    double ortalt[MAXANZ][2] = {};      // points of the previous record
    double winkelalt[MAXANZ - 1] = {};  // joint angles of the previous record
    double hindp[MAXHIND + 1][2] = {};  // obstacle points, last one a copy of point 0
    int16_t verb[MAXHIND] = {};         // connect flag of each obstacle point
    char string[40] = {};               // first token of the file
    double kosten = 0;                  // cost value of the current record
    double singul = 0;                  // measure of the current record (mode 3)
    double dt = 0;                      // length of one time step
    double tmax = 0;                    // time at the right edge of the plot strip
    int32_t tjmp = 0;                   // time steps from one record to the next
    int16_t anz = 0;                    // points of the arm, 0 when below range
    int16_t hind = 0;                   // obstacle points, 0 when below range
    int8_t hflag = 0;                   // file mode 0..3 from the keyword (MODE_*)
    int16_t dflag = 0;                  // 1 when the mode-3 measure is a distance

    Stream robodat;   // the open file
    int64_t rpos = 0; // where the first record begins

    TokenBatch batch;      // values of the buffer's next tokens
    AheadHandle ahead;     // the records read ahead, when it runs
    bool aheadok = false;  // the next record may start reading ahead
    int64_t aheadpos = 0;  // where reading ahead left the stream

    struct Watch* watch = nullptr;  // told of every conversion, for a tool that checks a file
};

enum class OpenResult { ok, cannotopen, bufferrefused };
enum class HeadResult { ok, toomanyobstacles, toomanyjoints };

OpenResult opendat(Traj& tr, const char* name);
void closedat(Traj& tr);
HeadResult readhead(Traj& tr);
void readhind(Traj& tr);
void readstart(Traj& tr);
void markpos(Traj& tr);
bool readrecord(Traj& tr);  // false: end of data
void restorepos(Traj& tr);
void readcyclic(Traj& tr);
void rereadhead(Traj& tr);

// ---- following the reading ----
// A tool that checks a file (armplot-check) sets Traj::watch and then calls
// the operations above: it is told of every conversion they make, which
// value it was for, where it began and ended and how it came out, so that
// it learns the layout of the file from the reader itself.

// The value a conversion was made for.
enum class Field : int8_t {
    keyword,             // the first token
    count,               // the obstacle count
    anz, tjmp, dt, tmax, // the header
    hindx, hindy, verb,  // an obstacle point and its connect flag
    startangle,          // a joint angle of the start configuration
    startx, starty,      // a point of the start configuration
    x, y,                // a point of a record
    angle,               // a joint angle of a record
    cost, measure        // the cost value and the measure of a record
};

struct Seen {
    Field field;
    int index;         // point or angle from 0; 0 for single values
    int64_t from;      // stream position where the conversion began
    ScanResult result; // where it stopped and how
    double real;       // a real as read (unchanged target when it failed)
    int64_t integer;   // an integer as read, before narrowing; the keyword's full length
};

struct Watch {
    void (*seen)(void* ctx, const Seen& seen);
    void* ctx;
};

// How many numbers one record holds for the arm and mode read by readhead.
int recordnumbers(const Traj& tr);
// The obstacle count and the header on their own, read from where the
// stream stands, for a tool that tries how a file reads with a keyword or
// a count put in. Each returns its count as read, before narrowing.
int64_t readobstaclecount(Traj& tr);
int64_t readarmheader(Traj& tr);

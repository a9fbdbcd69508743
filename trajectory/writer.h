// Writing a trajectory record file: keyword, obstacle count, header, obstacle
// block, start configuration and records, in the order the reader expects.
// Numbers go out in their shortest round-trip form, so that reading the file
// back yields exactly the doubles that were written. The writer buffers a
// fixed amount of text and hands it on to a FILE* or to a sink function;
// memory use does not grow with the number of records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The five forms of the file, by their keyword, in the order of the
// reader's table of forms.
enum class Form {
    ohne,        // no keyword: no obstacle, no measure
    hindernis,   // mit_Hindernis
    periodisch,  // periodisch_mit_Hindernis
    konvergenz,  // mit_H._und_Konvergenz-v (records end with a convergence value)
    distanz      // mit_H._und_Distanz (records end with a distance)
};

// Receives the written text; returns false when it could not take it.
using Sink = bool (*)(void* ctx, const char* data, size_t len);

// Which section the writer expects next.
enum class Stage { head, hind, start, records, closed };

struct Writer {
    FILE* file = nullptr;     // target when sink is null
    Sink sink = nullptr;      // target when set
    void* ctx = nullptr;      // handed to sink
    Form form = Form::ohne;
    Stage stage = Stage::head;
    int16_t anz = 0;          // points of the arm, from the header
    int16_t hind = 0;         // obstacle points announced in the header
    int16_t hindgeschrieben = 0;  // obstacle points written so far
    int64_t saetze = 0;       // records written
    bool failed = false;      // set by the first error; later calls do nothing
    char fehler[160] = {};    // the first error, in words
    size_t len = 0;           // bytes waiting in buf
    char buf[16384];          // text not yet handed on
};

// Start writing to an open stream or to a sink. The writer never closes the
// stream; writeclose flushes it.
void writeopen(Writer& w, FILE* file);
void writeopen(Writer& w, Sink sink, void* ctx);

// Keyword (none for Form::ohne), obstacle count (keyword forms only) and the
// header anz, tjmp, dt, tmax. anz 1..MAXANZ, hind 0..MAXHIND (0 in Form::ohne),
// tmax > 0, dt finite.
bool writehead(Writer& w, Form form, int anz, int hind, int32_t tjmp, double dt,
               double tmax);

// One obstacle point with its connect flag (nonzero joins it to the next one).
bool writehindpoint(Writer& w, double x, double y, int verb);

// The start configuration: nwinkel joint angles, then nort points.
bool writestart(Writer& w, const double* winkel, int nwinkel,
                const double (*ort)[2], int nort);

// One record: nort points, nwinkel joint angles, the cost value and, in the
// two measure forms only, the measure (singul null when there is none).
bool writerecord(Writer& w, const double (*ort)[2], int nort,
                 const double* winkel, int nwinkel, double kosten,
                 const double* singul);

// Hand on what is buffered and flush the stream; reports any earlier error
// and any failure of the stream. The writer takes no more data afterwards.
bool writeclose(Writer& w);

// The keyword of a form, "" for Form::ohne.
const char* formkeyword(Form form);
// Whether records of the form end with a measure.
bool formhatmass(Form form);

// The writer library: writes a trajectory record file from a C++ program
// (an optimiser, a simulation) section by section, in the order the reader
// expects: keyword, obstacle count and header, obstacle points, start
// configuration, records. Numbers go out in their shortest round-trip form,
// so that reading the file back yields exactly the doubles that were
// written. Installed as <armplot/writer.h>; CMake projects link
// armplot::writer.
//
// By default each call hands its text on before it returns (one write per
// record), so a viewer that follows the file sees every record as soon as
// it is written. A writer made with Buffering::bulk collects the text in a
// fixed buffer and hands it on when the buffer is full, at flush() and at
// close(). Memory use never grows with the number of records.
//
// Every mistake the file could not hold (a count out of range, a record of
// the wrong size, a number that is not finite, a call out of order) throws
// armplot::Error with a message, before anything of that call is written:
// the file stays readable and the writer may go on. A failed write to the
// file also throws; the writer then takes nothing more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

namespace armplot {

// The five forms of the file, in the order of the reader's table of forms.
enum class Form {
    plain,        // no keyword: no obstacle, no measure
    obstacle,     // mit_Hindernis
    periodic,     // periodisch_mit_Hindernis: the motion repeats
    convergence,  // mit_H._und_Konvergenz-v: records end with a convergence value
    distance      // mit_H._und_Distanz: records end with a distance
};

// A point of the arm or of the obstacle.
struct Point {
    double x, y;
};

// What a writer throws; what() is the message, in German like the programs.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When the text reaches the file.
enum class Buffering {
    each_record,  // every call writes its text before it returns
    bulk          // in pieces of the buffer's size, at flush() and at close()
};

class Writer {
public:
    // Creates (or empties) the file at path. Throws Error if it cannot.
    explicit Writer(const char* path, Buffering buffering = Buffering::each_record);
    explicit Writer(const std::string& path, Buffering buffering = Buffering::each_record);
    // Writes to an open stream, which the writer flushes but never closes.
    explicit Writer(std::FILE* stream, Buffering buffering = Buffering::each_record);
    // Closes as close() does, but without throwing: call close() to learn
    // whether everything was written.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Keyword (none for Form::plain), obstacle count (keyword forms only)
    // and the header: points of the arm 1..50, obstacle points 0..50 (0 in
    // Form::plain), time steps per record tjmp > 0, length of a time step
    // dt > 0, time at the right edge of the curves tmax > 0.
    void head(Form form, int points, int obstacle_points, int32_t tjmp, double dt, double tmax);
    // One obstacle point, joined by a line to the next one or not.
    void obstacle_point(double x, double y, bool joined);
    // The start configuration: points-1 joint angles, then the points.
    void start(std::span<const double> angles, std::span<const Point> points);
    // One record: the points, the points-1 joint angles and the cost value;
    // in Form::convergence and Form::distance also the measure.
    void record(std::span<const Point> points, std::span<const double> angles, double cost);
    void record(std::span<const Point> points, std::span<const double> angles, double cost,
                double measure);
    // Hands on what is buffered and flushes the stream.
    void flush();
    // Flushes and closes a file the writer opened; a file that ends before
    // its start configuration is reported. Later calls do nothing.
    void close();

    int64_t records() const { return records_; }

private:
    enum class Stage : uint8_t { head, obstacle, start, records, closed };

    void put(const char* text, size_t n);
    void number(double v, char sep);
    void integer(long v, char sep);
    void handon();
    void done();  // the end of a call: hand on unless bulk
    void expect(Stage stage, const char* what) const;
    void recordchecks(std::span<const Point> points, std::span<const double> angles, double cost,
                      const double* measure) const;
    void putrecord(std::span<const Point> points, std::span<const double> angles, double cost,
                   const double* measure);
    void after_obstacle();
    void writeall(const char* data, size_t n);
    [[noreturn]] void writefailed();  // one message for every cause, as the tools print it

    std::FILE* stream_ = nullptr;  // the caller's stream, or null
    int fd_ = -1;                  // the file the writer opened, or -1
    Buffering buffering_;
    Form form_ = Form::plain;
    Stage stage_ = Stage::head;
    int points_ = 0;
    int obstacle_ = 0;          // obstacle points announced in the header
    int obstacle_written_ = 0;  // obstacle points written so far
    int64_t records_ = 0;
    std::string failure_;       // set by a failed write; every later call throws it
    size_t len_ = 0;            // bytes waiting in buf_
    char buf_[16384];
};

// The keyword that begins a file of the form; "" for Form::plain.
const char* keyword(Form form);
// Whether the records of the form end with a measure.
bool has_measure(Form form);

}  // namespace armplot

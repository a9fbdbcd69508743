// A buffered input stream over a file descriptor, made for reading trajectory
// record files, with the token conversions the reader needs. The stream owns
// one fixed buffer of STREAMBUF bytes and reads the file through it
// (platform/sys/sysfile.h); nothing is allocated while reading. A Ctrl-Z byte ends the readable data exactly as the end of the
// file does.
//
// Reading a number takes three stages, one file each: the stream itself
// (stream.cpp: buffer, positions, Ctrl-Z), the token grammar (token.cpp:
// where a token begins and ends) and the conversion of a real's digits to a
// double (decimal.h, decimal.cpp).
//
// The conversions follow the rules of the C formatted-input conversions
// "%s", "%d"/"%ld" and "%lg": white space before a token is skipped, and the
// input item is the longest run of characters that is, or begins, a valid
// token. The item is consumed even when it turns out incomplete ("1e", "-");
// the conversion then fails and leaves its target unchanged. Each conversion
// returns where it stopped and why, in the manner of std::from_chars.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t STREAMBUF = 32765;  // bytes read from the file at a time
constexpr int32_t STREAMPAD = 64;     // room behind the data for wide loads

// Why the data in the buffer stops at buf[len].
enum class StreamStop : int8_t {
    none,   // more may follow: refill from the file
    ctrlz,  // a Ctrl-Z byte stands at buf[len]
    eof     // the file ended there (or could not be read further)
};

struct Stream {
    int fd = -1;           // open file, -1 when closed
    int64_t fdpos = 0;     // offset of the descriptor, to seek only when needed
    int64_t base = 0;      // file offset of buf[0]
    int32_t len = 0;       // readable bytes in buf
    int32_t cur = 0;       // index of the next unread byte
    StreamStop stop = StreamStop::none;
    uint64_t filling = 0;  // counts the times buf was emptied: what was taken from
                           // it before holds for it only while this stays
    char buf[STREAMBUF + STREAMPAD];  // the data, a NUL stop byte at buf[len], room for wide loads
};

// Opens a file for reading ("-": standard input, see stdin.h). Fails (and leaves the stream closed) for a file
// that does not exist, cannot be read, or cannot be read again from an
// earlier position: a directory, a FIFO or pipe, a socket, a terminal, or
// a device that only seems to seek, as /dev/zero does. A regular file and
// anything else that really seeks are taken. A stream that is still open is
// closed first.
bool streamopen(Stream& s, const char* name);
void streamclose(Stream& s);
bool streamisopen(const Stream& s);

// Logical byte offset of the next unread byte.
inline int64_t streampos(const Stream& s) { return s.base + s.cur; }
// Returns exactly to a position taken with streampos and clears the end
// state. The buffer is dropped, so the data are read afresh from the file.
// False for a negative position or a closed stream.
bool streamsetpos(Stream& s, int64_t pos);
// streamsetpos to the first byte.
bool streamrewind(Stream& s);

// For the token grammar: replaces the fully consumed buffer by the next
// piece of the file. False when the data end there: end of file, Ctrl-Z or
// a read error.
bool streamrefill(Stream& s);

enum class ScanStatus : int8_t {
    ok,       // token read and stored
    nomatch,  // no valid token here; the item (maybe empty) is consumed
    end       // the data ended before any character other than white space
};

struct ScanResult {
    int64_t pos;        // stream position where the conversion stopped
    ScanStatus status;
};

// "%s": a run of characters other than white space. Stores at most cap - 1
// of them plus a NUL into out (cap >= 1); the rest of the run is consumed.
// toklen, when given, receives the full length of the run.
ScanResult scanword(Stream& s, char* out, size_t cap, size_t* toklen = nullptr);

// "%d"/"%ld": optional sign and decimal digits. The value saturates at the
// limits of int64_t instead of wrapping; the caller narrows it after its
// range tests.
ScanResult scanint(Stream& s, int64_t& value);

// "%lg": optional sign, digits with an optional point and fraction (at least
// one digit in all), optional exponent e/E with optional sign and at least
// one digit. No nan, inf or hexadecimal form. The result is correctly
// rounded. A value beyond the range of double gives +-HUGE_VAL (infinity);
// one too small for the smallest subnormal gives +-0.
ScanResult scanreal(Stream& s, double& value);

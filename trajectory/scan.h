// Reading many reals at once: the fast path of the record reader and of the
// read-ahead threads. A run of tokens is taken from a piece of memory in one
// call, as long as every token is a whole real that the sequential
// conversions (stream.h) would read in one piece, with the same value: a run
// of characters other than white space that forms a valid real from its
// first to its last character, with a white-space byte behind it. At the
// first token that is anything else (a word, two tokens run together such as
// "1.5-2", a token that the end of the data cuts off) the run stops before
// it, so that the sequential reader can go on from there exactly.
//
// Several ways of doing it, with the same results: the token-by-token
// conversion itself (generic), and on x86-64 the bytes classified 64 at a
// time into bit masks and the digits of each token gathered in one SIMD
// register (sse41, avx2). The fastest one the processor has is taken at
// program start; tests and benchmarks choose one with scanuse.
#pragma once
#include <cstdint>

// Bytes behind the data that a run reads (but whose contents do not
// matter): every buffer given to scantokens has this much room behind its
// data end.
constexpr int32_t SCANPAD = 64;

struct TokenRun {
    int32_t n;        // tokens taken: their values in vals[0..n), their ends in ends[0..n)
    bool stopped;     // stopped before a token that is not taken, at `at`
    const char* at;   // when stopped, where that token begins
    int32_t careful;  // of the n, those converted one by one the general way
};

// Takes tokens from p on: a token may begin at p itself, and only tokens
// that begin before limit are taken. A token is taken only when a white-space
// byte follows it before dataend; one that runs up to dataend stops the run.
// At most maxn tokens are taken. ends[i] is the offset from base of the byte
// behind token i.
TokenRun scantokens(const char* p, const char* limit, const char* dataend, int32_t maxn,
                    double* vals, int32_t* ends, const char* base);

// The way scantokens works. none: the record reader does not use it at all
// and reads every number with scanreal, the reader as it was before the
// fast path (kept as the reference of the tests).
enum class ScanKind : int8_t { none, generic, sse41, avx2 };

// Chooses the way (for tests and benchmarks); false when this processor
// cannot do it.
bool scanuse(ScanKind k);
ScanKind scankind();

// For the scanners: the value of the characters first..last when they form
// a whole valid real, converted as scanreal converts it; false otherwise.
// *last must be a byte that continues no real (white space), and the 8
// bytes from there must be readable.
bool wholereal(const char* first, const char* last, double& value);

// Reading ahead on worker threads: from a given byte of a regular file on,
// the file is cut into blocks, and worker threads convert the tokens of
// several blocks at once while the viewer's thread takes their values in
// file order. A token belongs to the block of its first byte. A fixed ring
// of blocks bounds the memory, whatever the length of the file.
//
// Only whole reals are taken, as scantokens takes them (scan.h). At the first
// token that is anything else, or where the data end (end of the file, a
// Ctrl-Z), the values stop, and the sequential reader goes on from the byte
// behind the last value taken: so the values are exactly those that the
// sequential reader would read. Nothing is read beyond what the file holds
// when a block is read: a file that grows is read ahead only up to where it
// ended then, and the sequential reader reads the rest.
#pragma once
#include <cstdint>

struct Ahead;  // the threads and the ring (ahead.cpp)

// Owns the read-ahead of one trajectory: its threads are made when it is
// first started and end with the handle.
struct AheadHandle {
    Ahead* a = nullptr;
    AheadHandle() = default;
    AheadHandle(AheadHandle&& o) noexcept : a(o.a) { o.a = nullptr; }
    AheadHandle& operator=(AheadHandle&& o) noexcept;
    AheadHandle(const AheadHandle&) = delete;
    AheadHandle& operator=(const AheadHandle&) = delete;
    ~AheadHandle();
};

// Threads that take part in reading, the viewer's own included: from
// ARMPLOT_THREADS (1 to 64), else the processors the process may use
// (usablecpus), at most 8. With 1 nothing is read ahead.
int aheadthreads();

// The processors the process may run on (its affinity mask), fewer where
// the CPU quota of its cgroup (cpu.max, cgroup v2) allows less processor
// time than that; at least 1.
int usablecpus();
// The processors a cpu.max text ("QUOTA PERIOD" or "max PERIOD") allows,
// rounded up; 0 for no quota or a text that is not one.
int cpumaxcpus(const char* text);

// Starts reading ahead from byte pos of the open file fd. False (and nothing
// started) with one thread, for a file that is not a regular file, or when
// less than 4 MiB lie behind pos (the sequential reader is as quick there;
// with a block size set by aheadtuning, less than two blocks).
bool aheadstart(AheadHandle& h, int fd, int64_t pos);
// Whether fd is a regular file with less than that behind pos: too little
// for threads to pay, for drawing as for reading.
bool fewbehind(int fd, int64_t pos);
// Stops the threads' work; they wait for the next start.
void aheadstop(AheadHandle& h);
bool aheadrunning(const AheadHandle& h);

// Takes the next n values into out and returns how many it took: n, or
// fewer where the values stop (reading ahead is then over). behind is the
// file position behind the last value taken.
int32_t aheadtake(AheadHandle& h, double* out, int32_t n, int64_t& behind);

// The next n values when they lie together in one block, as a pointer into
// it that stays good up to the next call; nullptr (and nothing taken)
// otherwise, and then aheadtake takes them.
const double* aheadnext(AheadHandle& h, int32_t n, int64_t& behind);

// Goes back to the first value, when reading ahead has not yet left its
// first block; false otherwise (nothing changes then).
bool aheadrewind(AheadHandle& h);
// Where reading ahead was started.
int64_t aheadorigin(const AheadHandle& h);

// Blocks whose values the reader has taken, in all since program start
// (for tests, which show with it that reading ahead took place).
int64_t aheadblocks();

// For tests: the size of a block in bytes (0: the normal 64 KiB) and the
// number of threads (0: as aheadthreads says). Takes effect at the next start
// of a handle made afterwards.
void aheadtuning(int32_t blockbytes, int threads);

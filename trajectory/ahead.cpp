// The read-ahead threads (see ahead.h). Block k of a start covers the bytes
// origin + k * blocksize on; it is read at its offset (sys_readat), with the byte
// before it (to tell whether its first bytes end a token of the block
// before) and LOOKAHEAD bytes behind it (to end its last token). The blocks
// go round a ring of slots in file order: a worker claims the next block
// once the viewer's thread has released the block that used its slot
// before; the viewer's thread takes the values block by block.
//
// One mutex guards the claims, the completions and the releases; that is a
// few lock operations per block of 64 KiB, while the values themselves are
// read without a lock from the slot that the viewer's thread holds.
#include "trajectory/ahead.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/sysfile.h"
#include "trajectory/format.h"
#include "trajectory/scan.h"

namespace {

constexpr int32_t BLOCK = 65536;
// A token that begins in a block and is longer than this does not end in the
// bytes read for it: the values stop there, and the sequential reader reads
// it.
constexpr int32_t LOOKAHEAD = 1024;
constexpr int MAXTHREADS = 64;
constexpr int DEFAULTTHREADS = 8;
constexpr int64_t LEASTAHEAD = int64_t(4) << 20;  // bytes behind the start

std::atomic<int64_t> blockstaken{0};
std::atomic<int32_t> tunedblock{0};
std::atomic<int> tunedthreads{0};

struct Slot {
    int64_t block = -1;    // the block whose values the slot holds, -1 none
    int64_t freefor = 0;   // the block that may be read into it next
    int64_t start = 0;     // file offset of the block's first byte
    int32_t n = 0;         // values taken from the block
    bool stopped = false;  // the values stop behind them
    std::unique_ptr<double[]> vals;
    std::unique_ptr<int32_t[]> ends;  // offset from start of the byte behind each token
    std::unique_ptr<char[]> data;     // the byte before, the block, LOOKAHEAD, SCANPAD
};

}  // namespace

struct Ahead {
    int32_t blocksize = BLOCK;
    int workers = 0;
    std::mutex m;
    std::condition_variable work;  // workers wait for a block to claim
    std::condition_variable done;  // the viewer's thread waits for a block or for idle workers
    std::vector<std::thread> threads;
    std::vector<Slot> slots;

    // Under m:
    bool quit = false;
    bool active = false;
    uint64_t gen = 0;  // counts the starts and stops, so that a late block is dropped
    int busy = 0;      // workers reading a block
    int fd = -1;
    int64_t origin = 0;
    int64_t next = 0;                // the next block to claim
    int64_t endblock = INT64_MAX;    // no block from here on is claimed

    // The viewer's thread's own:
    bool on = false;
    int64_t cblock = 0;     // the block it takes values from
    int32_t cidx = 0;       // the next value in it
    Slot* cur = nullptr;    // its slot, once it is there
    int64_t behind = 0;     // file position behind the last value taken
};

namespace {

int32_t blockbytes() {
    int32_t b = tunedblock.load();
    return b > 0 ? b : BLOCK;
}

int threadcount() {
    int t = tunedthreads.load();
    return t > 0 ? t : aheadthreads();
}

int32_t capacity(int32_t blocksize) { return blocksize / 2 + 1; }  // a token and a white byte each

// Reads up to n bytes at offset from; fewer only at the end of the file or
// on an error.
int32_t readat(int fd, char* to, int32_t n, int64_t from) {
    int32_t got = 0;
    while (got < n) {
        int64_t r = sys_readat(fd, to + got, size_t(n - got), from + got);
        if (r <= 0) break;
        got += int32_t(r);
    }
    return got;
}

void readblock(const Ahead& a, Slot& s, int fd, int64_t origin, int64_t k) {
    int64_t start = origin + k * a.blocksize;
    int32_t lead = k == 0 ? 0 : 1;
    char* d = s.data.get();
    int32_t got = readat(fd, d, lead + a.blocksize + LOOKAHEAD, start - lead);
    // Nothing behind a Ctrl-Z is data.
    if (const void* z = std::memchr(d, CTRLZ, size_t(got))) got = int32_t(static_cast<const char*>(z) - d);
    std::memset(d + got, 0, SCANPAD);
    const char* p = d + lead;
    const char* dataend = d + got;
    const char* limit = p + a.blocksize;
    // The first bytes may end a token that begins in the block before.
    if (lead && got > 0 && !iswhite(d[0]))
        while (p < dataend && !iswhite(*p)) ++p;
    TokenRun r = scantokens(p, limit, dataend, capacity(a.blocksize), s.vals.get(), s.ends.get(), d + lead);
    s.start = start;
    s.n = r.n;
    s.stopped = r.stopped || dataend < limit;
}

// The next block may be read once the viewer's thread has released the block
// that used its slot before.
bool claimable(const Ahead& a) {
    return a.active && a.next < a.endblock && a.slots[size_t(a.next % int64_t(a.slots.size()))].freefor >= a.next;
}

// Reads the next block to claim, with the lock held on entry and on
// return (it is let go while reading).
void readnext(Ahead& a, std::unique_lock<std::mutex>& lk) {
    int64_t k = a.next++;
    Slot& s = a.slots[size_t(k % int64_t(a.slots.size()))];
    uint64_t gen = a.gen;
    int fd = a.fd;
    int64_t origin = a.origin;
    ++a.busy;
    lk.unlock();
    readblock(a, s, fd, origin, k);
    lk.lock();
    --a.busy;
    if (gen == a.gen) {
        s.block = k;
        if (s.stopped) a.endblock = std::min(a.endblock, k + 1);
    }
}

void worker(Ahead* a) {
    std::unique_lock lk(a->m);
    for (;;) {
        a->work.wait(lk, [a] { return a->quit || claimable(*a); });
        if (a->quit) return;
        readnext(*a, lk);
        a->done.notify_all();
    }
}

// Ends the workers' part of a start: no more claims, and none is still
// reading a block.
void halt(Ahead& a) {
    std::unique_lock lk(a.m);
    a.active = false;
    ++a.gen;
    a.done.wait(lk, [&a] { return a.busy == 0; });
    a.on = false;
}

void destroy(AheadHandle& h) {
    Ahead* a = h.a;
    if (!a) return;
    {
        std::lock_guard lk(a->m);
        a->quit = true;
    }
    a->work.notify_all();
    for (std::thread& t : a->threads) t.join();
    delete a;
    h.a = nullptr;
}

Ahead* create(int32_t blocksize, int workers) {
    auto a = std::make_unique<Ahead>();
    a->blocksize = blocksize;
    a->workers = workers;
    a->slots.resize(size_t(2 * workers + 2));
    int32_t cap = capacity(blocksize);
    for (Slot& s : a->slots) {
        s.vals.reset(new double[size_t(cap)]);
        s.ends.reset(new int32_t[size_t(cap)]);
        s.data.reset(new char[size_t(1 + blocksize + LOOKAHEAD + SCANPAD)]);
    }
    try {
        for (int i = 0; i < workers; ++i) a->threads.emplace_back(worker, a.get());
    } catch (const std::system_error&) {
        AheadHandle h;
        h.a = a.release();
        destroy(h);  // no thread at all: the sequential reader does it all
        return nullptr;
    }
    return a.release();
}

// The viewer's thread does not wait while there is a block to read: it
// reads the next one itself, the block it needs or one behind it. So with
// few threads it shares the reading instead of waiting for every block
// (with two threads the one worker alone is slower than the viewer's
// thread), and it sleeps only while every block it could read is being
// read by a worker.
Slot& waitblock(Ahead& a, int64_t k) {
    Slot& s = a.slots[size_t(k % int64_t(a.slots.size()))];
    std::unique_lock lk(a.m);
    while (s.block != k) {
        if (claimable(a)) {
            readnext(a, lk);
            continue;
        }
        // Waking the workers only for every few released slots (release)
        // may leave free slots unclaimed: before waiting, all are woken.
        a.work.notify_all();
        a.done.wait(lk, [&] { return s.block == k || claimable(a); });
    }
    return s;
}

// A woken worker reads blocks as long as slots are free, several times as
// fast as the viewer's thread takes them: waking one for every half ring
// (and at least WAKEEVERY) of released slots saves most of the wake-ups,
// which in a virtual machine cost tens of microseconds each.
constexpr int64_t WAKEEVERY = 4;

void release(Ahead& a) {
    Slot& s = *a.cur;
    {
        std::lock_guard lk(a.m);
        s.block = -1;
        s.freefor = a.cblock + int64_t(a.slots.size());
    }
    const int64_t every = std::max(WAKEEVERY, int64_t(a.slots.size()) / 2);
    if (a.cblock % every == every - 1) a.work.notify_one();
    blockstaken.fetch_add(1, std::memory_order_relaxed);
    ++a.cblock;
    a.cidx = 0;
    a.cur = nullptr;
}

}  // namespace

AheadHandle& AheadHandle::operator=(AheadHandle&& o) noexcept {
    if (this != &o) {
        destroy(*this);
        a = o.a;
        o.a = nullptr;
    }
    return *this;
}

AheadHandle::~AheadHandle() { destroy(*this); }

int aheadthreads() {
    static const int threads = [] {
        const char* env = std::getenv("ARMPLOT_THREADS");
        if (env && *env) {
            char* end = nullptr;
            long long v = std::strtoll(env, &end, 10);
            if (*end == 0 && v >= 1 && v <= MAXTHREADS) return int(v);
        }
        return std::clamp(usablecpus(), 1, DEFAULTTHREADS);
    }();
    return threads;
}

int cpumaxcpus(const char* text) {
    char quota[32] = "";
    long long period = 0;
    if (std::sscanf(text, "%31s %lld", quota, &period) != 2 || period <= 0) return 0;
    if (std::strcmp(quota, "max") == 0) return 0;
    char* end = nullptr;
    long long q = std::strtoll(quota, &end, 10);
    if (*end != 0 || q <= 0) return 0;
    long long cpus = (q + period - 1) / period;
    return int(std::min(cpus, 1024LL));
}

namespace {

// The tightest CPU quota of the process's cgroup (v2) and of the groups
// above it: a quota on any of them bounds the processor time of all
// their members. 0 where none is set or nothing can be read.
int cgroupcpus() {
    FILE* f = std::fopen("/proc/self/cgroup", "rb");
    if (!f) return 0;
    char line[4096], path[4096] = "";
    bool found = false;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "0::", 3) == 0) {
            std::snprintf(path, sizeof path, "%s", line + 3);
            path[std::strcspn(path, "\n")] = 0;
            found = true;
        }
    std::fclose(f);
    if (!found) return 0;
    int best = 0;
    std::string dir = path;
    for (;;) {
        std::string file = "/sys/fs/cgroup" + dir + (dir.empty() || dir.back() != '/' ? "/" : "") + "cpu.max";
        if (FILE* m = std::fopen(file.c_str(), "rb")) {
            char text[128] = "";
            if (std::fgets(text, sizeof text, m)) {
                int c = cpumaxcpus(text);
                if (c > 0 && (best == 0 || c < best)) best = c;
            }
            std::fclose(m);
        }
        size_t slash = dir.find_last_of('/');
        if (dir.empty() || dir == "/" || slash == std::string::npos) break;
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    return best;
}

}  // namespace

int usablecpus() {
    int n = 0;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
    if (n <= 0) n = int(std::thread::hardware_concurrency());
    int quota = cgroupcpus();
    if (quota > 0 && quota < n) n = quota;
    return std::max(n, 1);
}

// Below a few MiB the threads take longer to start than they save; a block
// size set for tests sets the least to two blocks.
int64_t leastbehind() { return tunedblock.load() > 0 ? 2 * int64_t(blockbytes()) : LEASTAHEAD; }

namespace {

// The bytes of a regular file behind pos; -1 for anything else.
int64_t behind(int fd, int64_t pos) {
    SysFileId st;
    if (fd < 0 || pos < 0 || !sys_fileidfd(fd, st) || !st.regular) return -1;
    return st.size - pos;
}

}  // namespace

bool fewbehind(int fd, int64_t pos) {
    int64_t n = behind(fd, pos);
    return n >= 0 && n < leastbehind();
}

bool aheadstart(AheadHandle& h, int fd, int64_t pos) {
    aheadstop(h);
    int32_t blocksize = blockbytes();
    if (scankind() == ScanKind::none || behind(fd, pos) < leastbehind()) return false;
    // Counted only for a file that is read ahead: the count of the
    // processors the process may use reads the files of its cgroup.
    int threads = threadcount();
    if (threads <= 1) return false;
    if (h.a && (h.a->blocksize != blocksize || h.a->workers != threads - 1)) destroy(h);
    if (!h.a && !(h.a = create(blocksize, threads - 1))) return false;
    Ahead& a = *h.a;
    {
        std::lock_guard lk(a.m);
        for (size_t i = 0; i < a.slots.size(); ++i) {
            a.slots[i].block = -1;
            a.slots[i].freefor = int64_t(i);
        }
        a.fd = fd;
        a.origin = pos;
        a.next = 0;
        a.endblock = INT64_MAX;
        a.active = true;
        ++a.gen;
    }
    a.work.notify_all();
    a.on = true;
    a.cblock = 0;
    a.cidx = 0;
    a.cur = nullptr;
    a.behind = pos;
    return true;
}

void aheadstop(AheadHandle& h) {
    if (h.a && h.a->on) halt(*h.a);
}

bool aheadrunning(const AheadHandle& h) { return h.a && h.a->on; }

int32_t aheadtake(AheadHandle& h, double* out, int32_t n, int64_t& behind) {
    Ahead& a = *h.a;
    int32_t got = 0;
    while (got < n) {
        if (!a.cur) a.cur = &waitblock(a, a.cblock);
        Slot& s = *a.cur;
        int32_t k = std::min(s.n - a.cidx, n - got);
        if (k > 0) {
            std::memcpy(out + got, s.vals.get() + a.cidx, sizeof(double) * size_t(k));
            a.cidx += k;
            got += k;
            a.behind = s.start + s.ends[a.cidx - 1];
        } else if (s.stopped) {
            halt(a);
            break;
        } else {
            release(a);
        }
    }
    behind = a.behind;
    return got;
}

const double* aheadnext(AheadHandle& h, int32_t n, int64_t& behind) {
    Ahead& a = *h.a;
    if (!a.cur) a.cur = &waitblock(a, a.cblock);
    Slot& s = *a.cur;
    if (s.n - a.cidx < n) return nullptr;
    const double* v = s.vals.get() + a.cidx;
    a.cidx += n;
    behind = a.behind = s.start + s.ends[a.cidx - 1];
    return v;
}

bool aheadrewind(AheadHandle& h) {
    if (!aheadrunning(h) || h.a->cblock != 0) return false;
    h.a->cidx = 0;
    h.a->behind = h.a->origin;
    return true;
}

int64_t aheadblocks() { return blockstaken.load(std::memory_order_relaxed); }

int64_t aheadorigin(const AheadHandle& h) { return h.a ? h.a->origin : -1; }

void aheadtuning(int32_t blockbytes, int threads) {
    tunedblock.store(std::max(blockbytes, 0));
    tunedthreads.store(std::clamp(threads, 0, MAXTHREADS));
}

// The band queue (see bands.h). The playback's thread writes commands into
// a ring and publishes them a batch at a time; every worker draws every
// published command, clipped to the bands of rows it owns, and counts what
// it has done. The ring's space is taken again once every worker is past
// it. The counters are the only state the threads share while drawing: the
// commands are written before they are published and read only after, and
// the workers write disjoint rows of the picture.
//
// The screen is cut into two bands per worker, dealt out in turn, so that
// a part of the picture where much is drawn falls to several workers.
//
// A worker that finds nothing new spins for a moment and then sleeps; the
// playback's thread wakes sleepers only for a good part of the ring, so
// that a busy queue costs no system call per batch.
#include "gfx/bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
static inline void relax() { _mm_pause(); }
#else
static inline void relax() {}
#endif

#include "gfx/raster.h"

namespace {

constexpr int64_t RING = 1 << 18;     // slots, 4 MiB
constexpr int64_t BATCH = 1024;       // slots published together
constexpr int64_t WAKEAT = RING / 4;  // sleeping workers are woken for this many
constexpr int64_t STARTAT = RING / 4; // lines drawn at once before the threads start
constexpr int MAXWORKERS = 32;
constexpr int BANDSPERWORKER = 2;
constexpr int MAXBANDS = MAXWORKERS * BANDSPERWORKER;
constexpr int SPINS = 200;            // looks before sleeping
constexpr int POLYMAX = 64;           // points of one queued polyline

enum Kind : uint8_t { LINE, PIXEL, POLY };

// A slot of 16 bytes, so that batches fill whole pages of the ring. A
// polyline of n points takes a slot for its colour and count and then
// (n + 3) / 4 slots of four points each.
struct Cmd {
    int16_t x1, y1, x2, y2;  // a pixel at (x1, y1); a polyline: x1 points
    uint16_t pattern;
    uint8_t colour;
    uint8_t kind;
    uint8_t unused[4];
};
static_assert(sizeof(Cmd) == 16);

struct alignas(64) Progress {
    std::atomic<int64_t> done{0};
};

}  // namespace

struct Bands {
    Screen* s = nullptr;
    uint8_t* pix = nullptr;  // s's pixels and size, for the workers
    int32_t width = 0, height = 0;
    int workers = 0;  // threads running
    int wanted = 0;   // threads asked for by bandson
    int bands = 0;
    int32_t rowlo[MAXBANDS] = {}, rowhi[MAXBANDS] = {};
    uint8_t bandof[MAXSCRH] = {};
    bool mine[MAXWORKERS][MAXBANDS] = {};
    // The batches begin on pages: a processor's prefetching, which stays
    // within a page, then does not fetch the commands a worker reads next
    // from the page that the playback's thread is still writing.
    alignas(4096) Cmd ring[RING];

    // The playback's thread's own:
    int64_t filled = 0;    // slots queued
    int64_t drawn = 0;     // slots known to be drawn by every worker
    int64_t room = RING;   // slots may be queued up to here
    int64_t told = 0;      // published last
    int64_t woken = 0;     // published when the sleepers were last woken
    int64_t direct = 0;    // lines drawn at once since the last settle, no threads running
    bool taken = false;    // every page of the ring touched

    alignas(64) std::atomic<int64_t> published{0};
    Progress progress[MAXWORKERS];
    std::atomic<int> sleepers{0};
    std::atomic<bool> waiting{false};  // the playback's thread sleeps on idle
    std::mutex m;
    std::condition_variable work, idle;
    bool quit = false;  // under m
    std::vector<std::thread> threads;

    ~Bands();
};

namespace {

// The part of a picture that a worker draws: its bands of rows. Tables
// instead of divisions, since every worker looks at every line.
struct Share {
    uint8_t* pix;
    int32_t width, height;
    const uint8_t* bandof;  // the band of each row
    const bool* mine;       // whether each band is the worker's
    const int32_t* rowlo;
    const int32_t* rowhi;
};

void lineinshare(const Share& sh, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                 uint16_t pattern) {
    int32_t top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), sh.height - 1);
    if (top > bottom) return;
    for (int32_t k = sh.bandof[top], last = sh.bandof[bottom]; k <= last; ++k)
        if (sh.mine[k])
            drawinrows(sh.pix, sh.width, x1, y1, x2, y2, colour, pattern, std::max(sh.rowlo[k], top),
                       std::min(sh.rowhi[k], bottom));
}

// Draws the command at slot i and returns the slot behind it. The workers
// read nothing of the Screen itself, whose first bytes (colour, pen
// position) the playback's thread writes all the time.
int64_t drawcmd(const Share& sh, const Cmd* ring, int64_t i) {
    const Cmd& c = ring[i & (RING - 1)];
    if (c.kind == LINE) {
        lineinshare(sh, c.x1, c.y1, c.x2, c.y2, c.colour, c.pattern);
        return i + 1;
    }
    if (c.kind == PIXEL) {
        if (sh.mine[sh.bandof[c.y1]]) sh.pix[c.y1 * sh.width + c.x1] = c.colour;
        return i + 1;
    }
    int n = c.x1;
    int16_t xy[8];
    int16_t x = 0, y = 0;
    for (int j = 0; j < n; ++j) {
        if (j % 4 == 0) std::memcpy(xy, &ring[(i + 1 + j / 4) & (RING - 1)], sizeof xy);
        int16_t nx = xy[2 * (j % 4)], ny = xy[2 * (j % 4) + 1];
        if (j > 0) lineinshare(sh, x, y, nx, ny, c.colour, c.pattern);
        x = nx;
        y = ny;
    }
    return i + 1 + (n + 3) / 4;
}

Share shareof(const Bands& b, int worker) {
    return Share{b.pix, b.width, b.height, b.bandof, b.mine[worker], b.rowlo, b.rowhi};
}

// The counters that tell a sleeper to wake are stored and then the flag
// that it sleeps is loaded, on either side, all in one total order: so
// either the sleeper sees the counter or the other side sees the flag.
int64_t leastdone(const Bands& b) {
    int64_t least = INT64_MAX;
    for (int i = 0; i < b.workers; ++i) least = std::min(least, b.progress[i].done.load());
    return least;
}

void tellmain(Bands& b) {
    if (b.waiting.load()) {
        std::lock_guard lk(b.m);
        b.idle.notify_all();
    }
}

void worker(Bands* b, int me) {
    int64_t mine = b->progress[me].done.load();
    for (;;) {
        int64_t upto = b->published.load(std::memory_order_acquire);
        for (int spin = 0; upto <= mine && spin < SPINS; ++spin) {
            relax();
            upto = b->published.load(std::memory_order_acquire);
        }
        if (upto <= mine) {
            std::unique_lock lk(b->m);
            b->sleepers.fetch_add(1);
            b->work.wait(lk, [&] { return b->quit || b->published.load() > mine; });
            b->sleepers.fetch_sub(1);
            if (b->quit) return;
            continue;
        }
        const Share sh = shareof(*b, me);
        while (mine < upto) {
            int64_t end = std::min(upto, (mine / BATCH + 1) * BATCH);
            while (mine < end) mine = drawcmd(sh, b->ring, mine);
            b->progress[me].done.store(mine);
        }
        tellmain(*b);
    }
}

void publish(Bands& b, bool now);
void waitdone(Bands& b, int64_t n);

// Nothing stays queued without threads: what is queued is drawn first.
void stopthreads(Bands& b) {
    if (b.workers != 0 && b.drawn != b.filled) {
        publish(b, true);
        waitdone(b, b.filled);
        b.drawn = b.filled;
    }
    {
        std::lock_guard lk(b.m);
        b.quit = true;
    }
    b.work.notify_all();
    for (std::thread& t : b.threads) t.join();
    b.threads.clear();
    b.quit = false;
    b.workers = 0;
}

// BANDSPERWORKER bands per worker of nearly equal height (fewer where the
// screen has fewer rows), worker w owning bands w, w + workers, ...
void cutbands(Bands& b, int workers) {
    int32_t h = b.height;
    int bands = std::min(workers * BANDSPERWORKER, static_cast<int>(h));
    int32_t rows = (h + bands - 1) / bands;
    b.bands = (h + rows - 1) / rows;
    for (int k = 0; k < b.bands; ++k) {
        b.rowlo[k] = k * rows;
        b.rowhi[k] = std::min((k + 1) * rows, h) - 1;
        for (int32_t y = b.rowlo[k]; y <= b.rowhi[k]; ++y) b.bandof[y] = static_cast<uint8_t>(k);
        for (int w = 0; w < workers; ++w) b.mine[w][k] = k % workers == w;
    }
}

// Threads are started once enough has been drawn without a wait (a file
// that draws little is done quicker without them); where they cannot be,
// the playback's thread draws on its own.
void startthreads(Bands& b) {
    int workers = std::min(b.wanted, static_cast<int>(b.height));
    cutbands(b, workers);
    for (int i = 0; i < workers; ++i) b.progress[i].done.store(b.drawn);
    b.published.store(b.drawn);
    b.workers = workers;
    try {
        for (int i = 0; i < workers; ++i) b.threads.emplace_back(worker, &b, i);
    } catch (const std::system_error&) {
        stopthreads(b);
    }
}

// Sleeping workers are woken only for a good part of the ring, or when
// the playback's thread is going to wait for them (now), so that a worker
// that is quicker than the playback does not sleep and wake at every batch.
void publish(Bands& b, bool now) {
    if (b.workers == 0) return;
#if defined(__x86_64__)
    _mm_sfence();  // the ring's stores past the caches before the count
#endif
    b.published.store(b.filled);
    b.told = b.filled;
    if ((now || b.filled - b.woken >= WAKEAT) && b.sleepers.load() > 0) {
        b.woken = b.filled;
        std::lock_guard lk(b.m);
        b.work.notify_all();
    }
}

// Waits until every worker has done the slots up to n.
void waitdone(Bands& b, int64_t n) {
    for (int spin = 0; spin < SPINS; ++spin) {
        if (leastdone(b) >= n) return;
        relax();
    }
    std::unique_lock lk(b.m);
    b.waiting.store(true);
    b.idle.wait(lk, [&] { return leastdone(b) >= n; });
    b.waiting.store(false);
}

// Whether n more lines go into the queue: always while the threads run.
// Before, the caller draws them at once, until so much has been drawn
// without a wait that the threads are worth starting.
bool takes(Bands& b, int64_t n) {
    if (b.workers != 0) return true;
    b.direct += n;
    if (b.direct < STARTAT) return false;
    startthreads(b);
    return b.workers != 0;
}

// Makes room for at least BATCH slots (only the threads' queue fills).
void makeroom(Bands& b) {
    publish(b, true);
    waitdone(b, b.filled - RING + BATCH);
    b.drawn = leastdone(b);
    b.room = b.drawn + RING;
}

// A slot is put together in two registers and stored at once: put together
// in memory field by field, it would be read back from there slower than
// its fields were written. The store bypasses the caches, so that it does
// not first fetch the ring's line from the workers, who read it last.
inline void put(Bands& b, uint64_t lo, uint64_t hi) {
    Cmd* at = &b.ring[b.filled & (RING - 1)];
#if defined(__x86_64__)
    _mm_stream_si128(reinterpret_cast<__m128i*>(at), _mm_set_epi64x(static_cast<int64_t>(hi), static_cast<int64_t>(lo)));
#else
    std::memcpy(at, &lo, 8);
    std::memcpy(reinterpret_cast<char*>(at) + 8, &hi, 8);
#endif
    ++b.filled;
}

// Slots is at most BATCH.
inline Bands& reserve(Screen& s, int slots) {
    Bands& b = *s.bands;
    if (b.filled + slots > b.room) makeroom(b);
    if (s.blank) s.blank = false;
    return b;
}

inline void published(Bands& b) {
    if (b.filled - b.told >= BATCH) publish(b, false);
}

uint64_t pack(int16_t a, int16_t b, int16_t c, int16_t d) {
    return uint64_t(uint16_t(a)) | uint64_t(uint16_t(b)) << 16 | uint64_t(uint16_t(c)) << 32 |
           uint64_t(uint16_t(d)) << 48;
}

uint64_t style(uint16_t pattern, int16_t colour, Kind kind) {
    return uint64_t(pattern) | uint64_t(colour & 15) << 16 | uint64_t(kind) << 24;
}

Bands& thebands() {
    static Bands b;
    return b;
}

}  // namespace

Bands::~Bands() { stopthreads(*this); }

void bandson(Screen& s, int workers, bool longrun) {
    if (s.bands) bandsoff(s);
    Bands& b = thebands();
    // Every page of the ring taken at once (its slots kept), so that the
    // memory of a run without end stays as it is once it runs. Otherwise
    // the pages are taken as the ring first fills, which for most files
    // is never.
    if (longrun && !b.taken) {
        auto* bytes = reinterpret_cast<volatile unsigned char*>(b.ring);
        for (size_t i = 0; i < sizeof b.ring; i += 4096) bytes[i] = bytes[i];
        b.taken = true;
    }
    int want = std::clamp(workers, 1, MAXWORKERS);
    // The counters go on from run to run: a worker knows only how far it is.
    if (b.workers != 0 && (want != b.wanted || b.s != &s || b.height != s.height || b.width != s.width))
        stopthreads(b);
    b.wanted = want;
    b.s = &s;
    b.pix = s.pix;
    b.width = s.width;
    b.height = s.height;
    b.room = b.drawn + RING;
    s.bands = &b;
}

void bandsoff(Screen& s) {
    if (!s.bands) return;
    settle(s);
    s.bands = nullptr;
}

void settle(const Screen& s) {
    Bands* b = s.bands;
    if (!b) return;
    b->direct = 0;
    // Slots are queued only while the threads run.
    if (b->drawn == b->filled) return;
    publish(*b, true);
    waitdone(*b, b->filled);
    b->drawn = b->filled;
    b->room = b->drawn + RING;
}

bool bandline(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!takes(*s.bands, 1)) return false;
    Bands& b = reserve(s, 1);
    put(b, pack(x1, y1, x2, y2), style(s.linepattern, s.color, LINE));
    published(b);
    return true;
}

bool bandpixel(Screen& s, int16_t x, int16_t y, uint8_t colour) {
    if (!takes(*s.bands, 1)) return false;
    Bands& b = reserve(s, 1);
    put(b, pack(x, y, 0, 0), style(LINE_SOLID, colour, PIXEL));
    published(b);
    return true;
}

bool bandpolyline(Screen& s, const int16_t* xy, int n) {
    if (!takes(*s.bands, n - 1)) return false;
    while (n > 1) {
        int k = std::min(n, POLYMAX);
        Bands& b = reserve(s, 1 + (k + 3) / 4);
        put(b, pack(static_cast<int16_t>(k), 0, 0, 0), style(s.linepattern, s.color, POLY));
        for (int j = 0; j < k; j += 4) {
            int16_t v[8] = {};
            for (int m = 0; m < 4 && j + m < k; ++m) {
                v[2 * m] = xy[2 * (j + m)];
                v[2 * m + 1] = xy[2 * (j + m) + 1];
            }
            put(b, pack(v[0], v[1], v[2], v[3]), pack(v[4], v[5], v[6], v[7]));
        }
        published(b);
        // The next piece begins where this one ended.
        xy += 2 * (k - 1);
        n -= k - 1;
    }
    return true;
}

bool bandsthreads() { return thebands().workers != 0; }

// The band queue (see bands.h). The playback's thread writes commands into
// a ring and publishes them a batch at a time; worker b draws every
// published command, clipped to its rows, and counts what it has done. The
// ring's space is taken again once every worker is past it. The counters
// are the only state the threads share while drawing: the commands are
// written before they are published and read only after, and the workers
// write disjoint rows of the picture.
//
// A worker that finds nothing new spins for a moment and then sleeps; the
// playback's thread wakes sleepers only, so that a busy queue costs no
// system call per batch.
#include "gfx/bands.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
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

constexpr int64_t RING = 1 << 18;   // commands, 4 MiB
constexpr int64_t BATCH = 1024;     // published together
constexpr int MAXBANDS = 32;
constexpr int64_t WAKEAT = RING / 4;  // sleeping workers are woken for this many
constexpr int SPINS = 200;          // looks before sleeping

// 16 bytes, so that batches fill whole pages of the ring (below).
struct Cmd {
    int16_t x1, y1, x2, y2;  // a pixel has x2 == PIXEL
    uint16_t pattern;
    uint8_t colour;
    uint8_t unused[5];
};
static_assert(sizeof(Cmd) == 16);
constexpr int16_t PIXEL = INT16_MIN;

struct alignas(64) Progress {
    std::atomic<int64_t> done{0};
};

}  // namespace

struct Bands {
    Screen* s = nullptr;
    uint8_t* pix = nullptr;  // s's pixels and width, for the workers
    int32_t width = 0;
    int bands = 0;       // bands, one thread each, of the running threads
    int wanted = 0;      // bands asked for by bandson
    int32_t rowlo[MAXBANDS] = {}, rowhi[MAXBANDS] = {};
    // The batches begin on pages: a processor's prefetching, which stays
    // within a page, then does not fetch the commands a worker reads next
    // from the page that the playback's thread is still writing.
    alignas(4096) Cmd ring[RING];

    // The playback's thread's own:
    int64_t filled = 0;    // commands queued
    int64_t drawn = 0;     // commands known to be drawn by everyone
    int64_t room = RING;   // commands may be queued up to here
    int64_t woken = 0;     // published when the sleepers were last woken

    alignas(64) std::atomic<int64_t> published{0};
    Progress progress[MAXBANDS];
    std::atomic<int> sleepers{0};
    std::atomic<bool> waiting{false};  // the playback's thread sleeps on idle
    std::mutex m;
    std::condition_variable work, idle;
    bool quit = false;  // under m
    std::vector<std::thread> threads;

    ~Bands();
};

namespace {

// The workers read nothing of the Screen itself, whose first bytes (colour,
// pen position) the playback's thread writes all the time.
void drawcmd(uint8_t* pix, int32_t w, const Cmd& c, int32_t lo, int32_t hi) {
    if (c.x2 == PIXEL) {
        if (c.y1 >= lo && c.y1 <= hi) pix[c.y1 * w + c.x1] = c.colour;
        return;
    }
    int32_t top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
    if (bottom < lo || top > hi) return;
    drawinrows(pix, w, c.x1, c.y1, c.x2, c.y2, c.colour, c.pattern, lo, hi);
}

// The counters that tell a sleeper to wake are stored and then the flag
// that it sleeps is loaded, on either side, all in one total order: so
// either the sleeper sees the counter or the other side sees the flag.
int64_t leastdone(const Bands& b) {
    int64_t least = INT64_MAX;
    for (int i = 0; i < b.bands; ++i) least = std::min(least, b.progress[i].done.load());
    return least;
}

void tellmain(Bands& b) {
    if (b.waiting.load()) {
        std::lock_guard lk(b.m);
        b.idle.notify_all();
    }
}

void worker(Bands* b, int band) {
    int64_t mine = b->progress[band].done.load();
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
        uint8_t* pix = b->pix;
        const int32_t w = b->width, lo = b->rowlo[band], hi = b->rowhi[band];
        while (mine < upto) {
            int64_t end = std::min(upto, (mine / BATCH + 1) * BATCH);
            for (int64_t i = mine; i < end; ++i) drawcmd(pix, w, b->ring[i & (RING - 1)], lo, hi);
            mine = end;
            b->progress[band].done.store(mine);
        }
        tellmain(*b);
    }
}

void stopthreads(Bands& b) {
    {
        std::lock_guard lk(b.m);
        b.quit = true;
    }
    b.work.notify_all();
    for (std::thread& t : b.threads) t.join();
    b.threads.clear();
    b.quit = false;
    b.bands = 0;
}

// Rows in bands of nearly equal height.
void cutbands(Bands& b, int bands) {
    int32_t h = b.s->height;
    for (int i = 0; i < bands; ++i) {
        b.rowlo[i] = static_cast<int32_t>(int64_t(h) * i / bands);
        b.rowhi[i] = static_cast<int32_t>(int64_t(h) * (i + 1) / bands) - 1;
    }
}

// Threads are started once a batch is ready; where they cannot be, the
// playback's thread draws on its own.
void startthreads(Bands& b) {
    // Every page of the ring is taken now (its commands kept), so that the
    // memory of a long playback does not grow while the ring fills for the
    // first time.
    auto* bytes = reinterpret_cast<volatile unsigned char*>(b.ring);
    for (size_t i = 0; i < sizeof b.ring; i += 4096) bytes[i] = bytes[i];
    int bands = std::min(b.wanted, static_cast<int>(b.s->height));
    cutbands(b, bands);
    for (int i = 0; i < bands; ++i) b.progress[i].done.store(b.drawn);
    b.published.store(b.drawn);
    b.bands = bands;
    try {
        for (int i = 0; i < bands; ++i) b.threads.emplace_back(worker, &b, i);
    } catch (const std::system_error&) {
        stopthreads(b);
    }
}

// Sleeping workers are woken only for a good part of the ring, or when
// the playback's thread is going to wait for them (now), so that a worker
// that is quicker than the playback does not sleep and wake at every batch.
void publish(Bands& b, bool now) {
    if (b.bands == 0) startthreads(b);
    if (b.bands == 0) return;
#if defined(__x86_64__)
    _mm_sfence();
#endif
    b.published.store(b.filled);
    if ((now || b.filled - b.woken >= WAKEAT) && b.sleepers.load() > 0) {
        b.woken = b.filled;
        std::lock_guard lk(b.m);
        b.work.notify_all();
    }
}

// Waits until every worker has done the commands up to n.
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

// The commands not yet drawn, by this thread alone (no threads running).
void drawhere(Bands& b) {
    Screen& s = *b.s;
    for (int64_t i = b.drawn; i < b.filled; ++i) drawcmd(s.pix, s.width, b.ring[i & (RING - 1)], 0, s.height - 1);
    b.drawn = b.filled;
}

void makeroom(Bands& b) {
    publish(b, true);
    if (b.bands == 0) {
        drawhere(b);
    } else {
        waitdone(b, b.filled - RING + BATCH);
        b.drawn = leastdone(b);
    }
    b.room = b.drawn + RING;
}

// The command is put together in two registers and stored at once: put
// together in memory field by field, it would be read back from there
// slower than its fields were written. The store bypasses the caches, so
// that it does not first fetch the ring's line from the workers, who read
// it last.
void queue(Screen& s, uint64_t lo, uint64_t hi) {
    Bands& b = *s.bands;
    if (b.filled == b.room) makeroom(b);
    Cmd* at = &b.ring[b.filled & (RING - 1)];
#if defined(__x86_64__)
    _mm_stream_si128(reinterpret_cast<__m128i*>(at), _mm_set_epi64x(static_cast<int64_t>(hi), static_cast<int64_t>(lo)));
#else
    std::memcpy(at, &lo, 8);
    std::memcpy(reinterpret_cast<char*>(at) + 8, &hi, 8);
#endif
    ++b.filled;
    if ((b.filled & (BATCH - 1)) == 0) publish(b, false);
    if (s.blank) s.blank = false;
}

// The four coordinates as the first 8 bytes of a Cmd hold them.
uint64_t pack(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Cmd c{x1, y1, x2, y2, 0, 0, {}};
    uint64_t v;
    std::memcpy(&v, &c, sizeof v);
    return v;
}

Bands& thebands() {
    static Bands b;
    return b;
}

}  // namespace

Bands::~Bands() { stopthreads(*this); }

void bandson(Screen& s, int workers) {
    if (s.bands) bandsoff(s);
    Bands& b = thebands();
    int want = std::clamp(workers, 1, MAXBANDS);
    // The counters go on from run to run: a worker knows only how far it is.
    if (b.bands != 0 && (want != b.wanted || b.s != &s)) stopthreads(b);
    b.wanted = want;
    b.s = &s;
    b.pix = s.pix;
    b.width = s.width;
    if (b.bands != 0) cutbands(b, b.bands);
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
    if (!b || b->drawn == b->filled) return;
    if (b->bands == 0) {
        drawhere(*b);
    } else {
        publish(*b, true);
        waitdone(*b, b->filled);
        b->drawn = b->filled;
    }
    b->room = b->drawn + RING;
}

void bandline(Screen& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    queue(s, pack(x1, y1, x2, y2), uint64_t(s.linepattern) | uint64_t(s.color & 15) << 16);
}

void bandpixel(Screen& s, int16_t x, int16_t y, uint8_t colour) {
    queue(s, pack(x, y, PIXEL, 0), uint64_t(LINE_SOLID) | uint64_t(colour) << 16);
}

bool bandsthreads() { return thebands().bands != 0; }

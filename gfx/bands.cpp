// The band queue (see bands.h). The playback's thread writes commands into
// a ring and publishes them a batch at a time; every worker draws every
// published command, clipped to the bands of rows it owns, and counts what
// it has done. The ring's space is taken again once every worker is past
// it. The counters are the only state the threads share while drawing: the
// commands are written before they are published and read only after, and
// the workers write disjoint rows of the picture.
//
// The screen is cut into two bands per worker, dealt out in turn, so that
// a part of the picture where much is drawn falls to several workers. The
// cut follows where the lines drawn before the threads started lay: each
// band holds about as much of their drawing, so that no worker is left
// with the rows where everything happens.
//
// With a single worker the playback's thread draws a quarter of the weight
// itself, its own rows of each command as it queues it: it has time to
// spare while the worker draws everything else.
//
// A worker that finds nothing new spins for a moment and then sleeps on a
// bell, a counter that the playback's thread rings only for a good part of
// the ring, so that a busy queue costs no system call per batch. Sleepers
// take no lock: a lock around the wake-up made every woken worker queue for
// it, a chain of wake-ups per ring.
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
// polyline of n points takes a slot for its colour, count and rows and then
// (n + 3) / 4 slots of four points each.
struct Cmd {
    int16_t x1, y1, x2, y2;  // a pixel at (x1, y1); a polyline: x1 points from row y1 to y2
    uint16_t pattern;
    uint8_t colour;
    uint8_t kind;
    uint8_t unused[4];
};
static_assert(sizeof(Cmd) == 16);

struct alignas(64) Progress {
    std::atomic<int64_t> done{0};
};

// The part of a picture that a worker (or the playback's thread) draws:
// its bands of rows, held in its own copy, since it looks at every line.
struct Share {
    uint8_t* pix;
    int32_t width;
    int n;  // bands
    int32_t lo[BANDSPERWORKER], hi[BANDSPERWORKER];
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
    // Worker w's bands, in the order of their rows.
    int32_t minelo[MAXWORKERS][BANDSPERWORKER] = {}, minehi[MAXWORKERS][BANDSPERWORKER] = {};
    int minecount[MAXWORKERS] = {};
    // With one worker the playback's thread draws a share of the rows
    // itself as it queues, a quarter of the weight.
    bool ownshare = false;
    Share own{};
    // How much the lines drawn at once put into each row (the difference
    // from the row before), for cutting the bands.
    double weight[MAXSCRH + 1] = {};
    int64_t weighed = 0;  // lines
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
    std::atomic<int32_t> bell{0};      // rung to wake sleeping workers
    std::atomic<bool> quit{false};
    std::atomic<bool> waiting{false};  // the playback's thread sleeps on idle
    std::mutex m;
    std::condition_variable idle;
    std::vector<std::thread> threads;

    ~Bands();
};

namespace {

// Whether rows top..bottom (top <= bottom, either may be off screen) meet
// one of the worker's bands.
inline bool meets(const Share& sh, int32_t top, int32_t bottom) {
    bool any = false;
    for (int j = 0; j < sh.n; ++j) any |= (top <= sh.hi[j]) & (bottom >= sh.lo[j]);
    return any;
}

void lineinshare(const Share& sh, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                 uint16_t pattern) {
    int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (!meets(sh, top, bottom)) return;
    for (int j = 0; j < sh.n; ++j) {
        int32_t lo = std::max(sh.lo[j], top), hi = std::min(sh.hi[j], bottom);
        if (lo <= hi) drawinrows(sh.pix, sh.width, x1, y1, x2, y2, colour, pattern, lo, hi);
    }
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
        if (meets(sh, c.y1, c.y1)) sh.pix[c.y1 * sh.width + c.x1] = c.colour;
        return i + 1;
    }
    int n = c.x1;
    if (!meets(sh, c.y1, c.y2)) return i + 1 + (n + 3) / 4;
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
    Share sh{b.pix, b.width, b.minecount[worker], {}, {}};
    for (int j = 0; j < sh.n; ++j) {
        sh.lo[j] = b.minelo[worker][j];
        sh.hi[j] = b.minehi[worker][j];
    }
    return sh;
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

// A worker counts itself among the sleepers before it looks at the count
// once more, and the playback's thread publishes before it looks at the
// sleepers: so either the worker sees the new count or the bell is rung.
void worker(Bands* b, int me) {
    int64_t mine = b->progress[me].done.load();
    const Share sh = shareof(*b, me);
    for (;;) {
        int64_t upto = b->published.load(std::memory_order_acquire);
        for (int spin = 0; upto <= mine && spin < SPINS; ++spin) {
            relax();
            upto = b->published.load(std::memory_order_acquire);
        }
        if (upto <= mine) {
            int32_t rung = b->bell.load();
            b->sleepers.fetch_add(1);
            if (!b->quit.load() && b->published.load() <= mine) b->bell.wait(rung);
            b->sleepers.fetch_sub(1);
            if (b->quit.load()) return;
            continue;
        }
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

void ringbell(Bands& b) {
    b.bell.fetch_add(1);
    b.bell.notify_all();
}

// Nothing stays queued without threads: what is queued is drawn first.
void stopthreads(Bands& b) {
    if (b.workers != 0 && b.drawn != b.filled) {
        publish(b, true);
        waitdone(b, b.filled);
        b.drawn = b.filled;
    }
    b.quit.store(true);
    ringbell(b);
    for (std::thread& t : b.threads) t.join();
    b.threads.clear();
    b.quit.store(false);
    b.workers = 0;
}

// What a line drawn at once adds to the weight of its rows on screen: its
// pixels spread evenly over them, and on its top row LINEWEIGHT pixels'
// worth for the line itself, which a band pays for besides the pixels.
constexpr double LINEWEIGHT = 16;

void weigh(Bands& b, int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    int32_t top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), b.height - 1);
    if (top > bottom) return;
    int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    double perrow = static_cast<double>(std::max(dx, dy) + 1) / static_cast<double>(dy + 1);
    b.weight[top] += perrow + LINEWEIGHT;
    b.weight[top + 1] -= LINEWEIGHT;
    b.weight[bottom + 1] -= perrow;
    b.weighed += 1;
}

// BANDSPERWORKER bands per worker (fewer where the screen has fewer rows),
// worker w owning bands w, w + workers, ...: of nearly equal height, or,
// once lines have been weighed, of nearly equal weight (and a row at least).
void cutbands(Bands& b, int workers) {
    int32_t h = b.height;
    b.ownshare = workers == 1 && h >= 8;
    int bands = b.ownshare ? 8 : std::min(workers * BANDSPERWORKER, static_cast<int>(h));
    double rows[MAXSCRH];
    double total = 0, run = 0;
    for (int32_t y = 0; y < h; ++y) {
        run += b.weight[y];
        // Every row weighs a little, so that empty rows are shared out too.
        rows[y] = std::max(run, 0.0) + 1.0 / 64;
        total += rows[y];
    }
    if (b.weighed == 0) {
        for (int32_t y = 0; y < h; ++y) rows[y] = 1;
        total = h;
    }
    int k = 0;
    double upto = 0;
    b.rowlo[0] = 0;
    for (int32_t y = 0; y < h; ++y) {
        upto += rows[y];
        // Band k ends at row y once it has its share, leaving a row for
        // every band after it.
        bool last = k == bands - 1;
        if (!last && (upto >= total * (k + 1) / bands || h - 1 - y == bands - 1 - k)) {
            b.rowhi[k] = y;
            b.rowlo[++k] = y + 1;
        }
    }
    b.rowhi[k] = h - 1;
    b.bands = k + 1;
    for (int w = 0; w < workers; ++w) b.minecount[w] = 0;
    b.own = Share{b.pix, b.width, 0, {}, {}};
    if (b.ownshare) {
        // Bands 3 and 7 of eight to the playback's thread, the rest, in
        // two runs of rows, to the worker.
        for (int j = 0; j < b.bands; ++j) {
            if (j % 4 == 3) {
                b.own.lo[b.own.n] = b.rowlo[j];
                b.own.hi[b.own.n++] = b.rowhi[j];
            } else if (j % 4 == 0 || b.minecount[0] == 0) {
                b.minelo[0][b.minecount[0]] = b.rowlo[j];
                b.minehi[0][b.minecount[0]++] = b.rowhi[j];
            } else {
                b.minehi[0][b.minecount[0] - 1] = b.rowhi[j];
            }
        }
        return;
    }
    for (int j = 0; j < b.bands; ++j) {
        int w = j % workers;
        b.minelo[w][b.minecount[w]] = b.rowlo[j];
        b.minehi[w][b.minecount[w]] = b.rowhi[j];
        ++b.minecount[w];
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
        ringbell(b);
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
    // A new start weighs its own lines.
    if (b.workers == 0) {
        std::fill(std::begin(b.weight), std::end(b.weight), 0.0);
        b.weighed = 0;
    }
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
    if (!takes(*s.bands, 1)) {
        weigh(*s.bands, y1, y2, x1, x2);
        return false;
    }
    Bands& b = reserve(s, 1);
    put(b, pack(x1, y1, x2, y2), style(s.linepattern, s.color, LINE));
    published(b);
    if (b.ownshare) lineinshare(b.own, x1, y1, x2, y2, static_cast<uint8_t>(s.color & 15), s.linepattern);
    return true;
}

bool bandpixel(Screen& s, int16_t x, int16_t y, uint8_t colour) {
    if (!takes(*s.bands, 1)) return false;
    Bands& b = reserve(s, 1);
    put(b, pack(x, y, 0, 0), style(LINE_SOLID, colour, PIXEL));
    published(b);
    if (b.ownshare && meets(b.own, y, y)) b.pix[y * b.width + x] = colour;
    return true;
}

bool bandpolyline(Screen& s, const int16_t* xy, int n) {
    if (!takes(*s.bands, n - 1)) {
        for (int i = 1; i < n; ++i) weigh(*s.bands, xy[2 * i - 1], xy[2 * i + 1], xy[2 * i - 2], xy[2 * i]);
        return false;
    }
    while (n > 1) {
        int k = std::min(n, POLYMAX);
        Bands& b = reserve(s, 1 + (k + 3) / 4);
        int16_t top = xy[1], bottom = xy[1];
        for (int j = 1; j < k; ++j) {
            top = std::min(top, xy[2 * j + 1]);
            bottom = std::max(bottom, xy[2 * j + 1]);
        }
        put(b, pack(static_cast<int16_t>(k), top, 0, bottom), style(s.linepattern, s.color, POLY));
        // Four points are a slot's 16 bytes as they lie in xy; the last
        // slot's points beyond the k are zeros.
        int j = 0;
        for (; j + 4 <= k; j += 4) {
            uint64_t lo, hi;
            std::memcpy(&lo, &xy[2 * j], 8);
            std::memcpy(&hi, &xy[2 * j + 4], 8);
            put(b, lo, hi);
        }
        if (j < k) {
            int16_t v[8] = {};
            std::memcpy(v, &xy[2 * j], sizeof(int16_t) * 2 * static_cast<size_t>(k - j));
            uint64_t lo, hi;
            std::memcpy(&lo, &v[0], 8);
            std::memcpy(&hi, &v[4], 8);
            put(b, lo, hi);
        }
        published(b);
        if (b.ownshare && meets(b.own, top, bottom))
            for (int i = 1; i < k; ++i)
                lineinshare(b.own, xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1],
                            static_cast<uint8_t>(s.color & 15), s.linepattern);
        // The next piece begins where this one ended.
        xy += 2 * (k - 1);
        n -= k - 1;
    }
    return true;
}

bool bandstrokes(Screen& s, const Stroke* k, int n) {
    if (!takes(*s.bands, n)) {
        for (int i = 0; i < n; ++i) weigh(*s.bands, k[i].y1, k[i].y2, k[i].x1, k[i].x2);
        return false;
    }
    for (int done = 0; done < n;) {
        int m = std::min(n - done, static_cast<int>(BATCH));
        Bands& b = reserve(s, m);
        for (int i = done; i < done + m; ++i)
            put(b, pack(k[i].x1, k[i].y1, k[i].x2, k[i].y2), style(k[i].pattern, k[i].colour, LINE));
        published(b);
        if (b.ownshare)
            for (int i = done; i < done + m; ++i)
                lineinshare(b.own, k[i].x1, k[i].y1, k[i].x2, k[i].y2, static_cast<uint8_t>(k[i].colour & 15),
                            k[i].pattern);
        done += m;
    }
    return true;
}

bool bandsthreads() { return thebands().workers != 0; }

// Micro-benchmarks of the reader and the drawing core: readrecord of the
// viewer's reader on one thread, the same reading number by number (the
// reader before its scanners) and the stdio reference reader on records of
// 3, 10 and 50 points; line drawing for short, long, clipped and far off-screen
// lines; outtextxy; and the record loop of the playback without its
// reading, over the records of a whole file held in memory. Each line case
// reports its visible pixels ("px"), so that the cost per visible pixel can
// be compared across the cases.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/fscanf_reader.h"
#include "gfx/raster.h"
#include "gfx/screen.h"
#include "scene/scene.h"
#include "trajectory/ahead.h"
#include "trajectory/scan.h"
#include "trajectory/traj.h"
#include "viewer/driver.h"

namespace {

constexpr int RECORDS = 4000;

// Values of six significant digits, as a computation prints them.
double nextvalue(uint64_t& state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    double u = double(state >> 11) / double(1ull << 53);
    return (u - 0.3) * 7.0;
}

// A file of RECORDS records of n points ("mit_Hindernis", no obstacle
// points), written once per point count into the temporary directory.
std::string recordfile(int n) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/armplot-bench-" +
                       std::to_string(getpid()) + "-" + std::to_string(n) + ".dat";
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) std::abort();
    std::fprintf(f, "mit_Hindernis\n0\n%d 1 0.01 %d\n", n, RECORDS / 100);
    uint64_t st = 12345;
    for (int i = 0; i < n - 1; ++i) std::fprintf(f, "%.6g ", nextvalue(st));
    for (int i = 0; i < 2 * n; ++i) std::fprintf(f, "%.6g ", nextvalue(st));
    std::fputc('\n', f);
    for (int r = 0; r < RECORDS; ++r) {
        for (int i = 0; i < 2 * n + (n - 1) + 1; ++i)
            std::fprintf(f, i ? " %.6g" : "%.6g", nextvalue(st));
        std::fputc('\n', f);
    }
    std::fclose(f);
    return name;
}

long long filesize(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// readrecord on one thread (no reading ahead), with the fastest scanner of
// the processor, or (pernumber) reading every number with scanreal, as the
// reader did before the scanners.
void readrecords(benchmark::State& state, ScanKind kind) {
    int n = int(state.range(0));
    std::string name = recordfile(n);
    ScanKind before = scankind();
    scanuse(kind);
    aheadtuning(0, 1);
    static Traj tr;
    if (opendat(tr, name.c_str()) != OpenResult::ok || readhead(tr) != HeadResult::ok) {
        state.SkipWithError("cannot read the record file");
        return;
    }
    readhind(tr);
    readstart(tr);
    markpos(tr);
    for (auto _ : state) {
        if (!readrecord(tr)) {
            restorepos(tr);
            readrecord(tr);
        }
        benchmark::DoNotOptimize(tr.kosten);
    }
    closedat(tr);
    scanuse(before);
    aheadtuning(0, 0);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * filesize(name) / RECORDS);
    std::remove(name.c_str());
}

void BM_readrecord(benchmark::State& state) { readrecords(state, scankind()); }
void BM_pernumber_readrecord(benchmark::State& state) { readrecords(state, ScanKind::none); }

void BM_fscanf_readrecord(benchmark::State& state) {
    int n = int(state.range(0));
    std::string name = recordfile(n);
    static Fstraj tr;
    if (fs_opendat(tr, name.c_str()) != Fsresult::ok || fs_readhead(tr) != Fsresult::ok) {
        state.SkipWithError("cannot read the record file");
        return;
    }
    fs_readhind(tr);
    fs_readstart(tr);
    fs_markpos(tr);
    for (auto _ : state) {
        if (!fs_readrecord(tr)) {
            fs_restorepos(tr);
            fs_readrecord(tr);
        }
        benchmark::DoNotOptimize(tr.kosten);
    }
    fs_closedat(tr);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * filesize(name) / RECORDS);
    std::remove(name.c_str());
}

BENCHMARK(BM_readrecord)->Arg(3)->Arg(10)->Arg(50);
BENCHMARK(BM_pernumber_readrecord)->Arg(3)->Arg(10)->Arg(50);
BENCHMARK(BM_fscanf_readrecord)->Arg(3)->Arg(10)->Arg(50);

Screen& benchscreen() {
    static Screen s;
    static bool ready = false;
    if (!ready) {
        screen_init(s, 1024, 768);
        ready = true;
    }
    return s;
}

struct Linecase {
    const char* name;
    int16_t x1, y1, x2, y2;
};

// The clipped and the far crossing lines lie on the screen diagonal
// extended beyond both corners, so they show the same 1024 pixels as the
// long line while being 9 and 64 times as long.
const Linecase linecases[] = {
    {"short", 500, 400, 507, 403},
    {"long", 0, 0, 1023, 767},
    {"clipped", -4 * 1023, -4 * 767, 5 * 1023, 5 * 767},
    {"far_crossing", -32 * 1023, -32 * 767, 32 * 1023, 32 * 767},
    {"far_off", -30000, -30000, 30000, -20000},
    {"far_off_steep", 32000, -32000, 31000, 32000},
};

void BM_line(benchmark::State& state) {
    const Linecase& c = linecases[state.range(0)];
    Screen& s = benchscreen();
    Linerun run;
    clipline(s, c.x1, c.y1, c.x2, c.y2, run);
    int16_t colour = 1;
    for (auto _ : state) {
        setcolor(s, colour);
        line(s, c.x1, c.y1, c.x2, c.y2);
        colour = int16_t(colour % 15 + 1);
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.name);
    state.counters["px"] = run.count;
    state.counters["px/s"] =
        benchmark::Counter(double(run.count) * double(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_line)->DenseRange(0, int(std::size(linecases)) - 1);

void BM_outtextxy(benchmark::State& state) {
    Screen& s = benchscreen();
    setcolor(s, 14);
    const char* text = "Gelenkwinkel in Grad (°), Kosten und Distanz";
    for (auto _ : state) {
        outtextxy(s, 10, 700, text);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 45);  // characters
}
BENCHMARK(BM_outtextxy);

// The record loop without reading: the records of a whole file are read
// once into memory, then each iteration puts the next one into the
// trajectory, as readrecord would, and plays it (mapping, frame compare,
// drawing, hand-over to the next record) through the playback's own step.
// After the last record the playback starts again from the state it had
// before the first. BM_recordfeed only puts the records into the
// trajectory: what that costs (for a large file mostly the stream of its
// records from memory) is part of every figure of BM_recordloop. The files
// are named by ARMPLOT_BENCH_D10 (records of 10 points in the distance
// mode, most of them drawing nothing) and ARMPLOT_BENCH_HEAVY (an arm that
// moves far every record); bench/run.sh sets both.
struct Heldfile {
    std::string name;           // the file, empty until one is held
    int anz = 0;
    bool measure = false;
    size_t per = 0;             // values per record
    size_t count = 0;           // records
    std::vector<double> v;      // the records one after the other
    double ortalt[MAXANZ][2];   // the start configuration
    double winkelalt[MAXANZ - 1];
    Play start;                 // the playback state before the first record
    std::vector<uint8_t> scene; // the picture of the static scene
};

Device benchdev;
Traj benchtr;
Run benchrun;
Heldfile held;

void putrecord(Traj& tr, const Heldfile& h, size_t k) {
    const double* r = &h.v[k * h.per];
    int anz = h.anz;
    std::memcpy(tr.ort, r, sizeof(double) * 2 * anz);
    r += 2 * anz;
    std::memcpy(tr.winkel, r, sizeof(double) * (anz - 1));
    r += anz - 1;
    tr.kosten = *r++;
    if (h.measure) tr.singul = *r;
}

void restart(Scene& s, const Heldfile& h) {
    std::memcpy(s.traj->ortalt, h.ortalt, sizeof h.ortalt);
    std::memcpy(s.traj->winkelalt, h.winkelalt, sizeof h.winkelalt);
    s.play = h.start;
}

// Opens the file as armplot1 does, draws the static scene, starts the
// playback and reads every record into memory.
bool holdfile(const char* file, Heldfile& h) {
    static std::vector<std::string> args;
    static std::vector<char*> argv;
    h = Heldfile{};
    args = {"armplot1", file};
    argv = {args[0].data(), args[1].data(), nullptr};
    benchdev = Device{};
    startrun(benchrun, armplot1_deliverable, benchdev, benchtr, 2, argv.data());
    Scene& s = benchrun.scene;
    s.grflag = 1;
    if (opendat(benchtr, file) != OpenResult::ok || readhead(benchtr) != HeadResult::ok)
        return false;
    benchdev.cfg.kind = ScreenKind::headless;
    std::string why;
    if (!initgraph(benchdev, 1024, 768, why)) return false;
    startfile(benchrun);
    drawscene(s);
    startplayback(s);
    h.anz = benchtr.anz;
    h.measure = benchtr.hflag == MODE_MEASURE;
    h.per = 2 * h.anz + (h.anz - 1) + 1 + (h.measure ? 1 : 0);
    std::memcpy(h.ortalt, benchtr.ortalt, sizeof h.ortalt);
    std::memcpy(h.winkelalt, benchtr.winkelalt, sizeof h.winkelalt);
    h.start = s.play;
    h.scene.assign(benchdev.scr.pix, benchdev.scr.pix + sizeof benchdev.scr.pix);
    while (readrecord(benchtr)) {
        int anz = h.anz;
        for (int i = 0; i < anz; ++i) {
            h.v.push_back(benchtr.ort[i][0]);
            h.v.push_back(benchtr.ort[i][1]);
        }
        for (int i = 0; i < anz - 1; ++i) h.v.push_back(benchtr.winkel[i]);
        h.v.push_back(benchtr.kosten);
        if (h.measure) h.v.push_back(benchtr.singul);
        ++h.count;
    }
    closedat(benchtr);
    if (h.anz < 1 || h.count == 0) return false;
    h.name = file;
    return true;
}

// The file named by var, held in memory; read again only when another
// file was held since.
const Heldfile* heldfile(benchmark::State& state, const char* var) {
    const char* file = std::getenv(var);
    if (!file || !*file) {
        state.SkipWithError((std::string(var) + " names no file").c_str());
        return nullptr;
    }
    if (held.name != file && !holdfile(file, held)) {
        state.SkipWithError("cannot hold the file's records");
        return nullptr;
    }
    return &held;
}

void BM_recordloop(benchmark::State& state, const char* var) {
    const Heldfile* h = heldfile(state, var);
    if (!h) return;
    Scene& s = benchrun.scene;
    restart(s, *h);
    size_t k = 0;
    for (auto _ : state) {
        putrecord(benchtr, *h, k);
        playrecord(s);
        if (++k == h->count) {
            k = 0;
            restart(s, *h);
        }
    }
    benchmark::ClobberMemory();
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = double(h->count);
    // One whole pass over the picture of the static scene: the pixels it
    // changes and a checksum of the picture it leaves, so that two builds
    // can be seen to draw the same.
    std::memcpy(benchdev.scr.pix, h->scene.data(), h->scene.size());
    restart(s, *h);
    for (size_t j = 0; j < h->count; ++j) {
        putrecord(benchtr, *h, j);
        playrecord(s);
    }
    int64_t changed = 0;
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < h->scene.size(); ++i) {
        changed += benchdev.scr.pix[i] != h->scene[i];
        sum = (sum ^ benchdev.scr.pix[i]) * 16777619u;
    }
    state.counters["changedpx"] = double(changed);
    state.counters["picture"] = double(sum);
}

void BM_recordfeed(benchmark::State& state, const char* var) {
    const Heldfile* h = heldfile(state, var);
    if (!h) return;
    size_t k = 0;
    for (auto _ : state) {
        putrecord(benchtr, *h, k);
        benchmark::DoNotOptimize(benchtr);
        if (++k == h->count) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_recordloop, d10, "ARMPLOT_BENCH_D10");
BENCHMARK_CAPTURE(BM_recordloop, heavy, "ARMPLOT_BENCH_HEAVY");
BENCHMARK_CAPTURE(BM_recordloop, moving, "ARMPLOT_BENCH_MOVING");
BENCHMARK_CAPTURE(BM_recordfeed, d10, "ARMPLOT_BENCH_D10");

}  // namespace

BENCHMARK_MAIN();

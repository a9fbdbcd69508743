// armplot-drawheavy: writes a trajectory file whose arm jumps to a new,
// unrelated pose with every record, the opposite of the benchmark files
// that armplot-gen computes (where an arm moves a fraction of a pixel per
// record and most records draw nothing). Each record of it draws: the old
// arm painted over and the new one drawn (9 links each), a long tip path
// line, the cost and distance segments and 8 angle segments, all of them
// tall, since every value is drawn anew at random. The joint angles stay
// within +-1.4 rad, so no angle jump reaches pi and every angle segment is
// drawn. Numbers have six significant digits, as a computation prints
// them; the same record count and seed give the same file everywhere.
//
// Use: armplot-drawheavy RECORDS OUTPUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "trajectory/format.h"
#include "trajectory/writer.h"

namespace {

constexpr int links = 9;
constexpr double linklength = 5.0 / links;  // an arm of 5 world units, as armplot-gen's
constexpr double maxangle = 1.4;

uint64_t state = 1;

double uniform(double lo, double hi) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return lo + (hi - lo) * static_cast<double>(x >> 11) * 0x1.0p-53;
}

double six(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return std::strtod(buf, nullptr);
}

// A random pose: relative joint angles and the points they give, the base
// at the origin.
void pose(double* winkel, armplot::Point* ort) {
    double phi = 0, x = 0, y = 0;
    ort[0] = {0, 0};
    for (int i = 0; i < links; ++i) {
        winkel[i] = six(uniform(-maxangle, maxangle));
        phi += winkel[i];
        x += linklength * std::cos(phi);
        y += linklength * std::sin(phi);
        ort[i + 1] = {six(x), six(y)};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: armplot-drawheavy DATENSÄTZE DATEI\n");
        return 2;
    }
    long records = std::atol(argv[1]);
    FILE* f = std::fopen(argv[2], "w");
    if (records < 1 || !f) {
        std::fprintf(stderr, "armplot-drawheavy: falsche Anzahl oder Datei nicht schreibbar\n");
        return 2;
    }
    try {
        // The whole file goes out in large pieces: nobody watches it grow.
        armplot::Writer w(f, armplot::Buffering::bulk);
        // One time step per record, the strip spanning all records.
        w.head(armplot::Form::distance, links + 1, 4, 1, 1.0, static_cast<double>(records));
        const double square[4][2] = {{2, 1}, {3, 1}, {3, 2}, {2, 2}};
        for (const auto& p : square) w.obstacle_point(p[0], p[1], true);
        double winkel[links];
        armplot::Point ort[links + 1];
        pose(winkel, ort);
        w.start(winkel, ort);
        for (long r = 0; r < records; ++r) {
            pose(winkel, ort);
            double kosten = six(uniform(0, 1.5));
            double dist = six(uniform(0.001, 1));
            w.record(ort, winkel, kosten, dist);
        }
        w.close();
    } catch (const armplot::Error& e) {
        std::fclose(f);
        std::fprintf(stderr, "armplot-drawheavy: %s\n", e.what());
        return 1;
    }
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "armplot-drawheavy: Schreibfehler\n");
        return 1;
    }
    return 0;
}

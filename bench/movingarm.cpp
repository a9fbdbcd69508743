// armplot-movingarm: writes a trajectory file whose arm moves visibly with
// every record, between the two kinds of the other benchmark files (the
// generator's arm, which moves a fraction of a pixel per record, and the
// drawing-heavy arm, which jumps to an unrelated pose). An arm of 10 links
// of 0.5 world units turns about its base by 0.057 rad per record while its
// joints swing slowly, so that its tip moves some 15 pixels per record on
// the 1024 x 768 screen. Each record then draws the old arm painted over
// and the new one (10 lines each), the tip path, the cost and distance
// segments and 10 angle segments. Numbers have six significant digits;
// the same record count gives the same file everywhere.
//
// Use: armplot-movingarm RECORDS OUTPUT
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "trajectory/writer.h"

namespace {

constexpr int links = 10;
constexpr double linklength = 0.5;
constexpr double turn = 0.057;  // rad per record about the base

double six(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return std::strtod(buf, nullptr);
}

// The pose of record r: relative joint angles and the points they give,
// the base at the origin.
void pose(long r, double* winkel, armplot::Point* ort) {
    double phi = 0, x = 0, y = 0;
    ort[0] = {0, 0};
    for (int i = 0; i < links; ++i) {
        double swing = 0.35 * std::sin(0.013 * static_cast<double>(r) * (1 + 0.37 * i) + i);
        winkel[i] = six(i == 0 ? std::remainder(turn * static_cast<double>(r), 2 * M_PI) : swing);
        phi += winkel[i];
        x += linklength * std::cos(phi);
        y += linklength * std::sin(phi);
        ort[i + 1] = {six(x), six(y)};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: armplot-movingarm DATENSÄTZE DATEI\n");
        return 2;
    }
    long records = std::atol(argv[1]);
    if (records < 1) {
        std::fprintf(stderr, "armplot-movingarm: falsche Anzahl\n");
        return 2;
    }
    try {
        armplot::Writer w(argv[2], armplot::Buffering::bulk);
        // One time step per record, the strip spanning all records.
        w.head(armplot::Form::distance, links + 1, 4, 1, 1.0, static_cast<double>(records));
        const double square[4][2] = {{2, 1}, {3, 1}, {3, 2}, {2, 2}};
        for (const auto& p : square) w.obstacle_point(p[0], p[1], true);
        double winkel[links];
        armplot::Point ort[links + 1];
        pose(0, winkel, ort);
        w.start(winkel, ort);
        for (long r = 1; r <= records; ++r) {
            pose(r, winkel, ort);
            double s = static_cast<double>(r) / static_cast<double>(records);
            double kosten = six(0.75 + 0.5 * std::sin(40 * s));
            double dist = six(0.5 + 0.45 * std::cos(25 * s));
            w.record(ort, winkel, kosten, dist);
        }
        w.close();
    } catch (const armplot::Error& e) {
        std::fprintf(stderr, "armplot-movingarm: %s\n", e.what());
        return 1;
    }
    return 0;
}

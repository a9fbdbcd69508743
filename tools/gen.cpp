// armplot-gen: computes the motion of a planar arm past a polygonal obstacle
// and writes it as a trajectory record file, one record per stored step.
//
// The arm has N links of equal length, its base at the world origin. The
// unknowns are the joint angles, each relative to the link before it (joint
// 1 from the x axis); the file holds them wrapped into (-pi, pi]. The points
// follow from the angles by forward kinematics. The computation is a
// gradient flow on a cost made of the squared distance of the tip to a goal
// and a penalty that grows as a link comes near the obstacle, integrated by
// explicit Euler steps of length dt, with the speed of the angles limited so
// that the arm moves at an even pace. A record holds the state after every
// `tjmp` steps; the start configuration is the state before the first step.
// The flow runs for a fixed time, so that more records show the same motion
// at a finer resolution, and tmax is that time: the records span the strip.
//
// The cost is scaled to 1 at the start. The convergence value is the size of
// the last angle update divided by dt (the speed of the angles), the
// distance the least distance of a link to the obstacle. In the periodic
// mode the goal runs round a closed loop past the obstacle and a weak pull
// towards a rest posture fixes the joints the tip leaves free; the motion is
// recorded over one period once it has settled, so that the first record
// follows the last again. Numbers are written with six significant digits.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/picture/safefile.h"
#include "platform/sys/sysfile.h"
#include "trajectory/format.h"
#include "trajectory/writer.h"
#include "viewer/console.h"

namespace {

constexpr int maxlinks = MAXANZ - 1;  // anz = links + 1 must stay within the reader's points
constexpr int maxcorners = 8;
constexpr double armlength = 5.0;  // total length of the arm in world units

// The largest step the integrator takes: a time step longer than that is
// split into equal substeps, so that few records still give a stable
// computation.
constexpr double maxstep = 0.002;

// Cost weights: the penalty starts at `reach` from the obstacle and
// grows like (reach/d - 1)^2 towards it.
constexpr double reach = 0.45;
constexpr double penaltyweight = 0.02;

// The cost curve rises from the base of the strip and reaches its top
// near 1.7; a periodic cost is kept below this.
constexpr double maxcost = 1.2;

struct Options {
    armplot::Form form = armplot::Form::obstacle;  // the rows of FORMS, as --mode names them
    int links = 4;
    int64_t records = 300;
    int64_t every = 1;
    uint64_t seed = 1;
    const char* output = nullptr;
};

struct Vec {
    double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
Vec perp(Vec a) { return {-a.y, a.x}; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }

// The scene of one run: arm, obstacle and goal.
struct World {
    int links = 0;
    double lengths[maxlinks] = {};
    int corners = 0;                // obstacle corners, 0 for no obstacle
    Vec hind[maxcorners] = {};      // convex, counter-clockwise
    Vec middle = {};                // middle of the obstacle
    Vec boxlow = {}, boxhigh = {};  // corners of the box around it
    Vec goal = {};                  // goal of the tip (fixed goal modes)
    Vec loopcentre = {}, loopaxis1 = {}, loopaxis2 = {};
    bool periodic = false;
    double scale = 1;            // weight of the squared tip distance
    double duration = 0;         // time of the whole flow, or of one period
    double gain = 1;             // gain of the flow
    double maxspeed = 1;         // largest speed of the angles
    double postureweight = 0;    // weight of the pull towards the rest posture
    double rest[maxlinks] = {};  // rest posture
};

// The state of the arm: joint angles and the points they give.
struct Arm {
    double angles[maxlinks] = {};
    Vec points[maxlinks + 1] = {};
};

// A small generator of our own, so that a seed gives the same numbers on
// every platform.
struct Random {
    uint64_t s;
};

double uniform(Random& z, double lo, double hi) {
    z.s += 0x9E3779B97F4A7C15ull;
    uint64_t x = z.s;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return lo + (hi - lo) * static_cast<double>(x >> 11) * 0x1.0p-53;
}

double wrap(double a) {
    while (a > pi) a -= 2 * pi;
    while (a <= -pi) a += 2 * pi;
    return a;
}

void kinematics(const World& w, Arm& arm) {
    double phi = 0;
    arm.points[0] = {0, 0};
    for (int i = 0; i < w.links; i++) {
        phi += arm.angles[i];
        arm.points[i + 1] = arm.points[i] + w.lengths[i] * Vec{std::cos(phi), std::sin(phi)};
    }
}

// Closest points of segment a-b and point p: the parameter along a-b.
double projection(Vec a, Vec b, Vec p) {
    Vec ab = b - a;
    double l2 = dot(ab, ab);
    if (l2 == 0) return 0;
    double t = dot(p - a, ab) / l2;
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

struct Closest {
    double d;  // distance
    Vec p;     // point on the link
    Vec q;     // point on the obstacle
};

void probe(Closest& n, Vec p, Vec q) {
    double d = norm(p - q);
    if (d < n.d) n = {d, p, q};
}

// Distance of segment a-b to segment c-e, with the closest points. Crossing
// segments give distance 0.
void segmentdistance(Closest& n, Vec a, Vec b, Vec c, Vec e) {
    double d1 = cross(b - a, c - a), d2 = cross(b - a, e - a);
    double d3 = cross(e - c, a - c), d4 = cross(e - c, b - c);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
        ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        double t = d3 / (d3 - d4);
        Vec x = a + t * (b - a);
        n = {0, x, x};
        return;
    }
    probe(n, a, c + projection(c, e, a) * (e - c));
    probe(n, b, c + projection(c, e, b) * (e - c));
    probe(n, a + projection(a, b, c) * (b - a), c);
    probe(n, a + projection(a, b, e) * (b - a), e);
}

// A lower bound of the distance of link a-b to the obstacle, from the
// boxes around both: most links are far away, and this spares them the
// exact test.
double boxdistance(const World& w, Vec a, Vec b) {
    double gx = std::max({0.0, std::min(a.x, b.x) - w.boxhigh.x, w.boxlow.x - std::max(a.x, b.x)});
    double gy = std::max({0.0, std::min(a.y, b.y) - w.boxhigh.y, w.boxlow.y - std::max(a.y, b.y)});
    return std::sqrt(gx * gx + gy * gy);
}

Closest linkdistance(const World& w, Vec a, Vec b) {
    Closest n{1e300, a, a};
    for (int k = 0; k < w.corners; k++)
        segmentdistance(n, a, b, w.hind[k], w.hind[(k + 1) % w.corners]);
    return n;
}

// Distance of the whole arm to the obstacle.
double armdistance(const World& w, const Arm& arm) {
    double d = 1e300;
    for (int i = 0; i < w.links; i++) {
        if (boxdistance(w, arm.points[i], arm.points[i + 1]) >= d) continue;
        double di = linkdistance(w, arm.points[i], arm.points[i + 1]).d;
        if (di < d) d = di;
    }
    return d;
}

// Cost of the arm and its gradient with respect to the joint angles.
double cost(const World& w, const Arm& arm, Vec goal, double* grad) {
    for (int j = 0; j < w.links; j++) grad[j] = 0;
    Vec tip = arm.points[w.links];
    Vec miss = tip - goal;
    double c = w.scale * dot(miss, miss);
    // The pull towards a rest posture fixes the joints that the tip alone
    // leaves free, so that a periodic goal gives a periodic arm.
    for (int j = 0; j < w.links; j++) {
        double d = arm.angles[j] - w.rest[j];
        c += w.postureweight * d * d;
        grad[j] += 2 * w.postureweight * d;
    }
    // A joint turns everything behind it: point x moves by perp(x - joint).
    for (int j = 0; j < w.links; j++)
        grad[j] += 2 * w.scale * dot(miss, perp(tip - arm.points[j]));
    int near = w.corners > 0 ? w.links : 0;
    for (int i = 0; i < near; i++) {
        if (boxdistance(w, arm.points[i], arm.points[i + 1]) >= reach) continue;
        Closest n = linkdistance(w, arm.points[i], arm.points[i + 1]);
        if (n.d >= reach) continue;
        double d = n.d > 1e-9 ? n.d : 1e-9;
        double r = reach / d - 1;
        c += penaltyweight * r * r;
        double dcdd = -2 * penaltyweight * r * reach / (d * d);
        // A link that crosses the outline has no direction away from it: it
        // is pushed out from the middle of the obstacle instead.
        Vec away = n.d > 1e-9 ? n.p - n.q : n.p - w.middle;
        Vec direction = (1 / std::max(norm(away), 1e-12)) * away;
        for (int j = 0; j <= i; j++)
            grad[j] += dcdd * dot(direction, perp(n.p - arm.points[j]));
    }
    return c;
}

Vec loopgoal(const World& w, double t) {
    double phase = 2 * pi * t / w.duration;
    return w.loopcentre + std::cos(phase) * w.loopaxis1 +
           std::sin(phase) * w.loopaxis2;
}

// One time step of length h, split into substeps no longer than maxstep.
// Returns the size of the angle update over the whole step.
double step(const World& w, Arm& arm, double t, double h) {
    int parts = static_cast<int>(std::ceil(h / maxstep));
    if (parts < 1) parts = 1;
    double hs = h / parts;
    double start[maxlinks];
    for (int j = 0; j < w.links; j++) start[j] = arm.angles[j];
    double grad[maxlinks];
    for (int s = 0; s < parts; s++) {
        Vec goal = w.periodic ? loopgoal(w, t + s * hs) : w.goal;
        cost(w, arm, goal, grad);
        // The speed of the angles is limited, so that the arm moves at an
        // even pace while it is far from the goal.
        double g2 = 0;
        for (int j = 0; j < w.links; j++) g2 += grad[j] * grad[j];
        double g = w.gain * std::sqrt(g2);
        double f = g > w.maxspeed ? w.maxspeed / std::sqrt(g2) : w.gain;
        for (int j = 0; j < w.links; j++) arm.angles[j] -= f * hs * grad[j];
        kinematics(w, arm);
    }
    double d2 = 0;
    for (int j = 0; j < w.links; j++) {
        double d = arm.angles[j] - start[j];
        d2 += d * d;
    }
    return std::sqrt(d2);
}

// The scene: the arm starts raised to the upper right, the obstacle stands
// to the left of the base, and the goal lies low behind it, so that the arm
// has to reach over the obstacle. The seed shifts all of them a little.
void setup(World& w, Arm& arm, const Options& o) {
    Random z{o.seed};
    w.links = o.links;
    for (int i = 0; i < w.links; i++) w.lengths[i] = armlength / w.links;
    arm.angles[0] = 1.0 + uniform(z, -0.05, 0.05);
    double bend = -0.4 + uniform(z, -0.1, 0.1);
    for (int i = 1; i < w.links; i++) arm.angles[i] = bend / (w.links - 1);
    kinematics(w, arm);

    w.goal = {-2.5 + uniform(z, -0.15, 0.15), 0.6 + uniform(z, -0.15, 0.15)};
    Vec middle = {-1.4 + uniform(z, -0.1, 0.1), 1.3 + uniform(z, -0.1, 0.1)};
    double turn = uniform(z, -0.15, 0.15);
    if (FORMS[int(o.form)].mode != MODE_PLAIN) {
        w.corners = 5;
        for (int k = 0; k < w.corners; k++) {
            double a = turn + 2 * pi * k / w.corners - 0.3;
            double r = 0.5 + uniform(z, -0.06, 0.06);
            w.hind[k] = middle + r * Vec{std::cos(a), std::sin(a)};
        }
        w.middle = middle;
        w.boxlow = w.boxhigh = w.hind[0];
        for (int k = 1; k < w.corners; k++) {
            w.boxlow = {std::min(w.boxlow.x, w.hind[k].x), std::min(w.boxlow.y, w.hind[k].y)};
            w.boxhigh = {std::max(w.boxhigh.x, w.hind[k].x), std::max(w.boxhigh.y, w.hind[k].y)};
        }
    }
    if (FORMS[int(o.form)].mode == MODE_PERIODIC) {
        w.periodic = true;
        w.loopcentre = {0.2, 2.6};
        w.loopaxis1 = {2.9, 0.3};
        w.loopaxis2 = {0.0, 1.2};
        w.duration = 8.0;
        w.gain = 4.0;
        w.maxspeed = 1.5;
        w.scale = 0.5;
        w.postureweight = 0.05;
        for (int j = 0; j < w.links; j++) w.rest[j] = arm.angles[j];
        return;
    }
    w.duration = 14.0;
    w.gain = 1;
    w.maxspeed = 0.3;
    Vec f = arm.points[w.links] - w.goal;
    w.scale = 1 / dot(f, f);
}

// Six significant digits: what a computation would print, and it keeps the
// files small.
double sixdigits(double v) {
    // Powers of ten up to 10^22 are exact doubles, so v * s and the
    // division back round once each.
    static const double tens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double a = std::fabs(v);
    if (!(a >= 1e-12) || a >= 1e22) return a < 1e-12 ? 0 : v;
    // The decimal exponent e of a: 10^e <= a < 10^(e+1).
    int e = 0;
    if (a >= 1)
        while (e < 21 && a >= tens[e + 1]) e++;
    else
        while (e > -12 && a * tens[-e] < 1) e--;
    int m = 5 - e;
    if (m >= 0) return std::nearbyint(v * tens[m]) / tens[m];
    return std::nearbyint(v / tens[-m]) * tens[-m];
}

struct Output {
    armplot::Point points[maxlinks + 1];
    double angles[maxlinks];
};

void fill(const World& w, const Arm& arm, Output& a) {
    for (int i = 0; i <= w.links; i++) a.points[i] = {sixdigits(arm.points[i].x), sixdigits(arm.points[i].y)};
    for (int j = 0; j < w.links; j++) a.angles[j] = sixdigits(wrap(arm.angles[j]));
}

// Throws armplot::Error when the file cannot be written.
void run(const Options& o, armplot::Writer& wr) {
    World w;
    Arm arm;
    setup(w, arm, o);
    int64_t steps = o.records * o.every;
    double dt = w.duration / static_cast<double>(steps);
    double tmax = static_cast<double>(steps) * dt;
    double grad[maxlinks];

    // A periodic motion is recorded once it has settled onto its loop. An
    // arm that cannot follow the loop closely (one link, say) has a large
    // cost; it is then scaled down so that its largest value over the last
    // settling period stays within the strip.
    double costscale = 1;
    if (w.periodic) {
        double h = w.duration / 1000, largest = 0;
        for (int s = 0; s < 3 * 1000; s++) {
            step(w, arm, s * h, h);
            if (s >= 2 * 1000)
                largest = std::max(largest, cost(w, arm, loopgoal(w, (s + 1) * h), grad));
        }
        if (largest > maxcost) costscale = maxcost / largest;
    }

    wr.head(o.form, w.links + 1, w.corners, static_cast<int32_t>(o.every), dt, tmax);
    for (int k = 0; k < w.corners; k++) wr.obstacle_point(sixdigits(w.hind[k].x), sixdigits(w.hind[k].y), true);
    Output a;
    fill(w, arm, a);
    const std::span<const armplot::Point> points(a.points, size_t(w.links + 1));
    const std::span<const double> angles(a.angles, size_t(w.links));
    wr.start(angles, points);

    // Each record is the state after its steps; the start configuration is
    // the state before the first.
    double t = 0;
    for (int64_t k = 0; k < o.records; k++) {
        double update = 0;
        for (int64_t s = 0; s < o.every; s++, t += dt) update = step(w, arm, t, dt);
        Vec goal = w.periodic ? loopgoal(w, t) : w.goal;
        double c = sixdigits(costscale * cost(w, arm, goal, grad));
        fill(w, arm, a);
        Measure m = FORMS[int(o.form)].measure;
        if (m == Measure::convergence)
            wr.record(points, angles, c, sixdigits(update / dt));
        else if (m == Measure::distance)
            wr.record(points, angles, c, sixdigits(armdistance(w, arm)));
        else
            wr.record(points, angles, c);
    }
    wr.close();
}

// What an option takes behind it, or the answer it asks for.
enum class Takes { help, version, number, mode, file };

// One option: its name and short name, the word for its value in the
// help, its help text (lines after the first indented in the printing),
// what it takes, and for a number its range, the text of that range and
// the field it sets. An option the generator learns adds one entry here.
struct Option {
    const char* name;
    const char* shortname;
    const char* value;
    const char* help;
    Takes takes;
    int64_t lo = 0, hi = 0;
    const char* range = nullptr;
    void (*set)(Options&, int64_t) = nullptr;
};

const Option options[] = {
    {"--mode", nullptr, N_("MODUS"),
     N_("plain, obstacle, periodic, convergence, distance\n(Vorgabe: obstacle)"), Takes::mode},
    {"--links", nullptr, "N", N_("Glieder des Arms, 1 bis 49 (Vorgabe: 4)"), Takes::number, 1,
     maxlinks, N_("1 bis 49"), [](Options& o, int64_t n) { o.links = static_cast<int>(n); }},
    {"--records", nullptr, "N", N_("Datensätze, 1 bis 2^40 (Vorgabe: 300)"), Takes::number, 1,
     int64_t(1) << 40, N_("1 bis 2^40"), [](Options& o, int64_t n) { o.records = n; }},
    {"--every", nullptr, "N", N_("Zeitschritte je Datensatz, tjmp, 1 bis 1000000\n(Vorgabe: 1)"),
     Takes::number, 1, 1000000, N_("1 bis 1000000"), [](Options& o, int64_t n) { o.every = n; }},
    {"--seed", nullptr, "N", N_("Startwert der Zufallsstörung, 0 bis 2^62 (Vorgabe: 1)"),
     Takes::number, 0, int64_t(1) << 62, N_("0 bis 2^62"),
     [](Options& o, int64_t n) { o.seed = static_cast<uint64_t>(n); }},
    {"--output", nullptr, N_("DATEI"), N_("Zieldatei, '-' für die Standardausgabe"), Takes::file},
    {"--help", "-h", nullptr, N_("diese Hilfe"), Takes::help},
    {"--version", nullptr, nullptr, N_("Programm und Version"), Takes::version},
};

const char* const modenames[] = {"plain", "obstacle", "periodic", "convergence", "distance"};

// One help line per option and per line of its text, the texts in one
// column.
void printoptions() {
    for (const Option& o : options) {
        std::string head = o.name;
        if (o.shortname) head = std::string(o.shortname) + ", " + head;
        if (o.value) head = head + " " + tr(o.value);
        std::printf("  %-15s ", head.c_str());
        for (const char* c = tr(o.help); *c; c++) {
            std::putchar(*c);
            if (*c == '\n') std::printf("%18s", "");
        }
        std::putchar('\n');
    }
}

void usage() {
    std::fputs(tr("Aufruf: armplot-gen [Optionen] --output DATEI\n"
                  "Berechnet die Bewegung eines ebenen Roboterarms an einem Hindernis\n"
                  "vorbei und schreibt sie als Trajektoriendatei.\n\n"),
               stdout);
    printoptions();
    std::fputs(tr("\nExit-Status: 0 geschrieben, 1 Schreibfehler, 2 falscher Aufruf.\n"), stdout);
}

// An error in the command line: what is wrong (the German format,
// translated here), and where the help is.
int callerror(const char* fmt, ...) {
    std::fputs("armplot-gen: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, tr(fmt), ap);
    va_end(ap);
    std::fputs(tr("\nHilfe: armplot-gen --help\n"), stderr);
    return 2;
}

bool number(const char* s, int64_t lo, int64_t hi, int64_t& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
}

const Option* findoption(const char* arg) {
    for (const Option& o : options)
        if (std::strcmp(arg, o.name) == 0 || (o.shortname && std::strcmp(arg, o.shortname) == 0))
            return &o;
    return nullptr;
}


// 0 ok, 1 help, 3 version, 2 error (already reported)
int parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // "--" ends the options; the generator takes no other arguments.
        if (std::strcmp(a, "--") == 0) {
            if (i + 1 < argc) return callerror("überzähliges Argument »%s«", argv[i + 1]);
            break;
        }
        const Option* opt = findoption(a);
        if (!opt) return unknownoption("armplot-gen", a);
        if (opt->takes == Takes::help) return 1;
        if (opt->takes == Takes::version) return 3;
        if (i + 1 >= argc) return callerror("%s ohne Wert", a);
        const char* v = argv[++i];
        int64_t n = 0;
        switch (opt->takes) {
            case Takes::number:
                if (!number(v, opt->lo, opt->hi, n))
                    return callerror("ungültige Angabe %s %s (erlaubt: %s)", a, v, tr(opt->range));
                opt->set(o, n);
                break;
            case Takes::mode: {
                int m = 0;
                while (m < 5 && std::strcmp(v, modenames[m]) != 0) m++;
                if (m == 5)
                    return callerror("unbekannter Modus %s (erlaubt: plain, obstacle, periodic, "
                                     "convergence, distance)", v);
                o.form = static_cast<armplot::Form>(m);
                break;
            }
            default: o.output = v;
        }
    }
    if (!o.output) return callerror("--output fehlt");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No file made below may get the number of a closed standard
    // descriptor (messages to standard error would land in it).
    int reopened = outfile_guardstdio();
    sys_startprocess(argc, argv);
    startmessages();
    Options o;
    int p = parse(argc, argv, o);
    if (p == 1) {
        usage();
        return 0;
    }
    if (p == 3) {
        std::printf("armplot-gen (armplot) %s\n", ARMPLOT_VERSION);
        return 0;
    }
    if (p == 2) return 2;
    bool tostdout = std::strcmp(o.output, "-") == 0;
    if (tostdout && (reopened & 2) != 0) {
        std::fputs(tr("armplot-gen: -: die Standardausgabe ist geschlossen\n"), stderr);
        return 1;
    }
    // A file is written beside its target and takes its place only when
    // complete: on failure the old file stays as it was.
    OutFile out;
    std::string why;
    if (!tostdout && !(outfile_create(out, o.output, why) && outfile_stdio(out, why))) {
        std::fprintf(stderr, tr("armplot-gen: %s kann nicht geschrieben werden: %s\n"), o.output,
                     why.c_str());
        return 1;
    }
    // The whole file goes out in large pieces: nobody watches it grow.
    bool ok = true;
    try {
        armplot::Writer wr(tostdout ? stdout : out.f, armplot::Buffering::bulk);
        run(o, wr);
    } catch (const armplot::Error& e) {
        // The library words its errors in German; a text of the catalogue
        // (the failed write) is printed in the language of the messages.
        ok = false;
        why = tr(e.what());
    }
    if (!tostdout) {
        if (ok) ok = outfile_finish(out, why);
        else outfile_abort(out);
    }
    if (!ok) {
        std::fprintf(stderr, "armplot-gen: %s: %s\n", o.output,
                     why.empty() ? tr("Schreiben fehlgeschlagen") : why.c_str());
        return 1;
    }
    return 0;
}

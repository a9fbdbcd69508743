#!/usr/bin/env bash
# The install tree: `cmake --install` into a temporary prefix gives the four
# programs with their modules, the catalogues of the English and German
# messages, the manual pages (English and German, compressed, each renders
# without a warning), the examples, the licence,
# and a CMake package with which a small project of its own finds the
# writer library, links it and writes a file that armplot-check passes.
#
# Use: tests/install.sh BUILDDIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FEHLER: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# A build with the window has its module.
window=0
grep -q '^ARMPLOT_WINDOW:BOOL=ON$' "$build/CMakeCache.txt" && window=1
module=(lib/armplot/armplot-codecs.so)
[ "$window" = 1 ] && module+=(lib/armplot/armplot-window.so)
for f in bin/armplot1 bin/armplot bin/armplot-gen bin/armplot-check "${module[@]}" \
    include/armplot/writer.h lib/libarmplot-writer.a lib/cmake/armplot/armplotConfig.cmake \
    share/man/man1/armplot1.1.gz share/man/man1/armplot.1.gz share/man/man1/armplot-gen.1.gz \
    share/man/man1/armplot-check.1.gz share/man/man5/armplot.5.gz \
    share/man/de/man1/armplot1.1.gz share/man/de/man5/armplot.5.gz \
    share/locale/en/LC_MESSAGES/armplot.mo share/locale/de/LC_MESSAGES/armplot.mo \
    share/doc/armplot/README.md share/doc/armplot/copyright share/doc/libarmplot-dev/copyright share/doc/armplot/docs/picture.png \
    share/doc/armplot/examples/obstacle.dat; do
    [ -e "$prefix/$f" ] || fail "$f fehlt im installierten Baum"
done

# Each manual page renders, without a warning of groff, with its name:
# English in the default place, German under de/.
pages=0
for page in "$prefix"/share/man/man?/* "$prefix"/share/man/de/man?/*; do
    name=$(basename "$page" .gz)
    heading=NAME
    [[ $page == */de/* ]] && heading=BEZEICHNUNG
    text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err") || fail "man -l $name"
    [ ! -s "$work/man.err" ] || fail "$name: $(cat "$work/man.err")"
    grep -q "^$heading" <<<"$text" || fail "$page hat kein $heading"
    grep -qi "^${name%.?}(${name##*.})" <<<"$text" || fail "$name: falsche Kopfzeile"
    pages=$((pages + 1))
done
[ "$pages" -eq 10 ] || fail "$pages Handbuchseiten statt 10"

# The installed programs run from the tree, writing a PNG with the codec
# module of the tree.
env -u ARMPLOT_CODECS_MODULE ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$work/run.png" \
    "$prefix/bin/armplot1" "$prefix/share/doc/armplot/examples/obstacle.dat" >"$work/out"
[ -s "$work/run.png" ] && [ ! -s "$work/out" ] || fail "installiertes armplot1 zeichnet nicht"
# And find their window module: a window on SDL's dummy driver, which needs
# no display, opens only with it.
for prog in armplot1 armplot; do
    [ "$window" = 1 ] || break
    env -u ARMPLOT_WINDOW_MODULE SDL_VIDEODRIVER=dummy ARMPLOT_SCREEN=window ARMPLOT_KEYS="x x" \
        "$prefix/bin/$prog" "$prefix/share/doc/armplot/examples/obstacle.dat" >/dev/null 2>"$work/win.err" ||
        fail "installiertes $prog öffnet kein Fenster: $(cat "$work/win.err")"
done

# An optimiser's own CMake project finds and links the writer.
mkdir "$work/opt"
cat >"$work/opt/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(optimiser CXX)
find_package(armplot 0.3 REQUIRED)
add_executable(optimiser main.cpp)
target_link_libraries(optimiser PRIVATE armplot::writer)
CMAKE
cat >"$work/opt/main.cpp" <<'CPP'
#include <armplot/writer.h>
#include <cmath>
int main() {
    armplot::Writer w(stdout);
    w.head(armplot::Form::plain, 2, 0, 1, 0.25, 1.0);
    const armplot::Point start[2] = {{0, 0}, {1, 0}};
    const double angle0[1] = {0};
    w.start(angle0, start);
    for (int k = 0; k < 3; k++) {
        const double a[1] = {0.5 * k};
        const armplot::Point pts[2] = {{0, 0}, {std::cos(a[0]), std::sin(a[0])}};
        w.record(pts, a, 1.0 / (k + 1));
    }
    w.close();
}
CPP
cmake -S "$work/opt" -B "$work/opt/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
    fail "find_package(armplot) schlägt fehl"
cmake --build "$work/opt/build" >/dev/null || fail "das eigene Projekt baut nicht"
"$work/opt/build/optimiser" >"$work/opt.dat" || fail "optimiser"
"$prefix/bin/armplot-check" "$work/opt.dat" | grep -q "in Ordnung" ||
    fail "armplot-check: $("$prefix/bin/armplot-check" "$work/opt.dat")"
# The Python package, where it is built: Debian's python3 finds it under
# the user's base (~/.local) without PYTHONPATH, and it writes a file the
# checker passes and reads it back.
if grep -q '^pybind11_DIR:PATH=/' "$build/CMakeCache.txt" && ! grep -q '^ARMPLOT_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
    home=$work/home
    HOME=$home cmake --install "$build" --prefix "$home/.local" >/dev/null
    HOME=$home /usr/bin/python3 - "$work/py.dat" <<'PY' || fail "das installierte Python-Paket"
import sys
import armplot
with armplot.Writer(sys.argv[1], dt=0.25, tmax=1.0, start_angles=[0.0], start_points=[(0, 0), (1, 0)]) as w:
    for k in range(3):
        w.record(points=[(0, 0), (1, 0)], angles=[0.0], cost=1.0 / (k + 1))
assert armplot.read(sys.argv[1]).cost.tolist() == [1.0, 0.5, 1 / 3]
PY
    "$prefix/bin/armplot-check" "$work/py.dat" | grep -q "in Ordnung" || fail "armplot-check: Datei des Python-Pakets"
fi
echo "Installation in Ordnung"

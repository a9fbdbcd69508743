#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing, then
# configures and builds with a preset of CMakePresets.json into its folder
# (build/ for the default preset, build-NAME/ for another one), or into the
# folder given as BUILDDIR, with further CMake options after it.
#
# Use: tools/setup.sh [--programs] [--preset NAME] [BUILDDIR [CMake options...]]
#   --programs  only what building and showing the programs needs (compiler,
#               CMake, make, pkg-config, gettext, SDL2, libpng), and only the
#               four programs are built; a new build folder is configured
#               without the tests.
#   without it  also the test kit (GoogleTest, giflib and cgif, Xvfb,
#               xdotool, ImageMagick, openbox, man-db, dpkg-dev, lintian,
#               locales, Python with pybind11 and numpy for the Python
#               package, and mingw-w64, wine and zip for the Windows build),
#               and everything is built.
#   --preset    the configure preset (default, asan, fuzz, bench); default
#               when not given.
# The build runs on CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, on all
# cores otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
programs=0
if [ "${1:-}" = --programs ]; then programs=1; shift; fi
preset=default
if [ "${1:-}" = --preset ]; then preset=${2:?--preset needs a name}; shift 2; fi
folder=build
[ "$preset" = default ] || folder=build-$preset
builddir=${1:-$here/$folder}
shift || true
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

packages=(cmake g++ make pkg-config gettext libsdl2-dev libpng-dev)
# Google Benchmark for the benchmarks, which the tests build;
# giflib decodes the recordings in the tests; cgif is one of the GIF
# encoders the benchmarks compare; matplotlib draws the benchmarks' peer;
# pybind11 and numpy are for the Python package; locales makes the locales
# the tests of the messages' languages run in.
testkit=(libgtest-dev libbenchmark-dev libgif-dev libcgif-dev python3-matplotlib xvfb xdotool x11-apps imagemagick python3 openbox man-db dpkg-dev lintian
         pybind11-dev python3-dev python3-numpy locales mingw-w64 wine wine64 zip)
[ "$programs" = 1 ] || packages+=("${testkit[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installiere fehlende Pakete: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "$programs" = 1 ]; then
  # A build folder that has the tests already keeps them (the preset alone
  # would switch them on).
  tests=OFF
  if [ -e "$builddir/CMakeCache.txt" ]; then
    tests=$(sed -n 's/^ARMPLOT_TESTS:BOOL=//p' "$builddir/CMakeCache.txt")
  fi
  cmake -S "$here" --preset "$preset" -B "$builddir" -DARMPLOT_TESTS="${tests:-OFF}" "$@" >/dev/null
  # The catalogues too, where gettext made them, for the English messages.
  targets=(armplot1 armplot armplot-gen armplot-check)
  cmake --build "$builddir" --target help | grep -q ' catalogues$' && targets+=(catalogues)
  cmake --build "$builddir" -j"$jobs" --target "${targets[@]}"
else
  cmake -S "$here" --preset "$preset" -B "$builddir" -DARMPLOT_TESTS=ON "$@" >/dev/null
  cmake --build "$builddir" -j"$jobs"
fi

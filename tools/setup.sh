#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing, then
# configures and builds into build/ (or the folder given as BUILDDIR, with
# further CMake options after it).
#
# Use: tools/setup.sh [--programs] [BUILDDIR [CMake options...]]
#   --programs  only what building and showing the programs needs (compiler,
#               CMake, make, pkg-config, SDL2, libpng, giflib), and only the
#               four programs are built; a new build folder is configured
#               without the tests.
#   without it  also the test kit (GoogleTest, Xvfb, xdotool, ImageMagick,
#               openbox, man-db, dpkg-dev, lintian, Python), and everything
#               is built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
programs=0
if [ "${1:-}" = --programs ]; then programs=1; shift; fi
builddir=${1:-$here/build}
shift || true

packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev)
testkit=(libgtest-dev xvfb xdotool x11-apps imagemagick python3 openbox man-db dpkg-dev lintian)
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
  # A build folder that has the tests already keeps them.
  tests=()
  [ -e "$builddir/CMakeCache.txt" ] || tests=(-DARMPLOT_TESTS=OFF)
  cmake -S "$here" -B "$builddir" "${tests[@]}" "$@" >/dev/null
  cmake --build "$builddir" -j"$(nproc)" --target armplot1 armplot armplot-gen armplot-check
else
  cmake -S "$here" -B "$builddir" -DARMPLOT_TESTS=ON "$@" >/dev/null
  cmake --build "$builddir" -j"$(nproc)"
fi

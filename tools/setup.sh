#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# then configures and builds into build/ (or the folder given as $1 with
# further CMake options after it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
builddir=${1:-$here/build}
shift || true

packages=(cmake g++ make pkg-config libgtest-dev libsdl2-dev libpng-dev libgif-dev
          xvfb xdotool x11-apps imagemagick python3 openbox)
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

cmake -S "$here" -B "$builddir" "$@" >/dev/null
cmake --build "$builddir" -j"$(nproc)"

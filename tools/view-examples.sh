#!/usr/bin/env bash
# Sets up what is missing, builds the programs, and shows the example
# trajectories one over the other in armplot1, each later one in a colour of
# its own (--compare). Without a display the run is headless and the picture
# is written to build/examples.png.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh" --programs "$here/build"
cd "$here"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  out="$here/build/examples.png"
  ARMPLOT_SCREEN=headless ARMPLOT_KEYS="${ARMPLOT_KEYS:-x x x x x x x x x x}" ARMPLOT_SNAPSHOT="$out" \
    "$here/build/armplot1" --compare examples/*.dat
  echo "Kein Bildschirm: das Bild der Beispiele steht in $out"
else
  "$here/build/armplot1" --compare examples/*.dat
fi

#!/usr/bin/env bash
# Makes the labelled picture of the README (docs/picture.png): armplot1
# draws examples/distance.dat headless with every 50th arm kept, and
# ImageMagick's convert puts a band on top and orange labels with leader
# lines onto it. Needs the built programs and ImageMagick.
#
# Use: tools/make-picture.sh [BUILDDIR [OUT]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/picture.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$work/run.png" \
    "$build/armplot1" "$here/examples/distance.dat" /50

band=60  # height of the band on top: the picture's rows move down by it
lines=() texts=()
# label TEXT TX TY LX LY PX PY: the text at (TX, TY) of the labelled
# picture, a line from (LX, LY) to the point (PX, PY) of the program's one.
label() {
    lines+=(-draw "line $4,$5 $6,$(($7 + band))")
    texts+=(-draw "text $2,$3 '$1'")
}
label "title of the mode"                              20  22   90  28  150   4
label "measure (lnD)"                                 240  22  300  28  352   4
label "cost (U)"                                      360  22  385  28  403   4
label "joint numbers in the colours of their curves"  440  22  520  28  526   4
label "file names"                                    905  22  950  28  950   4
label "angle +180°"                                    70 100   66  94   44  29
label "joint angle curves"                            560 112  640 116  640  80
label "time axis (angle 0)"                           820 240  900 228  980 140
label "cost curve"                                    520 360  560 344  560 244
label "measure curve"                                 760 360  800 344  800 212
label "angle −180°"                                    70 300   66 305   44 251
label "tip path"                                      570 480  565 475  530 428
label "start configuration"                           570 560  565 555  470 480
label "arm, every 50th record kept (/50)"              20 430  120 436  300 410
label "obstacle outline"                               40 650  120 640  252 560
label "base cross (world origin)"                     420 805  470 790  360 632

convert "$work/run.png" -background black -gravity north -splice "0x$band" +gravity \
    -fill none -stroke '#FF9900' -strokewidth 1.5 "${lines[@]}" \
    -stroke none -fill '#FF9900' -font DejaVu-Sans -pointsize 15 "${texts[@]}" \
    -strip "$out"
echo "$out"

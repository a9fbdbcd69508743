#!/usr/bin/env bash
# Record rate of armplot1 in a real window against the headless screen, in
# one run: the same generated file played to its end with delay 0, once in
# a window on a virtual X server and once headless, alternating, five times
# each; the start-up (a one-record file) is taken off each time. Prints
# records per second and the median ratio.
#
# Usage: window_rate.sh BUILD_DIR [RECORDS]
set -eu
build=${1:?usage: window_rate.sh BUILD_DIR [RECORDS]}
records=${2:-400000}
work=$(mktemp -d "${TMPDIR:-/tmp}/window_rate.XXXXXX")
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT

"$build/armplot-gen" --mode obstacle --links 4 --records "$records" --output "$work/big.dat"
"$build/armplot-gen" --mode obstacle --links 4 --records 1 --output "$work/one.dat"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

# Seconds for one full playback of FILE: start key x, final key q.
run1() {
    local start end
    start=$(date +%s%N)
    ARMPLOT_SCREEN=$1 ARMPLOT_KEYS="x q" SDL_VIDEODRIVER=x11 "$build/armplot1" "$2" >/dev/null
    end=$(date +%s%N)
    echo "$((end - start))"
}

# Seconds of the record loop alone: the big file less a one-record file,
# so that opening the window does not count.
run() {
    local big one
    big=$(run1 "$1" "$work/big.dat")
    one=$(run1 "$1" "$work/one.dat")
    echo "scale=4; ($big - $one) / 1000000000" | bc
}

win=() head=()
for i in 1 2 3 4 5; do
    win+=("$(run window)")
    head+=("$(run headless)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
w=$(median "${win[@]}") h=$(median "${head[@]}")
echo "records: $records"
echo "headless: ${h} s, $(echo "scale=0; $records / $h" | bc) records/s"
echo "window:   ${w} s, $(echo "scale=0; $records / $w" | bc) records/s"
echo "window rate / headless rate: $(echo "scale=3; $h / $w" | bc)"

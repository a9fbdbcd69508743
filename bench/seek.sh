#!/usr/bin/env bash
# The seek in a pause against the playback it replays: a headless playback
# of a file of a million records ("x"), the same with a pause after the
# last record and one step back (a seek that plays 999 999 records again),
# and with a seek to the first record and then to the last. The time of a
# seek is the difference to the plain playback. Also the peak memory of
# the runs on a file of 100 000 records and on the million, which shows
# that a seek keeps nothing per record. Medians of 7 runs.
#
# Usage: bench/seek.sh BUILD_DIR [DATA_DIR]   (needs GNU time)
set -euo pipefail
build=$(realpath "${1:?usage: bench/seek.sh BUILD_DIR [DATA_DIR]}")
data=$(realpath -m "${2:-$build/data}")
mkdir -p "$data"
for n in 100000 1000000; do
    f=$data/seek-$n.dat
    [ -s "$f" ] || "$build/armplot-gen" --mode distance --links 9 --records $n --every 1 --seed 1 --output "$f"
done
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# Wall and CPU milliseconds (user + system) of one headless run; the CPU
# time depends less on the load of a shared machine.
run() {  # THREADS KEYS FILE
    local s e cpu
    s=$(date +%s%N)
    cpu=$( { ARMPLOT_THREADS=$1 ARMPLOT_SCREEN=headless ARMPLOT_KEYS=$2 /usr/bin/time -f "%U %S" \
        "$build/armplot1" "$3" >/dev/null; } 2>&1 | tail -n 1)
    e=$(date +%s%N)
    echo "$(((e - s) / 1000000)) $(awk '{ printf "%d", ($1 + $2) * 1000 }' <<<"$cpu")"
}
echo "| threads | keys | wall ms | CPU ms (medians of 7) |"
echo "|---|---|---|---|"
for threads in 8 1; do
    for keys in "x" "x pause@1000001 left q" "x pause@1000001 home end q"; do
        runs=$(for _ in 1 2 3 4 5 6 7; do run "$threads" "$keys" "$data/seek-1000000.dat"; done)
        wall=$(cut -d' ' -f1 <<<"$runs" | median)
        cpu=$(cut -d' ' -f2 <<<"$runs" | median)
        echo "| $threads | \`$keys\` | $wall | $cpu |"
    done
done
echo
echo "| records | keys | peak resident KB |"
echo "|---|---|---|"
for n in 100000 1000000; do
    for keys in "x" "x pause@2 end home end q"; do
        kb=$( { /usr/bin/time -f "%M" env ARMPLOT_SCREEN=headless ARMPLOT_KEYS="$keys" \
            "$build/armplot1" "$data/seek-$n.dat" >/dev/null; } 2>&1 | tail -n 1)
        echo "| $n | \`$keys\` | $kb |"
    done
done

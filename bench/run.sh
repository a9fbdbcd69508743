#!/usr/bin/env bash
# Runs every benchmark of armplot in one go and writes the figures: the
# micro-benchmarks (reader, lines, text), whole-file reading with the
# viewer's reader against the stdio fscanf reference, whole headless
# playbacks of armplot1 on files of about 1 MB, 100 MB and 1 GB (with and
# without a snapshot), the Python peer making its picture, reading files
# with exponents and with 17-digit numbers, a drawing-heavy
# file (an arm that jumps to a new pose every record) read and played, the
# moving-arm file (an arm whose tip moves some 15 pixels per record, about
# 100 MB) read and played on one, two, the default and all threads, a GIF
# recording of its first 5000 records and the GIF encoders on its frames,
# and the start-up time on the example files. The runs of one size alternate
# between the programs, so that all ratios come from side-by-side
# measurements.
#
# Usage: bench/run.sh [BUILD_DIR]          (default: build-bench)
#   BENCH_REPS=N      repetitions of the 1 MB and 100 MB runs (default 5)
#   BENCH_SKIP_1GB=1  leaves out the 1 GB file
#   BENCH_THREADS=N   ARMPLOT_THREADS of the runs on all cores (default 8);
#                     every reading and playback runs on one thread as well
#   BENCH_BEFORE=REV  the revision the reader and the playback are compared
#                     with, built from this clone next to the build (default
#                     9daf2ff, the last one before the scanners and the
#                     threads; none: left out)
# Results: BUILD_DIR/bench-results/results.md (and the raw figures, the
# pictures of armplot1 and of the peer, next to it). The generated files
# stay in BUILD_DIR/data and are reused by later runs. BUILD_DIR is
# configured with the preset bench of CMakePresets.json; the builds run on
# CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, on all cores otherwise.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$src/build-bench}")
reps=${BENCH_REPS:-5}
threads=${BENCH_THREADS:-8}
py=/usr/bin/python3  # Debian's, with python3-numpy and python3-matplotlib
data=$build/data
out=$build/bench-results

need() { command -v "$1" >/dev/null || { echo "run.sh: $1 is missing ($2)" >&2; exit 1; }; }
need /usr/bin/time "apt-get install time"
need "$py" "apt-get install python3-numpy python3-matplotlib"
"$py" -c "import numpy, matplotlib" || { echo "run.sh: numpy/matplotlib missing" >&2; exit 1; }

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S "$src" --preset bench -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" --target \
    armplot1 armplot-gen armplot-fscanf armplot-readall armplot-drawheavy armplot-movingarm \
    armplot-gifcodecs armplot-bench-micro >/dev/null

# ---- the build compared with ----
before=${BENCH_BEFORE:-9daf2ff}
if [ "$before" != none ]; then
    if git -C "$src" cat-file -e "$before^{commit}" 2>/dev/null; then
        bsrc=$build/before-src
        rm -rf "$bsrc"
        mkdir -p "$bsrc"
        git -C "$src" archive "$before" | tar -x -C "$bsrc"
        # The same checksum and summary line as this build's readers, so that
        # both measure the same work besides their reading.
        cp "$src/bench/checksum.h" "$src/bench/readsummary.h" "$bsrc/bench/"
        cmake -S "$bsrc" -B "$build/before" -DARMPLOT_BENCH=ON >/dev/null
        cmake --build "$build/before" -j"$jobs" --target armplot1 armplot-readall >/dev/null
    else
        echo "run.sh: $before is not in this clone: the figures before are left out" >&2
        before=none
    fi
fi

# ---- data: records of 10 points (9 links) in the distance mode ----
mkdir -p "$data" "$out"
declare -A records=([1MB]=3860 [100MB]=386000 [1GB]=3860000)
sizes=(1MB 100MB)
[ "${BENCH_SKIP_1GB:-0}" = 1 ] || sizes+=(1GB)
for size in "${sizes[@]}"; do
    file=$data/d10-$size.dat
    if [ ! -s "$file" ]; then
        echo "generating $file" >&2
        "$build/armplot-gen" --mode distance --links 9 --records "${records[$size]}" \
            --every 1 --seed 1 --output "$file.part"
        mv "$file.part" "$file"
    fi
done

# ---- data: the drawing-heavy file, 100 000 records of 10 points ----
heavy=$data/heavy-100k.dat
if [ ! -s "$heavy" ]; then
    echo "generating $heavy" >&2
    "$build/armplot-drawheavy" 100000 "$heavy.part"
    mv "$heavy.part" "$heavy"
fi

# ---- data: the moving-arm file, 341 000 records of 11 points (100 MB), and
# its first 5000 records for the GIF recording ----
move=$data/move-100MB.dat
if [ ! -s "$move" ]; then
    echo "generating $move" >&2
    "$build/armplot-movingarm" 341000 "$move.part"
    mv "$move.part" "$move"
fi
move5k=$data/move-5k.dat
[ -s "$move5k" ] || head -n 5010 "$move" >"$move5k"

# ---- data: the first 100 000 records of the 100 MB file in two other
# number formats, exponents (%.9e) and 17 significant digits (%.17g), whose
# tokens go the scanners' careful way ----
formats=(exp:%.9e g17:%.17g)
for f in "${formats[@]}"; do
    file=$data/${f%%:*}-100k.dat
    if [ ! -s "$file" ]; then
        echo "generating $file" >&2
        head -n 100010 "$data/d10-100MB.dat" |
            awk -v fmt="${f#*:}" 'NR <= 10 {print; next} {for (i = 1; i <= NF; i++) $i = sprintf(fmt, $i)} 1' >"$file.part"
        mv "$file.part" "$file"
    fi
done

raw=$out/raw.tsv
: >"$raw"
# timed NAME [VAR=VALUE ...] -- COMMAND ...: one run; appends the name, the
# wall time in nanoseconds, the peak resident set in kB, the processor time
# (user and system) in seconds and the last line the command printed.
timed() {
    local name=$1 t0 t1 rss cpu last
    shift
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    t0=$(date +%s%N)
    env "${envs[@]}" /usr/bin/time -v -o "$out/time.txt" "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" || {
        echo "run.sh: $name failed:" >&2
        cat "$out/stderr.txt" >&2
        exit 1
    }
    t1=$(date +%s%N)
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$out/time.txt")
    last=$(tail -n 1 "$out/stdout.txt")
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$((t1 - t0))" "$rss" "$cpu" "$last" >>"$raw"
}

headless=(ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x)
one=(ARMPLOT_THREADS=1)
two=(ARMPLOT_THREADS=2)
all=(ARMPLOT_THREADS="$threads")
oneround() {
    local size=$1 file=$data/d10-$1.dat
    timed "fscanf/$size" -- "$build/armplot-fscanf" "$file"
    timed "readnum/$size" -- "$build/armplot-readall" --pernumber "$file"
    [ "$before" = none ] || timed "before/$size" -- "$build/before/armplot-readall" "$file"
    timed "readall1/$size" "${one[@]}" -- "$build/armplot-readall" "$file"
    timed "readall2/$size" "${two[@]}" -- "$build/armplot-readall" "$file"
    timed "readall/$size" "${all[@]}" -- "$build/armplot-readall" "$file"
    timed "play1/$size" "${headless[@]}" "${one[@]}" -- "$build/armplot1" "$file"
    timed "play2/$size" "${headless[@]}" "${two[@]}" -- "$build/armplot1" "$file"
    timed "playdef/$size" "${headless[@]}" -- "$build/armplot1" "$file"
    timed "play/$size" "${headless[@]}" "${all[@]}" -- "$build/armplot1" "$file"
    [ "$before" = none ] || timed "playbefore/$size" "${headless[@]}" -- "$build/before/armplot1" "$file"
    timed "playsnap/$size" "${headless[@]}" "${all[@]}" "ARMPLOT_SNAPSHOT=$out/armplot1-$size.png" -- \
        "$build/armplot1" "$file"
    [ "$size" = 1GB ] || timed "peer/$size" -- "$py" "$src/bench/peer.py" "$file" "$out/peer-$size.png"
}

echo "whole-process runs" >&2
for size in "${sizes[@]}"; do
    n=$reps
    [ "$size" = 1GB ] && n=1
    for _ in $(seq "$n"); do oneround "$size"; done
done
for _ in $(seq "$reps"); do
    for f in "${formats[@]}"; do
        name=${f%%:*} file=$data/${f%%:*}-100k.dat
        timed "readnum/$name" -- "$build/armplot-readall" --pernumber "$file"
        [ "$before" = none ] || timed "before/$name" -- "$build/before/armplot-readall" "$file"
        timed "readall1/$name" "${one[@]}" -- "$build/armplot-readall" "$file"
        timed "readall/$name" "${all[@]}" -- "$build/armplot-readall" "$file"
    done
done
for _ in $(seq "$reps"); do
    timed "readall/heavy" -- "$build/armplot-readall" "$heavy"
    timed "readall1/heavy" "${one[@]}" -- "$build/armplot-readall" "$heavy"
    timed "readall2/heavy" "${two[@]}" -- "$build/armplot-readall" "$heavy"
    timed "play/heavy" "${headless[@]}" -- "$build/armplot1" "$heavy"
    timed "play1/heavy" "${headless[@]}" "${one[@]}" -- "$build/armplot1" "$heavy"
    timed "play2/heavy" "${headless[@]}" "${two[@]}" -- "$build/armplot1" "$heavy"
    [ "$before" = none ] || timed "playbefore/heavy" "${headless[@]}" -- "$build/before/armplot1" "$heavy"
done

# ---- the moving-arm file: bound by drawing ----
echo "moving arm" >&2
for _ in $(seq "$reps"); do
    timed "fscanf/move" -- "$build/armplot-fscanf" "$move"
    timed "readall1/move" "${one[@]}" -- "$build/armplot-readall" "$move"
    timed "readall2/move" "${two[@]}" -- "$build/armplot-readall" "$move"
    timed "readall/move" "${all[@]}" -- "$build/armplot-readall" "$move"
    timed "play1/move" "${headless[@]}" "${one[@]}" -- "$build/armplot1" "$move"
    timed "play2/move" "${headless[@]}" "${two[@]}" -- "$build/armplot1" "$move"
    timed "playdef/move" "${headless[@]}" -- "$build/armplot1" "$move"
    timed "play/move" "${headless[@]}" "${all[@]}" -- "$build/armplot1" "$move"
    if [ "$before" != none ]; then
        timed "playbefore1/move" "${headless[@]}" "${one[@]}" -- "$build/before/armplot1" "$move"
        timed "playbefore/move" "${headless[@]}" -- "$build/before/armplot1" "$move"
    fi
    timed "peer/move" -- "$py" "$src/bench/peer.py" "$move" "$out/peer-move.png"
    timed "gif/move" "${headless[@]}" "ARMPLOT_RECORD=$out/move-5k.gif" -- "$build/armplot1" "$move5k"
    [ "$before" = none ] ||
        timed "gifbefore/move" "${headless[@]}" "ARMPLOT_RECORD=$out/move-5k-before.gif" -- \
            "$build/before/armplot1" "$move5k"
done
# The recording's frames with each encoder, and whether other decoders read
# the recording.
{
    ref=$out/move-5k.gif
    [ "$before" = none ] || ref=$out/move-5k-before.gif
    taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')" "$build/armplot-gifcodecs" "$ref" 3
    [ "$before" = none ] || { cmp -s "$out/move-5k.gif" "$ref" && echo "recordings same_bytes yes" || echo "recordings same_bytes no"; }
    if command -v identify >/dev/null; then
        st=0
        identify "$out/move-5k.gif" >"$out/identify.txt" 2>&1 || st=$?
        echo "identify status $st frames $(grep -c ' GIF ' "$out/identify.txt")"
    fi
    if command -v ffmpeg >/dev/null; then
        st=0
        ffmpeg -v error -i "$out/move-5k.gif" -f null - >/dev/null 2>"$out/ffmpeg.txt" || st=$?
        echo "ffmpeg status $st messages $(wc -l <"$out/ffmpeg.txt")"
    fi
} >"$out/gif.txt"

# ---- start-up to the first blocking key read ----
# An empty key script is used up at the start key: the run ends there.
echo "start-up" >&2
startup=$out/startup.tsv
: >"$startup"
# startupof PROGRAM LABEL: a line per example file, its median, mean and
# worst time of 100 runs.
startupof() {
    local prog=$1 label=$2 f name ts t0 t1
    for f in "$src"/examples/*.dat; do
        name=$(basename "$f")
        if command -v hyperfine >/dev/null; then
            ARMPLOT_SCREEN=headless ARMPLOT_KEYS= hyperfine -N --warmup 10 --runs 100 \
                --export-json "$out/startup-$label-$name.json" "$prog $f" >/dev/null 2>&1
            "$py" -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print(sys.argv[2], r["median"], r["mean"], r["max"], "hyperfine", sys.argv[3], sep="\t")' \
                "$out/startup-$label-$name.json" "$name" "$label" >>"$startup"
        else
            ts=()
            for _ in $(seq 100); do
                t0=$(date +%s%N)
                ARMPLOT_SCREEN=headless ARMPLOT_KEYS= "$prog" "$f"
                t1=$(date +%s%N)
                ts+=("$((t1 - t0))")
            done
            printf '%s\n' "${ts[@]}" | sort -n | awk -v n="$name" -v l="$label" '{a[NR]=$1; s+=$1} END {printf "%s\t%g\t%g\t%g\tdate-loop\t%s\n", n, a[int((NR+1)/2)]/1e9, s/NR/1e9, a[NR]/1e9, l}' >>"$startup"
        fi
    done
}
# The large files' pages written back first: a start of a few milliseconds
# is measured on a quiet disk.
sync
sleep 2
startupof "$build/armplot1" this
[ "$before" = none ] || startupof "$build/before/armplot1" before

# ---- micro-benchmarks ----
echo "micro-benchmarks" >&2
# The record-loop benchmarks hold the records of these files in memory.
# They run on one processor: a benchmark thread moved to another one
# mid-run comes back to cold caches (on a shared guest a run unpinned
# measured 91 to 153 ns per record where pinned runs measured 84 to 89).
lastcpu=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')
ARMPLOT_BENCH_D10=$data/d10-100MB.dat ARMPLOT_BENCH_HEAVY=$heavy ARMPLOT_BENCH_MOVING=$move \
    taskset -c "$lastcpu" "$build/armplot-bench-micro" --benchmark_min_time=0.3 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/micro.json" --benchmark_out_format=json >"$out/micro.txt" 2>&1

# ---- the figures ----
{
    echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "commit: $(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo "cpu: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cpus"
    echo "memory: $(free -g | awk '/^Mem:/ {print $2}') GB; kernel $(uname -r)"
    echo "compiler: $(c++ --version | head -n 1)"
    echo "python: $("$py" -c 'import sys, numpy, matplotlib; print(sys.version.split()[0], "numpy", numpy.__version__, "matplotlib", matplotlib.__version__)')"
    echo "threads of the runs on all cores: ARMPLOT_THREADS=$threads"
    echo "compared with: $before$([ "$before" = none ] || echo " ($(git -C "$src" log -1 --format='%h %s' "$before"))")"
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/machine.txt"
"$py" "$src/bench/summary.py" "$out" | tee "$out/results.md"

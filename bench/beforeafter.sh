#!/usr/bin/env bash
# Compares two builds side by side on the record loop: the record-loop
# micro-benchmarks (records held in memory) and whole headless playbacks of
# the 100 MB benchmark file and of the drawing-heavy file. Every round runs
# both builds, in turns that swap from round to round, so that both see the
# same load; the table gives the medians over the rounds (for the
# micro-benchmarks, of the median of 3 repetitions in each round).
#
# Usage: bench/beforeafter.sh BEFORE_BUILD AFTER_BUILD [DATA_DIR]
#   BENCH_REPS=N  rounds (default 5)
# Both builds need armplot1 and armplot-bench-micro (-DARMPLOT_BENCH=ON;
# the micro-benchmarks BM_recordloop and BM_recordfeed exist from the
# commit that brought them in). DATA_DIR (default AFTER_BUILD/data) holds
# d10-100MB.dat and heavy-100k.dat as bench/run.sh makes them. Results go
# to AFTER_BUILD/beforeafter/ (raw.tsv and table.md).
set -euo pipefail

before=$(realpath "$1")
after=$(realpath "$2")
data=$(realpath "${3:-$after/data}")
reps=${BENCH_REPS:-5}
out=$after/beforeafter
mkdir -p "$out"
raw=$out/raw.tsv
: >"$raw"
for f in d10-100MB heavy-100k; do
    [ -s "$data/$f.dat" ] || { echo "beforeafter.sh: $data/$f.dat is missing (bench/run.sh makes it)" >&2; exit 1; }
done
export ARMPLOT_BENCH_D10=$data/d10-100MB.dat ARMPLOT_BENCH_HEAVY=$data/heavy-100k.dat

# play BUILD LABEL FILE: one headless playback; appends its wall time in ns.
play() {
    local t0 t1
    t0=$(date +%s%N)
    ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x "$1/armplot1" "$data/$3.dat" >/dev/null
    t1=$(date +%s%N)
    printf 'play\t%s\t%s\t%s\n' "$2" "$3" "$((t1 - t0))" >>"$raw"
}

# micro BUILD LABEL: the record-loop benchmarks; appends the median ns of each.
micro() {
    "$1/armplot-bench-micro" --benchmark_filter='BM_record(loop|feed)/' --benchmark_min_time=0.3 \
        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_format=json 2>/dev/null |
        python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print("micro", sys.argv[1], b["run_name"], round(b["cpu_time"], 1), sep="\t")' "$2" >>"$raw"
}

for round in $(seq "$reps"); do
    echo "round $round of $reps" >&2
    order=(before after)
    [ $((round % 2)) = 0 ] && order=(after before)
    for label in "${order[@]}"; do
        dir=$before
        [ "$label" = after ] && dir=$after
        micro "$dir" "$label"
        play "$dir" "$label" d10-100MB
        play "$dir" "$label" heavy-100k
    done
done

python3 - "$raw" "$data" <<'EOF' | tee "$out/table.md"
import statistics, sys
raw, data = sys.argv[1], sys.argv[2]
runs = {}
for line in open(raw):
    kind, label, name, value = line.split("\t")
    runs.setdefault((kind, name), {}).setdefault(label, []).append(float(value))
def records(name):
    # the records of a file: its lines after the head, obstacle block and start
    with open(f"{data}/{name}.dat") as f:
        f.readline(); hind = int(f.readline())
        n = sum(1 for _ in f)
    return n - 1 - hind - 2
print("| what | before | after | before / after | n |")
print("|---|---:|---:|---:|---:|")
for (kind, name), v in sorted(runs.items()):
    if "before" not in v or "after" not in v:
        continue  # a benchmark one of the builds does not have
    b, a = statistics.median(v["before"]), statistics.median(v["after"])
    if kind == "micro":
        print(f"| {name} ns per record | {b:.1f} | {a:.1f} | {b / a:.2f} | {len(v['after'])} |")
    else:
        n = records(name)
        print(f"| headless playback {name} s | {b / 1e9:.3f} | {a / 1e9:.3f} | {b / a:.2f} | {len(v['after'])} |")
        print(f"| headless playback {name} records/s | {n / (b / 1e9):,.0f} | {n / (a / 1e9):,.0f} | | |")
EOF
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/table.md"

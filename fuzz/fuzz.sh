#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them for a while on a
# seed corpus made from the example files and the test fixtures.
#
# Usage: fuzz/fuzz.sh [--fresh] BUILD_DIR SECONDS [libFuzzer options...]
#   fuzz/fuzz.sh --fresh build-fuzz-short 5   short run, as in the test command
#   fuzz/fuzz.sh build-fuzz 300 -fork=6       a longer campaign on 6 processes
# The corpus grows in BUILD_DIR/corpus-<target> from run to run; --fresh
# starts it anew from the seeds, so that a short run takes the same time
# each time. A crash leaves its input as BUILD_DIR/crash-<target>-* and
# makes the script fail. The targets are configured with the preset fuzz
# of CMakePresets.json (into BUILD_DIR) and built on CMAKE_BUILD_PARALLEL_LEVEL
# jobs when it is set, on all cores otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: fuzz.sh [--fresh] BUILD_DIR SECONDS [libFuzzer options...]"
fresh=0
if [ "${1:-}" = --fresh ]; then fresh=1; shift; fi
build=${1:?$usage}
seconds=${2:?$usage}
shift 2
case "$build" in /*) ;; *) build=$PWD/$build ;; esac

# clang and its sanitizer and fuzzer runtimes (Debian's default clang and
# the matching libclang-rt-dev), when missing.
if ! command -v clang++ >/dev/null ||
    ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "Installiere fehlende Pakete: clang libclang-rt-dev"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

cmake -S "$here" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_reader fuzz_run -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

# Seeds: every example and fixture file, behind a steering byte (reader:
# replay reads, shrink or grow before the second pass; run: program, option
# string, two files, snapshot) and, for whole runs, behind a key script.
seeds() {
    local target=$1 dir=$build/seeds-$1 n=0
    rm -rf "$dir"
    mkdir -p "$dir"
    local files=("$here"/examples/*.dat)
    while IFS= read -r f; do files+=("$f"); done < <(find "$here/tests/data" -type f -name '*.dat' | sort)
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        if [ "$target" = fuzz_reader ]; then
            for steer in '\x10' '\x50' '\x90'; do
                { printf "$steer"; cat "$f"; } >"$dir/seed$((n++))"
            done
        else
            for case in '\x00x x' '\x01x w x x' '\x04x s w x s s' '\x00x q@3 x' \
                        '\x30x c@2 5@3 x x x' '\x03x 9@1 q@40 up'; do
                { printf "$case|"; cat "$f"; } >"$dir/seed$((n++))"
            done
        fi
    done
}

status=0
for target in fuzz_reader fuzz_run; do
    seeds "$target"
    [ $fresh -eq 1 ] && rm -rf "$build/corpus-$target"
    mkdir -p "$build/corpus-$target"
    echo "== $target: $seconds s"
    if ! "$build/$target" -max_total_time="$seconds" -max_len=70000 -timeout=20 \
        -rss_limit_mb=2048 -close_fd_mask=3 -dict="$here/fuzz/armplot.dict" \
        -artifact_prefix="$build/crash-$target-" -print_final_stats=1 "$@" \
        "$build/corpus-$target" "$build/seeds-$target" >"$build/$target.log" 2>&1; then
        status=1
        echo "FAIL: $target found a fault; input in $build/crash-$target-*"
        grep -m3 'check failed\|exit status\|ERROR\|runtime error\|SUMMARY' "$build/$target.log" || tail -n 30 "$build/$target.log"
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss|cov: .* ft:' "$build/$target.log" | tail -n 3 || true
done
exit $status

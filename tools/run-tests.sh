#!/usr/bin/env bash
# Sets up what is missing (with the test kit), builds, and runs the whole
# test suite, a short fuzzing stage, a build of the benchmarks (not run),
# the suite again under the sanitizers and, where wine is installed (the
# test kit has it), the Windows build under wine. Every stage runs even
# when one before it failed; the last line sums up: "Tests: N passed, M
# failed, K skipped" over both suites and the Windows checks, the fuzzing
# stage and the benchmarks' build counted as one test each. The exit status
# is 0 only when nothing failed. The builds run on CMAKE_BUILD_PARALLEL_LEVEL
# jobs and the tests on CTEST_PARALLEL_LEVEL when they are set, on all cores
# otherwise; the folders are those of the presets in CMakePresets.json
# (build/, build-asan/, build-bench/) and build-fuzz-short/ for the short
# fuzzing stage.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

testjobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

"$here/tools/setup.sh" --preset default
(cd "$here/build" && ctest --output-on-failure -j"$testjobs") 2>&1 | tee "$logs/suite" || true

# A few seconds of fuzzing per target, from the seed corpus.
fuzzfailed=0
"$here/fuzz/fuzz.sh" --fresh "$here/build-fuzz-short" 5 || fuzzfailed=1

# The benchmarks are built, not run (bench/run.sh runs them), so that they
# keep compiling with the code they measure.
benchfailed=0
{ cmake -S "$here" --preset bench &&
    cmake --build "$here/build-bench" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; } >"$logs/bench" 2>&1 || benchfailed=1
if [ "$benchfailed" = 0 ]; then
    echo "Benchmarks gebaut."
else
    cat "$logs/bench"
    echo "Benchmarks: Bau fehlgeschlagen."
fi

# The whole suite once more under AddressSanitizer and UBSan. The sanitizers
# abort the program at the first report, so every test that meets one fails
# (also one that runs the programs and expects exit status 1). Leaks inside
# system libraries are listed in tests/lsan-system.supp, each by its
# library. The window draws through SDL's software renderer here
# (ARMPLOT_RENDERER=software), so no GL library is loaded: SDL unloads them
# before the leak check, and what they still hold would be reported in
# libraries without a name. The test of a missing GL driver, which needs
# them, keeps them loaded itself (tests/window_xserver.sh).
"$here/tools/setup.sh" --preset asan
(
    cd "$here/build-asan"
    export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions="$here/tests/lsan-system.supp"
    export UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1
    export ARMPLOT_RENDERER=software
    ctest --output-on-failure -j"$testjobs"
) 2>&1 | tee "$logs/asan" || true

# The Windows build and its checks under wine (tools/build-windows.sh
# --test). The libraries for Windows are cross-built once into
# build-windows-deps/ and kept there for later runs.
windows=0
if command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || command -v wine >/dev/null; then
    windows=1
    "$here/tools/build-windows.sh" --test 2>&1 | tee "$logs/windows" || true
fi

# The sum of both suites from ctest's own summary lines and of the Windows
# checks from theirs; a stage without its line did not run and counts as
# failed.
passed=0 failed=$((fuzzfailed + benchfailed)) skipped=0
[ "$fuzzfailed" = 0 ] && passed=$((passed + 1))
[ "$benchfailed" = 0 ] && passed=$((passed + 1))
for log in "$logs/suite" "$logs/asan"; do
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
        continue
    fi
    read -r bad total < <(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/' <<<"$line")
    skip=$(grep -cE '^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$' "$log" || true)
    passed=$((passed + total - bad - skip))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
done
if [ "$windows" = 1 ]; then
    line=$(grep -E '^Windows: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' "$logs/windows" | tail -1 || true)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
    else
        read -r good bad skip < <(sed -E 's/^Windows: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped$/\1 \2 \3/' <<<"$line")
        passed=$((passed + good))
        failed=$((failed + bad))
        skipped=$((skipped + skip))
    fi
fi
if [ "$failed" = 0 ]; then
    echo "Alle Tests bestanden."
else
    echo "Nicht alle Tests bestanden."
fi
echo "Tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]

#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh" "$here/build"
cd "$here/build"
ctest --output-on-failure -j"$(nproc)"

# A few seconds of fuzzing per target, from the seed corpus.
"$here/fuzz/fuzz.sh" --fresh "$here/build-fuzz-short" 5

# The whole suite once more under AddressSanitizer and UBSan. The sanitizers
# abort the program at the first report, so every test that meets one fails
# (also one that runs the programs and expects exit status 1). Leaks inside
# system libraries are listed in tests/lsan-system.supp. Mesa's GL driver is
# kept out here: it leaks and is unloaded before the program ends, so its
# leaks could not even be named; the window then draws through SDL's
# software renderer, as on a machine without GL.
"$here/tools/setup.sh" "$here/build-asan" -DARMPLOT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(
    cd "$here/build-asan"
    export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions="$here/tests/lsan-system.supp"
    export UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1
    export LIBGL_DRIVERS_PATH="$here/build-asan/no-gl-driver"
    ctest --output-on-failure -j"$(nproc)"
)

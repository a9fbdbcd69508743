# What the module tests share: the build folder, a private work folder,
# the verdicts, the example file, and the list of files the dynamic loader
# loads for one run.
#
# Sourced by a test script with the build folder as "$1"; each unsets the
# variables that name its module before.
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FEHLER: $*" >&2; failures=$((failures + 1)); }
unset ARMPLOT_KEYS_FILE ARMPLOT_SNAPSHOT ARMPLOT_RECORD
example=$(dirname "${BASH_SOURCE[0]}")/../../examples/obstacle.dat

# The files the loader loaded for one run of PROGRAM on the example with the
# environment given before it, one per line; the run's standard error stays
# in $work/run.err.
loaded() {
    rm -f "$work"/ld.*
    env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" "$example" >/dev/null 2>"$work/run.err"
    local rc=$?
    sed -n 's/.*file=\([^ ]*\) .*/\1/p' "$work"/ld.* | sort -u
    return $rc
}

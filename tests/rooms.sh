#!/usr/bin/env bash
# Checks that the build keeps the include direction: a source of a room's
# library, compiled with that library's include folders, finds the headers
# of its own room and of the rooms below and fails on one of a room above.
#
# Use: tests/rooms.sh CXX ROOM DIRS ALLOWED FORBIDDEN [ROOM DIRS ALLOWED FORBIDDEN ...]
#   DIRS is the library's include folders, separated by ';' (as CMake
#   gives them); ALLOWED and FORBIDDEN are headers separated by ','.
set -uo pipefail
cxx=${1:?Use: tests/rooms.sh CXX ROOM DIRS ALLOWED FORBIDDEN ...}
shift
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
bad=0
compiles() {  # header, include flags...
    local header=$1
    shift
    printf '#include "%s"\n' "$header" >"$t/probe.cpp"
    "$cxx" -std=c++20 -fsyntax-only "$@" "$t/probe.cpp" 2>"$t/err"
}
while [ $# -ge 4 ]; do
    room=$1 dirs=$2 allowed=$3 forbidden=$4
    shift 4
    flags=()
    IFS=';' read -ra list <<<"$dirs"
    for d in "${list[@]}"; do [ -n "$d" ] && flags+=("-I$d"); done
    IFS=',' read -ra ok <<<"$allowed"
    for h in "${ok[@]}"; do
        if ! compiles "$h" "${flags[@]}"; then
            echo "$room: $h is not found: $(head -1 "$t/err")"
            bad=1
        fi
    done
    IFS=',' read -ra no <<<"$forbidden"
    for h in "${no[@]}"; do
        if compiles "$h" "${flags[@]}"; then
            echo "$room: $h is found, against the direction"
            bad=1
        elif ! grep -qF "$h: No such file" "$t/err"; then
            echo "$room: $h is found, against the direction (it fails on: $(grep -m1 error "$t/err"))"
            bad=1
        fi
    done
done
[ $# -eq 0 ] || { echo "rooms.sh: arguments left over: $*"; exit 2; }
[ $bad = 0 ] && echo "the rooms see the headers below them and none above"
exit $bad

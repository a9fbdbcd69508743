#!/usr/bin/env bash
# The snapshot corpus: a fixed set of headless runs of both programs over
# the examples, generated files of every mode and the bad-input fixtures,
# with option strings and key scripts that reach every phase (start key,
# record loop, c, digits, q, replay, w, s). For each run it stores the
# snapshot, the saved BMP (if any), standard output, standard error and the
# exit status under OUT/NAME.*, so that two builds can be compared with
# `diff -r`: a change that must not alter what the programs do leaves the
# two folders equal. Pictures are stored as SHA-256 sums; CORPUS_KEEP=1
# keeps the BMPs themselves for a look at a difference.
#
# Use: tests/corpus.sh BUILDDIR OUTDIR
set -uo pipefail
# The German messages, whatever the caller's locale.
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Data: examples, generated files of every mode (two sizes), bad inputs.
mkdir -p "$work/data"
cp "$here"/examples/*.dat "$work/data/"
for mode in plain obstacle periodic convergence distance; do
    "$bin/armplot-gen" --mode "$mode" --links 3 --records 40 --seed 7 --output "$work/data/gen-$mode-small.dat"
    "$bin/armplot-gen" --mode "$mode" --links 12 --records 500 --every 3 --seed 3 --output "$work/data/gen-$mode-big.dat"
done
for f in "$here"/tests/data/check/*.dat; do
    cp "$f" "$work/data/bad-$(basename "$f")"
done

keyscripts=("x" "x x" "5 x" "c x" "x c@5 c@20 x" "q x" "x q@10 x" "x q@30 w x q@60 x" "s x" "x s x" "x w x s x" "f1" "x z")
options=("" "/n" "/3" "/n-2" "/1")

n=0
run() {  # name program keys args...
    local name=$1 prog=$2 keys=$3
    shift 3
    (
        cd "$work" || exit
        rm -f data/*.bmp
        ARMPLOT_SCREEN=headless ARMPLOT_KEYS="$keys" ARMPLOT_SNAPSHOT="$out/$name.snap.bmp" \
            timeout 60 "$bin/$prog" "$@" >"$out/$name.out" 2>"$out/$name.err"
        echo $? >"$out/$name.rc"
        for b in data/*.bmp; do
            [ -e "$b" ] && sha256sum <"$b" >"$out/$name.saved-$(basename "$b").sha256"
        done
        # Pictures are kept as their checksums unless CORPUS_KEEP is set.
        if [ -e "$out/$name.snap.bmp" ] && [ -z "${CORPUS_KEEP:-}" ]; then
            sha256sum <"$out/$name.snap.bmp" >"$out/$name.snap.sha256"
            rm -f "$out/$name.snap.bmp"
        fi
    )
    n=$((n + 1))
}

cd "$work/data" || exit 1
files=(*.dat)
cd "$work" || exit 1
for prog in armplot1 armplot; do
    for f in "${files[@]}"; do
        base=${f%.dat}
        for ki in "${!keyscripts[@]}"; do
            case $f in bad-*) [ "$ki" -gt 2 ] && continue ;; esac
            for oi in "${!options[@]}"; do
                case $f in gen-*-small.dat) ;; *) [ "$oi" -gt 1 ] && [ "$ki" -gt 5 ] && continue ;; esac
                opt=${options[$oi]}
                if [ -n "$opt" ]; then
                    run "$prog-$base-k$ki-o$oi" "$prog" "${keyscripts[$ki]}" "data/$f" "$opt"
                else
                    run "$prog-$base-k$ki-o$oi" "$prog" "${keyscripts[$ki]}" "data/$f"
                fi
            done
        done
    done
    # Several files over each other, a missing file in the middle, no argument.
    run "$prog-multi" "$prog" "x x x x x x" data/obstacle.dat data/distance.dat data/plain.dat
    run "$prog-multi-neg" "$prog" "x x x x x x" data/periodic.dat data/convergence.dat /n4
    run "$prog-multi-missing" "$prog" "x x x" data/obstacle.dat data/nothere.dat data/plain.dat
    run "$prog-usage" "$prog" "x"
done
echo "$n Läufe in $out"

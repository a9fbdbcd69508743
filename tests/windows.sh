#!/usr/bin/env bash
# The Windows build (tools/build-windows.sh) under wine, against the Linux
# build: the headless snapshots, saved pictures, console output and exit
# status of both viewers over the examples, generated files of every mode
# and a CRLF file ending in Ctrl-Z; the generator's files; the checker's
# findings; the output-file rules as Windows has them; a followed file that
# grows; and a window in a private X server that shows the picture and takes
# keys. Each check prints "ok" or "FAIL" with its name; the last line is
# "Windows: N passed, M failed, K skipped" and the exit status is 0 only when
# nothing failed.
#
# Use: tests/windows.sh WINBUILD LINUXBUILD
#   WINBUILD holds the .exe and .dll files, LINUXBUILD the Linux programs.
#   The wine prefix is WINBUILD/wineprefix, made on the first run.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:?Use: tests/windows.sh WINBUILD LINUXBUILD}" && pwd)
lin=$(cd "${2:?Use: tests/windows.sh WINBUILD LINUXBUILD}" && pwd)
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine || true)
if [ -z "$wine" ]; then
    echo "wine fehlt: die Windows-Tests laufen nicht"
    echo "Windows: 0 passed, 0 failed, 1 skipped"
    exit 0
fi
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all
# No dialogs offering Mono or Gecko, which a console program never needs.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
# A new prefix goes on being set up after wineboot returns; a program
# started meanwhile may fail at its start (status 1, no output). Wait for
# the wine server to end first.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w 2>/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 skipped=0

ok() { passed=$((passed + 1)); echo "ok   $1"; }
bad() { failed=$((failed + 1)); echo "FAIL $1"; [ -n "${2:-}" ] && echo "$2" | head -20 | sed 's/^/     /'; }
skip() { skipped=$((skipped + 1)); echo "skip $1${2:+ ($2)}"; }
same() {  # name dir-a dir-b
    local d
    if d=$(diff -r "$2" "$3" 2>&1); then ok "$1"; else bad "$1" "$d"; fi
}

# The command line of program PROG on side SIDE (win or lin) into cmd.
cmd=()
program() {
    if [ "$1" = win ]; then cmd=("$wine" "$win/$2.exe"); else cmd=("$lin/$2"); fi
}
winrun() { program win "$1"; shift; timeout 120 "${cmd[@]}" "$@"; }
linrun() { program lin "$1"; shift; timeout 120 "${cmd[@]}" "$@"; }

# One headless run of PROG with KEYS over ARGS, on side SIDE (win or lin),
# stored under $work/SIDE/NAME.*: standard output and error, exit status,
# the snapshot and the pictures saved into data/.
headless() {  # side name prog keys args...
    local side=$1 name=$2 prog=$3 keys=$4
    shift 4
    local out=$work/$side
    mkdir -p "$out"
    (
        cd "$work/run-$side" || exit 1
        rm -f data/*.bmp crlf/*.bmp
        ARMPLOT_SCREEN=headless ARMPLOT_KEYS="$keys" ARMPLOT_SNAPSHOT="snap.bmp" \
            "${side}run" "$prog" "$@" >"$out/$name.out" 2>"$out/$name.err"
        echo $? >"$out/$name.rc"
        [ -e snap.bmp ] && mv snap.bmp "$out/$name.snap.bmp"
        for b in data/*.bmp crlf/*.bmp; do
            [ -e "$b" ] && mv "$b" "$out/$name.saved-$(basename "$b")"
        done
    )
}

# --- The data: examples, generated files, a CRLF file with Ctrl-Z ---------
for side in win lin; do
    mkdir -p "$work/run-$side/data" "$work/gen-$side"
    cp "$here"/examples/*.dat "$work/run-$side/data/"
done
genok=1
for mode in plain obstacle periodic convergence distance; do
    for side in win lin; do
        (cd "$work/gen-$side" &&
            ${side}run armplot-gen --mode "$mode" --links 3 --records 40 --seed 7 --output "gen-$mode-small.dat" &&
            ${side}run armplot-gen --mode "$mode" --links 12 --records 300 --every 3 --seed 3 --output "gen-$mode-big.dat") ||
            genok=0
    done
done
if [ "$genok" = 1 ] && diff -r "$work/gen-win" "$work/gen-lin" >/dev/null; then
    ok "armplot-gen schreibt in jedem Modus dieselben Dateien"
else
    bad "armplot-gen schreibt in jedem Modus dieselben Dateien" "$(diff -r "$work/gen-win" "$work/gen-lin" 2>&1 | head -5)"
fi
# A file long enough for the reader's threads (many blocks of 64 KiB).
for side in win lin; do
    (cd "$work/gen-$side" && ${side}run armplot-gen --mode convergence --links 12 --records 6000 --seed 5 \
        --output threads.dat)
done
# A file written on Windows: CRLF line ends, a Ctrl-Z at the end and
# something behind it that no reader may see.
# It has the name of the example it is made of, in a folder of its own, as
# the picture shows the file's name.
mkdir -p "$work/crlf"
sed 's/$/\r/' "$here/examples/obstacle.dat" >"$work/crlf/obstacle.dat"
printf '\032Rest hinter Strg-Z 1 2 3\r\n' >>"$work/crlf/obstacle.dat"
for side in win lin; do
    cp "$work"/gen-lin/*.dat "$work/run-$side/data/"
    mv "$work/run-$side/data/threads.dat" "$work/run-$side/threads.dat"
    cp -r "$work/crlf" "$work/run-$side/"
    # A name that is no ASCII reaches the program whole.
    cp "$here/examples/obstacle.dat" "$work/run-$side/data/Läufe.dat"
done

# --- Headless runs of both viewers ------------------------------------------
keyscripts=("x" "x s x" "x q@10 w x s x" "5 x")
for prog in armplot1 armplot; do
    for f in "$work"/run-lin/data/*.dat; do
        base=$(basename "$f" .dat)
        for ki in "${!keyscripts[@]}"; do
            for side in win lin; do
                headless "$side" "$prog-$base-k$ki" "$prog" "${keyscripts[$ki]}" "data/$base.dat"
            done
        done
    done
    for side in win lin; do
        for ki in "${!keyscripts[@]}"; do
            headless "$side" "$prog-crlf-k$ki" "$prog" "${keyscripts[$ki]}" crlf/obstacle.dat
        done
        headless "$side" "$prog-neg" "$prog" "x x" data/periodic.dat data/convergence.dat /n4
        headless "$side" "$prog-missing" "$prog" "x x" data/obstacle.dat data/nothere.dat
        headless "$side" "$prog-usage" "$prog" "x"
        headless "$side" "$prog-help" "$prog" "x" --help
    done
done
same "Schnappschüsse, gespeicherte Bilder, Ausgaben und Status wie unter Linux ($(ls "$work/lin" | grep -c '\.rc$') Läufe)" \
    "$work/win" "$work/lin"
if cmp -s "$work/lin/armplot1-crlf-k1.snap.bmp" "$work/lin/armplot1-obstacle-k1.snap.bmp" &&
    cmp -s "$work/win/armplot1-crlf-k1.snap.bmp" "$work/lin/armplot1-obstacle-k1.snap.bmp"; then
    ok "eine CRLF-Datei mit Strg-Z zeigt dasselbe Bild wie die LF-Datei"
else
    bad "eine CRLF-Datei mit Strg-Z zeigt dasselbe Bild wie die LF-Datei"
fi

# The long file read by four threads.
for side in win lin; do
    ARMPLOT_THREADS=4 headless "$side" threads armplot1 "x" threads.dat
done
if [ "$(stat -c %s "$work/run-lin/threads.dat")" -gt 1000000 ] &&
    cmp -s "$work/gen-win/threads.dat" "$work/gen-lin/threads.dat" &&
    cmp -s "$work/win/threads.snap.bmp" "$work/lin/threads.snap.bmp" &&
    cmp -s "$work/win/threads.out" "$work/lin/threads.out"; then
    ok "eine lange Datei mit vier Lesefäden wie unter Linux"
else
    bad "eine lange Datei mit vier Lesefäden wie unter Linux"
fi

# "-": standard input, copied into a temporary file that vanishes with the
# program.
for side in win lin; do
    mkdir -p "$work/stdin-$side"
    (cd "$work/stdin-$side" && ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x w x" ARMPLOT_SNAPSHOT=snap.bmp \
        ${side}run armplot1 - <"$here/examples/obstacle.dat" >out 2>&1; echo $? >rc
     ${side}run armplot-check - <"$here/examples/obstacle.dat" >>out 2>&1; echo $? >>rc)
done
same "die Standardeingabe als Datei \"-\" wie unter Linux" "$work/stdin-win" "$work/stdin-lin"

# --- PNG snapshot and GIF recording through the codec module ---------------
for side in win lin; do
    mkdir -p "$work/pic-$side"
    (cd "$work/run-$side" &&
        ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$work/pic-$side/snap.png" \
            ARMPLOT_RECORD="$work/pic-$side/run.gif" ${side}run armplot1 data/obstacle.dat \
            >"$work/pic-$side/out" 2>&1; echo $? >"$work/pic-$side/rc")
done
same "PNG und GIF aus dem Bildmodul wie unter Linux" "$work/pic-win" "$work/pic-lin"

# --- The checker --------------------------------------------------------------
mkdir -p "$work/check-win" "$work/check-lin"
for side in win lin; do
    (
        cd "$here/tests/data/check" || exit 1
        for f in *.dat cause/*.dat "$work/crlf/obstacle.dat"; do
            n=$(basename "$f" .dat)
            [ "${f%%/*}" = cause ] && n=cause-$n
            [ "$f" = "$work/crlf/obstacle.dat" ] && n=crlf-ctrlz
            ${side}run armplot-check "$f" >"$work/check-$side/$n.out" 2>&1
            echo $? >>"$work/check-$side/$n.out"
        done
    )
done
sed -i "s|$work/||" "$work"/check-*/crlf-ctrlz.out
same "armplot-check meldet dasselbe ($(ls "$work/check-lin" | wc -l) Dateien)" "$work/check-win" "$work/check-lin"

# --- The output-file rules ---------------------------------------------------
o=$work/out
mkdir -p "$o/folder.bmp"
cp "$here/examples/obstacle.dat" "$o/obstacle.dat"
snap() {  # target [more args]; output and status into $o/last
    local t=$1
    shift
    (cd "$o" && ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$t" winrun armplot1 obstacle.dat "$@" \
        >last.out 2>last.err; echo $? >last.rc)
}
leftover() { ls -A "$o" | grep '^\.armplot-' || true; }
echo alt >"$o/old.bmp"
snap old.bmp
if [ "$(head -c 2 "$o/old.bmp")" = BM ] && cmp -s "$o/old.bmp" "$work/lin/armplot1-obstacle-k0.snap.bmp" &&
    [ -z "$(leftover)" ]; then
    ok "ein Bild ersetzt eine alte Datei ganz, ohne Reste"
else
    bad "ein Bild ersetzt eine alte Datei ganz, ohne Reste" "$(cat "$o/last.err"; leftover)"
fi
mkdir -p "$o/real"
echo alt >"$o/real/pic.bmp"
ln -s real/pic.bmp "$o/link.bmp"
snap link.bmp
if [ -L "$o/link.bmp" ] && cmp -s "$o/real/pic.bmp" "$work/lin/armplot1-obstacle-k0.snap.bmp" &&
    [ -z "$(leftover)" ] && [ -z "$(ls -A "$o/real" | grep '^\.armplot-')" ]; then
    ok "ein Bild auf einen Link ersetzt die Datei, auf die er zeigt"
else
    bad "ein Bild auf einen Link ersetzt die Datei, auf die er zeigt" "$(cat "$o/last.err"; ls -la "$o" "$o/real")"
fi
echo schreibgeschützt >"$o/ro.bmp"
chmod a-w "$o/ro.bmp"
snap ro.bmp
if [ "$(cat "$o/ro.bmp")" = schreibgeschützt ] && grep -q 'ersetzen: Permission denied' "$o/last.err" &&
    [ -z "$(leftover)" ]; then
    ok "eine schreibgeschützte Datei bleibt, wie sie ist"
else
    bad "eine schreibgeschützte Datei bleibt, wie sie ist" "$(cat "$o/last.err"; leftover)"
fi
chmod u+w "$o/ro.bmp"
snap obstacle.dat
if cmp -s "$o/obstacle.dat" "$here/examples/obstacle.dat" && grep -q 'ist eine Eingabedatei dieses Aufrufs' "$o/last.err"; then
    ok "die gelesene Datei wird nicht überschrieben"
else
    bad "die gelesene Datei wird nicht überschrieben" "$(cat "$o/last.err")"
fi
snap folder.bmp
cp "$o/last.err" "$o/folder.win"
(cd "$o" && ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=folder.bmp linrun armplot1 obstacle.dat \
    >/dev/null 2>folder.lin)
if cmp -s "$o/folder.win" "$o/folder.lin" && [ -s "$o/folder.lin" ]; then
    ok "ein Ordner am Namen wird gemeldet wie unter Linux"
else
    bad "ein Ordner am Namen wird gemeldet wie unter Linux" "$(cat "$o/folder.win")"
fi
snap NUL
if [ "$(cat "$o/last.rc")" = 0 ] && [ ! -s "$o/last.err" ] && [ -z "$(leftover)" ]; then
    ok "NUL nimmt das Bild, ohne ersetzt zu werden"
else
    bad "NUL nimmt das Bild, ohne ersetzt zu werden" "$(cat "$o/last.err")"
fi
echo alt >"$o/gen.dat"
(cd "$o" && winrun armplot-gen --records 40 --output gen.dat >/dev/null 2>&1)
(cd "$o" && linrun armplot-gen --records 40 --output gen-lin.dat >/dev/null 2>&1)
if cmp -s "$o/gen.dat" "$o/gen-lin.dat" && [ -z "$(leftover)" ]; then
    ok "armplot-gen ersetzt eine alte Datei"
else
    bad "armplot-gen ersetzt eine alte Datei"
fi

# Ctrl-C while a file is being written: wine hands SIGINT to the program
# as the console's Ctrl-C. The temporary file goes, the old file stays.
echo alt >"$o/big.dat"
(cd "$o" && exec "$wine" "$win/armplot-gen.exe" --records 100000000 --output big.dat >/dev/null 2>&1) &
pid=$!
for _ in $(seq 100); do [ -n "$(leftover)" ] && break; sleep 0.1; done
had=$(leftover)
kill -INT "$pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ -n "$had" ] && [ -z "$(leftover)" ] && [ "$(cat "$o/big.dat")" = alt ]; then
    ok "Strg-C beim Schreiben lässt keine temporäre Datei und die alte Datei zurück"
else
    bad "Strg-C beim Schreiben lässt keine temporäre Datei und die alte Datei zurück" "vorher: $had, nachher: $(leftover)"
fi

# --- A followed file that grows ---------------------------------------------
f=$work/follow
mkdir -p "$f/done"
(cd "$f" && linrun armplot-gen --records 300 --output whole.dat)
head -n 60 "$f/whole.dat" >"$f/live.dat"
(sleep 2; tail -n +61 "$f/whole.dat" >>"$f/live.dat") &
(cd "$f" && ARMPLOT_SCREEN=headless ARMPLOT_KEYS='x q@500 x' ARMPLOT_SNAPSHOT=live.bmp \
    winrun armplot1 --follow live.dat >/dev/null 2>&1)
wait
cp "$f/whole.dat" "$f/done/live.dat"
(cd "$f" && ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=done.bmp linrun armplot1 done/live.dat)
if [ -e "$f/live.bmp" ] && cmp -s "$f/live.bmp" "$f/done.bmp"; then
    ok "--follow zeigt eine wachsende Datei ganz"
else
    bad "--follow zeigt eine wachsende Datei ganz"
fi

# --- The window in a private X server ---------------------------------------
# The wine server of the runs before knows no display; the window's run
# starts one of its own.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
if [ -x "$here/tests/windows_window.sh" ]; then
    if msg=$("$here/tests/windows_window.sh" "$win" "$lin" "$wine" 2>&1); then
        ok "ein Fenster unter wine öffnet, zeigt das Bild und nimmt Tasten"
    elif [ $? = 77 ]; then
        skip "Fenster unter wine" "$(echo "$msg" | tail -1)"
    else
        bad "ein Fenster unter wine öffnet, zeigt das Bild und nimmt Tasten" "$msg"
    fi
fi

echo "Windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]

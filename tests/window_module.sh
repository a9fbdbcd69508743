#!/usr/bin/env bash
# The window module: a headless run loads neither the module nor SDL (the
# dynamic loader's own list of the files it loads says so), a window (SDL's
# dummy driver, no display needed) loads both from the build folder, and a
# module that is missing, is no regular file (a FIFO, a folder, a device),
# is no library, misses SDL or is not the window module gives the
# no-display message with the reason and exit status 1, while a headless
# run of the same program still draws.
#
# Use: tests/window_module.sh BUILDDIR
set -uo pipefail
# shellcheck source=support/module_lib.sh
source "$(dirname "$0")/support/module_lib.sh" "$1"
unset ARMPLOT_WINDOW_MODULE
module=$build/armplot-window.so
[ -f "$module" ] || { echo "FEHLER: $module fehlt" >&2; exit 1; }

files=$(loaded ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x x" "$build/armplot1") || fail "headless: Status $?"
grep -q 'libc\.so' <<<"$files" || fail "die Liste des Laders fehlt: $files"
! grep -qiE 'sdl|armplot-window' <<<"$files" || fail "headless geladen: $(grep -iE 'sdl|armplot-window' <<<"$files")"

files=$(loaded SDL_VIDEODRIVER=dummy ARMPLOT_SCREEN=window ARMPLOT_KEYS="x x" "$build/armplot1") ||
    fail "Fenster: Status $?, $(cat "$work/run.err")"
grep -qxF "$module" <<<"$files" || fail "Fenster: Modul nicht aus dem Build geladen: $files"
grep -q '^libSDL2' <<<"$files" || fail "Fenster: SDL nicht geladen: $files"

# Broken modules. A copy whose SDL has another name stands for a system
# without SDL; the C library's libm is a library without the module's entry.
cp "$module" "$work/nosdl.so"
perl -0777 -pi -e 's/libSDL2-2\.0\.so\.0/libSDL2-0.0.so.9/' "$work/nosdl.so"
printf 'kein ELF\n' >"$work/text.so"
libm=$(ldd "$build/armplot1" | sed -n 's/.*libm\.so\.6 => \([^ ]*\) .*/\1/p')
mkdir "$work/bin"
# No regular files: the loader would wait for ever on a FIFO. The device is
# a null device of the test's own, where device nodes may be made.
mkfifo "$work/fifo.so"
mkdir "$work/ordner.so"
mkdir "$work/nebenfifo"
cp "$build/armplot1" "$work/nebenfifo/"
mkfifo "$work/nebenfifo/armplot-window.so"
cp "$build/armplot1" "$work/bin/"
cases=(
    "$build/armplot1|$work/fehlt.so|Fenstermodul $work/fehlt.so fehlt"
    "$build/armplot1|$work/fifo.so|Fenstermodul $work/fifo.so ist keine gewöhnliche Datei, sondern eine FIFO"
    "$build/armplot1|$work/ordner.so|Fenstermodul $work/ordner.so ist keine gewöhnliche Datei, sondern ein Ordner"
    "$work/nebenfifo/armplot1||Fenstermodul $work/nebenfifo/armplot-window.so ist keine gewöhnliche Datei, sondern eine FIFO"
    "$build/armplot1|$work/text.so|Fenstermodul $work/text.so nicht ladbar: "
    "$build/armplot1|$work/nosdl.so|nicht ladbar: libSDL2-0.0.so.9: cannot open shared object file"
    "$build/armplot1|$libm|Fenstermodul $libm passt nicht zu diesem Programm"
    "$work/bin/armplot1||Fenstermodul fehlt: weder $work/bin/armplot-window.so noch $work/bin/../lib/armplot/armplot-window.so"
)
if mknod "$work/geraet.so" c 1 3 2>/dev/null; then
    cases+=("$build/armplot1|$work/geraet.so|Fenstermodul $work/geraet.so ist keine gewöhnliche Datei, sondern ein Gerät")
else
    echo "kein Gerät als Modul geprüft: mknod ist hier nicht erlaubt"
fi
for c in "${cases[@]}"; do
    IFS='|' read -r prog named reason <<<"$c"
    out=$(timeout 10 env ARMPLOT_WINDOW_MODULE="$named" SDL_VIDEODRIVER=dummy ARMPLOT_SCREEN=window ARMPLOT_KEYS="x x" \
        "$prog" "$example" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
    [ "$rc" -eq 1 ] || fail "$reason: Status $rc"
    [ -z "$out" ] || fail "$reason: Ausgabe '$out'"
    [[ $err == $'\nKein Bildschirm: Fenster kann nicht geöffnet werden ('*"$reason"*$')\nOhne Bildschirm'* ]] ||
        fail "$reason: Meldung '$err'"
    [[ $err == *"ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=bild.png armplot1 DATEI" ]] ||
        fail "$reason: kein Hinweis auf den Lauf ohne Bildschirm: '$err'"
done

# Without its module the program still runs headless, drawing as before.
ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$work/copy.bmp" "$work/bin/armplot1" "$example" ||
    fail "headless ohne Modul: Status $?"
ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT="$work/build.bmp" "$build/armplot1" "$example"
cmp -s "$work/copy.bmp" "$work/build.bmp" || fail "headless ohne Modul zeichnet anders"

[ "$failures" -eq 0 ] || exit 1
echo "Fenstermodul in Ordnung"

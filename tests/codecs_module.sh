#!/usr/bin/env bash
# The codec module: a headless run that writes no PNG and no GIF loads
# neither the module nor libpng (the dynamic loader's own list of the files
# it loads says so); a PNG snapshot loads the module from the build folder
# with libpng, a recording the module with its own GIF encoder and no GIF
# library. A module that is missing, is no regular file (a FIFO, a folder,
# a device), is no library or is not the codec module makes the PNG and
# the GIF fail with the reason and exit status 1, and leaves no file; a BMP
# is written as before.
#
# Use: tests/codecs_module.sh BUILDDIR
set -uo pipefail
# shellcheck source=support/module_lib.sh
source "$(dirname "$0")/support/module_lib.sh" "$1"
unset ARMPLOT_CODECS_MODULE
module=$build/armplot-codecs.so
[ -f "$module" ] || { echo "FEHLER: $module fehlt" >&2; exit 1; }
export ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x

files=$(loaded "$build/armplot1") || fail "ohne Bild: Status $?"
grep -q 'libc\.so' <<<"$files" || fail "die Liste des Laders fehlt: $files"
! grep -qE 'libpng|libgif|libz\.|armplot-codecs' <<<"$files" ||
    fail "ohne Bild geladen: $(grep -E 'libpng|libgif|libz\.|armplot-codecs' <<<"$files")"
files=$(loaded ARMPLOT_SNAPSHOT="$work/bild.bmp" "$build/armplot1") || fail "BMP: Status $?"
! grep -qE 'libpng|armplot-codecs' <<<"$files" || fail "BMP: Bildmodul geladen"

files=$(loaded ARMPLOT_SNAPSHOT="$work/bild.png" "$build/armplot1") || fail "PNG: Status $?, $(cat "$work/run.err")"
grep -qxF "$module" <<<"$files" || fail "PNG: Modul nicht aus dem Build geladen: $files"
grep -q '^libpng' <<<"$files" || fail "PNG: libpng nicht geladen: $files"
[ "$(head -c 8 "$work/bild.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "PNG: keine PNG-Datei"
files=$(loaded ARMPLOT_RECORD="$work/lauf.gif" "$build/armplot1") || fail "GIF: Status $?, $(cat "$work/run.err")"
grep -qxF "$module" <<<"$files" || fail "GIF: Modul nicht aus dem Build geladen: $files"
! grep -q '^libgif' <<<"$files" || fail "GIF: giflib geladen: $files"
[ "$(head -c 6 "$work/lauf.gif")" = GIF89a ] || fail "GIF: keine GIF-Datei"

# Broken modules: libm is a library without the module's entry.
printf 'kein ELF\n' >"$work/text.so"
libm=$(ldd "$build/armplot1" | sed -n 's/.*libm\.so\.6 => \([^ ]*\) .*/\1/p')
mkdir "$work/bin" "$work/out"
# No regular files: the loader would wait for ever on a FIFO. The device is
# a null device of the test's own, where device nodes may be made.
mkfifo "$work/fifo.so"
mkdir "$work/ordner.so"
mkdir "$work/nebenfifo"
cp "$build/armplot1" "$work/nebenfifo/"
mkfifo "$work/nebenfifo/armplot-codecs.so"
cp "$build/armplot1" "$work/bin/"
cases=(
    "$build/armplot1|$work/fehlt.so|Bildmodul $work/fehlt.so fehlt"
    "$build/armplot1|$work/fifo.so|Bildmodul $work/fifo.so ist keine gewöhnliche Datei, sondern eine FIFO"
    "$build/armplot1|$work/ordner.so|Bildmodul $work/ordner.so ist keine gewöhnliche Datei, sondern ein Ordner"
    "$work/nebenfifo/armplot1||Bildmodul $work/nebenfifo/armplot-codecs.so ist keine gewöhnliche Datei, sondern eine FIFO"
    "$build/armplot1|$work/text.so|Bildmodul $work/text.so nicht ladbar: "
    "$build/armplot1|$libm|Bildmodul $libm passt nicht zu diesem Programm"
    "$work/bin/armplot1||Bildmodul fehlt: weder $work/bin/armplot-codecs.so noch $work/bin/../lib/armplot/armplot-codecs.so"
)
if mknod "$work/geraet.so" c 1 3 2>/dev/null; then
    cases+=("$build/armplot1|$work/geraet.so|Bildmodul $work/geraet.so ist keine gewöhnliche Datei, sondern ein Gerät")
else
    echo "kein Gerät als Modul geprüft: mknod ist hier nicht erlaubt"
fi
for c in "${cases[@]}"; do
    IFS='|' read -r prog named reason <<<"$c"
    out=$(timeout 10 env ARMPLOT_CODECS_MODULE="$named" ARMPLOT_SNAPSHOT="$work/out/bild.png" "$prog" "$example" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
    [ "$rc" -eq 1 ] || fail "PNG, $reason: Status $rc"
    [ -z "$out" ] || fail "PNG, $reason: Ausgabe '$out'"
    [[ $err == $'\nSchnappschuss '"$work/out/bild.png kann nicht geschrieben werden: "*"$reason"* ]] ||
        fail "PNG, $reason: Meldung '$err'"
    out=$(timeout 10 env ARMPLOT_CODECS_MODULE="$named" ARMPLOT_RECORD="$work/out/lauf.gif" "$prog" "$example" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
    [ "$rc" -eq 1 ] || fail "GIF, $reason: Status $rc"
    [[ $err == $'\nAufnahme '"$work/out/lauf.gif kann nicht geschrieben werden: "*"$reason"* ]] ||
        fail "GIF, $reason: Meldung '$err'"
    left=$(ls -A "$work/out")
    [ -z "$left" ] || fail "$reason: Dateien geblieben: $left"
done

# Without its module the program still writes a BMP, drawn as before.
ARMPLOT_SNAPSHOT="$work/copy.bmp" "$work/bin/armplot1" "$example" || fail "BMP ohne Modul: Status $?"
ARMPLOT_SNAPSHOT="$work/build.bmp" "$build/armplot1" "$example"
cmp -s "$work/copy.bmp" "$work/build.bmp" || fail "BMP ohne Modul zeichnet anders"

[ "$failures" -eq 0 ] || exit 1
echo "Bildmodul in Ordnung"

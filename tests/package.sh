#!/usr/bin/env bash
# The Debian packages: cpack builds one package per component from the
# build folder, armplot (programs, modules, manual pages, examples, guide)
# and libarmplot-dev (header, writer library, CMake package). Each carries
# the machine-readable copyright file and a changelog of its version, its
# manual pages are compressed, neither runs ldconfig, and lintian finds no
# error in them but the maintainer's contact, which is the distributor's to
# set. The dependencies of armplot are run-time libraries only (SDL2 and
# libpng among them, no development package); unpacked into a temporary
# root its armplot1 draws an example headless as the built one does and
# writes the same PNG with the codec module of the package, the programs
# open a window with the window module of the package, each of its manual
# pages renders (English, and German under de/), and it speaks English with
# its catalogue where the locale asks for it. Skipped (77) where dpkg-deb
# or lintian is missing.
#
# Use: tests/package.sh BUILDDIR [sanitize]
set -euo pipefail
build=$(cd "$1" && pwd)
sanitize=${2:-OFF}
command -v dpkg-deb >/dev/null || { echo "dpkg-deb fehlt"; exit 77; }
command -v lintian >/dev/null || { echo "lintian fehlt"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log") ||
    fail "cpack: $(cat "$work/cpack.log")"
onepackage() {
    local debs=("$work"/pkg/"$1"_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "kein Paket $1: $(ls "$work/pkg")"
    echo "${debs[0]}"
}
deb=$(onepackage armplot)
dev=$(onepackage libarmplot-dev)
# A file installed without a component would land in a package of its own.
! ls "$work"/pkg/*nspecified*.deb >/dev/null 2>&1 || fail "Dateien ohne Komponente: $(ls "$work/pkg")"

# Each package: its name, the copyright file in DEP-5 form with the MIT
# licence, a changelog that begins with its version, compressed manual
# pages, and no maintainer script that calls ldconfig.
for pkg in "$deb" "$dev"; do
    name=$(dpkg-deb -f "$pkg" Package)
    version=$(dpkg-deb -f "$pkg" Version)
    root=$work/check-$name
    dpkg-deb -x "$pkg" "$root"
    dpkg-deb -e "$pkg" "$root/DEBIAN"
    doc=$root/usr/share/doc/$name
    head -1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
        fail "$name: copyright nicht maschinenlesbar"
    grep -q "^License: Expat" "$doc/copyright" && grep -q "MIT License" "$doc/copyright" ||
        fail "$name: copyright nennt die MIT-Lizenz nicht"
    # Both packages come from the one source, armplot.
    zcat "$doc/changelog.Debian.gz" | head -1 | grep -qF "armplot ($version) " ||
        fail "$name: changelog.Debian.gz beginnt nicht mit Version $version"
    if [ -d "$root/usr/share/man" ]; then
        uncompressed=$(find "$root/usr/share/man" -type f ! -name "*.gz")
        [ -z "$uncompressed" ] || fail "$name: Handbuchseiten nicht komprimiert: $uncompressed"
    fi
    ! grep -ls ldconfig "$root"/DEBIAN/* || fail "$name: ein Skript des Pakets ruft ldconfig"
done

# The programs' package holds no file of the development package, which
# holds the header, the library and the CMake package.
for f in usr/include/armplot/writer.h usr/lib/libarmplot-writer.a usr/lib/cmake/armplot/armplotConfig.cmake; do
    [ -f "$work/check-libarmplot-dev/$f" ] || fail "$f fehlt in libarmplot-dev"
    [ ! -e "$work/check-armplot/$f" ] || fail "$f liegt auch in armplot"
done
[ -f "$work/check-armplot/usr/bin/armplot1" ] || fail "armplot1 fehlt in armplot"

# lintian: errors only about the maintainer's contact, which is
# ARMPLOT_MAINTAINER of the build (default: no mail address).
# lintian ends with status 2 when it names an error and with 1 when it
# could not check the packages.
rc=0
lintian "$deb" "$dev" >"$work/lintian.txt" 2>"$work/lintian.err" || rc=$?
[ "$rc" = 0 ] || { [ "$rc" = 2 ] && grep -q "^E: " "$work/lintian.txt"; } ||
    fail "lintian endet mit $rc: $(cat "$work/lintian.err")"
errors=$(grep "^E: " "$work/lintian.txt" | grep -v " malformed-contact Maintainer " || true)
[ -z "$errors" ] || fail "lintian: $errors"

# Dependencies: the libraries of the modules are there (SDL only in a build
# with the window), and nothing else than run-time libraries: the C and C++
# ones, zlib (which libpng uses, named in a debug build), Xlib (whose error
# handlers the window sets) and the sanitizer runtimes in a sanitizer
# build. A build without the window has neither its module nor SDL.
window=0
grep -q '^ARMPLOT_WINDOW:BOOL=ON$' "$build/CMakeCache.txt" && window=1
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
libs=(libpng16-16)
[ "$window" = 1 ] && libs+=(libsdl2-2.0-0)
for lib in "${libs[@]}"; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "$lib fehlt in Depends"
done
allowed='libc6|libstdc\+\+6|libgcc-s1|libsdl2-2\.0-0|libpng16-16|zlib1g|libx11-6'
[ "$sanitize" = ON ] && allowed="$allowed|libasan[0-9]+|libubsan[0-9]+"
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | while read -r name; do
    grep -qxE "$allowed" <<<"$name" || fail "unerwartete Abhängigkeit $name"
done

# Unpacked, the programs run from the temporary root.
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
example=$usr/share/doc/armplot/examples/obstacle.dat
ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x q@100 x" ARMPLOT_SNAPSHOT="$work/pkg.bmp" \
    "$usr/bin/armplot1" "$example" >"$work/pkg.out" || fail "armplot1 aus dem Paket endet mit $?"
ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x q@100 x" ARMPLOT_SNAPSHOT="$work/build.bmp" \
    "$build/armplot1" "$example" >/dev/null
cmp -s "$work/pkg.bmp" "$work/build.bmp" || fail "armplot1 aus dem Paket zeichnet anders"
[ ! -s "$work/pkg.out" ] || fail "armplot1 aus dem Paket schreibt: $(cat "$work/pkg.out")"
"$usr/bin/armplot-check" "$example" >/dev/null || fail "armplot-check aus dem Paket"
# The catalogue of the package: English where the locale asks for it.
english=$(env -u ARMPLOT_LOCALEDIR LC_ALL=C.UTF-8 LANGUAGE=en "$usr/bin/armplot1" --fllow 2>&1) || true
[ "$english" = "armplot1: unknown option '--fllow'"$'\n'"Help: armplot1 --help" ] ||
    fail "armplot1 aus dem Paket spricht kein Englisch: $english"
# The programs find their codec module in the package: a PNG as the
# built one writes it.
[ -f "$usr/lib/armplot/armplot-codecs.so" ] || fail "das Bildmodul fehlt im Paket"
env -u ARMPLOT_CODECS_MODULE ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x q@100 x" ARMPLOT_SNAPSHOT="$work/pkg.png" \
    "$usr/bin/armplot1" "$example" >/dev/null || fail "armplot1 aus dem Paket schreibt kein PNG"
ARMPLOT_SCREEN=headless ARMPLOT_KEYS="x q@100 x" ARMPLOT_SNAPSHOT="$work/build.png" "$build/armplot1" "$example"
cmp -s "$work/pkg.png" "$work/build.png" || fail "das PNG aus dem Paket ist ein anderes"
# The programs find their window module in the package: a window on SDL's
# dummy driver, which needs no display, opens only with it.
[ "$window" = 0 ] || [ -f "$usr/lib/armplot/armplot-window.so" ] || fail "das Fenstermodul fehlt im Paket"
for prog in armplot1 armplot; do
    [ "$window" = 1 ] || break
    env -u ARMPLOT_WINDOW_MODULE SDL_VIDEODRIVER=dummy ARMPLOT_SCREEN=window ARMPLOT_KEYS="x x" \
        "$usr/bin/$prog" "$example" >/dev/null 2>"$work/win.err" ||
        fail "$prog aus dem Paket öffnet kein Fenster: $(cat "$work/win.err")"
done

pages=0
for page in "$usr"/share/man/man?/* "$usr"/share/man/de/man?/*; do
    heading=NAME
    [[ $page == */de/* ]] && heading=BEZEICHNUNG
    MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" || fail "man -l $page"
    [ ! -s "$work/page.err" ] || fail "$(basename "$page"): $(cat "$work/page.err")"
    grep -q "^$heading" "$work/page.txt" || fail "$page ist leer"
    pages=$((pages + 1))
done
[ "$pages" -eq 10 ] || fail "$pages Handbuchseiten statt 10"
echo "Pakete $(basename "$deb") und $(basename "$dev") in Ordnung"

# The Python package, where it is built: python3-armplot, a package of its
# own with the copyright file and changelog of the others and no error of
# lintian but the maintainer's contact; the programs' package holds none of
# it. Unpacked, Debian's python3 imports it from dist-packages and reads
# the example with as many records as the checker counts.
[ -f "$build/python/armplot/__init__.py" ] || exit 0
py=$(onepackage python3-armplot)
root=$work/check-python3-armplot
dpkg-deb -x "$py" "$root"
grep -q "^License: Expat" "$root/usr/share/doc/python3-armplot/copyright" || fail "python3-armplot: copyright"
! dpkg-deb -c "$deb" | grep -q python || fail "das Python-Paket steckt im Programmpaket"
pydepends=$(dpkg-deb -f "$py" Depends)
grep -q "python3-numpy" <<<"$pydepends" || fail "python3-numpy fehlt in Depends: $pydepends"
rc=0
lintian "$py" >"$work/lintian-py.txt" 2>&1 || rc=$?
errors=$(grep "^E: " "$work/lintian-py.txt" | grep -v " malformed-contact Maintainer " || true)
[ -z "$errors" ] || fail "lintian python3-armplot: $errors"
got=$(PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    "import armplot, sys; t = armplot.read(sys.argv[1]); print(t.form, len(t.cost))" "$example") ||
    fail "python3-armplot lässt sich nicht laden"
records=$("$build/armplot-check" "$example" | sed -n 's/.* \([0-9]*\) Datensätze.*/\1/p')
[ "$got" = "obstacle $records" ] || fail "python3-armplot liest »$got«, der Prüfer zählt $records Datensätze"
echo "Paket $(basename "$py") in Ordnung: $got"

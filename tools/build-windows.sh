#!/usr/bin/env bash
# Builds the programs for 64-bit Windows with Debian's mingw-w64 cross
# compilers and packs them into armplot-VERSION-win64.zip.
#
# Use: tools/build-windows.sh [--test]
#   The libraries the programs need for Windows (zlib, libpng, SDL2) come
#   as Debian source packages, fetched through an apt configuration of this
#   script's own (the system's package sources with "deb-src" for "deb";
#   the system's configuration stays as it is) and cross-built once into
#   build-windows-deps/, where later builds find them.
#   The programs and both modules are built into build-windows/.
#   --test  then runs the Windows tests under wine (tests/windows.sh).
# ARMPLOT_WINDOWS_DEPS names another folder for the libraries; the builds
# run on CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, on all cores
# otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runtests=0
if [ "${1:-}" = --test ]; then runtests=1; shift; fi
deps=${ARMPLOT_WINDOWS_DEPS:-$here/build-windows-deps}
build=$here/build-windows
triple=x86_64-w64-mingw32
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# --- What the build needs on this machine --------------------------------
needpackages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installiere fehlende Pakete: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}
packages=(cmake make zip dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          binutils-mingw-w64-x86-64)
[ "$runtests" = 1 ] && packages+=(wine wine64 xvfb xdotool x11-apps imagemagick openbox)
needpackages "${packages[@]}"

# --- The source packages, through an apt configuration of our own --------
aptopts=()
aptsetup() {
    local a=$deps/apt
    mkdir -p "$a/sources.list.d" "$a/lists/partial" "$a/cache/archives/partial"
    : >"$a/sources.list.d/src.sources"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" >>"$a/sources.list.d/src.sources"
        echo >>"$a/sources.list.d/src.sources"
    done
    : >"$a/sources.list.d/src.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$a/sources.list.d/src.list"
    done
    aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$a/sources.list.d"
             -o "Dir::State::Lists=$a/lists" -o "Dir::Cache=$a/cache")
    # As root, apt would hand the download to its own user, who may not
    # write into this folder.
    [ "$(id -u)" -eq 0 ] && aptopts+=(-o APT::Sandbox::User=root)
    apt-get "${aptopts[@]}" update -qq
}

# The unpacked source of Debian's source package $1 (Debian's patches
# applied); empty when it has not been fetched yet.
srcdir() { find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" 2>/dev/null | head -1; }

# Fetches the source packages named that are not there yet.
fetch() {
    local p want=()
    for p in "$@"; do [ -n "$(srcdir "$p")" ] || want+=("$p"); done
    [ ${#want[@]} -gt 0 ] || return 0
    echo "Hole die Quellpakete ${want[*]} ..."
    aptsetup
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get "${aptopts[@]}" source -qq "${want[@]}" >/dev/null)
    for p in "${want[@]}"; do
        [ -n "$(srcdir "$p")" ] || { echo "Quellpaket $p fehlt nach dem Holen" >&2; exit 1; }
    done
}

# Runs a step of a library's build with its output in a log, shown only
# when the step fails.
logged() {
    local log=$deps/log
    if ! "$@" >"$log" 2>&1; then
        tail -40 "$log" >&2
        echo "Schritt fehlgeschlagen: $*" >&2
        exit 1
    fi
}

# --- The libraries, cross-built once into $deps/prefix -------------------
# zlib and libpng become static libraries that the picture module
# takes in whole; SDL2 becomes SDL2.dll beside the programs.
prefix=$deps/prefix
cc=$triple-gcc-posix
ar=$triple-ar

# Compiles the C files $3... of folder $2 into the static library $1.
staticlib() {
    local lib=$1 dir=$2 obj
    shift 2
    mkdir -p "$deps/obj/$lib"
    for f in "$@"; do
        obj=$deps/obj/$lib/${f%.c}.o
        logged $cc -O2 -I"$dir" -I"$prefix/include" -c "$dir/$f" -o "$obj"
    done
    rm -f "$prefix/lib/$lib.a"
    $ar rcs "$prefix/lib/$lib.a" "$deps/obj/$lib"/*.o
}

build_zlib() {
    local src
    src=$(srcdir zlib)
    staticlib libz "$src" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
        gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

build_libpng() {
    local src
    src=$(srcdir libpng1.6)
    rm -rf "$deps/obj/libpng"
    mkdir -p "$deps/obj/libpng"
    cd "$deps/obj/libpng"
    logged "$src/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static \
        CC=$cc CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    logged make -j"$jobs"
    logged make install
    cd "$here"
}

build_sdl2() {
    local src
    src=$(srcdir libsdl2)
    logged cmake -S "$src" -B "$deps/obj/sdl2" -DCMAKE_TOOLCHAIN_FILE="$here/tools/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
    logged cmake --build "$deps/obj/sdl2" -j"$jobs"
    logged cmake --install "$deps/obj/sdl2"
}

mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
fetch zlib libpng1.6 libsdl2
for lib in zlib libpng sdl2; do
    [ -e "$deps/done-$lib" ] && continue
    echo "Baue $lib für Windows ..."
    "build_$lib"
    touch "$deps/done-$lib"
done

# --- The programs and the modules ----------------------------------------
version=$(sed -n 's/^project(armplot VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
# The folder and the toolchain are those of the preset "windows".
cmake -S "$here" --preset windows -B "$build" -DARMPLOT_WINDOWS_DEPS="$prefix" >/dev/null
cmake --build "$build" -j"$jobs" --target armplot1 armplot armplot-gen armplot-check >/dev/null

# The libraries the programs and modules load, beside them: the C++
# runtime of the compiler (its threads through winpthread) and SDL2.
gccdir=$($triple-g++-posix -print-file-name=libstdc++-6.dll)
runtime=("$gccdir" "$(dirname "$gccdir")/libgcc_s_seh-1.dll"
         "$($triple-gcc-posix -print-file-name=libwinpthread-1.dll)" "$prefix/bin/SDL2.dll")
for f in "${runtime[@]}"; do
    [ -f "$f" ] || { echo "$f fehlt" >&2; exit 1; }
    cp "$f" "$build/"
done

# --- The zip --------------------------------------------------------------
name=armplot-$version-win64
stage=$build/zip/$name
rm -rf "$build/zip" "$build/$name.zip"
mkdir -p "$stage/examples" "$stage/licenses"
cp "$build"/armplot1.exe "$build"/armplot.exe "$build"/armplot-gen.exe "$build"/armplot-check.exe \
   "$build"/armplot-codecs.dll "$build"/armplot-window.dll "$stage/"
for f in "${runtime[@]}"; do cp "$f" "$stage/"; done
# Without their debugging symbols the C++ runtime alone shrinks by 20 MB.
$triple-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll
cp "$here"/examples/*.dat "$stage/examples/"
cp "$here/README.md" "$here/LICENSE" "$stage/"
# What the libraries in the zip are under: Debian's copyright files of
# their sources, and the compiler's runtime licence.
for p in zlib libpng1.6 libsdl2; do cp "$(srcdir "$p")/debian/copyright" "$stage/licenses/$p.txt"; done
for f in /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright; do
    [ -f "$f" ] && cp "$f" "$stage/licenses/$(basename "$(dirname "$f")").txt"
done
(cd "$build/zip" && zip -q -r -X "$build/$name.zip" "$name")
echo "Fertig: $build/$name.zip"

if [ "$runtests" = 1 ]; then
    exec "$here/tests/windows.sh" "$build" "$here/build"
fi

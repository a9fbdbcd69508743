#!/usr/bin/env bash
# Builds the programs for 64-bit Windows with Debian's mingw-w64 cross
# compilers and packs them into armplot-VERSION-win64.zip.
#
# Use: tools/build-windows.sh [--test]
#   The libraries the programs need for Windows (zlib, libpng, giflib,
#   SDL2) come as Debian source packages, fetched through an apt
#   configuration of this script's own (the system's package sources with
#   "deb-src" for "deb"; the system's configuration stays as it is) and
#   cross-built once into build-windows-deps/, where later builds find them.
#   The programs and both modules are built into build-windows/.
#   --test  also builds the tests and runs them under wine (tests/windows.sh).
# ARMPLOT_WINDOWS_DEPS names another folder for the libraries.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runtests=0
if [ "${1:-}" = --test ]; then runtests=1; shift; fi
deps=${ARMPLOT_WINDOWS_DEPS:-$here/build-windows-deps}
build=$here/build-windows
triple=x86_64-w64-mingw32
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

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

# --- The libraries, cross-built once into $deps/prefix -------------------
# zlib, libpng and giflib become static libraries that the picture module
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
        $cc -O2 -I"$dir" -I"$prefix/include" -c "$dir/$f" -o "$obj"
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

build_giflib() {
    local src
    src=$(srcdir giflib)
    staticlib libgif "$src" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
        openbsd-reallocarray.c quantize.c
    cp "$src/gif_lib.h" "$prefix/include/"
}

build_libpng() {
    local src
    src=$(srcdir libpng1.6)
    rm -rf "$deps/obj/libpng"
    mkdir -p "$deps/obj/libpng"
    (cd "$deps/obj/libpng" &&
        "$src/configure" -q --host=$triple --prefix="$prefix" --disable-shared --enable-static \
            CC=$cc CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >/dev/null &&
        make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)
}

build_sdl2() {
    local src
    src=$(srcdir libsdl2)
    cmake -S "$src" -B "$deps/obj/sdl2" -DCMAKE_TOOLCHAIN_FILE="$here/tools/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >/dev/null
    cmake --build "$deps/obj/sdl2" -j"$jobs" >/dev/null
    cmake --install "$deps/obj/sdl2" >/dev/null
}

mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
fetch zlib giflib libpng1.6 libsdl2
for lib in zlib giflib libpng sdl2; do
    [ -e "$deps/done-$lib" ] && continue
    echo "Baue $lib für Windows ..."
    "build_$lib"
    touch "$deps/done-$lib"
done

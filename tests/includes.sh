#!/usr/bin/env bash
# Checks that the sources include one way only: viewer -> scene -> export
# and platform -> gfx/picture -> gfx, the scene and the platform on plot, plot
# on the file format alone, and trajectory includes nothing of the others
# but the system layer (platform/sys/), which includes nothing of them.
# The build checks the same through the rooms' include trees (see the top
# CMakeLists.txt); this check also covers the system headers. Every
# include against the direction is printed as
# FILE:LINE: includes NAME (the rule it breaks); the exit status is 1 when
# there is one. The tests may include anything and are not checked; the
# benchmarks may include the picture file libraries they compare.
#
# Use: tests/includes.sh SRCDIR
#      tests/includes.sh --selftest   (plants one fault per rule in a small
#                                      tree and checks that each is reported)
set -uo pipefail

# Libraries of the platform (SDL, Xlib, the Windows API) and of the file
# formats, by their headers.
platformonly='^SDL2?/|^SDL[A-Za-z0-9_]*\.h$|^X11/|^sys/inotify\.h$|^linux/|^windows\.h$|^shellapi\.h$'
formats='^(png|pngconf|gif_lib|zlib)\.h$'
# The compiler's own vector intrinsics, which are no library.
intrinsics='^[a-z]*intrin\.h$'

# Which project includes a file in folder DIR may have: a regex over the
# included name. Folders not named here are not bound.
allowed() {
    case "$1" in
        gfx) echo '^gfx/[^/]+$' ;;
        gfx/picture) echo '^gfx/[^/]+$|^gfx/picture/|^platform/sys/' ;;
        platform) echo '^gfx/[^/]+$|^gfx/picture/|^platform/|^plot/' ;;
        export) echo '^export/|^gfx/' ;;
        scene)
            echo '^scene/|^export/|^platform/|^gfx/|^trajectory/|^plot/' ;;
        plot) echo '^plot/|^trajectory/format\.h$' ;;
        trajectory) echo '^trajectory/|^platform/sys/sysfile\.h$' ;;
        platform/sys) echo '^platform/sys/' ;;
        *) echo '' ;;
    esac
}

# The folder a file belongs to for the rules: gfx/picture/x.h is in
# gfx/picture, gfx/x.h in gfx, scene/x.cpp in scene.
folderof() {
    case "$1" in
        gfx/picture/*) echo gfx/picture ;;
        platform/sys/*) echo platform/sys ;;
        gfx/*/*) echo "${1%/*}" ;;
        */*) echo "${1%%/*}" ;;
        *) echo . ;;
    esac
}

# Prints the reason when the include NAME (quoted: q, angle brackets: a) in
# file FILE of folder DIR goes against the direction, nothing when it is fine.
verdict() {
    local file=$1 dir=$2 kind=$3 name=$4
    if [[ $name =~ $platformonly && $dir != platform && $dir != platform/sys ]]; then
        echo "SDL, X11, Linux and Windows only in platform/"
    elif [[ $name =~ $formats && $dir != gfx/picture && $dir != bench ]]; then
        echo "picture file libraries only in gfx/picture/"
    elif [[ $kind == a && $dir == gfx && ( $name == *.h || $name == */* ) && ! $name =~ $intrinsics ]]; then
        echo "gfx/ uses the C++ standard library only"
    elif [[ $kind == q ]]; then
        local ok
        ok=$(allowed "$dir")
        if [[ -n $ok && ! $name =~ $ok ]]; then
            echo "against the direction of $dir/"
        fi
    fi
}

check() {
    local src=$1 bad=0 rel dir line kind name why
    local folders=()
    for f in gfx platform export scene plot viewer trajectory tools bench fuzz; do
        [[ -d $src/$f ]] && folders+=("$f")
    done
    while IFS= read -r rel; do
        dir=$(folderof "$rel")
        while IFS=: read -r line rest; do
            if [[ $rest =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
                kind=q
            elif [[ $rest =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
                kind=a
            else
                continue
            fi
            name=${BASH_REMATCH[1]}
            why=$(verdict "$rel" "$dir" "$kind" "$name")
            if [[ -n $why ]]; then
                echo "$rel:$line: includes $name ($why)"
                bad=1
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$src/$rel")
    done < <(cd "$src" && find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) | LC_ALL=C sort)
    return $bad
}

# A tree with one include against each rule beside ones that are fine; the
# check must name exactly the faults and fail.
selftest() {
    local t
    t=$(mktemp -d)
    mkdir -p "$t"/{gfx/picture,platform/sys,export,scene,trajectory,plot,viewer}
    printf '#include "gfx/screen.h"\n#include <cstdint>\n#include "gfx/picture/bmp.h"\n' >"$t/gfx/a.cpp"
    printf '#include <unistd.h>\n  #  include <SDL.h>\n// #include "scene/scene.h"\n' >"$t/gfx/b.h"
    printf '#include "gfx/picture/bmp.h"\n#include <png.h>\n#include "platform/device.h"\n' >"$t/gfx/picture/p.cpp"
    printf '#include <SDL.h>\n#include "gfx/picture/picfile.h"\n#include "scene/scene.h"\n#include <X11/Xlib.h>\n#include <sys/inotify.h>\n' >"$t/platform/d.cpp"
    printf '#include "gfx/picture/picfile.h"\n#include "scene/scene.h"\n#include "platform/device.h"\n' >"$t/export/e.cpp"
    printf '#include "plot/profile.h"\n#include "viewer/mapping.h"\n#include "viewer/messages.h"\n' >"$t/scene/s.cpp"
    printf '#include <unistd.h>\n#include "trajectory/traj.h"\n#include "gfx/screen.h"\n#include <gif_lib.h>\n#include "platform/sys/sysfile.h"\n#include "platform/device.h"\n' >"$t/trajectory/t.cpp"
    printf '#include <windows.h>\n#include "platform/sys/syswin.h"\n#include "trajectory/traj.h"\n' >"$t/platform/sys/w.cpp"
    printf '#include "scene/scene.h"\n#include <SDL2/SDL.h>\n#include <X11/Xlib.h>\n#include <sys/inotify.h>\n#include <windows.h>\n' >"$t/viewer/v.cpp"
    printf '#include "trajectory/format.h"\n#include "scene/state.h"\n#include "trajectory/traj.h"\n#include "gfx/screen.h"\n' >"$t/plot/m.h"
    local want got
    want=$(cat <<'EOF'
export/e.cpp:2: includes scene/scene.h (against the direction of export/)
export/e.cpp:3: includes platform/device.h (against the direction of export/)
gfx/a.cpp:3: includes gfx/picture/bmp.h (against the direction of gfx/)
gfx/b.h:1: includes unistd.h (gfx/ uses the C++ standard library only)
gfx/b.h:2: includes SDL.h (SDL, X11, Linux and Windows only in platform/)
gfx/picture/p.cpp:3: includes platform/device.h (against the direction of gfx/picture/)
platform/d.cpp:3: includes scene/scene.h (against the direction of platform/)
platform/sys/w.cpp:3: includes trajectory/traj.h (against the direction of platform/sys/)
plot/m.h:2: includes scene/state.h (against the direction of plot/)
plot/m.h:3: includes trajectory/traj.h (against the direction of plot/)
plot/m.h:4: includes gfx/screen.h (against the direction of plot/)
scene/s.cpp:2: includes viewer/mapping.h (against the direction of scene/)
scene/s.cpp:3: includes viewer/messages.h (against the direction of scene/)
trajectory/t.cpp:3: includes gfx/screen.h (against the direction of trajectory/)
trajectory/t.cpp:4: includes gif_lib.h (picture file libraries only in gfx/picture/)
trajectory/t.cpp:6: includes platform/device.h (against the direction of trajectory/)
viewer/v.cpp:2: includes SDL2/SDL.h (SDL, X11, Linux and Windows only in platform/)
viewer/v.cpp:3: includes X11/Xlib.h (SDL, X11, Linux and Windows only in platform/)
viewer/v.cpp:4: includes sys/inotify.h (SDL, X11, Linux and Windows only in platform/)
viewer/v.cpp:5: includes windows.h (SDL, X11, Linux and Windows only in platform/)
EOF
)
    got=$(check "$t")
    local rc=$?
    rm -rf "$t"
    if [[ $rc -ne 1 || $got != "$want" ]]; then
        echo "the check gave status $rc and:"
        echo "$got"
        echo "instead of status 1 and:"
        echo "$want"
        return 1
    fi
    echo "selftest: all $(echo "$want" | wc -l) planted faults reported"
}

if [[ ${1:-} == --selftest ]]; then
    selftest
else
    check "${1:?Use: tests/includes.sh SRCDIR}"
fi

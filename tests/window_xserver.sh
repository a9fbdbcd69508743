#!/usr/bin/env bash
# End-to-end test of the window when the display side fails: an X server
# that offers GL while this client has no driver for it (as over ssh -X; the
# driver folder is an empty one here), the window destroyed by another
# program (xdotool windowclose) and the connection killed (xdotool
# windowkill). The first must still show the picture through SDL's software
# renderer; the others end the run as closing the window does (recording
# completed, snapshot written), with a German message and exit status 1.
# The waits are bounded, hence the CTest label "timing".
#
# Usage: window_xserver.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no X server can be started).
set -u

build=${1:?usage: window_xserver.sh BUILD_DIR}
name=window_xserver
# shellcheck source=support/window_lib.sh
source "$(dirname "$0")/support/window_lib.sh"
command -v identify >/dev/null || skip "ImageMagick's identify is not installed"

start_x 1280x1024x24 || skip "no X server can be started: Xvfb says '$(tail -n 1 "$work/xvfb.log" 2>/dev/null)'"
echo "X server on $DISPLAY (1280x1024)"
mkdir -p "$work/no-gl-driver"

# In a sanitizer build the GL libraries that SDL loads are kept loaded
# (preloaded behind the sanitizer's own runtime): SDL unloads them before
# the leak check, and what they still hold would then look like leaks in
# libraries without a name. Loaded, it stays reachable and the check stays
# whole for the program's own memory.
glkeep=()
asan=$(ldd "$build/armplot1" 2>/dev/null | awk '/libasan/ { print $3 }')
if [ -n "$asan" ]; then
    preload=$asan
    for lib in libGL.so.1 libGLX_mesa.so.0 libEGL.so.1 libEGL_mesa.so.0; do
        ldconfig -p | grep -q "^[[:space:]]*$lib " && preload="$preload $lib"
    done
    glkeep=(LD_PRELOAD="$preload")
fi

# Starts armplot1 FILE in a window with key script KEYS, snapshot SNAP and
# recording REC, the environment given after them added, and the options in
# the array options before FILE; sets pid and wid. Standard output and
# error go to $work/out.txt and $work/err.txt.
options=()
start_rec() {
    local file=$1 keys=$2 snap=$3 rec=$4
    shift 4
    env ARMPLOT_SCREEN=window ARMPLOT_KEYS="$keys" ARMPLOT_SNAPSHOT="$snap" ARMPLOT_RECORD="$rec" \
        SDL_VIDEODRIVER=x11 "$@" "$build/armplot1" "${options[@]}" "$file" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    take_window
}

# The last picture of the recording REC as raw RGB in OUT; false when the
# file cannot be read whole.
last_frame() {
    identify "$1" >/dev/null 2>&1 || return 1
    convert "$1" -coalesce -delete 0--2 -depth 8 "rgb:$2" 2>/dev/null
}

# GL driver missing: the window shows the picture, the run ends at q with
# status 0 and the snapshot of the headless run; no X error is printed.
headless armplot1 "$work/kurz.dat" "x q" "$work/gl.h.bmp"
rgb_of "$work/gl.h.bmp" 1 "$work/gl.h.rgb"
if start_rec "$work/kurz.dat" x "$work/gl.w.bmp" "$work/gl.gif" ARMPLOT_RENDERER=auto \
    LIBGL_DRIVERS_PATH="$work/no-gl-driver" "${glkeep[@]}"; then
    window_shows "$work/gl.h.rgb" "$work/gl.shot" && pass "GL driver missing: the window shows the picture" ||
        fail "GL driver missing: the window does not show the headless picture (see $work/gl.shot.png)"
    type_keys q
    wait_exit
    if [ "$rc" -eq 0 ] && cmp -s "$work/gl.w.bmp" "$work/gl.h.bmp" && ! grep -q "X Error" "$work/err.txt"; then
        pass "GL driver missing: status 0, snapshot as headless"
    else
        fail "GL driver missing: status $rc, snapshot or standard error wrong: $(head -c 600 "$work/err.txt")"
    fi
else
    fail "GL driver missing: no window appeared: $(head -c 600 "$work/err.txt")"
fi

# ARMPLOT_RENDERER=software: no GL library is loaded at all, and the window
# shows the same picture.
if start_rec "$work/kurz.dat" x "$work/sw.w.bmp" "$work/sw.gif" ARMPLOT_RENDERER=software; then
    window_shows "$work/gl.h.rgb" "$work/sw.shot" || fail "software renderer: the window does not show the picture"
    gl=$(grep -cE '/(libGL|libGLX|libEGL)[^/]*\.so|_dri\.so' "/proc/$pid/maps" 2>/dev/null)
    [ "${gl:-1}" -eq 0 ] && pass "software renderer: no GL library loaded" ||
        fail "software renderer: $gl mappings of GL libraries"
    type_keys q
    ends_as_headless "software renderer" "$work/sw.w.bmp" "$work/gl.h.bmp"
else
    fail "software renderer: no window appeared: $(head -c 600 "$work/err.txt")"
fi

# The window lost by ACTION (xdotool windowclose or windowkill) while the
# program waits for the final key (KEYS x), plays (KEYS 5: 150 ms per
# record of 300) or follows a file and waits for its data (KEYS follow):
# status 1, the German message MESSAGE, the snapshot, and a recording that
# is complete and ends with the snapshot's picture; waiting, the snapshot is
# the headless one.
# CASE ACTION KEYS MESSAGE
lost_case() {
    local case=$1 action=$2 keys=$3 message=$4 file=$work/lang.dat ref=$work/lang.h.bmp wait="* – Dateiende"
    options=()
    if [ "$keys" = follow ]; then
        options=(--follow) file=$work/live/lang.dat ref=$work/live.h.bmp keys=x
        wait="* – folgt der Datei"
    fi
    if ! start_rec "$file" "$keys" "$work/$case.bmp" "$work/$case.gif"; then
        fail "$case: no window appeared: $(head -c 600 "$work/err.txt")"
        return
    fi
    if [ "$keys" = x ]; then
        wait_title "$wait" || fail "$case: the wait was not reached: '$title'"
    else
        sleep 1.5
    fi
    xdotool "$action" "$wid" 2>/dev/null
    wait_exit
    [ "$rc" -eq 1 ] && pass "$case: status 1" || fail "$case: status $rc"
    # The message, and none of Xlib's own lines.
    if grep -qxF "Fenster verloren: $message" "$work/err.txt" && ! grep -q "^X " "$work/err.txt"; then
        pass "$case: message 'Fenster verloren: $message'"
    else
        fail "$case: standard error is '$(head -c 600 "$work/err.txt")'"
    fi
    if [ ! -s "$work/$case.bmp" ]; then
        fail "$case: no snapshot"
    elif ! last_frame "$work/$case.gif" "$work/$case.last.rgb"; then
        fail "$case: the recording cannot be read"
    else
        rgb_of "$work/$case.bmp" 1 "$work/$case.snap.rgb"
        local frames
        frames=$(identify "$work/$case.gif" 2>/dev/null | wc -l)
        if cmp -s "$work/$case.last.rgb" "$work/$case.snap.rgb" && [ "$frames" -ge 2 ]; then
            pass "$case: recording of $frames frames ends with the snapshot's picture"
        else
            fail "$case: the recording ($frames frames) does not end with the snapshot's picture"
        fi
    fi
    if [ "$keys" = x ]; then
        cmp -s "$work/$case.bmp" "$ref" && pass "$case: snapshot as headless" ||
            fail "$case: the snapshot differs from the headless one"
    fi
}

headless armplot1 "$work/lang.dat" x "$work/lang.h.bmp"
lost_case destroyed windowclose x "von einem anderen Programm geschlossen"
lost_case destroyed-playing windowclose 5 "von einem anderen Programm geschlossen"
lost_case killed windowkill x "die Verbindung zur Anzeige ist abgebrochen"
lost_case killed-playing windowkill 5 "die Verbindung zur Anzeige ist abgebrochen"
# Following a file, in the wait for its data: the first 50 records.
mkdir -p "$work/live"
head -n 59 "$work/lang.dat" >"$work/live/lang.dat"
headless armplot1 "$work/live/lang.dat" x "$work/live.h.bmp"
lost_case destroyed-following windowclose follow "von einem anderen Programm geschlossen"
lost_case killed-following windowkill follow "die Verbindung zur Anzeige ist abgebrochen"

# With a window manager, which frames the window and unmaps it on its own
# when it goes.
if start_wm; then
    lost_case destroyed-framed windowclose x "von einem anderen Programm geschlossen"
    lost_case killed-framed windowkill x "die Verbindung zur Anzeige ist abgebrochen"
else
    echo "no window manager (openbox): the framed cases are left out"
fi

[ "$failures" -eq 0 ] || exit 1

# What the window tests share: a private work folder, the verdicts, virtual
# X servers (with or without a window manager), the trajectory files, runs
# with and without a window, keys typed into it, screenshots and the title.
#
# Sourced by a test script after it has set build (the build folder) and
# name (the script's name, for the work folder).
work=$(mktemp -d "${TMPDIR:-/tmp}/${name:-window}.XXXXXX")
failures=0
xpids=()

cleanup() {
    for p in "${xpids[@]}"; do kill "$p" 2>/dev/null; done
    if [ "$failures" -eq 0 ] && [ -z "${WINDOW_KEEP:-}" ]; then rm -rf "$work"; else echo "pictures and logs kept in $work"; fi
}
trap cleanup EXIT

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null || skip "$tool is not installed, no virtual X server for the window test"
done
for prog in armplot1 armplot; do
    [ -x "$build/$prog" ] || { echo "FAIL: $build/$prog is missing"; exit 1; }
done

# Starts a virtual X server of the given screen size on a free display and
# makes it the DISPLAY of what follows.
start_x() {
    local fdfile="$work/display.$1"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$fdfile" 2>>"$work/xvfb.log" &
    local pid=$!
    xpids+=("$pid")
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    [ -s "$fdfile" ] || return 1
    export DISPLAY=":$(head -n 1 "$fdfile")"
}

# The trajectory files: the short example, and one long enough to stop.
cat >"$work/kurz.dat" <<'EOF'
mit_H._und_Distanz
4
3 5 0.02 1.0
1.0 0.5 1
1.5 0.5 1
1.5 1.0 1
1.0 1.0 1
0 0
0 0 1 0 2 0
0 0 1 0 1.995 0.0998 0 0.1 0.82 0.31
0 0 1 0 1.980 0.199 0 0.2 0.79 0.28
EOF
{
    printf 'mit_H._und_Distanz\n4\n3 1 0.01 3.0\n1.0 0.5 1\n1.5 0.5 1\n1.5 1.0 1\n1.0 1.0 1\n0 0\n0 0 1 0 2 0\n'
    awk 'BEGIN { for (i = 1; i <= 300; i++) { a = i * 0.01; x = 1 + cos(a); y = sin(a);
        printf "0 0 1 0 %.4f %.4f 0 %.4f %.4f %.4f\n", x, y, a, 0.8 - i * 0.002, 0.3 - i * 0.0005 } }'
} >"$work/lang.dat"

# The picture of a run without a window: headless PROG FILE KEYS OUT.bmp
# [ARGUMENTS after FILE]
headless() {
    ARMPLOT_SCREEN=headless ARMPLOT_KEYS="$3" ARMPLOT_SNAPSHOT="$4" "$build/$1" "$2" "${@:5}" >/dev/null 2>&1
}

# Waits for the window of the program started as $pid and sets wid. The
# mouse goes to the screen's corner, away from the window, so that the title
# shows no values under it (a virtual X server moves its pointer only once a
# window is there). False (the program ended) when no window comes.
take_window() {
    wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return 1; }
    timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool mousemove 0 0 2>/dev/null
    return 0
}

# Starts PROG FILE in a window with the key script KEYS and the snapshot
# SNAP (further arguments follow FILE); sets pid and wid.
start_window() {
    ARMPLOT_SCREEN=window ARMPLOT_KEYS="$3" ARMPLOT_SNAPSHOT="$4" SDL_VIDEODRIVER=x11 \
        "$build/$1" "$2" "${@:5}" >"$work/out.txt" 2>&1 &
    pid=$!
    take_window
}

# Types keys (xdotool key names) into the window through the X server.
type_keys() { xdotool key --delay 40 "$@"; }

# Waits up to 10 s for the program to end; sets rc (124 when it did not end).
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" 2>/dev/null
        rc=124
    else
        wait "$pid"
        rc=$?
    fi
}

# Waits for the end of a run whose last key has been typed: it must end
# with status 0 and its snapshot WINDOW_BMP be the headless run's HEADLESS_BMP.
# Usage: ends_as_headless LABEL WINDOW_BMP HEADLESS_BMP
ends_as_headless() {
    wait_exit
    [ "$rc" -eq 0 ] && cmp -s "$2" "$3" && pass "$1: status 0, snapshot as headless" ||
        fail "$1: exit status $rc, or the snapshot differs from the headless one"
}

# Asks the window to close as a window manager's close button does.
close_window() {
    python3 - "$1" <<'EOF'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("cannot open the display")
ev = ClientMessage(type=33, window=int(sys.argv[1]), format=32)  # 33: ClientMessage
ev.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
ev.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(dpy, ev.window, 0, 0, ctypes.byref(ev))
x.XFlush(dpy)
x.XCloseDisplay(dpy)
EOF
}
can_close=1
command -v python3 >/dev/null && python3 -c 'import ctypes.util, sys; sys.exit(ctypes.util.find_library("X11") is None)' ||
    can_close=0

# RGB bytes of a picture file, enlarged by a whole factor without smoothing.
rgb_of() { convert "$1" -sample "$((100 * $2))%" -depth 8 "rgb:$3"; }

# Takes a screenshot of the window into SHOT.rgb (raw RGB) and SHOT.png.
screenshot() {
    xwd -silent -id "$wid" >"$1.xwd" 2>/dev/null &&
        convert "xwd:$1.xwd" -depth 8 "rgb:$1.rgb" 2>/dev/null &&
        convert "xwd:$1.xwd" "$1.png" 2>/dev/null
}

# The picture area of the screenshot SHOT (without the status line below
# it) into SHOT.pic.rgb: the rectangle GEOMETRY (WxH+X+Y), or where none is
# given the top rows of the window, as many as EXPECTED (raw RGB of the
# window's width) holds.
picture_area() {
    if [ -n "${3:-}" ]; then
        convert "$2.png" -crop "$3" +repage -depth 8 "rgb:$2.pic.rgb" 2>/dev/null
    else
        head -c "$(stat -c %s "$1")" "$2.rgb" >"$2.pic.rgb"
    fi
}

# Waits up to 5 s for the window's picture area to show EXPECTED (raw RGB;
# GEOMETRY as for picture_area); the last screenshot stays in SHOT.rgb and
# SHOT.png.
window_shows() {
    for _ in $(seq 50); do
        screenshot "$2" && picture_area "$1" "$2" "${3:-}" && cmp -s "$2.pic.rgb" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The rows of the status line below the picture in the window.
status_rows=22

# The status line the window shows, read back from a screenshot: its two
# lines, for a picture of PICW x PICH, into status.
status_of() {
    screenshot "$work/status" && convert "xwd:$work/status.xwd" -depth 8 "ppm:$work/status.ppm" 2>/dev/null &&
        status=$("$build/tests/statusread" "$work/status.ppm" "$1" "$2" 2>&1)
}

# The picture file PICTURE with the status line below it, as the window
# shows them pixel for pixel: LEFT and RIGHT of its first line, SECOND its
# second line; into OUT (a picture file).
with_status() {
    local width
    width=$(identify -format '%w' "$1") &&
        "$build/tests/statusread" --draw "$width" "$2" "$3" "$4" "$work/status.rows.ppm" &&
        convert "$1" "$work/status.rows.ppm" -append -depth 8 "$5"
}

# Waits up to 5 s for the status line (its two lines joined by a line end)
# to match the shell pattern, for a picture of PICW x PICH; the last one
# read stays in status.
wait_status() {
    for _ in $(seq 50); do
        # shellcheck disable=SC2053
        status_of "$2" "$3" && [[ $status == $1 ]] && return 0
        sleep 0.1
    done
    return 1
}

window_size() { xwininfo -id "$wid" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Starts openbox as the window manager of the current X server and waits
# until it has taken over; false without openbox.
start_wm() {
    command -v openbox >/dev/null || return 1
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    xpids+=("$!")
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
    return 1
}

title_of() { xdotool getwindowname "$wid" 2>/dev/null; }

# Waits up to 5 s for the title to match the shell pattern; the last title
# read stays in title.
wait_title() {
    for _ in $(seq 50); do
        title=$(title_of)
        # shellcheck disable=SC2053
        [[ $title == $1 ]] && return 0
        sleep 0.1
    done
    return 1
}


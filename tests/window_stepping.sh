#!/usr/bin/env bash
# End-to-end test of stepping in the window: while Pause holds, each press
# of Pause draws exactly one more record (the record number in the title
# goes up by one and then stands) or one more step of a periodic file's
# replay, and holds again; another key ends the pause and is the program's
# (q then ends the playback). Left, Home, End and a click in the strip seek
# in the pause: the window shows the picture of a headless run stopped at
# that record.
# It waits for what the window shows, so a slow machine only makes it
# slower; its waits are bounded, hence its CTest label "timing".
#
# Usage: window_stepping.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no X server can be started).
set -u

build=${1:?usage: window_stepping.sh BUILD_DIR}
name=window_stepping
# shellcheck source=support/window_lib.sh
source "$(dirname "$0")/support/window_lib.sh"

examples=$(cd "$(dirname "$0")/../examples" && pwd)

start_x 1280x1024x24 || skip "no X server can be started: Xvfb says '$(tail -n 1 "$work/xvfb.log" 2>/dev/null)'"
echo "X server on $DISPLAY (1280x1024)"

# The record number in the title, empty without one.
record_of() { sed -n 's/.* – Datensatz \([0-9]*\),.*/\1/p' <<<"$1"; }

# 300 records at 24 ms (start key 2): Pause in the middle, then three steps.
headless armplot1 "$work/lang.dat" "2 x" "$work/step.h.bmp"
rgb_of "$work/step.h.bmp" 1 "$work/step.h.rgb"
if start_window armplot1 "$work/lang.dat" "2" "$work/step.w.bmp"; then
    sleep 0.3
    type_keys Pause
    wait_title "* – Pause" || fail "Pause: title '$title'"
    # The record drawn when the hold began, and it stands.
    sleep 0.3
    n=$(record_of "$(title_of)")
    sleep 0.5
    m=$(record_of "$(title_of)")
    if [ -n "$n" ] && [ "$n" = "$m" ] && [ "$n" -lt 290 ]; then
        pass "Pause holds at record $n"
    else
        fail "Pause: record $n, then $m"
    fi
    for step in 1 2 3; do
        want=$((n + step))
        type_keys Pause
        wait_title "* – Datensatz $want, * – Pause" || true
        sleep 0.5
        got=$(record_of "$(title_of)")
        [ "$got" = "$want" ] && pass "step $step: record $got, held again" ||
            fail "step $step: record $got, $want wanted"
    done
    screenshot "$work/step.a"
    type_keys space
    { window_shows "$work/step.h.rgb" "$work/step.c" || window_shows "$work/step.h.rgb" "$work/step.c"; } &&
        pass "space ends the pause, the playback goes on to its end" ||
        fail "after the steps: the playback did not go on to its end (see $work/step.c.png)"
    type_keys x
    ends_as_headless "steps" "$work/step.w.bmp" "$work/step.h.bmp"
else
    fail "steps: no window appeared"
fi

# Seeking in the pause: two steps back, the first record, a click in the
# strip at its middle column, the last record; each time the window shows
# the headless picture of that record (q at the poll after it). Then q ends
# the pause and the playback at once.
shows_record() {  # LABEL N
    headless armplot1 "$work/lang.dat" "2 q@$(($2 + 1))" "$work/seek$2.h.bmp"
    rgb_of "$work/seek$2.h.bmp" 1 "$work/seek$2.h.rgb"
    if wait_title "* – Datensatz $2, * – Pause" && window_shows "$work/seek$2.h.rgb" "$work/seek$2.shot"; then
        pass "$1: record $2, the picture of a run stopped there"
    else
        fail "$1: title '$title', record $2 wanted (see $work/seek$2.shot.png)"
    fi
}
if start_window armplot1 "$work/lang.dat" "2" "$work/seek.w.bmp"; then
    sleep 0.3
    type_keys Pause
    wait_title "* – Pause" || fail "seek, Pause: title '$title'"
    sleep 0.3
    n=$(record_of "$(title_of)")
    if [ -n "$n" ] && [ "$n" -gt 3 ]; then
        type_keys Left Left
        shows_record "Left Left" $((n - 2))
    else
        fail "seek: paused at record '$n'"
    fi
    type_keys Home
    shows_record "Home" 1
    type_keys Right
    shows_record "Right" 2
    # Column 512 of 1024 stands for t = 1.5 of tmax 3: record 151 at dt 0.01.
    xdotool mousemove --window "$wid" 512 60 click 1
    shows_record "click in the strip" 151
    xdotool mousemove 0 0
    type_keys End
    shows_record "End" 300
    type_keys q
    wait_title "* – Datensatz 300, * – gestoppt" && pass "q in the pause ends the playback" ||
        fail "q in the pause: title '$title'"
    type_keys x
    ends_as_headless "seek" "$work/seek.w.bmp" "$work/step.h.bmp"
else
    fail "seek: no window appeared"
fi

# At the final key Left after Pause and a click in the strip go back into the run,
# held in a pause at that record with the picture of a run stopped there;
# a step and then any key play on to the end, the end drawn again.
if start_window armplot1 "$work/lang.dat" "x" "$work/back.w.bmp"; then
    wait_title "* – Datensatz 300, * – Dateiende" || fail "back into the run: title '$title'"
    type_keys Pause Left
    shows_record "final key, Left" 299
    type_keys Right
    shows_record "then Right" 300
    type_keys space
    wait_title "* – Datensatz 300, * – Dateiende" && window_shows "$work/step.h.rgb" "$work/back.end" &&
        pass "a key ends the pause: on to the end, the final key again" ||
        fail "back into the run, then a key: title '$title' (see $work/back.end.png)"
    xdotool mousemove --window "$wid" 512 60 click 1
    shows_record "final key, click in the strip" 151
    xdotool mousemove 0 0
    type_keys q
    wait_title "* – Datensatz 151, * – gestoppt" || fail "back into the run, q: title '$title'"
    type_keys x
    ends_as_headless "back into the run" "$work/back.w.bmp" "$work/seek151.h.bmp"
else
    fail "back into the run: no window appeared"
fi
# A periodic file with a keep interval: Home after Pause goes to the first record; on
# to the end the closing line is drawn again.
headless armplot1 "$examples/periodic.dat" "x q@2" "$work/home.h.bmp" /50
rgb_of "$work/home.h.bmp" 1 "$work/home.h.rgb"
headless armplot1 "$examples/periodic.dat" "x" "$work/home.end.h.bmp" /50
rgb_of "$work/home.end.h.bmp" 1 "$work/home.end.h.rgb"
if start_window armplot1 "$examples/periodic.dat" "x" "$work/home.w.bmp" /50; then
    wait_title "* – Dateiende" || fail "Home at the final key: title '$title'"
    type_keys Pause Home
    wait_title "* – Datensatz 1, * – Pause" && window_shows "$work/home.h.rgb" "$work/home.shot" &&
        pass "Home at the final key: record 1, the picture of a run stopped there" ||
        fail "Home at the final key: title '$title' (see $work/home.shot.png)"
    type_keys space
    wait_title "* – Dateiende" && window_shows "$work/home.end.h.rgb" "$work/home.end" &&
        pass "Home at the final key, then a key: the closing line drawn again at the end" ||
        fail "Home at the final key, then a key: title '$title' (see $work/home.end.png)"
    type_keys x
    ends_as_headless "Home at the final key" "$work/home.w.bmp" "$work/home.end.h.bmp"
else
    fail "Home at the final key: no window appeared"
fi
# Without Pause, Left at the final key ends the file as any key there does.
if start_window armplot1 "$examples/periodic.dat" "x" "$work/left.w.bmp" /50; then
    wait_title "* – Dateiende" || fail "Left at the final key: title '$title'"
    type_keys Left
    ends_as_headless "Left at the final key without Pause" "$work/left.w.bmp" "$work/home.end.h.bmp"
else
    fail "Left at the final key: no window appeared"
fi

# Zoom and pan in the pause: two notches of the wheel about the mouse keep
# the world point under it and bring the one 100 pixels to its right 1.25²
# times nearer; a drag moves the picture with the mouse; a double-click
# gives back the file's own scale, the very picture before.
x_of() { status_of 1024 768 && sed -n '1s/.*  x = \([-0-9.e+]*\), y = .*/\1/p' <<<"$status"; }
at_x() {  # COLUMN ROW: the world x under the picture pixel, from the status line
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.4
    x_of
}
near() { awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= tol) }'; }
if start_window armplot1 "$work/lang.dat" "2" "$work/zoom.w.bmp"; then
    sleep 0.3
    type_keys Pause
    wait_title "* – Pause" || fail "zoom, Pause: title '$title'"
    x0=$(at_x 500 560)
    x1=$(at_x 400 560)
    screenshot "$work/zoom.a"
    # The picture without the status line, whose values under the mouse differ.
    head -c $((1024 * 768 * 3)) "$work/zoom.a.rgb" >"$work/zoom.a.pic.rgb"
    xdotool click 4 click 4
    sleep 0.6
    x2=$(at_x 400 560)
    x3=$(at_x 500 560)
    # One pixel is 1/55 units before the zoom.
    if [ -n "$x0" ] && near "$x1" "$x2" 0.02 && near "$(awk -v a="$x0" -v b="$x1" 'BEGIN { print b + (a - b) / 1.5625 }')" "$x3" 0.02; then
        pass "wheel: zoomed about the mouse (x $x1 stays, $x0 at column 500 becomes $x3)"
    else
        fail "wheel: x under the mouse $x1 -> $x2, at column 500 $x0 -> $x3"
    fi
    xdotool mousemove --window "$wid" 400 560 mousedown 1 mousemove --window "$wid" 350 560 mousemove --window "$wid" 300 560 mouseup 1
    sleep 0.6
    x4=$(at_x 300 560)
    near "$x2" "$x4" 0.02 && pass "drag: the picture moves with the mouse ($x2 now at column 300)" ||
        fail "drag: x $x2 at column 400 before, $x4 at column 300 after"
    xdotool mousemove --window "$wid" 400 560 click --repeat 2 --delay 80 1
    sleep 0.6
    xdotool mousemove 0 0
    if window_shows "$work/zoom.a.pic.rgb" "$work/zoom.b"; then
        pass "double-click: the file's own scale, the picture as before"
    else
        fail "double-click: the picture differs from the one before the zoom (see $work/zoom.b.png)"
    fi
    type_keys q x
    wait_exit
    [ "$rc" -eq 0 ] || fail "zoom: exit status $rc"
else
    fail "zoom: no window appeared"
fi

# The replay of a periodic file: in the pause the arm stands; a step moves
# it once and it stands again.
if start_window armplot1 "$examples/periodic.dat" "1" "$work/rstep.w.bmp"; then
    ok=1
    for _ in 1 2 3; do wait_title "* – Wiederholung" && { ok=0; break; }; done
    [ "$ok" -eq 0 ] || fail "replay: title '$title'"
    type_keys Pause
    wait_title "* – Pause" || fail "replay, Pause: title '$title'"
    sleep 0.3
    screenshot "$work/rstep.a"
    sleep 0.5
    screenshot "$work/rstep.b"
    type_keys Pause
    sleep 0.5
    screenshot "$work/rstep.c"
    sleep 0.5
    screenshot "$work/rstep.d"
    if cmp -s "$work/rstep.a.rgb" "$work/rstep.b.rgb" && ! cmp -s "$work/rstep.b.rgb" "$work/rstep.c.rgb" &&
        cmp -s "$work/rstep.c.rgb" "$work/rstep.d.rgb"; then
        pass "replay: the pause holds the arm, a step moves it once"
    else
        fail "replay: hold, step, hold not seen (see $work/rstep.[abcd].png)"
    fi
    type_keys space
    wait_title "* – Wiederholung" || fail "replay after the pause: title '$title'"
    type_keys q
    wait_title "* – Dateiende" || fail "replay, q: title '$title'"
    type_keys q
    wait_exit
    [ "$rc" -eq 0 ] || fail "replay steps: exit status $rc"
else
    fail "replay steps: no window appeared"
fi

# Zoom and pan at the final key, and in the replay of a periodic file: the
# wheel changes the picture and the values under the mouse, a double-click
# gives back the very picture of the file's own scale, which the playback
# and its end drew: the headless picture, the closing line of a periodic
# file with a keep interval, the steps of the replay made so far.
# Usage: zoom_back LABEL EXPECTED.rgb: wheel, drag, double-click, compared.
zoom_back() {
    local x0 x1
    x0=$(at_x 500 560)
    at_x 400 560 >/dev/null
    xdotool click 4 click 4
    sleep 0.6
    x1=$(at_x 500 560)
    screenshot "$work/zb.a" && picture_area "$2" "$work/zb.a"
    if [ -n "$x0" ] && [ -n "$x1" ] && [ "$x0" != "$x1" ] && ! cmp -s "$work/zb.a.pic.rgb" "$2"; then
        pass "$1: the wheel zooms (x at column 500: $x0, then $x1)"
    else
        fail "$1: the wheel did not zoom (x at column 500: '$x0', then '$x1')"
    fi
    xdotool mousemove --window "$wid" 400 560 mousedown 1 mousemove --window "$wid" 350 560 mousemove --window "$wid" 300 560 mouseup 1
    sleep 0.6
    xdotool mousemove --window "$wid" 400 560 click --repeat 2 --delay 80 1
    sleep 0.6
    xdotool mousemove 0 0
    if window_shows "$2" "$work/zb.b"; then
        pass "$1: a double-click gives back the picture of the file's own scale"
    else
        fail "$1: after the double-click the picture differs (see $work/zb.b.png)"
    fi
}
if start_window armplot1 "$work/lang.dat" "x" "$work/zf.w.bmp"; then
    wait_title "* – Datensatz 300, * – Dateiende" || fail "zoom at the final key: title '$title'"
    zoom_back "final key" "$work/step.h.rgb"
    type_keys x
    ends_as_headless "zoom at the final key" "$work/zf.w.bmp" "$work/step.h.bmp"
else
    fail "zoom at the final key: no window appeared"
fi
headless armplot1 "$examples/periodic.dat" "x" "$work/zc.h.bmp" /50
rgb_of "$work/zc.h.bmp" 1 "$work/zc.h.rgb"
if start_window armplot1 "$examples/periodic.dat" "x" "$work/zc.w.bmp" /50; then
    wait_title "* – Dateiende" || fail "zoom with the closing line: title '$title'"
    zoom_back "final key with the closing line" "$work/zc.h.rgb"
    type_keys x
    ends_as_headless "zoom with the closing line" "$work/zc.w.bmp" "$work/zc.h.bmp"
else
    fail "zoom with the closing line: no window appeared"
fi
# In the replay: after a second (fewer steps than records), and with
# --clean after eight (more than two passes through the 300 records).
# Usage: replay_zoom LABEL SECONDS [OPTION]
replay_zoom() {
    local label=$1 wait=$2
    if [ -n "${3:-}" ]; then
        start_window armplot1 "$3" "1" "$work/zr.w.bmp" "$examples/periodic.dat" || { fail "$label: no window appeared"; return; }
    else
        start_window armplot1 "$examples/periodic.dat" "1" "$work/zr.w.bmp" || { fail "$label: no window appeared"; return; }
    fi
    ok=1
    for _ in 1 2 3; do wait_title "* – Wiederholung" && { ok=0; break; }; done
    [ "$ok" -eq 0 ] || fail "$label: title '$title'"
    sleep "$wait"
    type_keys Pause
    wait_title "* – Pause" || fail "$label, Pause: title '$title'"
    sleep 0.3
    screenshot "$work/zr.a"
    head -c $((1024 * 768 * 3)) "$work/zr.a.rgb" >"$work/zr.a.pic.rgb"
    zoom_back "$label" "$work/zr.a.pic.rgb"
    # The replay goes on from there; q ends it, and at the final key the
    # picture is that of the replay's steps.
    type_keys space
    sleep 0.5
    type_keys q
    wait_title "* – Dateiende" || fail "$label, q: title '$title'"
    sleep 0.3
    screenshot "$work/zr.c"
    head -c $((1024 * 768 * 3)) "$work/zr.c.rgb" >"$work/zr.c.pic.rgb"
    zoom_back "$label, then the final key" "$work/zr.c.pic.rgb"
    type_keys x
    wait_exit
    [ "$rc" -eq 0 ] && cmp -s <(convert "$work/zr.w.bmp" -depth 8 rgb:-) "$work/zr.c.pic.rgb" &&
        pass "$label: status 0, the snapshot is the picture shown" ||
        fail "$label: exit status $rc, or the snapshot differs from the picture shown"
}
replay_zoom "replay" 1
replay_zoom "replay with --clean" 8 --clean

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all stepping checks passed"

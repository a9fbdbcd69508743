#!/usr/bin/env bash
# End-to-end test of the window: runs armplot1 and armplot in a window on a
# virtual X server, types keys into the window as a user would, closes it as
# a window manager does, and checks that the window shows, pixel for pixel,
# the picture of the same run without a window.
#
# Usage: window_e2e.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no X server can be started).
set -u

build=${1:?usage: window_e2e.sh BUILD_DIR}
name=window_e2e
# shellcheck source=support/window_lib.sh
source "$(dirname "$0")/support/window_lib.sh"


# A run that ends at the final key: the window shows the headless picture at
# the given scale, the snapshot of the window run is the headless one, and
# the title names program, file and the last record with its time.
# PROG SCALE SIZE CASE
picture_case() {
    local prog=$1 k=$2 size=$3 name=$4
    headless "$prog" "$work/kurz.dat" "x q" "$work/$name.h.bmp" || { fail "$name: headless run"; return; }
    rgb_of "$work/$name.h.bmp" "$k" "$work/$name.h.rgb"
    start_window "$prog" "$work/kurz.dat" "x" "$work/$name.w.bmp" || { fail "$name: no window appeared"; return; }
    local got
    got=$(window_size)
    [ "$got" = "$size" ] || fail "$name: window is $got, expected $size"
    if window_shows "$work/$name.h.rgb" "$work/$name.shot"; then
        pass "$name: the window shows the headless picture ($size)"
    else
        fail "$name: the window does not show the headless picture (see $work/$name.shot.png)"
    fi
    # The status line below the picture, at the same scale; armplot has no 's'.
    local w=1024 h=768 keys="w = noch einmal, s = speichern, andere Taste = beenden"
    [ "$prog" = armplot ] && w=640 h=480 keys="w = noch einmal, andere Taste = beenden"
    if wait_status "kurz.dat | Datensatz 2 | t = 0.1 | Dateiende"$'\n'"$keys" "$w" "$h"; then
        pass "$name: status line '${status//$'\n'/ / }'"
    else
        fail "$name: status line '$status'"
    fi
    if command -v xprop >/dev/null; then
        local title
        title=$(xprop -id "$wid" _NET_WM_NAME 2>/dev/null)
        case "$title" in
            *"\"$prog – kurz.dat – Datensatz 2, t = 0.1 – Dateiende\"") pass "$name: title $title" ;;
            *) fail "$name: title is $title" ;;
        esac
    fi
    type_keys q
    wait_exit
    [ "$rc" -eq 0 ] || fail "$name: exit status $rc after the final key q"
    cmp -s "$work/$name.w.bmp" "$work/$name.h.bmp" || fail "$name: snapshot differs from the headless one"
    [ "$rc" -eq 0 ] && pass "$name: final key q from the window ends the program"
}

start_x 1280x1024x24 || skip "no X server can be started: Xvfb says '$(tail -n 1 "$work/xvfb.log" 2>/dev/null)'"
echo "X server on $DISPLAY (1280x1024)"

picture_case armplot1 1 1024x790 armplot1
picture_case armplot 2 1280x1004 armplot

# Final key w repeats the file's drawing; a new start key and q end it.
headless armplot1 "$work/kurz.dat" "x w x q" "$work/w.h.bmp"
rgb_of "$work/w.h.bmp" 1 "$work/w.h.rgb"
if start_window armplot1 "$work/kurz.dat" "x" "$work/w.w.bmp"; then
    type_keys w x
    window_shows "$work/w.h.rgb" "$work/w.shot" && pass "w: the repeated drawing is shown" ||
        fail "w: the window does not show the repeated drawing"
    type_keys q
    ends_as_headless "w" "$work/w.w.bmp" "$work/w.h.bmp"
else
    fail "w: no window appeared"
fi

# Function and cursor keys typed in the window: Up starts, F1 ends the file.
headless armplot1 "$work/kurz.dat" "up f1" "$work/ext.h.bmp"
if start_window armplot1 "$work/kurz.dat" "" "$work/ext.w.bmp"; then
    type_keys Up
    sleep 0.3
    type_keys F1
    ends_as_headless "Up/F1" "$work/ext.w.bmp" "$work/ext.h.bmp"
else
    fail "Up/F1: no window appeared"
fi

# The window's own keys. Pause in the middle of a playback (300 records at
# 24 ms) holds it; the key that ends the pause (space, no key of the
# playback) goes on with it to its end, as the headless run.
headless armplot1 "$work/lang.dat" "2 x" "$work/pause.h.bmp"
rgb_of "$work/pause.h.bmp" 1 "$work/pause.h.rgb"
if start_window armplot1 "$work/lang.dat" "2" "$work/pause.w.bmp"; then
    type_keys Pause
    sleep 0.4
    screenshot "$work/pause.a"
    sleep 1
    screenshot "$work/pause.b"
    if cmp -s "$work/pause.a.rgb" "$work/pause.b.rgb" && ! cmp -s "$work/pause.a.rgb" "$work/pause.h.rgb"; then
        pass "Pause holds the playback in the middle"
    else
        fail "Pause: the picture moved during the pause, or the playback had ended (see $work/pause.a.png, pause.b.png)"
    fi
    type_keys space
    # The rest of the 300 records at 24 ms each: up to 10 s.
    { window_shows "$work/pause.h.rgb" "$work/pause.c" || window_shows "$work/pause.h.rgb" "$work/pause.c"; } && pass "the key after Pause goes on with the playback" ||
        fail "after Pause: the playback did not go on to its end (see $work/pause.c.png)"
    type_keys x
    ends_as_headless "Pause" "$work/pause.w.bmp" "$work/pause.h.bmp"
else
    fail "Pause: no window appeared"
fi

# Print Screen at the final key writes the picture as a PNG into the current
# folder, named after program, file and time, and rings once; the program
# does not see the key. The recording of the same run: its last frame is the
# snapshot, and each key wait counts one second however long it took.
mkdir -p "$work/print"
headless armplot1 "$work/kurz.dat" "x q" "$work/print.h.bmp"
rgb_of "$work/print.h.bmp" 1 "$work/print.h.rgb"
cd "$work/print"
export ARMPLOT_RECORD="$work/print.gif"
start_window armplot1 "$work/kurz.dat" "x" "$work/print.w.bmp"
started=$?
unset ARMPLOT_RECORD
cd "$work"
if [ "$started" -eq 0 ]; then
    window_shows "$work/print.h.rgb" "$work/print.shot" || fail "Print: the final picture did not show"
    type_keys Print
    png=""
    for _ in $(seq 50); do
        png=$(ls "$work/print"/armplot1-kurz.dat-2*.png 2>/dev/null | head -n 1)
        [ -n "$png" ] && break
        sleep 0.1
    done
    if [ -n "$png" ] && convert "$png" -depth 8 "rgb:$work/print.png.rgb" && cmp -s "$work/print.png.rgb" "$work/print.h.rgb"; then
        pass "Print writes $(basename "$png") with the picture"
    else
        fail "Print: no PNG of the picture in $work/print (found '$png')"
    fi
    sleep 1.5
    type_keys q
    wait_exit
    bells=$(tr -cd '\a' <"$work/out.txt" | wc -c)
    [ "$rc" -eq 0 ] && [ "$bells" -eq 1 ] && cmp -s "$work/print.w.bmp" "$work/print.h.bmp" &&
        pass "Print: one bell, q still ends the program, snapshot as headless" ||
        fail "Print: exit status $rc, $bells bells, or the snapshot differs from the headless one"
    frames=$(identify -format '%T\n' "$work/print.gif" 2>/dev/null | wc -l)
    total=$(identify -format '%T\n' "$work/print.gif" 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
    convert "$work/print.gif" -coalesce -delete 0--2 -depth 8 "rgb:$work/print.gif.rgb" 2>/dev/null
    if cmp -s "$work/print.gif.rgb" "$work/print.h.rgb" && [ "$frames" -ge 2 ] && [ "$total" -ge 200 ] && [ "$total" -le 260 ]; then
        pass "recording in the window: $frames frames, $total cs, the last frame is the picture"
    else
        fail "recording in the window: $frames frames, $total cs (200 to 260 wanted), or the last frame differs"
    fi
else
    fail "Print: no window appeared"
fi

# q in the middle of a slow playback (150 ms a record) stops it there: the
# picture is the headless one of a q typed after some record in between.
if start_window armplot1 "$work/lang.dat" "5" "$work/stop.w.bmp"; then
    started=$(date +%s)
    sleep 1.5
    type_keys q
    sleep 0.3
    screenshot "$work/stop.shot"
    # Stopped, not at the file's end.
    wait_status "lang.dat | Datensatz * | t = * | gestoppt"$'\n'"w = noch einmal, s = speichern, andere Taste = beenden" 1024 768 &&
        pass "q mid-playback: the status line says 'gestoppt'" || fail "q mid-playback: status line '$status'"
    type_keys x
    wait_exit
    took=$(($(date +%s) - started))
    if [ "$rc" -ne 0 ] || [ "$took" -gt 20 ]; then
        fail "q mid-playback: exit status $rc after $took s (whole playback: 45 s)"
    else
        found=0
        for n in $(seq 1 300); do
            headless armplot1 "$work/lang.dat" "5 q@$n x" "$work/stop.h.bmp"
            if cmp -s "$work/stop.h.bmp" "$work/stop.w.bmp"; then found=$n; break; fi
        done
        if [ "$found" -gt 1 ] && [ "$found" -lt 300 ]; then
            convert "$work/stop.w.bmp" -depth 8 "rgb:$work/stop.w.rgb"
            picture_area "$work/stop.w.rgb" "$work/stop.shot"
            if cmp -s "$work/stop.shot.pic.rgb" "$work/stop.w.rgb"; then
                pass "q mid-playback: stopped after $((found - 1)) of 300 records, the window showed it"
            else
                fail "q mid-playback: the window did not show the stopped picture"
            fi
        else
            fail "q mid-playback: the picture matches no stop in the middle (found $found)"
        fi
    fi
else
    fail "q mid-playback: no window appeared"
fi

# A slow playback keeps its pace although the window presents the records:
# 200 records at 24 ms (start key 2) take 4.8 s, and not much more. The
# start-up and shut-down of the window (a run stopped at its first poll) is
# taken off, so that a slow machine or a sanitizer build does not count.
timed_run() {
    local begin
    begin=$(date +%s.%N)
    ARMPLOT_SCREEN=window ARMPLOT_KEYS="$1" SDL_VIDEODRIVER=x11 "$build/armplot1" "$work/lang.dat" >/dev/null 2>&1
    rc=$?
    took=$(awk -v a="$begin" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
}
timed_run "2 q@1 x"
base=$took
timed_run "2 q@201 x"
loop=$(awk -v t="$took" -v b="$base" 'BEGIN { printf "%.2f", t - b }')
if [ "$rc" -eq 0 ] && awk -v t="$loop" 'BEGIN { exit !(t >= 4.5 && t <= 4.8 * 1.1 + 0.3) }'; then
    pass "200 records at 24 ms took $loop s (start-up $base s taken off)"
else
    fail "200 records at 24 ms took $loop s (4.8 s wanted; start-up $base s taken off), exit status $rc"
fi

# Closing the window ends the program with status 0: at the start key, in a
# slow playback (486 ms a record), and at the final key (snapshot as usual).
if [ "$can_close" -eq 1 ]; then
    for when in start playback final; do
        case $when in
            start) keys="" ;;
            playback) keys="9" ;;
            final) keys="x" ;;
        esac
        if start_window armplot1 "$work/lang.dat" "$keys" "$work/close.$when.bmp"; then
            sleep 0.5
            close_window "$wid"
            wait_exit
            [ "$rc" -eq 0 ] && pass "closing the window at the $when: status 0" ||
                fail "closing the window at the $when: exit status $rc"
        else
            fail "close at the $when: no window appeared"
        fi
    done
    headless armplot1 "$work/lang.dat" "x q" "$work/close.h.bmp"
    cmp -s "$work/close.final.bmp" "$work/close.h.bmp" && pass "closing at the final key keeps the snapshot" ||
        fail "closing at the final key: snapshot differs from the headless one"
else
    echo "note: python3 with libX11 is missing, closing the window is not tested"
fi

# Following a file in the window: while the program waits for data the
# title says so; the rest of the file, appended in pieces cut inside numbers
# with pauses, is shown as it comes, ending in the picture of the complete
# file played without following.
mkdir -p "$work/follow/ref" "$work/follow/ref2" "$work/follow/print"
cp "$work/lang.dat" "$work/follow/ref/live.dat"
head -n 59 "$work/lang.dat" >"$work/follow/live.dat"  # head and 50 records
headless armplot1 "$work/follow/ref/live.dat" "x" "$work/follow.h.bmp"
rgb_of "$work/follow.h.bmp" 1 "$work/follow.h.rgb"
# Two records more, for the pause below, and the picture with them.
awk 'BEGIN { for (i = 301; i <= 302; i++) { a = i * 0.01; x = 1 + cos(a); y = sin(a);
    printf "0 0 1 0 %.4f %.4f 0 %.4f %.4f %.4f\n", x, y, a, 0.8 - i * 0.002, 0.3 - i * 0.0005 } }' >"$work/follow/more"
cat "$work/lang.dat" "$work/follow/more" >"$work/follow/ref2/live.dat"
headless armplot1 "$work/follow/ref2/live.dat" "x" "$work/follow.more.h.bmp"
# The option goes in front of the file: start_window passes FILE first.
cd "$work/follow/print"
start_window armplot1 --follow "x" "$work/follow.w.bmp" "$work/follow/live.dat"
started=$?
cd "$work"
if [ "$started" -eq 0 ]; then
    wait_title 'armplot1 – live.dat – Datensatz 50, t = * – folgt der Datei' &&
        pass "follow: title $title" || fail "follow: title is $title"
    python3 - "$work/lang.dat" "$work/follow/live.dat" <<'EOF2'
import sys, time
data = open(sys.argv[1], 'rb').read()
pos = len(open(sys.argv[2], 'rb').read())
with open(sys.argv[2], 'ab', buffering=0) as f:
    step = 0
    while pos < len(data):
        n = 37 + 61 * (step % 5)  # pieces that end anywhere, inside numbers too
        f.write(data[pos:pos + n])
        pos += n
        step += 1
        time.sleep(0.03 if step % 3 else 0.2)
EOF2
    window_shows "$work/follow.h.rgb" "$work/follow.shot" && pass "follow: the appended records are shown, as the complete file" ||
        fail "follow: the window does not show the complete file's picture (see $work/follow.shot.png)"
    wait_title '* – Datensatz 300, t = * – folgt der Datei' &&
        pass "follow: waits again after the last record" || fail "follow: title after the last record is $title"
    wait_status "live.dat | Datensatz 300 | t = * | folgt der Datei"$'\n'"q = Ende, *" 1024 768 &&
        pass "follow: the status line says 'folgt der Datei'" || fail "follow: status line '$status'"
    # F12 while it waits writes the picture at once; Pause holds the wait,
    # and Pause again lets exactly the next record through once it comes.
    type_keys F12
    wait_status "live.dat | Datensatz 300 | t = * | folgt der Datei"$'\n'"gespeichert: armplot1-live.dat-2*.png | *" 1024 768 &&
        ls "$work/follow/print"/armplot1-live.dat-2*.png >/dev/null 2>&1 &&
        pass "follow: F12 while waiting writes the picture" || fail "follow: F12 while waiting: status line '$status'"
    type_keys Pause
    wait_title '* – Datensatz 300, * – Pause' ||
        fail "follow: Pause while waiting: title $title"
    type_keys Pause
    sleep 0.3
    cat "$work/follow/more" >>"$work/follow/live.dat"
    wait_title '* – Datensatz 301, * – Pause' && sleep 0.5 && wait_title '* – Datensatz 301, * – Pause' &&
        pass "follow: a step asked for while waiting draws exactly the next record" ||
        fail "follow: step while waiting: title $title"
    type_keys space
    wait_title '* – Datensatz 302, t = * – folgt der Datei' &&
        pass "follow: a key ends the pause, the rest is drawn" || fail "follow: after the pause: title $title"
    type_keys q
    wait_title '* – Datensatz 302, * – gestoppt' ||
        fail "follow: q while waiting: title $title"
    wait_status "live.dat | Datensatz 302 | t = * | gestoppt"$'\n'"*w = noch einmal, s = speichern, andere Taste = beenden" 1024 768 ||
        fail "follow: q while waiting: status line '$status'"
    type_keys x
    wait_exit
    [ "$rc" -eq 0 ] && cmp -s "$work/follow.w.bmp" "$work/follow.more.h.bmp" &&
        pass "follow: q and x end it, snapshot as headless of the complete file" ||
        fail "follow: exit status $rc, or the snapshot differs from the headless one"
else
    fail "follow: no window appeared"
fi

# Closing the window while it waits for data ends the program at once, as
# anywhere else: status 0, the snapshot of what was drawn.
if [ "$can_close" -eq 1 ]; then
    head -n 59 "$work/lang.dat" >"$work/follow/live.dat"
    headless armplot1 "$work/follow/live.dat" "x" "$work/follow.close.h.bmp"
    if start_window armplot1 --follow "x" "$work/follow.close.w.bmp" "$work/follow/live.dat"; then
        wait_title '* – Datensatz 50, * – folgt der Datei' || fail "follow: close: title $title"
        begin=$(date +%s.%N)
        close_window "$wid"
        wait_exit
        took=$(awk -v a="$begin" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
        [ "$rc" -eq 0 ] && awk -v t="$took" 'BEGIN { exit !(t < 1) }' &&
            cmp -s "$work/follow.close.w.bmp" "$work/follow.close.h.bmp" &&
            pass "follow: closing the window while it waits ends it after $took s, status 0, snapshot as headless" ||
            fail "follow: closing while it waits: exit status $rc after $took s, or the snapshot differs"
    else
        fail "follow: close: no window appeared"
    fi
fi

# A larger desktop enlarges the picture by a whole factor, without blur.
if start_x 2400x1800x24; then
    echo "X server on $DISPLAY (2400x1800)"
    picture_case armplot1 2 2048x1580 armplot1-x2
    picture_case armplot 3 1920x1506 armplot-x3
else
    fail "the second X server (2400x1800) did not start"
fi

# F11 switches to the full screen, the picture enlarged by a whole factor in
# the middle on black, and back. The full screen is the window manager's to grant, so
# this runs on an X server of its own with a window manager.
f11_case() {
    headless armplot "$work/kurz.dat" "x q" "$work/full.h.bmp"
    if ! start_window armplot "$work/kurz.dat" "x" "$work/full.w.bmp"; then
        fail "F11: no window appeared"
        return
    fi
    rgb_of "$work/full.h.bmp" 1 "$work/full.h1.rgb"
    window_shows "$work/full.h1.rgb" "$work/full.shot" || fail "F11: the final picture did not show"
    type_keys F11
    size=""
    for _ in $(seq 30); do
        size=$(window_size)
        [ "$size" = "1280x1024" ] && break
        sleep 0.1
    done
    if [ "$size" = "1280x1024" ]; then
        # Twice 640 x (480 + the status line) in the middle of 1024 rows.
        convert "$work/full.h.bmp" -sample 200% -depth 8 "rgb:$work/full.h.rgb"
        window_shows "$work/full.h.rgb" "$work/full.big" "1280x960+0+$(((1024 - 2 * (480 + status_rows)) / 2))" && pass "F11: full screen, the picture twice as large in the middle on black" ||
            fail "F11: the full screen does not show the picture in the middle (see $work/full.big.png)"
    else
        fail "F11: the window is $size, not the full screen 1280x1024"
    fi
    wait_status "kurz.dat | Datensatz 2 | t = 0.1 | Dateiende"$'\n'"w = noch einmal, andere Taste = beenden" 640 480 &&
        pass "F11: the status line below the picture in full screen" || fail "F11: status line in full screen '$status'"
    type_keys F11
    for _ in $(seq 30); do
        size=$(window_size)
        [ "$size" = "640x$((480 + status_rows))" ] && break
        sleep 0.1
    done
    [ "$size" = "640x$((480 + status_rows))" ] && pass "F11 again: back to the window" || fail "F11 again: the window is $size"
    type_keys q
    ends_as_headless "F11" "$work/full.w.bmp" "$work/full.h.bmp"
}
if ! command -v openbox >/dev/null; then
    echo "note: no window manager (openbox) is installed, F11 is not tested"
elif start_x 1280x1024x24; then
    start_wm
    echo "X server on $DISPLAY (1280x1024) with openbox"
    f11_case
else
    fail "the X server for the F11 test did not start"
fi


# Without any display the window cannot open: a German message that says
# how to run without a display, status 1. The libraries that look for a
# display (Wayland, Xlib) print nothing before it.
no_display() {
    local what=$1
    shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR ARMPLOT_SCREEN=window "$@" \
        "$build/armplot1" "$work/kurz.dat" 2>&1)
    rc=$?
    local first
    first=$(printf '%s\n' "$out" | sed '/^$/d' | head -n 1)
    if [ "$rc" -eq 1 ] && [[ $first == "Kein Bildschirm: Fenster kann nicht geöffnet werden ("* ]] &&
        [[ $out == *"ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=bild.png armplot1 DATEI"* ]]; then
        pass "no display ($what): '$(echo "$out" | tr '\n' '|')'"
    else
        fail "no display ($what): exit status $rc, message '$out'"
    fi
}
no_display "none at all"
no_display "X display that does not exist" DISPLAY=:97 SDL_VIDEODRIVER=x11

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all window checks passed"

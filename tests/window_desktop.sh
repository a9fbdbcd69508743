#!/usr/bin/env bash
# End-to-end test of the window on desktops with a window manager (openbox):
# the window fits a laptop screen together with its title bar and shows the
# whole picture; a window of any size shows the picture whole and scaled as
# it should (whole factors pixel for pixel, sharp between them, averaged
# below 1:1), also in the full screen; the title tells each state of the
# program and the values under the mouse; s and F12 write the picture, and
# the title says whether that worked.
#
# Usage: window_desktop.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no X server or no openbox).
set -u

build=${1:?usage: window_desktop.sh BUILD_DIR}
name=window_desktop
# shellcheck source=support/window_lib.sh
source "$(dirname "$0")/support/window_lib.sh"
command -v openbox >/dev/null || skip "no window manager (openbox) is installed"
command -v compare >/dev/null || skip "compare (ImageMagick) is not installed"

examples=$(cd "$(dirname "$0")/../examples" && pwd)

# Position and size of the window's inside (gx gy gw gh) and the widths of
# its frame (fl fr ft fb) as the window manager states them.
geometry() {
    read -r gx gy gw gh < <(xwininfo -id "$wid" 2>/dev/null |
        awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
             /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
    read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | tr -d ',' |
        awk '{ print $3 + 0, $4 + 0, $5 + 0, $6 + 0 }')
}

# Waits up to 5 s for the window to be WxH.
wait_size() {
    for _ in $(seq 50); do
        [ "$(window_size)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The normalised root mean square difference of two pictures of one size.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }

# True when the difference is below the bound.
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 < b) }'; }

# Waits up to 5 s for the window to show a picture close to EXPECTED (a
# picture file of the window's size): RMSE below BOUND. Keeps SHOT.png.
window_near() {
    local expected=$1 shot=$2 bound=$3
    for _ in $(seq 25); do
        screenshot "$shot" && diff=$(rmse "$shot.png" "$expected") && below "$diff" "$bound" && return 0
        sleep 0.2
    done
    return 1
}

# Waits up to 5 s for the window to show EXPECTED in the part MIDDLE (a
# geometry WxH+X+Y) and black in the part SIDE; keeps SHOT.png, the
# difference in d and the brightest value of the side in side.
centred() {
    local shot=$1 middle=$2 sidepart=$3 expected=$4
    for _ in $(seq 25); do
        screenshot "$shot"
        convert "$shot.png" -crop "$middle" +repage "$shot.mid.png"
        d=$(rmse "$shot.mid.png" "$expected")
        side=$(convert "$shot.png" -crop "$sidepart" +repage -format '%[max]' info:)
        below "$d" 0.004 && [ "$side" = 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# The column (or row) of the window at which the mouse stands over picture
# pixel P when the picture of N pixels is shown M pixels large: a window
# pixel whose middle falls on P (shrunk, not every picture pixel has one:
# then -1).
over_pixel() {
    awk -v p="$1" -v n="$2" -v m="$3" 'BEGIN {
        for (y = int(p * m / n) - 1; y <= int(p * m / n) + 2; y++)
            if (y >= 0 && int((2 * y + 1) * n / (2 * m)) == p) { printf "%d", y; exit }
        printf "-1" }'
}

# --- A laptop screen: 1366 x 768 ------------------------------------------
start_x 1366x768x24 || skip "no X server can be started: Xvfb says '$(tail -n 1 "$work/xvfb.log" 2>/dev/null)'"
start_wm || skip "openbox does not start"
echo "X server on $DISPLAY (1366x768) with openbox"

headless armplot1 "$work/kurz.dat" "x q" "$work/fit.h.bmp"
if start_window armplot1 "$work/kurz.dat" "x" "$work/fit.w.bmp"; then
    # 1:1 with the title bar is taller than the screen: the largest size of
    # the picture's aspect that fits the screen with the frame.
    for _ in $(seq 50); do
        geometry
        read -r ew eh < <(awk -v aw=$((1366 - fl - fr)) -v ah=$((768 - ft - fb)) -v h=$((768 + status_rows)) 'BEGIN {
            if (aw * h <= ah * 1024) print aw, int(h * aw / 1024); else print int(1024 * ah / h), ah }')
        [ "$ft" -gt 0 ] && [ "${gw}x$gh" = "${ew}x$eh" ] && break
        sleep 0.1
    done
    if [ "$ft" -gt 0 ] && [ "${gw}x$gh" = "${ew}x$eh" ] && [ $((gx - fl)) -ge 0 ] && [ $((gy - ft)) -ge 0 ] &&
        [ $((gx + gw + fr)) -le 1366 ] && [ $((gy + gh + fb)) -le 768 ]; then
        pass "laptop: window ${gw}x$gh at $gx,$gy, frame $fl $fr $ft $fb, all within 1366x768"
    else
        fail "laptop: window ${gw}x$gh at $gx,$gy, frame $fl $fr $ft $fb (${ew}x$eh within 1366x768 wanted)"
    fi
    with_status "$work/fit.h.bmp" "kurz.dat | Datensatz 2 | t = 0.1 | Dateiende" "" \
        "w = noch einmal, s = speichern, andere Taste = beenden" "$work/fit.full.png"
    convert "$work/fit.full.png" -scale "${gw}x$gh!" "$work/fit.expected.png"
    if window_near "$work/fit.expected.png" "$work/fit.shot" 0.004; then
        pass "laptop: the whole picture, averaged down to ${gw}x$gh (RMSE $diff)"
    else
        fail "laptop: the window does not show the whole picture averaged down (RMSE $diff, see $work/fit.shot.png)"
    fi
    # The short title: program, file, record, state.
    want="armplot1 – kurz.dat – Datensatz 2, t = 0.1 – Dateiende"
    wait_title "$want" && pass "laptop: title '$title'" || fail "laptop: title '$title'"
    type_keys q
    ends_as_headless "laptop" "$work/fit.w.bmp" "$work/fit.h.bmp"
else
    fail "laptop: no window appeared"
fi

# --- A large screen: any window size --------------------------------------
start_x 2400x1800x24 && start_wm || { fail "the X server 2400x1800 with openbox did not start"; exit 1; }
echo "X server on $DISPLAY (2400x1800) with openbox"

# Resizes the window as a user does and waits for the new size.
resize_to() {
    xdotool windowsize "$wid" "$1" "$2"
    wait_size "$1x$2"
}

headless armplot "$work/kurz.dat" "x q" "$work/sc.h.bmp"
if start_window armplot "$work/kurz.dat" "x" "$work/sc.w.bmp"; then
    # The picture with its status line, as the window shows them at 1:1.
    with_status "$work/sc.h.bmp" "kurz.dat | Datensatz 2 | t = 0.1 | Dateiende" "" \
        "w = noch einmal, andere Taste = beenden" "$work/sc.full.png"
    rgb_of "$work/sc.full.png" 3 "$work/sc.h3.rgb"
    wait_size 1920x1506 && window_shows "$work/sc.h3.rgb" "$work/sc.open" &&
        pass "scaling: opens at 3x (1920x1506), picture and status line pixel for pixel" ||
        fail "scaling: opens at $(window_size), not 3x pixel for pixel (see $work/sc.open.png)"
    # What each size must show, and how close: whole factors exactly;
    # between them the whole factor below, then bilinear; below 1:1 the
    # average of the covered pixels.
    cases=(
        "960 753 1.5x -filter triangle -resize 960x753!"
        "1600 1255 2.5x -sample 200% -filter triangle -resize 1600x1255!"
        "512 402 0.8x -scale 512x402!"
        "1280 1004 2x -sample 200%"
    )
    for c in "${cases[@]}"; do
        read -r w h what how <<<"$c"
        if ! resize_to "$w" "$h"; then
            fail "scaling $what: the window is $(window_size), not ${w}x$h"
            continue
        fi
        # shellcheck disable=SC2086
        convert "$work/sc.full.png" $how -depth 8 "$work/sc.$what.png"
        if [ "$what" = 2x ]; then
            convert "$work/sc.$what.png" -depth 8 "rgb:$work/sc.$what.rgb"
            window_shows "$work/sc.$what.rgb" "$work/sc.$what.shot" &&
                pass "scaling $what (${w}x$h): pixel for pixel as the headless picture" ||
                fail "scaling $what (${w}x$h): not pixel for pixel (see $work/sc.$what.shot.png)"
        elif window_near "$work/sc.$what.png" "$work/sc.$what.shot" 0.004; then
            pass "scaling $what (${w}x$h): $how (RMSE $diff)"
        else
            fail "scaling $what (${w}x$h): not $how (RMSE $diff, see $work/sc.$what.shot.png)"
        fi
    done
    # Wider than the picture's aspect: the picture whole in the middle,
    # black to both sides.
    if resize_to 1400 753; then
        if centred "$work/sc.wide" 960x753+220+0 220x753+0+0 "$work/sc.1.5x.png"; then
            pass "scaling 1400x753: 960x753 in the middle, black beside it"
        else
            fail "scaling 1400x753: middle RMSE $d, left side maximum $side (see $work/sc.wide.png)"
        fi
    else
        fail "scaling: the window is $(window_size), not 1400x753"
    fi
    type_keys q
    ends_as_headless "scaling" "$work/sc.w.bmp" "$work/sc.h.bmp"
else
    fail "scaling: no window appeared"
fi

# --- A 1080-line screen: full screen, and the title in each state ---------
start_x 1920x1080x24 && start_wm || { fail "the X server 1920x1080 with openbox did not start"; exit 1; }
echo "X server on $DISPLAY (1920x1080) with openbox"

headless armplot1 "$work/kurz.dat" "x q" "$work/st.h.bmp"
rgb_of "$work/st.h.bmp" 1 "$work/st.h.rgb"
mkdir -p "$work/f12"
cd "$work/f12" || exit 1
start_window armplot1 "$work/kurz.dat" "" "$work/st.w.bmp"
started=$?
cd "$work" || exit 1
if [ "$started" -eq 0 ]; then
    prefix="armplot1 – kurz.dat"
    final="Dateiende"
    wait_title "$prefix – Start" && pass "title at the start key: '$title'" ||
        fail "title at the start key: '$title'"
    # The status line at 1:1: what the program waits for and what the keys do.
    keys="w = noch einmal, s = speichern, andere Taste = beenden"
    line1="kurz.dat | Datensatz 2 | t = 0.1 | Dateiende"
    wait_status "kurz.dat | Start"$'\n'"Taste = Start, 0-9 = Start mit Verzögerung" 1024 768 &&
        pass "status line at the start key" || fail "status line at the start key: '$status'"
    type_keys x
    wait_title "$prefix – Datensatz 2, t = 0.1 – $final" && pass "title at the final key: '$title'" ||
        fail "title at the final key: '$title'"
    window_shows "$work/st.h.rgb" "$work/st.final" || fail "states: the final picture did not show"
    wait_status "$line1"$'\n'"$keys" 1024 768 && pass "status line at the final key" ||
        fail "status line at the final key: '$status'"
    # The window is at 1:1: window pixels are picture pixels. The base cross
    # is the world origin; the time axis is angle 0, cost 0.85 on the cost
    # scale (130 pixels per unit from row 250); column 512 is t = 0.5 of the
    # file's tmax = 1.
    xdotool mousemove --window "$wid" 350 630
    wait_status "$line1 *  x = 0, y = 0"$'\n'"$keys" 1024 768 && pass "status line: the values under the mouse" ||
        fail "status line over the base cross: '$status'"
    xdotool mousemove --window "$wid" 405 575
    wait_status "$line1 *  x = 1, y = 1"$'\n'"$keys" 1024 768 && pass "status line: mouse at world (1, 1)" ||
        fail "status line at world (1, 1): '$status'"
    # The title, which window managers cut, has no values.
    wait_title "$prefix – Datensatz 2, t = 0.1 – $final" && pass "mouse over the picture: title '$title'" ||
        fail "mouse over the picture: title '$title'"
    xdotool mousemove --window "$wid" 512 140
    wait_status "$line1 *  t = 0.5, U = 0.85, D = *, Winkel = 0°"$'\n'"$keys" 1024 768 &&
        pass "status line: the values over the strip" || fail "status line over the strip: '$status'"
    # Over the status line itself the mouse points at no picture pixel.
    xdotool mousemove --window "$wid" 512 780
    wait_status "$line1"$'\n'"$keys" 1024 768 && pass "status line: no values over the status line" ||
        fail "status line with the mouse over it: '$status'"
    xdotool mousemove 0 0
    wait_status "$line1"$'\n'"$keys" 1024 768 && pass "mouse gone: no values" ||
        fail "mouse gone: status line '$status'"
    # F12 writes the screen picture into the current folder.
    type_keys F12
    wait_status "$line1"$'\n'"gespeichert: armplot1-kurz.dat-2*.png | $keys" 1024 768 &&
        pass "F12: the status line names the picture" || fail "F12: status line '$status'"
    # For a few seconds only.
    sleep 3
    wait_status "$line1"$'\n'"$keys" 1024 768 && pass "F12: the name goes from the status line" ||
        fail "F12: the status line still says '$status'"
    png=$(ls "$work/f12"/armplot1-kurz.dat-2*.png 2>/dev/null | head -n 1)
    if [ -n "$png" ] && convert "$png" -depth 8 "rgb:$work/f12.rgb" && cmp -s "$work/f12.rgb" "$work/st.h.rgb"; then
        pass "F12 writes $(basename "$png") with the picture"
    else
        fail "F12: no PNG of the picture in $work/f12 (found '$png')"
    fi
    # s saves the BMP beside the data file; after it s saves no more.
    type_keys s
    wait_title "$prefix – Datensatz 2, t = 0.1 – Dateiende" && [ -s "$work/kurz.bmp" ] &&
        pass "s: title '$title'" || fail "s: title '$title'"
    wait_status "$line1"$'\n'"gespeichert: kurz.bmp | w = noch einmal, andere Taste = beenden" 1024 768 &&
        pass "s: the status line names kurz.bmp" || fail "s: status line '$status'"
    # w starts the file again: no record, no picture written yet.
    type_keys w
    wait_title "$prefix – Start" && pass "w: title '$title'" || fail "w: title '$title'"
    type_keys x
    wait_title "$prefix – Datensatz 2, t = 0.1 – $final" || fail "after w: title '$title'"
    # F11: the 1080-line screen shows the picture with its status line at
    # 1399 x 1080, in the middle on black.
    type_keys F11
    if wait_size 1920x1080; then
        with_status "$work/st.h.bmp" "$line1" "" "$keys" "$work/full.full.png"
        convert "$work/full.full.png" -filter triangle -resize 1399x1080! "$work/full.expected.png"
        if centred "$work/full.shot" 1399x1080+260+0 260x1080+0+0 "$work/full.expected.png"; then
            pass "F11: full screen 1920x1080 shows the picture and the status line at 1399x1080 (RMSE $d)"
        else
            fail "F11: middle RMSE $d, left side maximum $side (see $work/full.shot.png)"
        fi
    else
        fail "F11: the window is $(window_size), not the full screen"
    fi
    type_keys F11
    wait_size 1024x790 || fail "F11 again: the window is $(window_size)"
    type_keys q
    ends_as_headless "states" "$work/st.w.bmp" "$work/st.h.bmp"
else
    fail "states: no window appeared"
fi

# Pause and the replay of a periodic file (24 ms a record: 300 records take
# about 7 s); q ends the replay.
if start_window armplot1 "$examples/periodic.dat" "2" "$work/rep.w.bmp"; then
    type_keys Pause
    wait_title "armplot1 – periodic.dat – Datensatz *, t = * – Pause" &&
        pass "title in the pause: '$title'" || fail "title in the pause: '$title'"
    wait_status "periodic.dat | Datensatz * | t = * | Pause"$'\n'"Pause/Rechts = Schritt, Links = zurück, Pos1/Ende, andere Taste = weiter" 1024 768 &&
        pass "status line in the pause" || fail "status line in the pause: '$status'"
    type_keys x
    wait_title "armplot1 – periodic.dat – Datensatz *, t = *[0-9] – läuft" && pass "the pause ends: '$title'" ||
        fail "the pause ends: '$title'"
    ok=1
    for _ in 1 2 3; do wait_title "armplot1 – periodic.dat – Datensatz 300, * – Wiederholung" && { ok=0; break; }; done
    [ "$ok" -eq 0 ] && pass "title in the replay: '$title'" || fail "title in the replay: '$title'"
    wait_status "periodic.dat | Datensatz 300 | t = * | Wiederholung"$'\n'"q = Ende der Wiederholung, *" 1024 768 &&
        pass "status line in the replay" || fail "status line in the replay: '$status'"
    type_keys q
    wait_title "* – Datensatz 300, * – Dateiende" || fail "after the replay: '$title'"
    wait_status "periodic.dat | Datensatz 300 | t = * | Dateiende"$'\n'"w = noch einmal, s = speichern, andere Taste = beenden" 1024 768 ||
        fail "after the replay: status line '$status'"
    type_keys q
    wait_exit
    [ "$rc" -eq 0 ] || fail "replay: exit status $rc"
else
    fail "replay: no window appeared"
fi

# Two files: the final key of the first goes on to the next one.
if start_window armplot "$work/kurz.dat" "x" "$work/two.w.bmp" "$work/kurz.dat"; then
    wait_title "armplot – kurz.dat – Datensatz 2, t = 0.1 – Dateiende" &&
        wait_status "kurz.dat | *"$'\n'"w = noch einmal, andere Taste = nächste Datei" 640 480 &&
        pass "first of two files: '$title'" || fail "first of two files: '$title', status line '$status'"
    type_keys space
    wait_title "armplot – kurz.dat – Start" || fail "second file: '$title'"
    type_keys x
    wait_title "armplot – kurz.dat – Datensatz 2, t = 0.1 – Dateiende" &&
        wait_status "kurz.dat | *"$'\n'"w = noch einmal, andere Taste = beenden" 640 480 &&
        pass "second of two files: '$title'" || fail "second of two files: '$title', status line '$status'"
    type_keys q
    wait_exit
    [ "$rc" -eq 0 ] || fail "two files: exit status $rc"
else
    fail "two files: no window appeared"
fi

# s where the picture cannot be written (its name is taken by a folder that
# is not empty): the title says so.
mkdir -p "$work/taken/kurz.bmp"
cp "$work/kurz.dat" "$work/taken/"
: >"$work/taken/kurz.bmp/keep"
if start_window armplot1 "$work/taken/kurz.dat" "x" "$work/taken.w.bmp"; then
    wait_title "* – Dateiende" || fail "cannot save: title '$title'"
    type_keys s
    wait_title "armplot1 – kurz.dat – Datensatz 2, t = 0.1 – Dateiende" &&
        pass "s that cannot write: '$title'" || fail "s that cannot write: '$title'"
    wait_status "*"$'\n'"nicht gespeichert: kurz.bmp | *" 1024 768 && pass "s that cannot write: status line" ||
        fail "s that cannot write: status line '$status'"
    type_keys q
    wait_exit
    [ "$rc" -eq 0 ] || fail "cannot save: exit status $rc"
else
    fail "cannot save: no window appeared"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all desktop window checks passed"

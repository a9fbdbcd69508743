#!/usr/bin/env bash
# The window of the Windows build under wine, in a private X server:
# armplot1.exe opens its window, which shows, pixel for pixel, the picture
# of the same run headless on Linux; the final key typed into the window
# through the X server ends it with the headless run's snapshot.
#
# Use: tests/windows_window.sh WINBUILD LINUXBUILD WINE
# Exit status: 0 passed, 1 failed, 77 skipped (no X server can be started).
set -u
win=$(cd "${1:?Use: tests/windows_window.sh WINBUILD LINUXBUILD WINE}" && pwd)
build=${2:?}
wine=${3:?}
name=windows_window
# shellcheck source=support/window_lib.sh
source "$(dirname "$0")/support/window_lib.sh"

start_x 1280x1024x24 || skip "no X server can be started: Xvfb says '$(tail -n 1 "$work/xvfb.log" 2>/dev/null)'"
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# The pointer away from where the window opens, so that the title shows no
# values under it.
xdotool mousemove 1279 1023 2>/dev/null

headless armplot1 "$work/kurz.dat" "x q" "$work/h.bmp" || { fail "headless run on Linux"; exit 1; }
rgb_of "$work/h.bmp" 1 "$work/h.rgb"
(cd "$work" && ARMPLOT_SCREEN=window ARMPLOT_KEYS=x ARMPLOT_SNAPSHOT=w.bmp \
    exec "$wine" "$win/armplot1.exe" kurz.dat >"$work/out.txt" 2>&1) &
pid=$!
# wine names the X window by the window's title.
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^armplot1' 2>/dev/null | head -n 1)
if [ -z "$wid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "no window appeared: $(tail -n 3 "$work/out.txt")"
    exit 1
fi
timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null

got=$(window_size)
# The picture and the status line below it.
[ "$got" = 1024x790 ] && pass "the window is 1024x790" || fail "the window is $got, expected 1024x790"
if window_shows "$work/h.rgb" "$work/shot"; then
    pass "the window shows the headless picture"
else
    fail "the window does not show the headless picture (see $work/shot.png)"
fi
# wine hands the title's dashes to X as "-"; it may report the pointer over
# the window where it is not (the values under the mouse then show in the
# status line).
title=$(xprop -id "$wid" _NET_WM_NAME 2>/dev/null | sed 's/–/-/g')
case "$title" in
    *"\"armplot1 - kurz.dat - Datensatz 2, t = 0.1 - Dateiende\"") pass "title: $title" ;;
    *) fail "title: $title" ;;
esac
if wait_status "kurz.dat | Datensatz 2 | t = 0.1 | Dateiende*"$'\n'"w = noch einmal, s = speichern, andere Taste = beenden" 1024 768; then
    pass "the status line below the picture"
else
    fail "status line: '$status'"
fi
type_keys q
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    rc=124
else
    wait "$pid"
    rc=$?
fi
[ "$rc" -eq 0 ] && cmp -s "$work/w.bmp" "$work/h.bmp" && pass "the key q ends it, snapshot as headless" ||
    fail "after the key q: exit status $rc, or the snapshot differs from the headless one"
[ "$failures" -eq 0 ]

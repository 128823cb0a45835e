#!/usr/bin/env bash
# The real ulpa window under an X server of its own, driven as a user would.
#
#   window_test.sh CASE ULPA XWD_PROBE X_CLOSE OUTDIR
#
# CASE is one of
#   esc        start, move the mouse, screenshot the black screen, ignored
#              keys, Esc: exit code 0
#   close      the window's close button ends the program normally: exit code 0
#   nodisplay  without a display the failure report reaches the terminal: 255
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail

case_name=$1 ulpa=$2 probe=$3 x_close=$4 outdir=$5

fail() {
    echo "FAIL: $*" >&2
    [ -s "${work:-/nonexistent}/stderr" ] && { echo "--- ulpa's standard error:" >&2; cat "$work/stderr" >&2; }
    exit 1
}

work=$(mktemp -d)
xvfb_pid=
ulpa_pid=
cleanup() {
    [ -n "$ulpa_pid" ] && kill "$ulpa_pid" 2>/dev/null && wait "$ulpa_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The failure report, byte for byte, as the terminal gets it.
report=$'\r\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\r\n'

if [ "$case_name" = nodisplay ]; then
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr")
    rc=$?
    [ "$rc" -eq 255 ] || fail "exit code $rc, expected 255"
    grep -qF "$report" "$work/stderr" || fail "no failure report on standard error"
    [ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
    echo "ok: no display, report on standard error, exit code 255"
    exit 0
fi

for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

# A white root window, so that the black screen is ulpa's and not the server's.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -wr 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n1 "$work/display")"

(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr") &
ulpa_pid=$!

wid=$(timeout 15 xdotool search --sync --name '^ulpa$' | head -n1)
[ -n "$wid" ] || fail "no window named ulpa appeared"
eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x$HEIGHT, expected 1280x960 (2x)"
timeout 5 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"

finish() {
    # The program ends on its own; ulpa runs under `timeout`, so this wait is bounded.
    wait "$ulpa_pid"
    local rc=$?
    ulpa_pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
}

if [ "$case_name" = close ]; then
    timeout 5 "$x_close" "$wid" || fail "cannot send the close request"
    finish
    echo "ok: the close button ends the program with exit code 0"
    exit 0
fi

# Move across the window in steps; every move goes somewhere new.
for pos in "200 100" "640 480" "1000 800" "300 700"; do
    # shellcheck disable=SC2086
    timeout 5 xdotool mousemove --window "$wid" --sync $pos || fail "mouse move to $pos failed"
done

# The canvas (screen rows 240..479 at 2x, away from the pointer at the top
# left) must be all black, and the root window around the window still white.
mkdir -p "$outdir"
black=
for _ in $(seq 50); do
    timeout 5 xwd -root -silent >"$work/shot.xwd" || fail "xwd failed"
    canvas=$("$probe" "$work/shot.xwd" "$X" $((Y + 480)) 1280 480) || fail "cannot read the screenshot"
    if [ "$canvas" = "000000 614400" ]; then black=yes; break; fi
    sleep 0.1
done
"$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$outdir/window.png" >/dev/null
[ -n "$black" ] || fail "the canvas is not black: $(echo "$canvas" | head -n3 | tr '\n' ' ') (see $outdir/window.png)"
above=$("$probe" "$work/shot.xwd" 0 0 1600 "$Y") || fail "cannot read the screenshot"
[ "$above" = "FFFFFF $((1600 * Y))" ] || fail "the root window above the window is not white: $above"

# Keys the editor ignores, then Esc.
timeout 5 xdotool key x F1 Up Return space || fail "xdotool key failed"
timeout 5 xdotool key Escape || fail "xdotool key Escape failed"
finish
[ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
echo "ok: black screen in a 1280x960 window, Esc ends with exit code 0 (screenshot: $outdir/window.png)"

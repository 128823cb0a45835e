#!/usr/bin/env bash
# ulpa-view's window under an X server of its own, used as a user would.
#
#   viewer_window_test.sh CASE ULPA_VIEW XWD_PROBE X_CLOSE SHOT_COMPARE OUTDIR
#
# CASE is one of
#   key        the window shows exactly the screen that --png writes (at 2x);
#              a key closes it: exit code 0
#   close      the window's close button ends it: exit code 0
#   overflow   a point size that overflows: the message comes at once, the
#              boxes before it are shown, a key closes: exit code 2 (a refused input)
#   nodisplay  without a display: one message, exit code 1
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# shellcheck source=picture_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/picture_program.sh"

case_name=$1 view=$2 probe=$3 x_close=$4 compare=$5 outdir=$6 program=ulpa-view

# A picture program as the editor writes it, every cell in a colour 1..15.
cell() { printf -v code '%02d' $((($2 + 2 * $1) % 15 + 1)); }
write_program() {
    picture_program "$1" cell >"$work/ulpa.bas"
    # Only the form is checked: an overflowing size is the overflow case's point.
    "$view" --check "$work/ulpa.bas" 2>&1 | grep -qv '"Overflow"' && fail "the test's own picture program is refused"
}

if [ "$case_name" = nodisplay ]; then
    write_program 10
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$view" </dev/null >"$work/stdout" 2>"$work/stderr")
    rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
    grep -qx 'ulpa-view: no display to open a window on (is DISPLAY set?)' "$work/stderr" || fail "no message on standard error"
    ! grep -q 'Illegal function call' "$work/stderr" || fail "a failure report reached standard error"
    [ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
    echo "ok: no display, one message, exit code 1"
    exit 0
fi

skip_without Xvfb xdotool xwd

start_xvfb "$work" || fail "no X server"

size=10
[ "$case_name" = overflow ] && size=1000
write_program "$size"
(cd "$work" && "$view" --png expected.png --scale 2 >/dev/null 2>&1)
[ -s "$work/expected.png" ] || fail "--png wrote no picture"

(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 60 "$view" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window ulpa-view || fail "the ulpa-view window did not come up as expected"

finish() {
    wait "$app_pid"
    local rc=$?
    app_pid=
    [ "$rc" -eq "$1" ] || fail "exit code $rc, expected $1"
    [ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
}

if [ "$case_name" = close ]; then
    timeout 5 "$x_close" "$wid" || fail "cannot send the close request"
    finish 0
    echo "ok: the close button ends ulpa-view with exit code 0"
    exit 0
fi

# The window, pixel for pixel, is the screen that --png writes at scale 2.
mkdir -p "$outdir"
same=
for _ in $(seq 50); do
    shot
    "$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$work/window.png" >/dev/null || fail "cannot read the screenshot"
    "$compare" "$work/window.png" "$work/expected.png" >/dev/null && { same=1; break; }
    sleep 0.1
done
cp "$work/window.png" "$outdir/viewer-$case_name.png"
[ -n "$same" ] || fail "the window differs from the --png picture (see $outdir/viewer-$case_name.png)"

if [ "$case_name" = overflow ]; then
    # Said while the window is still open, not only when it closes.
    grep -q '"Overflow" at the box of x = 32, y = 0' "$work/stderr" || fail "no Overflow message while the window is shown"
    timeout 5 xdotool key space || fail "xdotool key failed"
    finish 2
    echo "ok: Overflow said at once, the boxes before it shown, a key ends with exit code 2"
    exit 0
fi

timeout 5 xdotool key x || fail "xdotool key failed"
finish 0
if grep -q 'ulpa-view' "$work/stderr"; then fail "unexpected messages"; fi
echo "ok: the window shows the --png picture, a key ends with exit code 0"

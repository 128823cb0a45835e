#!/usr/bin/env bash
# The frame around the screen in a window larger than the screen's
# whole-number scale: the window is made 1400 x 1000 (the screen at 2x, 60
# and 20 window pixels left over on each side). The screen's pixels must be
# exactly what ulpa-sim shows for the same input, the ring of window pixels
# just outside them the frame's grey, and everything beyond it black.
#
#   frame_test.sh ULPA ULPA_SIM XWD_PROBE SHOT_COMPARE
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

ulpa=$1 sim=$2 probe=$3 compare=$4 program=ulpa
skip_without Xvfb xdotool xwd
mkdir -p "$work/window" "$work/sim"

start_xvfb "$work" || fail "no X server"
(cd "$work/window" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" || fail "the ulpa window did not come up as expected"

timeout 5 xdotool windowsize --sync "$wid" 1400 1000 || fail "cannot resize the window"
eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1400 ] && [ "$HEIGHT" = 1000 ] || fail "the window is ${WIDTH}x$HEIGHT after the resize"
left=$((X + 60)) top=$((Y + 20))

# A cell painted in the corner of the canvas, the pointer left at screen
# (420, 340): window (60 + 840, 20 + 680).
timeout 5 xdotool mousemove --window "$wid" --sync $((60 + 2 * 635)) $((20 + 2 * 475)) || fail "mouse move failed"
timeout 5 xdotool click 1 || fail "click failed"
timeout 5 xdotool mousemove --window "$wid" --sync 900 700 || fail "mouse move failed"
printf 'mouse 635 475 1\npass 2\nmouse 635 475 0\npass 2\nmouse 420 340\npass 2\nshot sim.png\nkey Esc\npass\n' >"$work/sim/script.txt"
(cd "$work/sim" && timeout 20 "$sim" script.txt >/dev/null) || fail "ulpa-sim failed on the same input"

# The window shows the last change within a frame; allow for a slow machine.
region() { "$probe" "$work/shot.xwd" "$@"; }
same=
for _ in $(seq 30); do
    shot
    region "$left" "$top" 1280 960 "$work/window.png" >/dev/null || fail "cannot read the screenshot"
    if result=$("$compare" "$work/window.png" "$work/sim/sim.png"); then same=1; break; fi
    sleep 0.1
done
[ -n "$same" ] || fail "the screen in the larger window differs from ulpa-sim's shot: $result"

frame=606060
for edge in "$((left - 1)) $((top - 1)) 1282 1" "$((left - 1)) $((top + 960)) 1282 1" \
            "$((left - 1)) $top 1 960" "$((left + 1280)) $top 1 960"; do
    set -- $edge
    got=$(region "$@") || fail "cannot read the screenshot"
    [ "$got" = "$frame $(($3 * $4))" ] || fail "the frame at $edge holds $got"
done
for beyond in "$X $Y 1400 19" "$X $((top + 961)) 1400 19" "$X $Y 59 1000" "$((left + 1281)) $Y 59 1000"; do
    set -- $beyond
    got=$(region "$@") || fail "cannot read the screenshot"
    [ "$got" = "000000 $(($3 * $4))" ] || fail "outside the frame at $beyond is not black: $got"
done

timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0
echo "ok: in a 1400x1000 window the screen is as ulpa-sim shows it, in a one-pixel grey frame, black beyond"

#!/usr/bin/env bash
# Bursts of input far faster than a person's, sent through XTest
# (x_burst.cpp) into the real window under an X server of its own.
#
#   burst_test.sh CASE ULPA X_BURST
#
# CASE is one of
#   clicks  5,000 clicks on one cell, recorded (--record): the recording holds
#           every press and every release, and Esc sent after the burst ends
#           the editor with exit code 0
#   keys    the same with 5,000 Ctrl+Z under --undo: every one recorded
#   term    SIGTERM in the middle of a burst of 100,000 clicks ends the
#           editor as the close button does, exit code 0, without waiting
#           for the rest of the burst (which took minutes; the signal was lost)
#
# The time a burst takes is measured by bench/input_burst.sh, not here.
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

case_name=$1 ulpa=$2 burst=$3 program=ulpa
skip_without Xvfb xdotool
start_xvfb "$work" || fail "no X server"

args=(--record "$work/session.txt")
[ "$case_name" = keys ] && args+=(--undo)
[ "$case_name" = term ] && args=()
(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" || fail "the ulpa window did not come up as expected"

# The pointer at window (200, 200): screen (100, 100), a cell of the canvas.
at=($((X + 200)) $((Y + 200)))

if [ "$case_name" = term ]; then
    pid=$(timeout 5 xdotool getwindowpid "$wid") || fail "no process for the window"
    "$burst" click 200000 "${at[@]}" >/dev/null 2>&1 &
    burst_pid=$!
    sleep 0.3
    kill -0 "$burst_pid" 2>/dev/null || echo "note: the burst was over before the signal"
    kill -TERM "$pid"
    expect_exit 0
    kill "$burst_pid" 2>/dev/null
    echo "ok: SIGTERM during a burst ends the editor, exit code 0"
    exit 0
fi

kind=click events=10000
[ "$case_name" = keys ] && kind=ctrl-z
"$burst" "$kind" "$events" "${at[@]}" >/dev/null || fail "x_burst failed"
timeout 5 xdotool key Escape || fail "cannot press Esc"
expect_exit 0

count() { grep -cx "$1" "$work/session.txt"; }
if [ "$case_name" = clicks ]; then
    presses=$(count 'mouse 100 100 1') releases=$(count 'mouse 100 100 0')
    [ "$presses" = 5000 ] && [ "$releases" -ge 5000 ] ||
        fail "the recording holds $presses presses and $releases releases of 5000 clicks"
else
    undos=$(count 'key Ctrl+Z')
    [ "$undos" = 5000 ] || fail "the recording holds $undos Ctrl+Z of 5000"
fi
[ "$(tail -n2 "$work/session.txt" | head -n1)" = "key Esc" ] || fail "Esc is not the recording's last key"
echo "ok: a burst of $events $kind events all taken, then Esc"

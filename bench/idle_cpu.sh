#!/usr/bin/env bash
# How much of one CPU core the ulpa window uses while the user does nothing,
# under an X server of its own (Xvfb). Target: at most 2%.
#
#   bench/idle_cpu.sh [ULPA] [SECONDS]
#
# Measures two idle stretches: the mouse resting on the canvas, and the left
# button held down without moving (the editor repaints the same cell on every
# pass of its loop, which must not count as a change on the screen).
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../tests/xvfb.sh
source tests/xvfb.sh
# shellcheck source=cpu.sh
source bench/cpu.sh
ulpa=$(realpath "${1:-build/ulpa}")
seconds=${2:-10}
bench_needs "$ulpa"

start_xvfb "$work" || exit 1

(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout $((4 * seconds + 30)) "$ulpa" 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" || exit 1
pid=$(xdotool getwindowpid "$wid")

measure() {
    sleep 1  # let what the last move started settle
    cpu_during "$pid" sleep "$seconds"
    printf '%-34s %5.2f%% of one core (%d ticks in %.1f s)\n' "$1" "$cpu_share" "$cpu_ticks" "$cpu_seconds"
}

timeout 5 xdotool mousemove --window "$wid" --sync 600 500
measure "idle, mouse resting on the canvas:"
timeout 5 xdotool mousemove --window "$wid" --sync 620 520
timeout 5 xdotool mousedown 1
measure "idle, left button held still:"
timeout 5 xdotool mouseup 1
timeout 5 xdotool windowfocus --sync "$wid"
timeout 5 xdotool key Escape
wait "$app_pid"
echo "exit code $?"
app_pid=

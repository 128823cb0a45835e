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
ulpa=$(realpath "${1:-build/ulpa}")
seconds=${2:-10}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -x "$ulpa" ] || { echo "$ulpa not found: build first" >&2; exit 2; }


start_xvfb "$work" || exit 1

(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout $((4 * seconds + 30)) "$ulpa" 2>"$work/stderr") &
app_pid=$!
find_window ulpa || exit 1
pid=$(xdotool getwindowpid "$wid")
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
measure() {
    sleep 1  # let what the last move started settle
    local t0 c0 t1 c1
    t0=$(date +%s.%N) c0=$(cpu_ticks)
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(cpu_ticks)
    awk -v c=$((c1 - c0)) -v hz="$tick" -v t0="$t0" -v t1="$t1" -v what="$1" \
        'BEGIN { printf "%-34s %5.2f%% of one core (%d ticks in %.1f s)\n", what, 100 * c / hz / (t1 - t0), c, t1 - t0 }'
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

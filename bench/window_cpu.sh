#!/usr/bin/env bash
# What the ulpa window costs on a machine without a GPU, under an X server of
# its own (Xvfb), each figure the median of RUNS runs beside its goal:
#
#   - exec to the first frame that is not all black (goal <= 100 ms);
#   - CPU of a drag of SECONDS seconds across the canvas, one pointer move
#     every 10 ms with the button held, as XTest sends them (goal <= 10% of
#     one core);
#   - resident memory after the drag (goal <= 40 MB);
#   - idle, the mouse resting and the button held still (goal: 0.0%; the
#     target in bench/idle_cpu.sh is at most 2%);
#   - latency of a click: from the click on a swatch to the colour strip in
#     its colour (goal <= 50 ms, a few frames).
#
# Each figure three times in one run: as the window is, recording the session
# (ulpa --record) and with undo (ulpa --undo), with the ratio of each to the
# plain window (goal: 1.0, neither costs anything the user can notice; for
# undo's memory, whose history is taken at the start, at most 1.1).
#
#   bench/window_cpu.sh [BUILD_DIR] [SECONDS] [RUNS]
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../tests/xvfb.sh
source tests/xvfb.sh
# shellcheck source=cpu.sh
source bench/cpu.sh
build=$(realpath "${1:-build}")
seconds=${2:-10}
runs=${3:-3}
ulpa=$build/ulpa probe=$build/bench/first_frame
bench_needs "$ulpa" "$probe"

start_xvfb "$work" || exit 1
now() { date +%s%N; }

# One xdotool process sends the whole drag, so that starting a process per
# move neither delays the moves nor competes for the CPU: a zig-zag over the
# canvas (the picture at 2x, the window at X, Y on the screen), a move every 10 ms.
drag_args() {
    local i x y
    args=()
    for ((i = 0; i < seconds * 100; i++)); do
        x=$((X + 100 + (i * 7) % 1100)) y=$((Y + 120 + (i * 13) % 800))
        args+=(mousemove "$x" "$y" sleep 0.01)
    done
}
drag() { timeout $((seconds * 3 + 10)) xdotool mousedown 1 "${args[@]}" mouseup 1; }
rest() { sleep "$seconds"; }

declare -A figures
# Appends a run's figure: note NAME VALUE, for the current mode.
note() { figures[$mode.$1]+="$2 "; }
for ((run = 0; run < runs; run++)); do
  for mode in plain record undo; do
    record=()
    [ "$mode" = record ] && record=(--record "$work/session.txt")
    [ "$mode" = undo ] && record=(--undo)
    t0=$(now)
    (cd "$work" && SDL_AUDIODRIVER=dummy exec timeout $((6 * seconds + 60)) "$ulpa" "${record[@]}" 2>"$work/stderr") &
    app_pid=$!
    t1=$("$probe" 'ulpa.bas — ulpa' 10) || { echo "no frame from ulpa" >&2; exit 1; }
    note first "$(((t1 - t0) / 1000000))"
    find_window "$editor_title" >/dev/null || exit 1
    pid=$(xdotool getwindowpid "$wid")
    # A click on swatch 4 (screen 180, 20), watched on the strip above it.
    timeout 5 xdotool mousemove --window "$wid" --sync 360 40
    sleep 0.5
    "$probe" 'ulpa.bas — ulpa' 5 40 4 >"$work/changed" &
    probe_pid=$!
    sleep 0.3
    t0=$(now)
    timeout 5 xdotool click 1
    wait "$probe_pid" || { echo "the click showed nothing" >&2; exit 1; }
    note latency "$(awk -v a="$(cat "$work/changed")" -v b="$t0" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')"
    timeout 5 xdotool mousemove --window "$wid" --sync 600 500
    drag_args
    sleep 1
    cpu_during "$pid" drag
    note drag "$cpu_share"
    sleep 1
    note rss "$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
    [ -n "${ULPA_BENCH_SHOT:-}" ] && xwd -root -silent >"$ULPA_BENCH_SHOT"
    timeout 5 xdotool mousemove --window "$wid" --sync 610 510
    sleep 1
    cpu_during "$pid" rest
    note idle "$cpu_share"
    timeout 5 xdotool mousedown 1
    sleep 1
    cpu_during "$pid" rest
    note held "$cpu_share"
    timeout 5 xdotool mouseup 1
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
    timeout 5 xdotool windowfocus --sync "$wid"
    timeout 5 xdotool key Escape
    wait "$app_pid" || { echo "ulpa ended with $?" >&2; cat "$work/stderr" >&2; exit 1; }
    app_pid=
  done
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
all() { printf '%s ' "$@"; }
echo "ulpa window under Xvfb, median of $runs runs (each run's figure in brackets), as it is, recording and with undo"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print (b > 0 ? "inf" : "1.00") }'; }
# row LABEL NAME UNIT GOAL [UNDO_GOAL]: the figure plain, recording and with
# undo, the ratios to plain, the goal.
row() {
    local plain recorded undone
    # shellcheck disable=SC2086 # the figures are words
    plain=$(median ${figures[plain.$2]}) recorded=$(median ${figures[record.$2]}) undone=$(median ${figures[undo.$2]})
    printf '%-36s %7s %-2s recording %7s (x%s) undo %7s (x%s, goal x%s)   goal %-9s [%s/ %s/ %s]\n' "$1" "$plain" "$3" \
        "$recorded" "$(ratio "$plain" "$recorded")" "$undone" "$(ratio "$plain" "$undone")" "${5:-1.0}" "$4" \
        "${figures[plain.$2]}" "${figures[record.$2]}" "${figures[undo.$2]}"
}
row "exec to first non-blank frame:" first ms "<= 100 ms"
row "click to the colour on the screen:" latency ms "<= 50 ms"
row "drag, ${seconds} s, a move every 10 ms:" drag % "<= 10%"
row "resident memory after the drag:" rss MB "<= 40 MB" 1.1
row "idle, mouse resting:" idle % "0.0%"
row "idle, left button held still:" held % "0.0%"
echo "threads: $threads; recording's ratio goal 1.0 (it changes nothing the user notices)"

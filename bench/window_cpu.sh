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
#     target in bench/idle_cpu.sh is at most 2%).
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

declare -a first drag_cpu rss idle held
for ((run = 0; run < runs; run++)); do
    t0=$(now)
    (cd "$work" && SDL_AUDIODRIVER=dummy exec timeout $((6 * seconds + 60)) "$ulpa" 2>"$work/stderr") &
    app_pid=$!
    t1=$("$probe" ulpa 10) || { echo "no frame from ulpa" >&2; exit 1; }
    first+=("$(((t1 - t0) / 1000000))")
    find_window ulpa >/dev/null || exit 1
    pid=$(xdotool getwindowpid "$wid")
    timeout 5 xdotool mousemove --window "$wid" --sync 600 500
    drag_args
    sleep 1
    cpu_during "$pid" drag
    drag_cpu+=("$cpu_share")
    sleep 1
    rss+=("$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")")
    [ -n "${ULPA_BENCH_SHOT:-}" ] && xwd -root -silent >"$ULPA_BENCH_SHOT"
    timeout 5 xdotool mousemove --window "$wid" --sync 610 510
    sleep 1
    cpu_during "$pid" rest
    idle+=("$cpu_share")
    timeout 5 xdotool mousedown 1
    sleep 1
    cpu_during "$pid" rest
    held+=("$cpu_share")
    timeout 5 xdotool mouseup 1
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
    timeout 5 xdotool windowfocus --sync "$wid"
    timeout 5 xdotool key Escape
    wait "$app_pid" || { echo "ulpa ended with $?" >&2; cat "$work/stderr" >&2; exit 1; }
    app_pid=
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
all() { printf '%s ' "$@"; }
echo "ulpa window under Xvfb, median of $runs runs (each run's figure in brackets)"
printf '%-40s %8s ms   goal <= 100 ms   [%s]\n' "exec to first non-blank frame:" "$(median "${first[@]}")" "$(all "${first[@]}")"
printf '%-40s %8s %%    goal <= 10%%      [%s]\n' "drag, ${seconds} s, a move every 10 ms:" "$(median "${drag_cpu[@]}")" "$(all "${drag_cpu[@]}")"
printf '%-40s %8s MB   goal <= 40 MB    [%s]\n' "resident memory after the drag:" "$(median "${rss[@]}")" "$(all "${rss[@]}")"
printf '%-40s %8s %%    goal 0.0%%        [%s]\n' "idle, mouse resting:" "$(median "${idle[@]}")" "$(all "${idle[@]}")"
printf '%-40s %8s %%    goal 0.0%%        [%s]\n' "idle, left button held still:" "$(median "${held[@]}")" "$(all "${held[@]}")"
echo "threads: $threads"

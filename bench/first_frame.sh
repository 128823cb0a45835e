#!/usr/bin/env bash
# The window's start against the floor, under an X server of its own (Xvfb):
# exec to the first frame that is not all black, for ulpa and for a bare SDL
# window of the same size drawn the same way (bench/bare_window.cpp), taking
# turns RUNS times each in one run; prints both medians, their ratio and the
# goal (ulpa within 1.2 times the bare window).
#
#   bench/first_frame.sh [BUILD_DIR] [RUNS]
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../tests/xvfb.sh
source tests/xvfb.sh
# shellcheck source=cpu.sh
source bench/cpu.sh
build=$(realpath "${1:-build}")
runs=${2:-21}
ulpa=$build/ulpa probe=$build/bench/first_frame bare=$build/bench/bare_window
bench_needs "$ulpa" "$probe" "$bare"

start_xvfb "$work" || exit 1
keep_server_up

# start_to_frame NAME TITLE COMMAND...: one start, its figure appended to times[NAME].
declare -A times
start_to_frame() {
    local name=$1 title=$2 t0 t1 probe_pid
    shift 2
    # The probe is watching before the start: its own start (a connection to
    # the X server, some 25 ms) would otherwise hide as much of the program's.
    "$probe" "$title" 10 >"$work/frame" &
    probe_pid=$!
    sleep 0.2
    t0=$(now)
    (cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 30 "$@" >/dev/null 2>"$work/stderr") &
    app_pid=$!
    wait "$probe_pid" || { echo "no frame from $name" >&2; cat "$work/stderr" >&2; exit 1; }
    t1=$(cat "$work/frame")
    times[$name]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }') "
    kill -TERM "$app_pid"
    wait "$app_pid"
    app_pid=
}
for ((run = 0; run < runs; run++)); do
    start_to_frame ulpa 'ulpa.bas — ulpa' "$ulpa"
    start_to_frame bare 'bare window' "$bare" 'bare window'
done

# shellcheck disable=SC2086 # the figures are words
u=$(median ${times[ulpa]}) b=$(median ${times[bare]})
echo "exec to the first frame under Xvfb, median of $runs starts each, taking turns"
printf 'ulpa         %6s ms   [%s]\n' "$u" "${times[ulpa]}"
printf 'bare window  %6s ms   [%s]\n' "$b" "${times[bare]}"
awk -v u="$u" -v b="$b" 'BEGIN { printf "ratio        %6.2f     goal <= 1.20 %s\n", u / b, (u / b <= 1.2 ? "(met)" : "(NOT met)") }'

#!/usr/bin/env bash
# A burst of input into the ulpa window, under an X server of its own (Xvfb),
# beside the floor: a bare SDL window (bench/bare_window.cpp) taking the same
# burst. Each burst is COUNT events sent through XTest as fast as the server
# takes them (tests/window/x_burst.cpp), then Esc, which ends both programs
# once they have taken everything before it. For each kind of event:
#
#   - CPU of the run (less a run without the burst) and its ratio to the
#     floor's (goal <= 2.0; the bare window is stopped after 60 s);
#   - wall time from the burst's start to the program's end (all taken);
#   - peak resident memory (goal <= 40 MB, as for a drag);
#   - linearity: CPU per event at COUNT against a quarter of it (goal <= 1.5:
#     a burst takes time linear in its size; it was quadratic);
#
# and the time from a SIGTERM sent during a burst of clicks to the end of
# the editor (goal <= 1000 ms).
#
#   bench/input_burst.sh [BUILD_DIR] [COUNT]
#
# ULPA_BURST_KINDS="click key" (say) measures only those kinds.
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../tests/xvfb.sh
source tests/xvfb.sh
# shellcheck source=cpu.sh
source bench/cpu.sh
build=$(realpath "${1:-build}")
count=${2:-200000}
ulpa=$build/ulpa bare=$build/bench/bare_window burst=$build/tests/x_burst
bench_needs "$ulpa" "$bare" "$burst"
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is not installed" >&2; exit 2; }

start_xvfb "$work" || exit 1
keep_server_up

# run PROGRAM KIND N [ARGS...]: one burst of N events of KIND into PROGRAM
# (ulpa or bare), ended by Esc; sets cpu (s, user and system), wall (s, from
# the burst's start to the program's end), rss (peak, MB) and, for the bare
# window, taken (its count of buttons and keys). The bare window is stopped
# after LIMIT seconds: cpu is then ">LIMIT".
limit=60
run() {
    local program=$1 kind=$2 n=$3 title t0 t1 rc
    shift 3
    local command=(timeout 600 "$ulpa" "$@")
    title=$editor_title
    [ "$program" = bare ] && command=(timeout -k 2 "$limit" "$bare" 'bare window') title='bare window'
    (cd "$work" && SDL_AUDIODRIVER=dummy exec /usr/bin/time -o "$work/time" -f '%U %S %e %M' \
        "${command[@]}" >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    find_window "$title" >/dev/null || { cat "$work/stderr" >&2; exit 1; }
    t0=$(now)
    "$burst" "$kind" "$n" $((X + 200)) $((Y + 200)) >/dev/null || exit 1
    timeout 5 xdotool key Escape
    wait "$app_pid"
    rc=$?
    t1=$(now)
    app_pid=
    # A program stopped by its limit has its status on a line of its own first.
    read -r cpu wall rss < <(tail -n1 "$work/time" | awk -v w=$((t1 - t0)) '{ printf "%.2f %.2f %.1f\n", $1 + $2, w / 1e9, $4 / 1024 }')
    taken=$(cat "$work/stdout")
    if [ "$program" = bare ] && { [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; }; then
        cpu=">$limit" rss=- taken="not all within $limit s"
    elif [ "$rc" -ne 0 ]; then
        echo "$program ended with $rc" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0 && b !~ />/) printf "%.2f", a / b; else print "-" }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
echo "a burst of $count events through XTest, then Esc, under Xvfb; ulpa beside a bare SDL window"
echo "(CPU of the run less that of a run with no burst; wall time from the burst's start to the program's end)"
printf '%-7s %27s   %27s   %s\n' kind "ulpa: CPU   wall  peak RSS" "bare: CPU   wall  peak RSS" "CPU ratio; linearity"
for kind in ${ULPA_BURST_KINDS:-click ctrl-z key move}; do
    args=()
    [ "$kind" = ctrl-z ] && args=(--undo)
    run ulpa "$kind" 0 "${args[@]}"
    idle=$cpu
    run ulpa "$kind" $((count / 4)) "${args[@]}"
    quarter=$(minus "$cpu" "$idle")
    run ulpa "$kind" "$count" "${args[@]}"
    u_cpu=$(minus "$cpu" "$idle") u_wall=$wall u_rss=$rss
    run bare "$kind" 0
    idle=$cpu
    run bare "$kind" "$count"
    [[ $cpu = \>* ]] || cpu=$(minus "$cpu" "$idle")
    printf '%-7s %9ss %6ss %7s MB   %9ss %6ss %7s MB   %5s; %s\n' "$kind" "$u_cpu" "$u_wall" "$u_rss" \
        "$cpu" "$wall" "$rss" "$(ratio "$u_cpu" "$cpu")" "$(ratio "$u_cpu" "$(awk -v q="$quarter" 'BEGIN { print 4 * q }')")"
    echo "        (the bare window took $taken)"
done
echo "goals: peak RSS <= 40 MB; CPU ratio to the bare window <= 2.0; linearity (CPU per event at $count"
echo "over that at $((count / 4))) <= 1.5"

# SIGTERM a fifth of a second into a burst of clicks.
(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 600 "$ulpa" >/dev/null 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" >/dev/null || exit 1
pid=$(xdotool getwindowpid "$wid")
"$burst" click "$count" $((X + 200)) $((Y + 200)) >/dev/null 2>&1 &
sleep 0.2
t0=$(now)
kill -TERM "$pid"
wait "$app_pid"
rc=$?
t1=$(now)
app_pid=
printf 'SIGTERM during a burst of clicks to the end: %s ms (exit code %s), goal <= 1000 ms\n' $(((t1 - t0) / 1000000)) "$rc"

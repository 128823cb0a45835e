#!/usr/bin/env bash
# What the ulpa window costs on a machine without a GPU, under an X server of
# its own (Xvfb), each figure the median of RUNS runs beside its goal:
#
#   - exec to the first frame that is not all black (goal <= 100 ms);
#   - CPU of a drag of SECONDS seconds across the canvas, one pointer move
#     every 10 ms with the button held, as XTest sends them (goal <= 10% of
#     one core);
#   - resident memory after the drag (goal <= 40 MB);
#   - CPU of SECONDS seconds of clicks on the canvas, one every 100 ms, each
#     a stroke of its own (goal <= 10%), for the plain window and the
#     recovery;
#   - idle, the mouse resting and the button held still (goal: 0.0%; the
#     target in bench/idle_cpu.sh is at most 2%);
#   - latency of a click: from the click on a swatch to the colour strip in
#     its colour (goal <= 50 ms, a few frames).
#
# Each figure six times in one run: the plain window (ulpa --no-recovery; so
# are the others but the recovery's, each addition alone), the window as it
# starts by default, keeping a recovery of the unsaved picture, recording the
# session (ulpa --record) and with undo (ulpa --undo), with the ratio of each
# to the plain window (goal: 1.0, none costs anything the user can notice;
# for the recovery's CPU at most 1.5; for undo's memory, whose history is
# taken at the start, at most 1.1); and, once
# it has started, in a window as a maximised one on 1366 x 768 is (1366 x 741:
# the screen at the scale that fills it, its pixels uneven) and with the grid
# at 2x (ulpa --grid, the window 1600 x 1100), each with its ratio to the
# plain window and the goals above (what the first frame shows does not
# change: both start as the plain window does). With the recovery, the
# writes of its file are counted in each stretch (goal: one at the drag's
# end, at most two a second of clicks, none while idle).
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

# The picture in the window, as the mode lays it out: its top-left window
# pixel, the window pixels of the screen's own pixels (pw x ph), and the
# grid's lines. at SX SY sets wx, wy: the first window pixel of screen pixel
# (SX, SY).
lay_out() {
    lines=0
    case $mode in
        fill) px=189 py=0 pw=988 ph=741 ;;
        grid) px=128 py=48 pw=1280 ph=960 lines=1 ;;
        *) px=0 py=0 pw=1280 ph=960 ;;
    esac
}
at() {
    local sx=$1 sy=$2 before_x=0 before_y=0
    if [ "$lines" = 1 ]; then
        before_x=$((sx / 10 > 63 ? 63 : sx / 10))
        ((sy > 40)) && before_y=$(((sy - 40) / 10 > 43 ? 43 : (sy - 40) / 10))
    fi
    wx=$((px + (sx * pw + 639) / 640 + before_x)) wy=$((py + (sy * ph + 479) / 480 + before_y))
}
# One xdotool process sends the whole drag, so that starting a process per
# move neither delays the moves nor competes for the CPU: a zig-zag over the
# canvas (the window at X, Y on the screen), a move every 10 ms.
drag_args() {
    local i
    args=()
    for ((i = 0; i < seconds * 100; i++)); do
        at $(((100 + (i * 7) % 1100) / 2)) $(((120 + (i * 13) % 800) / 2))
        args+=(mousemove $((X + wx)) $((Y + wy)) sleep 0.01)
    done
}
move_to() { at "$1" "$2"; timeout 5 xdotool mousemove --window "$wid" --sync "$wx" "$wy"; }
drag() { timeout $((seconds * 3 + 10)) xdotool mousedown 1 "${args[@]}" mouseup 1; }
# A click every 100 ms over the canvas, each on another cell.
click_args() {
    local i
    clicks=()
    for ((i = 0; i < seconds * 10; i++)); do
        at $(((100 + (i * 37) % 1100) / 2)) $(((120 + (i * 23) % 800) / 2))
        clicks+=(mousemove $((X + wx)) $((Y + wy)) click 1 sleep 0.1)
    done
}
click_on() { timeout $((seconds * 3 + 10)) xdotool "${clicks[@]}"; }
rest() { sleep "$seconds"; }

# The recovery is replaced whole at each write, under a new inode:
# watch_writes OUT notes each new one in OUT, every 20 ms, until killed.
watch_writes() {
    local last i
    last=$(stat -c %i "$XDG_STATE_HOME"/ulpa/ulpa.bas.*.bas 2>/dev/null)
    while :; do
        i=$(stat -c %i "$XDG_STATE_HOME"/ulpa/ulpa.bas.*.bas 2>/dev/null) && [ "$i" != "$last" ] &&
            { echo "$i" >>"$1"; last=$i; }
        sleep 0.02
    done
}
# counted NAME COMMAND...: runs the command and a second after it, noting
# the recovery's writes meanwhile as NAME.
counted() {
    local name=$1 watcher
    shift
    : >"$work/writes"
    watch_writes "$work/writes" &
    watcher=$!
    "$@"
    sleep 1
    kill "$watcher"
    wait "$watcher" 2>/dev/null
    note "writes_$name" "$(wc -l <"$work/writes")"
}

declare -A figures
# Appends a run's figure: note NAME VALUE, for the current mode.
note() { figures[$mode.$1]+="$2 "; }
for ((run = 0; run < runs; run++)); do
  for mode in plain recovery record undo fill grid; do
    record=(--no-recovery)
    [ "$mode" = recovery ] && record=()
    [ "$mode" = record ] && record=(--no-recovery --record "$work/session.txt")
    [ "$mode" = undo ] && record=(--no-recovery --undo)
    [ "$mode" = grid ] && record=(--no-recovery --grid)
    rm -rf "$XDG_STATE_HOME"
    lay_out
    t0=$(now)
    (cd "$work" && SDL_AUDIODRIVER=dummy exec timeout $((6 * seconds + 60)) "$ulpa" "${record[@]}" 2>"$work/stderr") &
    app_pid=$!
    t1=$("$probe" 'ulpa.bas — ulpa' 10) || { echo "no frame from ulpa" >&2; exit 1; }
    note first "$(((t1 - t0) / 1000000))"
    find_window "$editor_title" >/dev/null || exit 1
    pid=$(xdotool getwindowpid "$wid")
    case $mode in
        fill) timeout 5 xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1366 741 ;;
        grid) timeout 5 xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1600 1100 ;;
    esac
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
    # A click on swatch 4 (screen 180, 20), watched on the strip above it.
    move_to 180 20
    sleep 0.5
    at 20 2
    "$probe" 'ulpa.bas — ulpa' 5 "$wx" "$wy" >"$work/changed" &
    probe_pid=$!
    sleep 0.3
    t0=$(now)
    timeout 5 xdotool click 1
    wait "$probe_pid" || { echo "the click showed nothing" >&2; exit 1; }
    note latency "$(awk -v a="$(cat "$work/changed")" -v b="$t0" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')"
    move_to 300 250
    drag_args
    sleep 1
    counted drag cpu_during "$pid" drag
    note drag "$cpu_share"
    note rss "$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
    [ -n "${ULPA_BENCH_SHOT:-}" ] && xwd -root -silent >"$ULPA_BENCH_SHOT"
    if [ "$mode" = plain ] || [ "$mode" = recovery ]; then
        click_args
        counted clicks cpu_during "$pid" click_on
        note clicks "$cpu_share"
        note clicks_s "$cpu_seconds"  # xdotool takes longer than the sleeps
    fi
    move_to 305 255
    sleep 1
    counted idle cpu_during "$pid" rest
    note idle "$cpu_share"
    timeout 5 xdotool mousedown 1
    sleep 1
    counted held cpu_during "$pid" rest
    note held "$cpu_share"
    timeout 5 xdotool mouseup 1
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
    timeout 5 xdotool windowfocus --sync "$wid"
    timeout 5 xdotool key Escape
    wait "$app_pid" || { echo "ulpa ended with $?" >&2; cat "$work/stderr" >&2; exit 1; }
    app_pid=
  done
done

all() { printf '%s ' "$@"; }
echo "ulpa window under Xvfb, median of $runs runs (each run's figure in brackets): plain (--no-recovery), keeping a"
echo "recovery (as it starts), recording, with undo, maximised on 1366 x 768 (1366 x 741, the filling scale) and with the"
echo "grid (1600 x 1100, 2x and its lines)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print (b > 0 ? "inf" : "1.00") }'; }
# row LABEL NAME UNIT GOAL [UNDO_GOAL [RECOVERY_GOAL]]: the figure plain,
# keeping a recovery, recording, with undo, maximised and with the grid, the
# ratios to plain, the goal (the maximised window and the grid are held to
# the plain window's).
row() {
    local plain kept recorded undone filled gridded
    # shellcheck disable=SC2086 # the figures are words
    plain=$(median ${figures[plain.$2]}) kept=$(median ${figures[recovery.$2]})
    # shellcheck disable=SC2086
    recorded=$(median ${figures[record.$2]}) undone=$(median ${figures[undo.$2]})
    # shellcheck disable=SC2086
    filled=$(median ${figures[fill.$2]}) gridded=$(median ${figures[grid.$2]})
    printf '%-36s %7s %-2s recovery %7s (x%s, goal x%s) recording %7s (x%s) undo %7s (x%s, goal x%s) maximised %7s (x%s) grid %7s (x%s)   goal %-9s [%s/ %s/ %s/ %s/ %s/ %s]\n' \
        "$1" "$plain" "$3" "$kept" "$(ratio "$plain" "$kept")" "${6:-1.0}" "$recorded" "$(ratio "$plain" "$recorded")" \
        "$undone" "$(ratio "$plain" "$undone")" "${5:-1.0}" \
        "$filled" "$(ratio "$plain" "$filled")" "$gridded" "$(ratio "$plain" "$gridded")" "$4" \
        "${figures[plain.$2]}" "${figures[recovery.$2]}" "${figures[record.$2]}" "${figures[undo.$2]}" \
        "${figures[fill.$2]}" "${figures[grid.$2]}"
}
row "exec to first non-blank frame:" first ms "<= 100 ms"
row "click to the colour on the screen:" latency ms "<= 50 ms"
row "drag, ${seconds} s, a move every 10 ms:" drag % "<= 10%" 1.0 1.5
row "resident memory after the drag:" rss MB "<= 40 MB" 1.1
row "idle, mouse resting:" idle % "0.0%"
row "idle, left button held still:" held % "0.0%"
# The clicks, the plain window beside the recovery only.
# shellcheck disable=SC2086
plain=$(median ${figures[plain.clicks]}) kept=$(median ${figures[recovery.clicks]})
printf '%-36s %7s %%  recovery %7s (x%s, goal x1.5)   goal <= 10%%    [%s/ %s]\n' \
    "clicks, ${seconds} s, one every 100 ms:" "$plain" "$kept" "$(ratio "$plain" "$kept")" \
    "${figures[plain.clicks]}" "${figures[recovery.clicks]}"
# writes LABEL NAME GOAL: the recovery's writes in a stretch, the plain
# window's beside them.
writes() {
    # shellcheck disable=SC2086
    printf '%-36s %7s    (plain %s)   goal %-9s [%s]\n' "$1" "$(median ${figures[recovery.writes_$2]})" \
        "$(median ${figures[plain.writes_$2]})" "$3" "${figures[recovery.writes_$2]}"
}
writes "recovery writes, the drag:" drag "1 (its end)"
# Half a second apart at most, over the clicks and the second after them.
# shellcheck disable=SC2086
clicks_s=$(median ${figures[recovery.clicks_s]}) clicks_n=$(median ${figures[recovery.writes_clicks]})
printf '%-36s %7s    in %s s, %s a second (plain %s)   goal <= 2 a second [%s]\n' "recovery writes, the clicks:" \
    "$clicks_n" "$clicks_s" "$(awk -v n="$clicks_n" -v t="$clicks_s" 'BEGIN { printf "%.2f", n / (t + 1) }')" \
    "$(median ${figures[plain.writes_clicks]})" "${figures[recovery.writes_clicks]}"
writes "recovery writes, idle:" idle 0
writes "recovery writes, button held still:" held 0
echo "threads: $threads; recording's ratio goal 1.0 (it changes nothing the user notices)"

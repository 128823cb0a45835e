#!/usr/bin/env bash
# The real ulpa window against ulpa-sim on the same input: a paint, a pick
# from the palette and one from the picture, a drag, an export, a last move.
# The window's picture, read back from the X server, must equal the
# simulator's shot pixel for pixel at the window's scale, so that showing
# only the changed parts never leaves a stale pixel behind; both exports must
# be the same file.
#
#   same_as_sim.sh ULPA ULPA_SIM XWD_PROBE SHOT_COMPARE OUTDIR
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

ulpa=$1 sim=$2 probe=$3 compare=$4 outdir=$5 program=ulpa
skip_without Xvfb xdotool xwd
mkdir -p "$work/window" "$work/sim" "$outdir"

start_xvfb "$work" || fail "no X server"
(cd "$work/window" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" || fail "the ulpa window did not come up as expected"

# Each step goes to the window (screen pixels at 2x) and into the script.
script=
buttons=0 x=0 y=0
sample() { script+="mouse $x $y $buttons"$'\n'"pass 2"$'\n'; }
move() {
    x=$1 y=$2
    timeout 5 xdotool mousemove --window "$wid" --sync $((2 * x)) $((2 * y)) || fail "mouse move to $x $y failed"
    sample
}
press() {
    timeout 5 xdotool mousedown "$1" || fail "mousedown $1 failed"
    buttons=$((buttons | $2))
    sample
}
release() {
    timeout 5 xdotool mouseup "$1" || fail "mouseup $1 failed"
    buttons=$((buttons & ~$2))
    sample
}
click() { move "$1" "$2"; press 1 1; release 1 1; }

click 180 20                     # colour 4 from the palette
click 100 100                    # paints one cell
click 100 20                     # colour 2
move 104 103; press 3 2; release 3 2   # the right button picks 4 from the picture
move 200 200; press 1 1          # a drag in colour 4, one move at a time
for i in $(seq 1 20); do move $((200 + 10 * i)) $((200 + 5 * i)); done
release 1 1
move 320 240

# The export: its prompt, the number, Enter (the strip red since the pick).
save_from_red_strip "$probe" "$X" "$Y" 5
script+=$'key s\npass\ntype 5\nkey Enter\npass 3\n'
for _ in $(seq 50); do [ -s "$work/window/ulpa.bas" ] && break; sleep 0.1; done
[ -s "$work/window/ulpa.bas" ] || fail "the window's export wrote no ulpa.bas"
sleep 0.3
move 450 351
script+=$'shot sim.png\nkey Esc\npass\n'

printf '%s' "$script" >"$work/sim/script.txt"
(cd "$work/sim" && timeout 20 "$sim" script.txt >/dev/null) || fail "ulpa-sim failed on the same input"

# The window shows the last change within a frame; allow for a slow machine.
same=
for _ in $(seq 30); do
    shot
    "$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$work/window.png" >/dev/null || fail "cannot read the screenshot"
    if result=$("$compare" "$work/window.png" "$work/sim/sim.png"); then same=1; break; fi
    sleep 0.1
done
if [ -z "$same" ]; then
    cp "$work/window.png" "$outdir/same_as_sim_window.png"
    cp "$work/sim/sim.png" "$outdir/same_as_sim_sim.png"
    fail "the window differs from ulpa-sim's shot: $result (see $outdir/same_as_sim_*.png)"
fi
cmp -s "$work/window/ulpa.bas" "$work/sim/ulpa.bas" || fail "the window's export differs from ulpa-sim's"

timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0
echo "ok: after paint, picks, drag, export and a move the window equals ulpa-sim's shot pixel for pixel"

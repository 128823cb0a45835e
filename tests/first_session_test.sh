#!/usr/bin/env bash
# The README's first session, as a newcomer follows it, on a fresh clone of
# this checkout's last commit, with the packages already there, under an X
# server of its own:
#   1. `./build.sh run` builds the four programs (and not the tests) and opens
#      the editor's window;
#   2. paint with the left button, click a swatch for another colour;
#   3. S, 5, Enter: ulpa.bas is written in the clone;
#   4. Esc ends the editor, exit code 0;
#   5. `./build/ulpa-view ulpa.bas` shows it: --check takes it, --png draws it.
# The ulpa.bas must be byte for byte the one ulpa-sim saves for the same input.
# Then `./build.sh run` again without a display: nothing to build, and the
# editor ends as the README says, with the failure report and exit code 255.
#
#   first_session_test.sh XWD_PROBE
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=xvfb.sh
source "$src/tests/xvfb.sh"
probe=$1 program="./build.sh run"
skip_without Xvfb xdotool xwd git

if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "first session: follows the last commit; the uncommitted changes are not in it"
fi
clone=$work/ulpa
git clone -q "$src" "$clone" || fail "cannot clone $src"

start_xvfb "$work" || fail "no X server"
(cd "$clone" && SDL_AUDIODRIVER=dummy exec timeout 1200 ./build.sh run </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
# Step 1: the build comes first, however long it takes on this machine.
while ! timeout 5 xdotool search --onlyvisible --name "^$editor_title\$" >/dev/null 2>&1; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stdout"; fail "./build.sh run ended before a window opened"; }
    sleep 1
done
find_window "$editor_title" || fail "the editor's window did not come up as expected"
grep -q '^Installing' "$work/stdout" && fail "./build.sh run installed packages: $(grep '^Installing' "$work/stdout")"
for built in ulpa ulpa-sim ulpa-view ulpa-convert; do
    [ -x "$clone/build/$built" ] || fail "./build.sh run did not build $built"
done
[ -e "$clone/build/tests/ulpa_tests" ] && fail "./build.sh run built the tests too"

# Each step goes to the window (screen pixels at 2x) and into a script for
# ulpa-sim.
script=
sample() { script+="mouse $1 $2 $3"$'\n'"pass 2"$'\n'; }
click() {
    timeout 5 xdotool mousemove --window "$wid" --sync $((2 * $1)) $((2 * $2)) || fail "mouse move to $1 $2 failed"
    sample "$1" "$2" 0
    timeout 5 xdotool mousedown 1 || fail "mousedown failed"
    sample "$1" "$2" 1
    timeout 5 xdotool mouseup 1 || fail "mouseup failed"
    sample "$1" "$2" 0
}
# Step 2: green from the bar, a cell; then red, three more.
click 100 20
click 305 255
click 165 20
click 105 105
click 115 105
click 125 115
# Step 3, the number once the editor asks for it (it throws away the keys
# typed before), the question over the strip that is red since the pick.
save_from_red_strip "$probe" "$X" "$Y" 5
script+=$'key s\npass\ntype 5\nkey Enter\npass 3\n'
# The file is in place a moment before the line that says so.
for _ in $(seq 100); do grep -q '^ulpa: saved ' "$work/stderr" && break; sleep 0.1; done
grep -q '^ulpa: saved ' "$work/stderr" || fail "no word of the save on standard error"
[ -s "$clone/ulpa.bas" ] || fail "S, 5, Enter wrote no ulpa.bas in the clone"
# Step 4.
timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0

# Step 5, as the README types it.
(cd "$clone" && ./build/ulpa-view --check ulpa.bas) || fail "ulpa-view --check refused the saved picture"
(cd "$clone" && ./build/ulpa-view --png view.png ulpa.bas) || fail "ulpa-view --png failed on the saved picture"
[ -s "$clone/view.png" ] || fail "ulpa-view --png wrote nothing"

mkdir "$work/sim"
printf '%s' "$script"$'key Esc\npass\n' >"$work/sim/script.txt"
(cd "$work/sim" && timeout 20 "$clone/build/ulpa-sim" script.txt >/dev/null) || fail "ulpa-sim failed on the same input"
cmp "$clone/ulpa.bas" "$work/sim/ulpa.bas" || fail "the window saved another picture than ulpa-sim for the same input"

# Once more without a display: nothing to build, and the README's ending.
rc=0
(cd "$clone" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 60 ./build.sh run </dev/null >"$work/stdout" 2>"$work/stderr") || rc=$?
[ "$rc" -eq 255 ] || fail "./build.sh run without a display: exit code $rc, expected 255"
grep -q 'no work to do' "$work/stdout" || fail "./build.sh run on the built tree built again: $(cat "$work/stdout")"
grep -q 'no display' "$work/stderr" || fail "without a display, nothing says so"
echo "ok: the README's first session, from a fresh clone to ulpa-view"

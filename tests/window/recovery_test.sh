#!/usr/bin/env bash
# The recovery of a picture that was never saved, in the real window under an
# X server of its own.
#
#   recovery_test.sh CASE ULPA XWD_PROBE X_CLOSE
#
# Every CASE starts `ulpa cat.bas` on a saved picture (one yellow cell) and
# paints three strokes (a red cell, a blue line, the yellow cell black).
# Then it ends:
#   esc    with Esc                               exit code 0
#   close  with the window's close button         exit code 0
#   term   with SIGTERM, hup with SIGHUP, int with SIGINT
#                                                 exit code 0, as the close button
#   lost   with the X server killed               exit code 255
#   kill   with SIGKILL, once a second has passed since the strokes
# Each end but the kill says on standard error, in one line, that the picture
# was not saved and how to bring it back; after the kill, `ulpa cat.bas`
# says so itself, on standard error and in the title, and opens cat.bas as
# it is, leaving the recovery alone. Then `ulpa --recover cat.bas` shows all
# three strokes, marked unsaved; its save writes what a save before the end
# would have written, and leaves no recovery.
#   saved  the strokes saved before Esc: no recovery is left, nothing is said
#   clean  nothing painted before Esc: nothing is written, not even the folder
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
# shellcheck source=../picture_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../picture_program.sh"

case_name=$1 ulpa=$2 probe=$3 x_close=$4 program=ulpa
skip_without Xvfb xdotool xwd
start_xvfb "$work" || fail "no X server"
mkdir "$work/run"
run=$(cd "$work/run" && pwd -P)
states=$XDG_STATE_HOME/ulpa

# The file as it was saved: black but for cell (3, 2) in yellow.
saved_cell() {
    code=00
    [ "$1" = 2 ] && [ "$2" = 3 ] && code=14
}
# The picture after the three strokes.
painted_cell() {
    code=00
    [ "$1" = 6 ] && [ "$2" = 10 ] && code=04
    [ "$1" = 20 ] && [ "$2" -ge 5 ] && [ "$2" -le 9 ] && code=01
}
picture_program 10 saved_cell >"$work/run/cat.bas"
picture_program 5 painted_cell >"$work/expected.bas"

# start NAME ARGS...: ulpa in the run folder, its window found by NAME (a
# regular expression); sets app_pid (the timeout around it) and pid (ulpa's).
start() {
    local name=$1
    shift
    (cd "$work/run" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" "$@" </dev/null >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    find_window "$name" || fail "the ulpa window did not come up as expected"
    pid=$(timeout 5 xdotool getwindowpid "$wid") || fail "no process for the window"
}
# Window pixels are screen pixels at 2x.
to() { timeout 5 xdotool mousemove --window "$wid" --sync $((2 * $1)) $((2 * $2)) || fail "mouse move to $1 $2 failed"; }
click() { to "$1" "$2"; timeout 5 xdotool click 1 || fail "click failed"; }
# The colours in a rectangle given in screen pixels, after a fresh screenshot.
colours() { shot; "$probe" "$work/shot.xwd" $((X + 2 * $1)) $((Y + 2 * $2)) $((2 * $3)) $((2 * $4)); }
expect_all() {
    local want="$5 $((4 * $3 * $4))" got=
    for _ in $(seq 50); do
        got=$(colours "$1" "$2" "$3" "$4") || fail "cannot read the screenshot"
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$6: screen ($1, $2) size $3 x $4 holds $(echo "$got" | head -n3 | tr '\n' ' ')"
}
recoveries() { find "$states" -name '*.bas' 2>/dev/null | wc -l; }
notice="ulpa: the picture was not saved to $run/cat.bas; ulpa --recover $run/cat.bas brings it back"

start 'cat\.bas .*ulpa' cat.bas
expect_title 'cat\.bas — ulpa' "at the start"
click 180 20       # red
click 105 105      # cell (10, 6): written at once
expect_title '\*cat\.bas — ulpa' "after a stroke"
# The next two strokes within the half second after it: they wait to be
# written, and the end writes them, unless time passes first. Esc follows
# them in the same stream of input; the other ends come once the screen
# shows the last stroke (a closed window takes no more input).
moves=(mousemove --window "$wid" --sync 120 40 click 1             # blue
       mousemove --window "$wid" --sync 110 490 mousedown 1)
for x in 130 150 170 190; do moves+=(mousemove --window "$wid" --sync "$x" 490); done
moves+=(mouseup 1
        mousemove --window "$wid" --sync 40 40 click 1             # black
        mousemove --window "$wid" --sync 70 130 click 1)           # the saved yellow cell (3, 2)
[ "$case_name" = esc ] && moves+=(key Escape)
timeout 10 xdotool "${moves[@]}" || fail "xdotool failed"
[ "$case_name" = esc ] || expect_all 30 60 5 5 000000 "the last stroke is not on the screen"

case $case_name in
    saved | clean)
        if [ "$case_name" = saved ]; then
            timeout 5 xdotool key --delay 60 s 5 Return || fail "xdotool key failed"
            expect_title 'cat\.bas — saved [0-2][0-9]:[0-5][0-9], point size 5 — ulpa' "after the save"
        fi
        ;;
esac
if [ "$case_name" = clean ]; then
    # Start again, and end without a change.
    timeout 5 xdotool key Escape || fail "key Escape failed"
    expect_exit 0
    rm -rf "$XDG_STATE_HOME"
    start 'cat\.bas .*ulpa' cat.bas
    click 180 20
    to 300 300
    timeout 5 xdotool key Escape || fail "key Escape failed"
    expect_exit 0
    [ ! -e "$XDG_STATE_HOME" ] || fail "an end with nothing unsaved wrote $(find "$XDG_STATE_HOME")"
    [ ! -s "$work/stderr" ] || fail "an end with nothing unsaved said: $(cat "$work/stderr")"
    echo "ok: an end with nothing unsaved writes nothing and says nothing"
    exit 0
fi
if [ "$case_name" = saved ]; then
    timeout 5 xdotool key Escape || fail "key Escape failed"
    expect_exit 0
    cmp -s "$work/run/cat.bas" "$work/expected.bas" || fail "the save did not write the strokes"
    [ "$(recoveries)" = 0 ] && [ -z "$(ls -A "$states")" ] || fail "a recovery is left after the save: $(ls -A "$states")"
    ! grep -q 'not saved' "$work/stderr" || fail "a saved picture was said to be unsaved: $(cat "$work/stderr")"
    echo "ok: after a save no recovery is left"
    exit 0
fi

case $case_name in
    esc) status=0 ;;
    close) timeout 5 "$x_close" "$wid" || fail "cannot send the close request"; status=0 ;;
    term) kill -TERM "$pid"; status=0 ;;
    hup) kill -HUP "$pid"; status=0 ;;
    int) kill -INT "$pid"; status=0 ;;
    lost)
        kill "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        status=255 ;;
    kill)
        # The strokes' second has passed: what they painted is on the disk.
        sleep 1.5
        kill -KILL "$pid"
        status=$((128 + 9)) ;;
    *) fail "unknown case $case_name" ;;
esac
expect_exit "$status"
[ "$case_name" = lost ] && { start_xvfb "$work" || fail "no second X server"; }
[ "$(recoveries)" = 1 ] || fail "$(recoveries) recoveries after the end ($case_name), expected 1"
recovery=$(find "$states" -name '*.bas')
[ "$(stat -c %a "$recovery")" = 600 ] && [ "$(stat -c %a "$states")" = 700 ] ||
    fail "the recovery is not its owner's alone: $(stat -c '%a %n' "$states" "$recovery")"
cmp -s "$work/run/cat.bas" <(picture_program 10 saved_cell) || fail "cat.bas changed without a save"
if [ "$case_name" = kill ]; then
    # Nothing could be said at the kill: the next start says it.
    before=$(stat -c '%i %Y' "$recovery")
    start 'cat\.bas .*ulpa' cat.bas
    expect_title 'cat\.bas — recovery from [0-2][0-9]:[0-5][0-9] — ulpa' "with a recovery newer than the file"
    grep -qE "^ulpa: a recovery of $run/cat.bas from [0-2][0-9]:[0-5][0-9] holds changes that were never saved: ulpa --recover $run/cat.bas brings it back" "$work/stderr" ||
        fail "the start did not say that a recovery is there"
    expect_all 30 60 10 10 FFFF55 "cat.bas is not opened as it is"
    timeout 5 xdotool key Escape || fail "key Escape failed"
    expect_exit 0
    [ "$(stat -c '%i %Y' "$recovery")" = "$before" ] || fail "an end without a change touched the recovery"
else
    grep -qxF "$notice" "$work/stderr" || fail "no line '$notice' on standard error"
    [ "$(grep -c 'not saved' "$work/stderr")" = 1 ] || fail "the end was told more than once"
fi

start '\*cat\.bas .*ulpa' --recover cat.bas
expect_title '\*cat\.bas — ulpa' "brought back"
expect_all 100 100 10 10 AA0000 "the red stroke is not brought back"
expect_all 50 240 50 10 0000AA "the blue stroke is not brought back"
expect_all 30 60 10 10 000000 "the black stroke over the saved cell is not brought back"
expect_all 0 40 640 60 000000 "the picture above the red cell is not black"
timeout 5 xdotool key --delay 60 s 5 Return || fail "xdotool key failed"
expect_title 'cat\.bas — saved [0-2][0-9]:[0-5][0-9], point size 5 — ulpa' "after the save"
timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0
cmp -s "$work/run/cat.bas" "$work/expected.bas" || fail "the save after the recovery differs from a save before the end"
[ "$(recoveries)" = 0 ] || fail "a recovery is left after the save"
! grep -q 'not saved' "$work/stderr" || fail "the saved picture was said to be unsaved"
echo "ok: after the end ($case_name) ulpa --recover brings back every stroke, and its save is the save before the end"

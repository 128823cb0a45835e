#!/usr/bin/env bash
# A session recorded in the real window (ulpa --record) and replayed by
# ulpa-sim must end the same: the window's last screen, read back from the X
# server, equal to the replay's final screen pixel for pixel, and the two
# exports the same file byte for byte.
#
#   record_test.sh CASE ULPA ULPA_SIM XWD_PROBE SHOT_COMPARE OUTDIR
#
# CASE is one of
#   session  paint, a pick from the palette and one from the picture, a drag,
#            a rejected answer at the prompt, an export, a last move, Esc
#   open     the same on a saved picture whose name has a blank and a
#            backslash, saved back to it: the recording names it, and the
#            replay on a copy of the picture as it was saves the same file
#   kill     the window killed in the middle of a drag: the recording replays
#            up to its last line, which is whole, to the screen the window showed
#   close    the window's close button at the prompt: recorded as close, after
#            which the replay ends as the window did, with nothing saved
#   undo     the session of `session` under ulpa --undo, with Ctrl+Z, Ctrl+Y,
#            Ctrl+Shift+Z and a new stroke after an undo before the export:
#            the recording says undo in its header, and the replay undoes too
#   limit    the recording under a file-size limit (ulimit -f) that its lines
#            outgrow: the window says so at once, goes on taking input, and
#            ends with exit status 1 (an output not written), the recording
#            cut at a whole line that replays
#   new      a new picture named with a folder (pics/dog.bas), under --undo,
#            its drag undone after the save: the recording says new in its
#            header, so that the replay in a folder without pics/ makes the
#            same file, and the replay in the session's own folder, after the
#            save, does not start from the saved picture: the same last screen
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
# shellcheck source=../picture_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../picture_program.sh"

case_name=$1 ulpa=$2 sim=$3 probe=$4 compare=$5 outdir=$6 program=ulpa
x_close=${7:-}
skip_without Xvfb xdotool xwd
mkdir -p "$work/window" "$work/sim" "$outdir"

args=() title=$editor_title picture= saved=ulpa.bas
if [ "$case_name" = open ]; then
    picture='my pic\1.bas' saved=$picture
    cell() { code=$(printf '%02d' $(( ($1 + 2 * $2) % 16 ))); }
    picture_program 5 cell >"$work/window/$picture"
    cp "$work/window/$picture" "$work/sim/$picture"
    args=("$picture") title='my pic\\1\.bas .*ulpa'  # a pattern
fi
[ "$case_name" = undo ] && args=(--undo)
if [ "$case_name" = new ]; then
    mkdir "$work/window/pics"
    saved=pics/dog.bas args=(--undo "$saved") title='dog\.bas .*ulpa'
fi

limit=unlimited
[ "$case_name" = limit ] && limit=1  # kilobytes: the header and some seventy lines
start_xvfb "$work" || fail "no X server"
(cd "$work/window" && ulimit -f "$limit" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" --record ../session.txt \
    "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$title" || fail "the ulpa window did not come up as expected"

# Window pixels are screen pixels at 2x.
move() { timeout 5 xdotool mousemove --window "$wid" --sync $((2 * $1)) $((2 * $2)) || fail "mouse move to $1 $2 failed"; }
press() { timeout 5 xdotool mousedown "$1" || fail "mousedown $1 failed"; }
release() { timeout 5 xdotool mouseup "$1" || fail "mouseup $1 failed"; }
click() { move "$1" "$2"; press 1; release 1; }
key() { timeout 5 xdotool key "$@" || fail "xdotool key $* failed"; }
# The window's picture now, as $work/window.png.
window_png() {
    shot
    "$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$work/window.png" >/dev/null || fail "cannot read the screenshot"
}
# Waits until the top-left strip no longer shows colour $1: the prompt is up.
await_prompt() {
    for _ in $(seq 100); do
        shot
        "$probe" "$work/shot.xwd" "$X" "$Y" 400 12 | grep -q "^$1 " || return 0
        sleep 0.05
    done
    fail "no export prompt after s"
}
# Settles the window, takes its picture and compares it with the replay's
# screen ($1, a dump); a slow machine may take a frame or two to show it.
same_screen() {
    local result=
    for _ in $(seq 30); do
        window_png
        result=$("$compare" "$work/window.png" "$1") && return 0
        sleep 0.1
    done
    cp "$work/window.png" "$outdir/record_${case_name}_window.png"
    cp "$work/session.txt" "$outdir/record_${case_name}_session.txt"
    fail "the window differs from the replay: $result (see $outdir/record_${case_name}_*)"
}
finish() {
    wait "$app_pid"
    local rc=$?
    app_pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
}
replay() {
    (cd "$work/sim" && timeout 20 "$sim" --final-dump final.txt ../session.txt >"$work/sim/stdout" 2>"$work/sim/stderr")
}

if [ "$case_name" = limit ]; then
    said=
    for i in $(seq 1 300); do
        move $((100 + i)) $((200 + i % 50))
        grep -q 'the recording ../session.txt could not be written (File too large)' "$work/stderr" && said=1 && break
    done
    [ -n "$said" ] || fail "no word of the lost recording: $(cat "$work/stderr")"
    kill -0 "$app_pid" 2>/dev/null || fail "the window ended with the recording"
    # It still paints: a red cell under the click, on the screen of the window.
    click 180 20
    click 100 100
    move 300 300
    painted=
    for _ in $(seq 50); do
        shot
        "$probe" "$work/shot.xwd" $((X + 202)) $((Y + 202)) 16 16 | grep -q '^AA0000 ' && painted=1 && break
        sleep 0.1
    done
    [ -n "$painted" ] || fail "the window took no input after the recording was lost"
    key Escape
    wait "$app_pid"
    rc=$?
    app_pid=
    [ "$rc" -eq 1 ] || fail "exit code $rc, expected 1 (an output not written)"
    size=$(stat -c %s "$work/session.txt")
    [ "$size" -le 1024 ] && [ "$size" -gt 512 ] || fail "the recording holds $size bytes"
    [ "$(tail -c1 "$work/session.txt" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording's last line is cut"
    [ "$(grep -c 'could not be written' "$work/stderr")" = 1 ] || fail "said more than once: $(cat "$work/stderr")"
    replay
    rc=$?
    [ "$rc" -eq 3 ] || fail "the cut recording replays to $rc, expected 3 (ran out): $(cat "$work/sim/stderr")"
    echo "ok: a recording past the file-size limit is said at once, the window goes on, and ends with 1"
    exit 0
fi

click 180 20                     # colour 4 from the palette
click 100 100                    # paints one cell
click 100 20                     # colour 2
move 104 103; press 3; release 3 # the right button picks 4 from the picture
move 200 200; press 1            # a drag in colour 4
if [ "$case_name" = kill ]; then
    for i in $(seq 1 10); do move $((200 + 10 * i)) $((200 + 5 * i)); done
    sleep 0.5
    window_png
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    [ "$(tail -c1 "$work/session.txt" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording's last line is cut"
    # What the window showed after its last input: the pass after it has
    # drawn the arrow where it went before the program asks again.
    printf 'pass\ndump last.txt\n' >>"$work/session.txt"
    replay
    rc=$?
    [ "$rc" -eq 3 ] || fail "the replay of a killed session ended with $rc, expected 3 (script ran out)"
    "$compare" "$work/window.png" "$work/sim/last.txt" >"$work/result" ||
        { cp "$work/window.png" "$outdir/record_kill_window.png"; fail "the killed window differs from its replay: $(cat "$work/result")"; }
    echo "ok: a killed session replays to its last line, to the screen the window showed"
    exit 0
fi
for i in $(seq 1 20); do move $((200 + 10 * i)) $((200 + 5 * i)); done
release 1
move 320 240
if [ "$case_name" = undo ]; then
    key ctrl+z                   # the drag comes off
    key ctrl+z                   # and the first cell
    key ctrl+y                   # the cell again
    key ctrl+shift+z             # the same key as Ctrl+Z: the cell comes off again
    click 150 150                # a new stroke: nothing is left to redo
    key ctrl+y
    move 320 240
fi

# The export: s, a rejected answer (Redo from start), then 5. The program
# discards keys typed before it asks: wait for the prompt over the red strip.
key s
await_prompt AA0000
sleep 0.2
if [ "$case_name" = close ]; then
    timeout 5 xdotool type 7 || fail "typing 7 failed"
    sleep 0.3
    window_png
    cp "$work/window.png" "$work/prompt.png"
    timeout 5 "$x_close" "$wid" || fail "cannot send the close request"
    finish
    tail -n1 "$work/session.txt" | grep -qx close || fail "the close is not the recording's last line: $(tail -n2 "$work/session.txt")"
    printf 'dump after.txt\n' >>"$work/session.txt"  # never runs: the program has ended
    replay || fail "the replay of a closed session failed: $(cat "$work/sim/stderr")"
    "$compare" "$work/prompt.png" "$work/sim/final.txt" >"$work/result" ||
        fail "the window at its close differs from the replay's end: $(cat "$work/result")"
    [ ! -e "$work/sim/after.txt" ] && [ ! -e "$work/sim/ulpa.bas" ] && [ ! -e "$work/window/ulpa.bas" ] ||
        fail "the replay went on after close, or something was saved"
    echo "ok: the window closed at the prompt replays as close, to the same last screen"
    exit 0
fi
timeout 5 xdotool type 'x5' || fail "typing x5 failed"
key Return
sleep 0.3
# "Redo from start": the prompt again.
timeout 5 xdotool type 5 || fail "typing 5 failed"
sleep 0.2
key Return
for _ in $(seq 50); do [ -s "$work/window/$saved" ] && ! cmp -s "$work/window/$saved" "$work/sim/$saved" && break; sleep 0.1; done
sleep 0.3
if [ "$case_name" = new ]; then
    key ctrl+z                   # the drag comes off after the save
    sleep 0.3
fi
move 450 351
sleep 0.3
window_png
cp "$work/window.png" "$work/last.png"
key Escape
finish

replay || fail "ulpa-sim failed on the recording ($?): $(cat "$work/sim/stderr")"
"$compare" "$work/last.png" "$work/sim/final.txt" >"$work/result" || {
    cp "$work/last.png" "$outdir/record_${case_name}_window.png"
    cp "$work/session.txt" "$outdir/record_${case_name}_session.txt"
    fail "the window's last screen differs from the replay's: $(cat "$work/result") (see $outdir/record_${case_name}_*)"
}
cmp -s "$work/window/$saved" "$work/sim/$saved" || fail "the window's $saved differs from the replay's"
grep -q 'Redo from start' "$work/sim/stdout" || fail "the replay did not reject the first answer"
head -n1 "$work/session.txt" | grep -q '^# recorded by ulpa ' || fail "no version line: $(head -n1 "$work/session.txt")"
if [ "$case_name" = undo ]; then
    [ "$(sed -n 2p "$work/session.txt")" = undo ] || fail "the header does not say undo: $(sed -n 2p "$work/session.txt")"
    grep -qx 'key Ctrl+Z' "$work/session.txt" || fail "no Ctrl+Z in the recording"
    # The replay undid: the first cell (100, 100) is black, the new one (150, 150) red.
    [ "$(sed -n '101p' "$work/sim/final.txt" | cut -c102)" = 0 ] || fail "the replay's first cell is not undone"
    [ "$(sed -n '153p' "$work/sim/final.txt" | cut -c153)" = 4 ] || fail "the replay's new cell is missing"
fi
if [ "$case_name" = open ]; then
    [ "$(sed -n 2p "$work/session.txt")" = 'open my pic\\1.bas' ] || fail "the picture is not named: $(sed -n 2p "$work/session.txt")"
    [ ! -e "$work/sim/ulpa.bas" ] || fail "the replay saved ulpa.bas, not the opened picture"
fi
if [ "$case_name" = new ]; then
    [ "$(sed -n 2,3p "$work/session.txt" | tr '\n' ' ')" = 'new pics/dog.bas undo ' ] ||
        fail "the header does not say new and undo: $(sed -n 2,3p "$work/session.txt")"
    [ -d "$work/sim/pics" ] || fail "the replay did not make pics/"
    [ "$(sed -n '201p' "$work/sim/final.txt" | cut -c201)" = 0 ] || fail "the drag is not undone after the save"
    # In the session's folder, where the saved picture holds the drag.
    (cd "$work/window" && timeout 20 "$sim" --final-dump ../again.txt ../session.txt >/dev/null 2>"$work/again.err") ||
        fail "the replay in the session's folder failed: $(cat "$work/again.err")"
    "$compare" "$work/last.png" "$work/again.txt" >"$work/result" ||
        fail "replayed after the save, the last screen differs: $(cat "$work/result")"
    cmp -s "$work/window/$saved" "$work/sim/$saved" || fail "replayed after the save, $saved differs"
fi
cp "$work/session.txt" "$outdir/record_${case_name}_session.txt"
echo "ok: recorded in the window, replayed by ulpa-sim: the same last screen and the same $saved"

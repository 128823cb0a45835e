#!/usr/bin/env bash
# The real ulpa window under an X server of its own, driven as a user would.
#
#   window_test.sh CASE ULPA XWD_PROBE X_CLOSE OUTDIR
#
# CASE is one of
#   esc        start, drag across the canvas, screenshot the black screen
#              with the palette bar, the painted cells and the arrow,
#              ignored keys, Esc: exit code 0
#   close      the window's close button ends the program normally: exit code 0
#   nodisplay  without a display the failure report reaches the terminal: 255
#   open       a saved picture given as FILE: its cells on the screen, its name
#              in the title, saved back to it: exit code 0
#   lost       the X server killed under the running editor: a message naming
#              the display, the failure report on the terminal, exit code 255
#   lostprompt the same while the editor waits at its point-size prompt
#   lostfailed the same at "Hit any key" after a failure report (a save into
#              ulpa.bas, which is a folder): that report, the message, 255
#   lostbreak  the same at "Hit any key" after *Break* (Ctrl+Break at the
#              point-size prompt): the message, the report, exit code 255
#   lostopen   the X server killed at moments from 0 to 60 ms after the start,
#              while the window opens among them: each run the report and 255
#   destroyed  another X client destroys the window (xdotool windowclose): a
#              message saying so, the failure report, exit code 255
#   killed     another X client has the server close the editor's connection
#              (xdotool windowkill, as xkill does): as a lost display
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
# shellcheck source=../picture_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../picture_program.sh"

case_name=$1 ulpa=$2 probe=$3 x_close=$4 outdir=$5 program=ulpa

# The failure report, byte for byte, as the terminal gets it.
report=$'\r\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\r\n'

if [ "$case_name" = nodisplay ]; then
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr")
    rc=$?
    [ "$rc" -eq 255 ] || fail "exit code $rc, expected 255"
    grep -qF "$report" "$work/stderr" || fail "no failure report on standard error"
    [ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
    echo "ok: no display, report on standard error, exit code 255"
    exit 0
fi

skip_without Xvfb xdotool xwd

if [ "$case_name" = lostopen ]; then
    opened=0
    for ms in $(seq 0 4 60); do
        start_xvfb "$work" || fail "no X server"
        (cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 20 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr") &
        app_pid=$!
        sleep "$(printf '0.%03d' "$ms")"
        kill "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        expect_exit 255
        grep -qF "$report" "$work/stderr" || fail "no failure report on standard error ($ms ms)"
        ! grep -q "terminate\|X connection\|XIO" "$work/stderr" || fail "ended by another's message ($ms ms)"
        grep -q '^ulpa: lost the display' "$work/stderr" && opened=$((opened + 1))
    done
    echo "ok: the X server killed at 16 moments of the start ($opened after the display was reached): report, 255"
    exit 0
fi

start_xvfb "$work" || fail "no X server"

args=() title=$editor_title
if [ "$case_name" = open ]; then
    # Black but for cell row 10 in red (4) and, where the arrow's start-up
    # save is put back, cell (32, 20) in yellow (14).
    cell() {
        code=00
        [ "$1" = 10 ] && code=04
        [ "$1" = 20 ] && [ "$2" = 32 ] && code=14
    }
    mkdir "$work/pictures"
    picture_program 5 cell >"$work/pictures/pic.bas"
    cp "$work/pictures/pic.bas" "$work/original.bas"
    args=(pictures/pic.bas) title='pic\.bas .*ulpa'
fi

[ "$case_name" = lostfailed ] && mkdir "$work/ulpa.bas"

(cd "$work" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window "$title" || fail "the ulpa window did not come up as expected"

# The program ends on its own.
finish() { expect_exit 0; }

if [[ $case_name = lost* ]] || [ "$case_name" = destroyed ] || [ "$case_name" = killed ]; then
    case $case_name in
        lostprompt)
            timeout 5 xdotool key --window "$wid" s || fail "cannot press S"
            sleep 0.5
            ;;
        lostfailed | lostbreak)
            keys=(s 5 Return)
            [ "$case_name" = lostbreak ] && keys=(s 1 2 ctrl+Pause)
            timeout 5 xdotool key --delay 60 "${keys[@]}" || fail "cannot type ${keys[*]}"
            for _ in $(seq 50); do grep -q 'Hit any key' "$work/stderr" && break; sleep 0.1; done
            grep -q 'Hit any key' "$work/stderr" || fail "no question after ${keys[*]}"
            ;;
    esac
    display=$DISPLAY
    message="ulpa: lost the display $display: the connection to the window system broke"
    case $case_name in
        destroyed)
            sleep 0.3  # the program idle, waiting for input
            timeout 5 xdotool windowclose "$wid" || fail "cannot destroy the window"
            message="ulpa: lost the window on the display $display: another program destroyed it"
            ;;
        killed)
            timeout 5 xdotool windowkill "$wid" || fail "cannot kill the window's client"
            ;;
        *)
            kill "$xvfb_pid"
            wait "$xvfb_pid" 2>/dev/null
            xvfb_pid=
            ;;
    esac
    expect_exit 255
    grep -qxF "$message" "$work/stderr" || fail "no message naming the lost display or window"
    ! grep -q "X connection\|XIO\|X Error\|terminate" "$work/stderr" ||
        fail "Xlib's or the C++ library's own message on standard error"
    # Exactly one report: the failure's own, or the lost display's after it.
    [ "$case_name" = lostfailed ] &&
        report=$'\r\nPath/File access error in line 0 of module ULPA     at address 0F4B:3458\r\n'
    grep -qF "$report" "$work/stderr" || fail "no failure report on standard error"
    [ "$(grep -c ' in line 0 of module ' "$work/stderr")" = 1 ] || fail "more than one failure report"
    if [ "$case_name" = lostbreak ]; then
        grep -q '\*Break\*' "$work/stderr" || fail "no *Break* on standard error"
        # The lost display's report comes after the message.
        sed -n "/^ulpa: lost the display/,\$p" "$work/stderr" | grep -q '^Illegal function call' ||
            fail "the report does not follow the message"
    fi
    echo "ok: a lost display or window ($case_name) gives its message, the report and exit code 255"
    exit 0
fi

if [ "$case_name" = close ]; then
    timeout 5 "$x_close" "$wid" || fail "cannot send the close request"
    finish
    echo "ok: the close button ends the program with exit code 0"
    exit 0
fi

# Window pixels are screen pixels at 2x: (wx, wy) is screen (wx / 2, wy / 2).
mkdir -p "$outdir"
# The colours in a rectangle of the window, given in screen pixels: "RRGGBB COUNT" lines.
colours() { "$probe" "$work/shot.xwd" $((X + 2 * $1)) $((Y + 2 * $2)) $((2 * $3)) $((2 * $4)); }
move() { timeout 5 xdotool mousemove --window "$wid" --sync "$1" "$2" || fail "mouse move to $1 $2 failed"; }
# Waits (bounded) until the rectangle holds exactly the one colour.
expect_all() {
    local want="$5 $((4 * $3 * $4))" got=
    for _ in $(seq 50); do
        shot
        got=$(colours "$1" "$2" "$3" "$4") || fail "cannot read the screenshot"
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    "$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$outdir/window.png" >/dev/null
    fail "$6: screen ($1, $2) size $3 x $4 holds $(echo "$got" | head -n3 | tr '\n' ' ') (see $outdir/window.png)"
}

if [ "$case_name" = open ]; then
    move 900 700
    expect_all 0 140 640 10 AA0000 "cell row 10 of the file is not red"
    expect_all 320 240 10 10 FFFF55 "cell (32, 20) of the file is not yellow"
    expect_all 0 150 320 90 000000 "the canvas below row 10 is not black"
    expect_all 0 40 640 100 000000 "the canvas above row 10 is not black"
    # Saved with another point size: the same file but for line 2.
    timeout 5 xdotool key --delay 50 s 7 Return Escape || fail "xdotool key failed"
    finish
    sed 's/^pistekoko = 5 /pistekoko = 7 /' "$work/original.bas" >"$work/expected.bas"
    cmp -s "$work/pictures/pic.bas" "$work/expected.bas" || fail "the picture was not saved back as it was opened"
    [ ! -e "$work/ulpa.bas" ] && [ ! -e "$work/pictures/ulpa.bas" ] || fail "ulpa.bas was written"
    [ "$(ls -A "$work/pictures")" = pic.bas ] || fail "files left beside the picture: $(ls -A "$work/pictures")"
    echo "ok: the opened picture on the screen, its name in the title, saved back to it"
    exit 0
fi

# A fast drag along cell row 6 (y 100..109), one move per cell, every one
# painted in the current colour 15; then the pointer rests on the canvas.
move 100 200
timeout 5 xdotool mousedown 1 || fail "mousedown failed"
for wx in $(seq 120 20 500); do move "$wx" 200; done
timeout 5 xdotool mouseup 1 || fail "mouseup failed"
move 900 700

expect_all 50 100 210 10 FFFFFF "the drag did not paint every cell it crossed"
expect_all 0 0 640 6 FFFFFF "the colour strip is not white"
expect_all 40 6 40 34 0000AA "swatch 1 is not blue"
expect_all 160 6 40 34 AA0000 "swatch 4 is not red"
expect_all 560 6 40 34 FFFF55 "swatch 14 is not yellow"
expect_all 480 40 160 440 000000 "the canvas is not black"
expect_all 0 120 440 360 000000 "the canvas is not black"
# The arrow stands where the mouse is: screen (450, 350).
colours 450 350 10 16 | grep -q '^FFFFFF ' || fail "no arrow at the mouse position"
colours 440 330 10 20 | grep -qv '^000000 ' && fail "arrow drawn away from the mouse position"
"$probe" "$work/shot.xwd" "$X" "$Y" 1280 960 "$outdir/window.png" >/dev/null
above=$("$probe" "$work/shot.xwd" 0 0 1600 "$Y") || fail "cannot read the screenshot"
[ "$above" = "FFFFFF $((1600 * Y))" ] || fail "the root window above the window is not white: $above"

# Keys the editor ignores, then Esc, all at once: several keys reach the
# keyboard buffer together, and the loop must poll every one of them.
timeout 5 xdotool key --delay 0 x F1 Up Return space Escape || fail "xdotool key failed"
finish
[ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat -A "$work/stdout")"
echo "ok: a 1280x960 window, palette, drag, arrow, Esc ends with exit code 0 (screenshot: $outdir/window.png)"

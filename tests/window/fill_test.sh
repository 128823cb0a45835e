#!/usr/bin/env bash
# The picture filling the room it has, and what stands beside it, in a real
# window under an X server of its own. There is no window manager: the test
# sets the window's size as a maximised or full-screen one would be.
#
#   fill_test.sh CASE ULPA ULPA_SIM XWD_PROBE SHOT_COMPARE
#
# CASE is one of
#   maximised   on a 1366 x 768 screen, the window maximised below a title
#               bar (1366 x 741): the picture fills its height, over 700
#               pixels, each window pixel showing the screen pixel nearest to
#               it as ulpa-sim's shot of the same input has it; F2 shows the
#               grid between the cells, the screen's pixels the same between
#               its lines, and F2 hides it
#   fullscreen  on a 1920 x 1080 screen, F11 and the window the screen's size:
#               the picture at 2x, shot-equal; after a save the title and the
#               saved notice above it and the key guide below it; with the
#               grid too; F11 again, no text beside it
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

case_name=$1 ulpa=$2 sim=$3 probe=$4 compare=$5 program=ulpa
skip_without Xvfb xdotool xwd
mkdir -p "$work/window" "$work/sim"
if [ "$case_name" = maximised ]; then
    screen=1366x768 start=640x480 width=1366 height=741 top=27
else
    screen=1920x1080 start=1280x960 width=1920 height=1080 top=0
fi

start_xvfb "$work" "$screen" || fail "no X server"
(cd "$work/window" && SDL_AUDIODRIVER=dummy exec timeout 90 "$ulpa" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$editor_title" "$start" || fail "the ulpa window did not come up as expected"
key() { timeout 5 xdotool key "$@" || fail "xdotool key $* failed"; }
[ "$case_name" = fullscreen ] && key F11
timeout 5 xdotool windowmove --sync "$wid" 0 "$top" >/dev/null 2>&1
timeout 5 xdotool windowsize --sync "$wid" "$width" "$height" || fail "cannot size the window"
eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH}x$HEIGHT" = "${width}x$height" ] || fail "the window is ${WIDTH}x$HEIGHT"

region() { "$probe" "$work/shot.xwd" "$@"; }
grey() { [ "$(region "$1" "$2" 1 1)" = "606060 1" ]; }
# Where the picture lies in the window, found by the grey frame around it:
# px, py, pw, ph. Across the middle row the frame's ring is left and right of
# it (a grid line there runs between the two); down the ring's left column, it
# is as tall as the picture and its ring above and below, unless the picture
# reaches the window's edge. No colour of the screen is the frame's grey.
# Waits (bounded) for the window to show the picture at its new size: with
# WANTED (a test of px, py, pw, ph), until the picture found passes it, else
# until two shots in turn find it in the same place, since a frame drawn
# while the window still changes size is framed too; the last one found
# stands when time runs out, for the caller's check to name.
find_picture() {
    local box left right wanted=${1:-'[ "$px $py $pw $ph" = "$last" ]'} found= last=
    for _ in $(seq 30); do
        shot
        box=$(region "$X" $((Y + HEIGHT / 2)) "$WIDTH" 1 --box 606060) || fail "cannot read the screenshot"
        set -- $box
        if [ "$1" != none ] && [ "$3" -gt $(($1 + 640)) ]; then
            left=$1 right=$3
            px=$((left + 1)) pw=$((right - left - 1))
            set -- $(region "$left" "$Y" 1 "$HEIGHT" --box 606060)
            py=$2 ph=$(($4 - $2 + 1))
            grey $((px + 1)) "$2" && py=$((py + 1)) ph=$((ph - 1))
            grey $((px + 1)) "$4" && ph=$((ph - 1))
            # The screen's shape, with or without the grid's 63 and 43 lines.
            if [ $(((pw * 3 - ph * 4) ** 2)) -le 16 ] || [ $((((pw - 63) * 3 - (ph - 43) * 4) ** 2)) -le 16 ]; then
                found=1
                eval "$wanted" && return 0
                last="$px $py $pw $ph"
            fi
        fi
        sleep 0.1
    done
    [ -n "$found" ] && return 0
    fail "no picture framed in the window: $box"
}

# Each step goes to the window, at the first window pixel of its screen
# pixel as the picture is laid out now, and into the script.
script= buttons=0
sample() { script+="mouse $1 $2 $buttons"$'\n'"pass 2"$'\n'; }
move() {
    timeout 5 xdotool mousemove --sync $((px + ($1 * pw + 639) / 640)) $((py + ($2 * ph + 479) / 480)) ||
        fail "mouse move to $1 $2 failed"
    sample "$1" "$2"
}
press() { timeout 5 xdotool mousedown "$1" || fail "mousedown failed"; buttons=$((buttons | $2)); sample "$3" "$4"; }
release() { timeout 5 xdotool mouseup "$1" || fail "mouseup failed"; buttons=$((buttons & ~$2)); sample "$3" "$4"; }
click() { move "$1" "$2"; press 1 1 "$1" "$2"; release 1 1 "$1" "$2"; }
# The window equals ulpa-sim's shot of the same input (OPTIONS for
# shot_compare), allowing for a slow machine to show the last change.
same_as_sim() {
    local what=$1 result
    shift
    printf '%sshot sim.png\nkey Esc\npass\n' "$script" >"$work/sim/script.txt"
    rm -f "$work/sim/ulpa.bas"
    (cd "$work/sim" && timeout 20 "$sim" script.txt >/dev/null) || fail "ulpa-sim failed on the same input"
    for _ in $(seq 30); do
        shot
        region "$px" "$py" "$pw" "$ph" "$work/window.png" >/dev/null || fail "cannot read the screenshot"
        result=$("$compare" "$@" "$work/window.png" "$work/sim/sim.png") && return 0
        sleep 0.1
    done
    fail "$what: the window differs from ulpa-sim's shot: $result"
}

if [ "$case_name" = maximised ]; then
    find_picture '[ "$ph" = "$height" ]'
    [ "$ph" -ge 700 ] || fail "the picture is ${pw}x$ph in a maximised window"
    [ "$ph" = "$height" ] || fail "the picture (${pw}x$ph) does not fill the window's height"
else
    find_picture '[ "$pw $ph" = "1280 960" ]'
    [ "$pw $ph" = "1280 960" ] || fail "the picture is ${pw}x$ph in full screen, not at 2x"
fi
click 180 20        # colour 4 from the palette
click 100 100       # one cell
move 300 200; press 1 1 300 200
for i in $(seq 1 12); do move $((300 + 9 * i)) $((200 + 7 * i)); done
release 1 1 408 284
move 104 103; press 3 2 104 103; release 3 2 104 103   # the right button picks 4 again
click 623 475       # the last cell, at the corner
move 451 333
same_as_sim "the picture at ${pw}x$ph"

if [ "$case_name" = fullscreen ]; then
    # Before a save: the title alone above the picture, the guide below it.
    status_box() { region "$X" "$Y" "$WIDTH" "$((py - 1 - Y))" --box E0E0E0; }
    shot
    set -- $(status_box)
    [ "$1" != none ] && [ $(($4 - $2)) -lt 16 ] || fail "the title does not stand alone above the picture: $*"
    save_from_red_strip "$probe" "$px" "$py" 5
    script+=$'key s\npass\ntype 5\nkey Enter\npass 3\n'
    for _ in $(seq 50); do grep -q '^ulpa: saved ' "$work/stderr" && break; sleep 0.1; done
    notice=$(sed -n 's/^ulpa: \(saved .*\)$/\1/p' "$work/stderr")
    [ -n "$notice" ] || fail "no saved notice on standard error"
    move 451 334
    same_as_sim "after the save"
    # Two lines now, the notice the wider, centred: its characters 8 pixels each.
    set -- $(status_box)
    [ "$1" != none ] && [ $(($4 - $2)) -ge 16 ] || fail "the notice is not above the picture: $*"
    wide=$(($3 - $1 + 1)) chars=${#notice}
    [ "$wide" -gt $((8 * chars - 8)) ] && [ "$wide" -le $((8 * chars)) ] ||
        fail "the text above the picture is $wide pixels wide, not the notice's $chars characters: $notice"
    [ $(((X + $1 + X + $3) / 2 - (X + WIDTH / 2))) -le 8 ] || fail "the notice is not centred: $*"
    set -- $(region "$X" $((py + ph + 1)) "$WIDTH" $((Y + HEIGHT - py - ph - 1)) --box A0A0A0)
    [ "$1" != none ] || fail "no key guide below the picture"
fi

# The grid, and back.
key F2
if [ "$case_name" = maximised ]; then
    find_picture '[ "$ph" = "$height" ] && [ "$pw" -lt 1000 ]'
    [ "$ph" = "$height" ] && [ "$pw" -lt 1000 ] || fail "the picture with the grid is ${pw}x$ph"
else
    find_picture '[ "$pw $ph" = "1343 1003" ]'
    [ "$pw $ph" = "1343 1003" ] || fail "the picture with the grid is ${pw}x$ph, not 2x with its lines"
fi
move 452 334
same_as_sim "with the grid at ${pw}x$ph" --grid
if [ "$case_name" = fullscreen ]; then
    got=$(region "$X" "$Y" "$WIDTH" "$HEIGHT" | grep -c '^E0E0E0 ') || true
    [ "$got" = 1 ] || fail "with the grid, no title and notice beside the picture"
fi
key F2
[ "$case_name" = fullscreen ] && key F11
find_picture
move 453 334
same_as_sim "after the grid at ${pw}x$ph"
if [ "$case_name" = fullscreen ]; then
    got=$(region "$X" "$Y" "$WIDTH" "$HEIGHT" | grep -Ec '^(E0E0E0|A0A0A0) ') || true
    [ "$got" = 0 ] || fail "out of full screen, text is left beside the picture"
fi

key Escape
expect_exit 0
echo "ok: $case_name: the picture ${pw}x$ph as ulpa-sim shows it, with and without the grid"

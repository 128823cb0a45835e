#!/usr/bin/env bash
# ulpa FILE.png in the real window, under an X server of its own.
#
#   png_open_test.sh CASE ULPA ULPA_CONVERT ULPA_VIEW
#
# CASE is one of
#   new       ulpa logo.png, a PNG of the cells: the title names logo.bas, new
#             and marked, standard error says once where the picture came from
#             and where it goes; S 5 Enter writes logo.bas as ulpa-convert
#             logo.png logo.bas --size 5 does, and the mark goes
#   replaces  the same with a logo.bas there already: not new in the title, a
#             warning that the first save replaces it, untouched until then
#   refused   a 640 x 480 PNG that is no screenshot of the editor (ulpa-view's
#             PNG of a picture): refused with the ulpa-convert --fit command
#             that takes it, exit code 2, and no window
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
# shellcheck source=../picture_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../picture_program.sh"

case_name=$1 ulpa=$2 convert=$3 view=$4 program=ulpa
skip_without Xvfb xdotool
start_xvfb "$work" || fail "no X server"
mkdir "$work/run"
run=$work/run

# Every colour, in diagonal stripes.
cell() { printf -v code '%02d' $((($1 + 2 * $2) % 16)); }
picture_program 10 cell >"$work/source.bas"
"$convert" --scale 3 "$work/source.bas" "$run/logo.png" || fail "ulpa-convert did not write logo.png"

if [ "$case_name" = refused ]; then
    "$view" --png "$run/photo.png" "$work/source.bas" || fail "ulpa-view did not write photo.png"
    (cd "$run" && SDL_AUDIODRIVER=dummy exec timeout 30 "$ulpa" photo.png </dev/null >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    expect_exit 2
    expected="ulpa: photo.png: the image is 640 x 480 pixels but no screenshot of the editor (its top 40 rows are not the palette bar); taken are 64 x 44, a whole multiple of it (128 x 88, 640 x 440, ...) and 640 x 480 (a screenshot of the editor); ulpa-convert --fit photo.png photo.bas makes a picture of it, scaled to fit"
    [ "$(cat "$work/stderr")" = "$expected" ] || fail "standard error is not the one line '$expected'"
    [ ! -s "$work/stdout" ] || fail "standard output: $(cat "$work/stdout")"
    [ -z "$(timeout 5 xdotool search --name 'ulpa' 2>/dev/null)" ] || fail "a window came up"
    [ "$(ls "$run")" = "$(printf 'logo.png\nphoto.png')" ] || fail "files made: $(ls "$run")"
    # What the hint says takes it.
    (cd "$run" && "$convert" --fit photo.png photo.bas) || fail "the hint's command failed"
    echo "ok: a 640 x 480 PNG that is no screenshot is refused with the ulpa-convert --fit hint, exit code 2, no window"
    exit 0
fi

new=' \(new\)' there=', a new file'
if [ "$case_name" = replaces ]; then
    printf 'an older logo.bas\n' >"$run/logo.bas"
    new='' there='; warning: that file exists already, and the first save replaces it'
fi
(cd "$run" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" logo.png </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window '\*logo\.bas.* .*ulpa' || fail "the ulpa window did not come up as expected"

expect_title "\\*logo\\.bas$new — ulpa" "at the start"
line="ulpa: the picture from logo.png saves to $(cd "$run" && pwd -P)/logo.bas$there"
[ "$(head -n1 "$work/stderr")" = "$line" ] || fail "standard error does not begin with the line '$line'"
if [ "$case_name" = replaces ]; then
    [ "$(cat "$run/logo.bas")" = 'an older logo.bas' ] || fail "logo.bas changed before a save"
else
    [ ! -e "$run/logo.bas" ] || fail "logo.bas was made before a save"
fi

# The editor throws away keys typed before its question: the answer waits
# for the question, which the editor writes to standard error too.
timeout 5 xdotool key s || fail "xdotool key failed"
for _ in $(seq 50); do grep -q 'Pisteen koko' "$work/stderr" && break; sleep 0.1; done
grep -q 'Pisteen koko' "$work/stderr" || fail "no point-size question after s"
timeout 5 xdotool key --delay 60 5 Return || fail "xdotool key failed"
for _ in $(seq 50); do grep -q '^ulpa: saved ' "$work/stderr" && break; sleep 0.1; done
expect_title 'logo\.bas — saved [0-2][0-9]:[0-5][0-9], point size 5 — ulpa' "after the save"
"$convert" "$run/logo.png" "$work/expected.bas" --size 5 || fail "ulpa-convert did not convert logo.png"
cmp -s "$run/logo.bas" "$work/expected.bas" || fail "logo.bas is not what ulpa-convert logo.png logo.bas --size 5 writes"

timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0
[ "$(grep -c '^ulpa: the picture from' "$work/stderr")" = 1 ] || fail "the opening line is not said once"
[ "$(ls "$run")" = "$(printf 'logo.bas\nlogo.png')" ] || fail "files beside logo.bas: $(ls "$run")"
echo "ok: ulpa logo.png opens the PNG's picture as logo.bas ($case_name), says so once, and saves what ulpa-convert writes"

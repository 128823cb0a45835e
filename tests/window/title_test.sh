#!/usr/bin/env bash
# What the window's title and standard error tell about the picture and its
# file, under an X server of its own.
#
#   title_test.sh CASE ULPA
#
# CASE is one of
#   saved   the title names ulpa.bas; a paint marks it (*); a save says when
#           and at which point size, clears the mark and puts the file's full
#           path, size and point size on standard error; a later paint marks
#           it again, painting the cell back as saved clears it; Esc ends at
#           once with the mark on: exit code 0
#   new     the same for a FILE that does not exist yet (NEW.bas): the title
#           says it is new until the first save, which creates it
#   undo    with --undo: after the save, a paint marks the title, Ctrl+Z back
#           to the picture as saved clears the mark, Ctrl+Y sets it again, and
#           an undo past the save (the cell black again) sets it too
#   failed  a save that cannot be written (ulpa.bas is a folder) leaves the
#           title as it was and says nothing of a save: the program's own
#           failure report, then exit code 255 after a key, and the line
#           that says the picture was not saved
#   marks   with --undo, the session of tests/data/marks/undo.txt, step by
#           step, the mark after each as it says (the page plays the same)
#
# Exit code 77 (skipped) only when the X test tools are not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

case_name=$1 ulpa=$2 program=ulpa
skip_without Xvfb xdotool
start_xvfb "$work" || fail "no X server"
mkdir "$work/run"
[ "$case_name" = failed ] && mkdir "$work/run/ulpa.bas"
# The file saved to, as the title spells it (a regular expression), and what
# the title says of it before the first save.
args=() file=ulpa.bas name='ulpa\.bas' new=
[ "$case_name" = new ] && args=(NEW.bas) file=NEW.bas name='NEW\.bas' new=' \(new\)'
[ "$case_name" = undo ] || [ "$case_name" = marks ] && args=(--undo)
(cd "$work/run" && SDL_AUDIODRIVER=dummy exec timeout 60 "$ulpa" "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!
find_window "$name .*ulpa" || fail "the ulpa window did not come up as expected"

# Window pixels are screen pixels at 2x.
click() {
    timeout 5 xdotool mousemove --window "$wid" --sync $((2 * $1)) $((2 * $2)) || fail "mouse move to $1 $2 failed"
    timeout 5 xdotool click 1 || fail "click failed"
}
away() { timeout 5 xdotool mousemove --window "$wid" --sync $((2 * $1)) $((2 * $2)) || fail "mouse move failed"; }
save() { timeout 5 xdotool key --delay 60 s 5 Return || fail "xdotool key failed"; }

expect_title "$name$new — ulpa" "before any change"

if [ "$case_name" = marks ]; then
    saves=0 steps=0
    while read -r mark step x y; do
        case $mark in '' | '#'*) continue ;; esac
        case $step in
            paint) click "$x" "$y" ;;
            move) away "$x" "$y" ;;
            undo) timeout 5 xdotool key ctrl+z || fail "xdotool key failed" ;;
            redo) timeout 5 xdotool key ctrl+y || fail "xdotool key failed" ;;
            save)
                save
                saves=$((saves + 1))
                for _ in $(seq 50); do
                    [ "$(grep -c '^ulpa: saved ' "$work/stderr")" = "$saves" ] && break
                    sleep 0.1
                done
                [ "$(grep -c '^ulpa: saved ' "$work/stderr")" = "$saves" ] || fail "save $saves was not told" ;;
            *) fail "unknown step '$step' in the marks" ;;
        esac
        steps=$((steps + 1))
        want="$name( — saved [0-2][0-9]:[0-5][0-9], point size 5)? — ulpa"
        [ "$mark" = '*' ] && want="\\*$want"
        expect_title "$want" "after step $steps ($mark $step $x $y)"
        # A mark that comes late is as wrong as one that never comes.
        sleep 0.3
        expect_title "$want" "a moment after step $steps ($mark $step $x $y)"
    done <"$(dirname "${BASH_SOURCE[0]}")/../data/marks/undo.txt"
    [ "$steps" -gt 0 ] || fail "no steps in the marks"
    timeout 5 xdotool key Escape || fail "key Escape failed"
    expect_exit 0
    echo "ok: the window gives the mark of each of the $steps steps"
    exit 0
fi
[ "$case_name" = failed ] || [ ! -e "$work/run/$file" ] || fail "$file was made before a save"
click 105 105   # cell (10, 6) in white
away 300 300
expect_title "\\*$name$new — ulpa" "after a paint"

if [ "$case_name" = failed ]; then
    save
    # The failure report waits for a key over the picture; the title stays.
    for _ in $(seq 50); do grep -q 'Hit any key' "$work/stderr" && break; sleep 0.1; done
    grep -q 'Path/File access error' "$work/stderr" || fail "no failure report on standard error"
    expect_title '\*ulpa\.bas — ulpa' "after a failed save"
    # Keys typed before the question are thrown away: press until one ends it.
    for _ in $(seq 20); do
        timeout 5 xdotool key space || fail "xdotool key failed"
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.2
    done
    expect_exit 255
    grep -q '^ulpa: saved' "$work/stderr" && fail "a save was reported: $(grep saved "$work/stderr")"
    # The end after the report leaves the picture unsaved, and says so.
    grep -qx "ulpa: the picture was not saved to .*/ulpa.bas; ulpa --recover .*/ulpa.bas brings it back" "$work/stderr" ||
        fail "the end after the failure report did not say that the picture was not saved"
    echo "ok: a failed save leaves the title marked and reports no save"
    exit 0
fi

save
for _ in $(seq 50); do [ -s "$work/run/$file" ] && break; sleep 0.1; done
[ -s "$work/run/$file" ] || fail "no $file written"
saved="$name — saved [0-2][0-9]:[0-5][0-9], point size 5 — ulpa"
expect_title "$saved" "after the save"
size=$(stat -c %s "$work/run/$file")
line="ulpa: saved $(cd "$work/run" && pwd -P)/$file ($size bytes) with the point size 5"
[ "$(grep -c '^ulpa: saved ' "$work/stderr")" = 1 ] && grep -qxF "$line" "$work/stderr" ||
    fail "standard error does not hold the one line '$line'"

if [ "$case_name" = undo ]; then
    key() { timeout 5 xdotool key "$@" || fail "xdotool key $* failed"; }
    click 165 20    # red
    click 105 105
    away 300 300
    expect_title "\\*$saved" "after a paint over the saved picture"
    key ctrl+z
    expect_title "$saved" "after undoing back to the picture as saved"
    key ctrl+y
    expect_title "\\*$saved" "after redoing the paint"
    key ctrl+z
    expect_title "$saved" "after undoing it again"
    key ctrl+z      # the white cell, which the save holds, goes too
    expect_title "\\*$saved" "after undoing past the save"
    key Escape
    expect_exit 0
    echo "ok: with --undo, the title's mark follows undo and redo back to and away from the saved picture"
    exit 0
fi

# Changed again since the save: the mark comes back, with the time of the save.
click 165 20    # red from the palette: no change to the picture
away 300 300
expect_title "$saved" "after a pick"
click 105 105
away 300 300
expect_title "\\*$saved" "after a paint over the saved picture"
# Back to the picture as saved: nothing is unsaved any more.
click 625 20    # white
click 105 105
away 300 300
expect_title "$saved" "after painting the cell back"
click 165 20
click 105 105
away 300 300
expect_title "\\*$saved" "after another paint"

# Esc ends without asking, even with the mark on; the file keeps the save.
cp "$work/run/$file" "$work/saved.bas"
timeout 5 xdotool key Escape || fail "key Escape failed"
expect_exit 0
cmp -s "$work/run/$file" "$work/saved.bas" || fail "$file changed after the save"
[ "$(ls "$work/run")" = "$file" ] || fail "files beside $file: $(ls "$work/run")"
echo "ok: title $name$new — ulpa, marked after a paint, saved with its time, marked again; one line on standard error"

# Sourced by the scripts that drive a real window: an X server of their own.
#
# Sourcing it makes a scratch directory, $work, and makes $work/state the
# user's state folder ($XDG_STATE_HOME), where the editor keeps its
# recoveries: the programs under test leave nothing in the real one. At exit
# the program under test ($app_pid, when the script has set it) and the X
# server are stopped and the directory is removed.
#
# start_xvfb WORKDIR [WxH] starts Xvfb on a free display with a white root
# window (so that black on the screen is the program's, not the server's), a
# screen of 1600 x 1200 unless WxH says otherwise, sets xvfb_pid and exports
# DISPLAY. It fails, saying why on standard error, when the server does not
# come up.
#
# Every server of a test takes only the clients that hold the test's own
# cookie ($XAUTHORITY): a display number is free again the moment a server
# of another test ends, and a client of that test still starting (the
# killed servers of window.lostopen) must be refused by the next server
# there, not open its window among this test's.
start_xvfb() {
    local work=$1 size=${2:-1600x1200}
    if [ ! -s "$work/xauthority" ]; then
        # One entry for any host and any display (family and number left
        # open), MIT-MAGIC-COOKIE-1 with 16 random bytes: the form a client
        # library matches for whichever display the server takes.
        (umask 077 && { printf '\377\377\0\0\0\0\0\022MIT-MAGIC-COOKIE-1\0\020'; head -c 16 /dev/urandom; } >"$work/xauthority")
    fi
    export XAUTHORITY=$work/xauthority
    # A second server in the same test must not be taken for the first: the
    # file is emptied only once the server's shell has started, which the
    # wait below may come before.
    rm -f "$work/display"
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 "${size}x24" -nolisten tcp -wr 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; }
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
}

# The editor's title when it starts without FILE, "ulpa.bas — ulpa" (the file
# it saves to, and the program), as a regular expression for find_window.
# xdotool matches the title that the X library gives it in its own "C"
# locale, which drops or escapes the dash; `xdotool getwindowname` gives the
# title as it is.
editor_title='ulpa\.bas .*ulpa'

# find_window TITLE [WxH] waits until the program's window of that title (a
# regular expression, matched whole) is mapped, checks that it opened at the
# default size (the screen at 2x; WxH on a screen too small for that) and
# focuses it;
# sets wid and the window's place and size on the X screen, X, Y, WIDTH and
# HEIGHT.
# It fails, saying why on standard error, when any of that does not happen.
find_window() {
    local title=$1 size=${2:-1280x960}
    # Mapped, not only named: the program names its window before it shows
    # it, and the focus cannot go to a window that is not on the screen yet.
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)
    [ -n "$wid" ] || { echo "no window named $title appeared" >&2; return 1; }
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid")"
    [ "${WIDTH}x$HEIGHT" = "$size" ] || { echo "window is ${WIDTH}x$HEIGHT, expected $size" >&2; return 1; }
    timeout 5 xdotool windowfocus --sync "$wid" || { echo "cannot focus the window" >&2; return 1; }
}

# expect_title REGEX WHAT waits (bounded) until the title of the window $wid
# is exactly the regular expression's match; it fails, saying WHAT and the
# title, when it does not come.
expect_title() {
    local got=
    for _ in $(seq 50); do
        got=$(timeout 5 xdotool getwindowname "$wid") || fail "cannot read the title"
        [[ $got =~ ^$1$ ]] && return 0
        sleep 0.1
    done
    fail "$2: the title is '$got'"
}

# skip_without TOOL... ends a test script as skipped (exit code 77) when one
# of the tools is not installed.
skip_without() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
    done
}

# shot takes a screenshot of the whole X screen into $work/shot.xwd.
shot() { timeout 5 xwd -root -silent >"$work/shot.xwd" || fail "xwd failed"; }

# save_from_red_strip PROBE X Y ANSWER saves as a user does: S, then, once
# the export's question covers the colour strip at window pixel (X, Y) (red,
# colour 4, as the scripts pick before they save: the program discards keys
# typed before it asks), ANSWER and Enter. PROBE is xwd_probe.
save_from_red_strip() {
    local probe=$1 x=$2 y=$3 answer=$4 prompt=
    timeout 5 xdotool key s || fail "key s failed"
    for _ in $(seq 100); do
        shot
        "$probe" "$work/shot.xwd" "$x" "$y" 400 12 | grep -q '^AA0000 ' || { prompt=1; break; }
        sleep 0.05
    done
    [ -n "$prompt" ] || fail "no export prompt after s"
    sleep 0.2
    timeout 5 xdotool type "$answer" || fail "typing $answer failed"
    sleep 0.2
    timeout 5 xdotool key Return || fail "key Return failed"
}

# expect_exit CODE waits for the program under test ($app_pid; it runs under
# `timeout`, so the wait is bounded) and fails unless it ended with CODE.
expect_exit() {
    wait "$app_pid"
    local rc=$?
    app_pid=
    [ "$rc" -eq "$1" ] || fail "exit code $rc, expected $1"
}

# fail MESSAGE ends a test script as failed, with what the program under test
# (named by $program) wrote to its standard error, $work/stderr.
fail() {
    echo "FAIL: $*" >&2
    [ -s "${work:-/nonexistent}/stderr" ] && { echo "--- ${program:-the program}'s standard error:" >&2; cat "$work/stderr" >&2; }
    exit 1
}

work=$(mktemp -d)
export XDG_STATE_HOME=$work/state
xvfb_pid=
app_pid=
cleanup_session() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup_session EXIT

#!/usr/bin/env bash
# What `./build.sh run` adds to the start of the editor on a tree that is
# built already: the script itself and ninja's check that nothing needs
# building. Under an X server of its own (Xvfb), taking turns, each
# start is timed from exec to the window's first frame that is not all
# black, `./build.sh run` beside `build/ulpa` started straight (the floor);
# the medians, their ratio and its goal (1.5x).
#
#   bench/build_run.sh [CHECKOUT] [RUNS]
#
# CHECKOUT (this one when not given) is a checkout whose build/ is configured
# already, by `./build.sh run` (the four programs only) or by `./build.sh test`
# (the tests too, whose source folders ninja looks at each time); the probe
# comes from this checkout's build/bench.
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../tests/xvfb.sh
source tests/xvfb.sh
# shellcheck source=cpu.sh
source bench/cpu.sh
probe=$PWD/build/bench/first_frame
cd "${1:-.}" || exit 2
runs=${2:-15}
ulpa=$PWD/build/ulpa
bench_needs "$ulpa" "$probe"
# A start that builds measures that, not the script: whatever is not built
# yet is built first.
ninja -C build ulpa ulpa-sim ulpa-view ulpa-convert >/dev/null ||
    { echo "cannot build the four programs in $PWD/build: run ./build.sh run once first" >&2; exit 2; }
tree=tests
[ -f build/tests/CTestTestfile.cmake ] || tree="four programs only"

start_xvfb "$work" || exit 1

declare -A figures
# One start: exec of COMMAND... to its first frame, in ms, added to MODE's figures.
start() {
    local mode=$1 t0 t1 probe_pid
    shift
    # The probe is watching before the start: its own start would otherwise
    # hide as much of the program's.
    "$probe" 'ulpa.bas — ulpa' 10 >"$work/frame" &
    probe_pid=$!
    sleep 0.2
    t0=$(now)
    SDL_AUDIODRIVER=dummy timeout 60 "$@" >/dev/null 2>"$work/stderr" &
    app_pid=$!
    wait "$probe_pid" || { echo "no frame from $*:" >&2; cat "$work/stderr" >&2; exit 1; }
    t1=$(cat "$work/frame")
    figures[$mode]+="$(awk -v a="$t1" -v b="$t0" 'BEGIN { printf "%.1f", (a - b) / 1e6 }') "
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
}
# A start of each, unmeasured: the files the two read come from the page cache
# in every measured run.
start warm "$ulpa"
start warm ./build.sh run
for ((run = 0; run < runs; run++)); do
    start straight "$ulpa"
    start script ./build.sh run
done

# shellcheck disable=SC2086 # the figures are words
straight=$(median ${figures[straight]}) script=$(median ${figures[script]})
echo "exec to the first frame under Xvfb, median of $runs starts each, taking turns; the tree built with $tree"
printf '%-30s %7s ms   [%s]\n' "build/ulpa straight:" "$straight" "${figures[straight]% }"
printf '%-30s %7s ms   [%s]\n' "./build.sh run, built tree:" "$script" "${figures[script]% }"
awk -v a="$script" -v b="$straight" 'BEGIN { r = a / b; printf "ratio %.2fx   goal <= 1.5x   %s\n", r, (r <= 1.5 ? "met" : "NOT met") }'

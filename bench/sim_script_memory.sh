#!/usr/bin/env bash
# ulpa-sim's peak memory for a short and a long script, from a file and from a
# pipe. Goal: the same peak for both lengths (ratio 1.00), since the script is
# read a line at a time as the program runs.
#
#   bench/sim_script_memory.sh [ULPA_SIM] [LONG_MB]
set -euo pipefail
cd "$(dirname "$0")/.."
sim=$(realpath "${1:-build/ulpa-sim}")
long_mb=${2:-64}
[ -x "$sim" ] || { echo "$sim not found: build first" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mouse moves and passes up to about MB megabytes, then the end.
make_script() {
    awk -v bytes=$(($1 * 1024 * 1024)) 'BEGIN {
        n = 0
        while (n < bytes) {
            line = sprintf("mouse %d %d %d\npass\n", (n * 7) % 640, 41 + (n * 13) % 439, n % 2)
            printf "%s", line
            n += length(line)
        }
        print "key Esc"
        print "pass"
    }' >"$2"
}

peak_kb() {  # peak resident set of ulpa-sim on the script, read as $1
    local how=$1 script=$2
    if [ "$how" = file ]; then
        (cd "$work" && /usr/bin/time -f %M "$sim" "$script" 2>&1 >/dev/null | tail -1)
    else
        (cd "$work" && /usr/bin/time -f %M "$sim" - <"$script" 2>&1 >/dev/null | tail -1)
    fi
}

make_script 1 "$work/short.txt"
make_script "$long_mb" "$work/long.txt"
for how in file pipe; do
    short=$(peak_kb "$how" "$work/short.txt")
    long=$(peak_kb "$how" "$work/long.txt")
    awk -v how="$how" -v s="$short" -v l="$long" -v mb="$long_mb" 'BEGIN {
        printf "script from a %s: peak %d kB for 1 MB, %d kB for %d MB: ratio %.2f (goal 1.00)\n", how, s, l, mb, l / s
    }'
done

#!/usr/bin/env bash
# ulpa-sim's peak memory for a short and a long script, from a file and from a
# pipe, of two kinds: mouse moves and passes, and keys typed ahead (type lines
# of a thousand keys each, every one typed before the program takes the
# first, then the passes that take them). Goal: the same peak for both
# lengths (ratio 1.00), since the script is read a line at a time as the
# program runs, and the keys typed ahead are read again from the script (from
# a pipe: from the lines kept in a temporary file) as the program takes them.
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

# About MB megabytes of KIND (moves or keys), then the end.
make_script() {
    awk -v kind="$1" -v bytes=$(($2 * 1024 * 1024)) 'BEGIN {
        n = 0
        keys = 0
        typed = "type "
        for (i = 0; i < 1000; ++i) typed = typed "x"
        while (n < bytes) {
            if (kind == "moves") {
                line = sprintf("mouse %d %d %d\npass\n", (n * 7) % 640, 41 + (n * 13) % 439, n % 2)
            } else {
                line = typed "\n"
                keys += 1000
            }
            printf "%s", line
            n += length(line)
        }
        # One key is taken a pass: as many passes as keys, a million a line.
        for (; keys > 0; keys -= 1000000) printf "pass %d\n", keys < 1000000 ? keys : 1000000
        print "key Esc"
        print "pass"
    }' >"$3"
}

peak_kb() {  # peak resident set of ulpa-sim on the script, read as $1
    local how=$1 script=$2 out
    if [ "$how" = file ]; then
        out=$(cd "$work" && /usr/bin/time -f %M "$sim" "$script" 2>&1 >/dev/null)
    else
        out=$(cd "$work" && cat "$script" | /usr/bin/time -f %M "$sim" - 2>&1 >/dev/null)
    fi
    # Only a run to the end counts: a refusal or a script that ran out says why.
    [ "$(wc -l <<<"$out")" -eq 1 ] || { echo "ulpa-sim failed on $script: $out" >&2; exit 1; }
    echo "$out"
}

for kind in moves keys; do
    make_script "$kind" 1 "$work/short.txt"
    make_script "$kind" "$long_mb" "$work/long.txt"
    for how in file pipe; do
        short=$(peak_kb "$how" "$work/short.txt")
        long=$(peak_kb "$how" "$work/long.txt")
        awk -v kind="$kind" -v how="$how" -v s="$short" -v l="$long" -v mb="$long_mb" 'BEGIN {
            printf "%-5s from a %s: peak %d kB for 1 MB, %d kB for %d MB: ratio %.2f (goal 1.00)\n", kind, how, s, l, mb, l / s
        }'
    done
done

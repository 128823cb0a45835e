# Sourced by the benchmarks that measure what a running program costs.

# now prints the time in nanoseconds since the epoch: the clock that the
# first-frame probe (first_frame.cpp) prints too.
now() { date +%s%N; }

# median FIGURE... prints the middle figure (of an even count, the lower of
# the two in the middle).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench_needs PROGRAM... ends the benchmark with exit code 2 unless the X
# tools it drives the window with are installed and each PROGRAM is built.
bench_needs() {
    local tool program
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
    done
    for program in "$@"; do
        [ -x "$program" ] || { echo "$program not found: build first" >&2; exit 2; }
    done
}

# cpu_during PID COMMAND... runs the command and sets what process PID used
# of one core meanwhile: cpu_share (per cent, two decimals), cpu_ticks (clock
# ticks of user and system time) and cpu_seconds (the wall time, one decimal).
cpu_during() {
    local pid=$1 t0 c0 t1 c1
    shift
    t0=$(now) c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    "$@"
    t1=$(now) c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    cpu_ticks=$((c1 - c0))
    read -r cpu_share cpu_seconds < <(awk -v c="$cpu_ticks" -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) \
        'BEGIN { printf "%.2f %.1f\n", 100 * c / hz / (ns / 1e9), ns / 1e9 }')
}

# keep_server_up keeps one client connected to the X server (started by
# tests/xvfb.sh) until the script ends: the server resets when its last
# client leaves and refuses connections meanwhile, and a benchmark that
# starts its programs one after another would meet that between two of them.
keep_server_up() {
    timeout 3600 xdotool sleep 3600 >/dev/null 2>&1 &
    keeper=$!
    trap 'kill "$keeper" 2>/dev/null; cleanup_session' EXIT
}

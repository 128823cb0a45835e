# Sourced by the benchmarks that measure what a running program costs.
#
# cpu_during PID COMMAND... runs the command and sets what process PID used
# of one core meanwhile: cpu_share (per cent, two decimals), cpu_ticks (clock
# ticks of user and system time) and cpu_seconds (the wall time, one decimal).
cpu_during() {
    local pid=$1 t0 c0 t1 c1
    shift
    t0=$(date +%s%N) c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    "$@"
    t1=$(date +%s%N) c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    cpu_ticks=$((c1 - c0))
    read -r cpu_share cpu_seconds < <(awk -v c="$cpu_ticks" -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) \
        'BEGIN { printf "%.2f %.1f\n", 100 * c / hz / (ns / 1e9), ns / 1e9 }')
}

# The stages of build.sh's test command, sourced by it (bash).
# Each stage runs in a subshell of its own with errexit, so that its first
# failing command ends it, and the stages after it that do not need it still
# run. The summary at the end shows every stage, and the command fails if any
# stage did.
#
# A stage may also run alongside the ones after it (stage_alongside): its
# output is kept and shown under its name once it has ended, its time is its
# own from start to end, and its summary line stands where it started. A
# stage that needs it waits for it; print_summary waits for all of them.
SUMMARY=()
FAILED=0
declare -A STAGE_OK
declare -A STAGE_PID STAGE_LOG STAGE_SLOT
STAGES_ALONGSIDE=()
STAGE_LOGS=""

# The stage's result: its summary line (at SLOT when one was kept for it),
# and a failure named where it happened.
record_stage() {
    local name=$1 rc=$2 took=$3 slot=${4:-${#SUMMARY[@]}} result=ok
    STAGE_OK[$name]=1
    if [ "$rc" -ne 0 ]; then
        result=FAILED
        FAILED=1
        STAGE_OK[$name]=0
        echo "=== $name FAILED (exit $rc)" >&2
    fi
    SUMMARY[$slot]=$(printf '%-7s %-28s %3dm %02ds' "$result" "$name" $((took / 60)) $((took % 60)))
}

stage() {
    local name=$1
    shift
    local start=$SECONDS rc
    echo
    echo "=== $name"
    set +e
    (set -e; "$@")
    rc=$?
    set -e
    record_stage "$name" $rc $((SECONDS - start))
}

# True when every stage named in NEEDS (split by commas) passed, after waiting
# for those still running alongside; otherwise NAME's summary line says which
# one it lacked.
needs_passed() {
    local needs=$1 name=$2 need
    local -a list
    IFS=, read -ra list <<<"$needs"
    for need in "${list[@]}"; do
        join_stage "$need"
        if [ "${STAGE_OK[$need]:-0}" != 1 ]; then
            SUMMARY+=("$(printf '%-7s %-28s (needs %s)' skipped "$name" "$need")")
            FAILED=1
            return 1
        fi
    done
}

# A stage that needs others (their names, split by commas) runs only if they
# all passed.
stage_after() {
    local needs=$1 name=$2
    shift 2
    needs_passed "$needs" "$name" || return 0
    stage "$name" "$@"
}

# stage_alongside NEEDS NAME COMMAND...: as stage_after (NEEDS may be empty),
# but the command runs in the background while the next stages run. It gets
# a process group of its own (so that an interrupt of the test command can end
# all of it) and no standard input.
stage_alongside() {
    local needs=$1 name=$2
    shift 2
    [ -z "$needs" ] || needs_passed "$needs" "$name" || return 0
    [ -n "$STAGE_LOGS" ] || STAGE_LOGS=$(mktemp -d)
    local log=$STAGE_LOGS/${#STAGES_ALONGSIDE[@]}
    echo
    echo "=== $name: runs alongside the next stages; its output follows when it has ended"
    set -m
    (
        start=$SECONDS
        set +e
        (set -e; "$@") </dev/null >"$log.out" 2>"$log.err"
        echo "$? $((SECONDS - start))" >"$log.rc"
    ) &
    STAGE_PID[$name]=$!
    set +m
    STAGE_LOG[$name]=$log
    STAGE_SLOT[$name]=${#SUMMARY[@]}
    SUMMARY+=("")
    STAGES_ALONGSIDE+=("$name")
    trap 'stop_stages_alongside 130' INT
    trap 'stop_stages_alongside 143' TERM
}

# Waits for NAME if it runs alongside, shows its output and records its result.
join_stage() {
    local name=$1 rc=1 took=0
    [ -n "${STAGE_PID[$name]:-}" ] || return 0
    wait "${STAGE_PID[$name]}" || true
    unset "STAGE_PID[$name]"
    local log=${STAGE_LOG[$name]}
    [ -s "$log.rc" ] && read -r rc took <"$log.rc"
    echo
    echo "=== $name"
    cat "$log.out"
    cat "$log.err" >&2
    record_stage "$name" "$rc" "$took" "${STAGE_SLOT[$name]}"
}

join_stages() {
    local name
    for name in "${STAGES_ALONGSIDE[@]}"; do join_stage "$name"; done
    STAGES_ALONGSIDE=()
    trap - INT TERM
    [ -z "$STAGE_LOGS" ] || rm -rf "$STAGE_LOGS"
    STAGE_LOGS=""
}

# An interrupt ends the stages running alongside too, whole process groups,
# and the test command with the exit code given.
stop_stages_alongside() {
    local pid
    for pid in "${STAGE_PID[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    [ -z "$STAGE_LOGS" ] || rm -rf "$STAGE_LOGS"
    exit "$1"
}

print_summary() {
    join_stages
    echo
    echo "=== Summary ($((SECONDS / 60))m $((SECONDS % 60))s in all)"
    printf '%s\n' "${SUMMARY[@]}"
}

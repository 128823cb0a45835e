# The stages of build.sh's test command, sourced by it (bash).
# Each stage runs in a subshell of its own with errexit, so that its first
# failing command ends it, and the stages after it that do not need it still
# run. The summary at the end shows every stage, and the command fails if any
# stage did.
SUMMARY=()
FAILED=0
declare -A STAGE_OK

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
    local took=$((SECONDS - start)) result=ok
    STAGE_OK[$name]=1
    if [ $rc -ne 0 ]; then
        result=FAILED
        FAILED=1
        STAGE_OK[$name]=0
        echo "=== $name FAILED (exit $rc)" >&2
    fi
    SUMMARY+=("$(printf '%-7s %-28s %3dm %02ds' "$result" "$name" $((took / 60)) $((took % 60)))")
}

# A stage that needs others (their names, split by commas) runs only if they
# all passed.
stage_after() {
    local needs=$1 name=$2
    shift 2
    local need
    local -a list
    IFS=, read -ra list <<<"$needs"
    for need in "${list[@]}"; do
        if [ "${STAGE_OK[$need]:-0}" != 1 ]; then
            SUMMARY+=("$(printf '%-7s %-28s (needs %s)' skipped "$name" "$need")")
            FAILED=1
            return 0
        fi
    done
    stage "$name" "$@"
}

print_summary() {
    echo
    echo "=== Summary ($((SECONDS / 60))m $((SECONDS % 60))s in all)"
    printf '%s\n' "${SUMMARY[@]}"
}

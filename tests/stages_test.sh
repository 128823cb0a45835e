#!/usr/bin/env bash
# The test command's stages: a failing command ends its stage, the stages
# after it still run unless they need it, every stage has its summary line
# with its time, and a failure anywhere fails the whole; the same for stages
# that run alongside the next ones, whose output is shown whole under their
# name, and which an interrupt ends too.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
expect() {  # expect DESCRIPTION COMMAND...
    local what=$1
    shift
    if ! "$@"; then
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

# A run with a failure in the middle of a stage. Each stage leaves a mark of
# how far it got.
(
    cd "$scratch"
    . "$src/cmake/stages.sh"
    fails_midway() { touch b1; false; touch b2; }
    stage "first" touch a
    stage "second" fails_midway
    stage_after "first" "needs first" touch c
    stage_after "second" "needs second" touch d
    stage_after "first,second" "needs both" touch e
    stage "independent" touch f
    print_summary
    echo "FAILED=$FAILED"
) >"$scratch/out" 2>"$scratch/err"

cd "$scratch"
expect "the first stage ran" test -e a
expect "the failing stage ran up to its failure" test -e b1
expect "the failing stage stopped at its failure" test ! -e b2
expect "a stage needing a passed one ran" test -e c
expect "a stage needing the failed one did not run" test ! -e d
expect "a stage needing both did not run" test ! -e e
expect "an independent stage after the failure ran" test -e f
expect "the run failed" grep -qx "FAILED=1" out
summary=$(sed -n '/^=== Summary/,/^FAILED=/p' out)
for line in "^ok +first +0m 0[0-9]s$" "^FAILED +second +0m 0[0-9]s$" \
            "^ok +needs first +0m 0[0-9]s$" "^skipped +needs second +\(needs second\)$" \
            "^skipped +needs both +\(needs second\)$" "^ok +independent +0m 0[0-9]s$"; do
    expect "summary line /$line/" grep -Eq "$line" <<<"$summary"
done
expect "six summary lines, in the order the stages ran" \
    test "$(grep -Ec '^(ok|FAILED|skipped) ' <<<"$summary")" -eq 6
expect "the failure is named where it happened" grep -q "=== second FAILED (exit 1)" err

# Stages alongside: one waits for a mark that only a later stage makes, so
# it passes only if both run at once.
mkdir "$scratch/alongside"
# Its end is not this test's: errexit stays on inside (an "||" would turn it
# off, and the stages with it).
set +e
(
    set -e
    cd "$scratch/alongside"
    . "$src/cmake/stages.sh"
    waits_for_go() {
        for _ in $(seq 100); do
            if [ -e go ]; then
                touch slow
                echo "slow output"
                return 0
            fi
            sleep 0.1
        done
        return 1
    }
    fails_alongside() { echo "its log tail"; echo "its complaint" >&2; false; touch never; }
    stage_alongside "" "slow" waits_for_go
    stage_alongside "" "failing" fails_alongside
    stage "meanwhile" touch go
    stage_after "slow" "needs slow" test -e slow
    stage_after "failing" "needs failing" touch x
    stage_alongside "failing" "alongside needs failing" touch y
    stage_alongside "meanwhile" "unneeded" touch unneeded
    print_summary
    echo "FAILED=$FAILED"
) >"$scratch/out3" 2>"$scratch/err3"
set -e

cd "$scratch/alongside"
expect "a stage alongside ran while a later one did" test -e slow
expect "a stage needing one alongside waited for it and passed" grep -Eq "^ok +needs slow " "$scratch/out3"
expect "a failing stage alongside stopped at its failure" test ! -e never
expect "nothing needing a failed stage alongside ran" test ! -e x -a ! -e y
expect "a stage alongside that nothing needs is waited for at the end" test -e unneeded
expect "the run with a failure alongside failed" grep -qx "FAILED=1" "$scratch/out3"
# The line after the heading "=== NAME" in FILE is LINE.
under_heading() {  # under_heading NAME LINE FILE
    [ "$(grep -A1 -x "=== $1" "$3" | sed -n 2p)" = "$2" ]
}
expect "a stage alongside shows its output under its name" under_heading slow "slow output" "$scratch/out3"
expect "a failing stage alongside shows its output under its name" \
    under_heading failing "its log tail" "$scratch/out3"
expect "a failing stage alongside shows its errors" grep -qx "its complaint" "$scratch/err3"
expect "the failure alongside is named" grep -qx "=== failing FAILED (exit 1)" "$scratch/err3"
summary=$(sed -n '/^=== Summary/,/^FAILED=/p' "$scratch/out3")
expected_lines=("^ok +slow +0m 0[0-9]s$" "^FAILED +failing +0m 0[0-9]s$" "^ok +meanwhile +0m 0[0-9]s$"
                "^ok +needs slow +0m 0[0-9]s$" "^skipped +needs failing +\(needs failing\)$"
                "^skipped +alongside needs failing +\(needs failing\)$" "^ok +unneeded +0m 0[0-9]s$")
i=0
while IFS= read -r line; do
    expect "summary line $((i + 1)) /${expected_lines[i]}/: $line" grep -Eq "${expected_lines[i]}" <<<"$line"
    i=$((i + 1))
done < <(grep -E '^(ok|FAILED|skipped) ' <<<"$summary")
expect "seven summary lines, each where its stage started" test $i -eq ${#expected_lines[@]}

# Ctrl+C on the test command ends what runs alongside as well. The run gets
# a session of its own with SIGINT as a terminal's foreground job has it (a
# background job of this script would ignore it), and SIGINT goes to its
# whole process group, as from the terminal.
(
    cd "$scratch/alongside"
    python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execvp(sys.argv[1], sys.argv[1:])' bash -c '
        . "$1/cmake/stages.sh"
        stage_alongside "" "long" bash -c "echo \$\$ >long.pid; exec sleep 30"
        stage "waiting" sleep 30
        print_summary' _ "$src" >/dev/null 2>&1 &
    runner=$!
    for _ in $(seq 100); do [ -s long.pid ] && break; sleep 0.1; done
    kill -INT -- "-$runner"
    rc=0
    wait "$runner" || rc=$?
    echo "exit $rc" >interrupted
)
expect "an interrupted run fails" grep -qx "exit 130" interrupted
long=$(cat long.pid 2>/dev/null || echo none)
for _ in $(seq 50); do kill -0 "$long" 2>/dev/null || break; sleep 0.1; done
expect "an interrupted run leaves nothing running alongside" eval "! kill -0 $long 2>/dev/null"

# All passing: the run passes.
(
    . "$src/cmake/stages.sh"
    stage "one" true
    stage_after "one" "two" true
    echo "FAILED=$FAILED"
) >"$scratch/out2" 2>&1
expect "a run with every stage passing passes" grep -qx "FAILED=0" "$scratch/out2"

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))

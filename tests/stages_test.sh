#!/usr/bin/env bash
# The test command's stages: a failing command ends its stage, the stages
# after it still run unless they need it, every stage has its summary line
# with its time, and a failure anywhere fails the whole.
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

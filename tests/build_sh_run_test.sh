#!/usr/bin/env bash
# build.sh run, on a copy of the script with stand-ins for the tools it calls,
# each noting its call: on a built tree only ninja's check runs before the
# editor starts; a failed check looks for missing packages once, installs
# them and builds again, or fails at once when none is missing; a fresh tree
# is configured without the tests and builds the four programs. Only the
# packages the programs need are asked for, and the arguments after `run` go
# to the editor.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fake=$scratch/bin
mkdir "$fake"
# Each stand-in notes "NAME ARGS" in $TREE/calls.log.
stand_in() {  # stand_in NAME BODY
    printf '#!/bin/bash\necho "%s $*" >>"$TREE/calls.log"\n%s\n' "$1" "$2" >"$fake/$1"
    chmod +x "$fake/$1"
}
# Every package asked for is installed, but those in $MISSING until apt-get
# has run.
stand_in dpkg-query '
for arg in "$@"; do
    case $arg in -*) continue ;; esac
    if [[ " $MISSING " == *" $arg "* ]] && [ ! -e "$TREE/installed" ]; then
        echo "un  $arg"
    else
        echo "ii  $arg"
    fi
done'
stand_in apt-get '[ "$1" = update ] || touch "$TREE/installed"'
stand_in cmake 'mkdir -p "$TREE/build" && touch "$TREE/build/build.ninja"'
# ninja fails while a missing package is not installed, or always when
# $BROKEN is set (a compile error); otherwise it "builds" the editor.
stand_in ninja '
[ -z "$BROKEN" ] || exit 1
[ -z "$MISSING" ] || [ -e "$TREE/installed" ] || exit 1
mkdir -p "$TREE/build"
cp "$EDITOR_STAND_IN" "$TREE/build/ulpa"'
stand_in ulpa ''
# Not as root, build.sh installs through sudo: the stand-in passes the
# command on unnoted, so that the calls are the same for everyone, and the
# real sudo (which would run the real apt-get) is never reached.
printf '#!/bin/bash\nexec "$@"\n' >"$fake/sudo"
chmod +x "$fake/sudo"

failures=0
fail() {
    echo "FAIL: $1: $2" >&2
    sed 's/^/  | /' "$TREE/calls.log" >&2
    sed 's/^/  > /' "$TREE/out" >&2
    failures=$((failures + 1))
}

# name|configured|missing|broken|exit|the calls, in order
cases="
built|yes|||0|ninja;ulpa cat.bas
a package gone|yes|libpng-dev||0|ninja;dpkg-query;apt-get update;apt-get install libpng-dev;ninja;ulpa cat.bas
a compile error|yes||yes|1|ninja;dpkg-query
fresh|no|||0|dpkg-query;cmake default -DULPA_TESTS=OFF -DULPA_BENCH=OFF;ninja;ulpa cat.bas
fresh, packages missing|no|cmake unifont||0|dpkg-query;apt-get update;apt-get install cmake unifont;cmake default -DULPA_TESTS=OFF -DULPA_BENCH=OFF;ninja;ulpa cat.bas
"
while IFS='|' read -r name configured missing broken code expected; do
    [ -n "$name" ] || continue
    TREE=$scratch/tree
    rm -rf "$TREE"
    mkdir -p "$TREE"
    cp "$src/build.sh" "$TREE/"
    : >"$TREE/calls.log"
    [ "$configured" = yes ] && mkdir "$TREE/build" && touch "$TREE/build/build.ninja"
    rc=0
    (cd "$scratch" && env TREE="$TREE" MISSING="$missing" BROKEN="$broken" EDITOR_STAND_IN="$fake/ulpa" \
        PATH="$fake:/usr/bin:/bin" "$TREE/build.sh" run cat.bas >"$TREE/out" 2>&1) || rc=$?
    [ "$rc" = "$code" ] || fail "$name" "exit $rc, expected $code"
    # Every build is of the four programs and nothing else.
    if grep '^ninja' "$TREE/calls.log" | grep -vqx 'ninja -C build ulpa ulpa-sim ulpa-view ulpa-convert'; then
        fail "$name" "ninja was asked for another build"
    fi
    # The calls, their options cut short; dpkg-query's packages are looked at below.
    got=$(sed -e 's/^ninja .*/ninja/' -e 's/^dpkg-query .*/dpkg-query/' -e 's/^cmake --preset /cmake /' \
              -e 's/^apt-get install -y -qq --no-install-recommends/apt-get install/' \
              -e 's/^apt-get update -qq$/apt-get update/' "$TREE/calls.log")
    want=$(tr ';' '\n' <<<"$expected")
    [ "$got" = "$want" ] || fail "$name" "the calls were
$got
expected
$want"
    # Only the programs' packages are asked for, never the tests'.
    if asked=$(grep -m1 '^dpkg-query' "$TREE/calls.log"); then
        for p in cmake ninja-build g++ libsdl2-dev libpng-dev unifont; do
            [[ " $asked " == *" $p "* ]] || fail "$name" "did not ask for $p"
        done
        for p in libgtest-dev libbenchmark-dev valgrind lintian xvfb clang; do
            [[ " $asked " == *" $p "* ]] && fail "$name" "asked for $p, which only the tests need"
        done
    fi
done <<<"$cases"
[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))

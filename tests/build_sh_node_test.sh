#!/usr/bin/env bash
# build.sh test refuses a Node.js older than the page test's playwright-core
# takes, before it installs or builds anything, in one line that says what to
# install; Debian 12's Node.js 18 and newer ones go on.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

# Whatever build.sh would reach after the check says so and fails, so that a
# broken check costs no install and no build.
for tool in dpkg dpkg-query apt-get sudo cmake ctest npm; do
    printf '#!/bin/sh\necho "reached %s" >&2\nexit 97\n' "$tool" >"$fake/$tool"
    chmod +x "$fake/$tool"
done

failures=0
fail() {
    echo "FAIL: node $1: $2" >&2
    sed 's/^/  | /' "$fake/err" >&2
    failures=$((failures + 1))
}

# version   refused?
cases="
v8.0.0    yes
v16.20.2  yes
v17.9.1   yes
v18.19.0  no
v20.20.2  no
v100.0.0  no
"
while read -r version refused; do
    [ -n "$version" ] || continue
    printf '#!/bin/sh\necho %s\n' "$version" >"$fake/node"
    chmod +x "$fake/node"
    rc=0
    PATH="$fake:$PATH" "$src/build.sh" test >"$fake/out" 2>"$fake/err" || rc=$?
    if [ "$refused" = yes ]; then
        [ $rc -eq 1 ] || fail "$version" "exit $rc, expected 1"
        [ ! -s "$fake/out" ] || fail "$version" "printed on standard output: $(cat "$fake/out")"
        [ "$(wc -l <"$fake/err")" -eq 1 ] || fail "$version" "not one line on standard error"
        grep -q "Node.js $version .*needs Node.js 18 or newer: install " "$fake/err" ||
            fail "$version" "the line does not name the version, the need and what to install"
        ! grep -q reached "$fake/err" || fail "$version" "went on past the check"
    else
        grep -q "reached " "$fake/err" || fail "$version" "did not go on to the install"
        ! grep -q "Node.js" "$fake/err" || fail "$version" "was refused"
    fi
done <<<"$cases"
[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))

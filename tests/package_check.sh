#!/usr/bin/env bash
# The Debian package as a user's machine and Debian's tools see it: one commit
# built twice, from two clones at different paths and with a different umask,
# time zone and locale, gives byte-identical packages; every file the README
# links to is beside it in /usr/share/doc/ulpa; and lintian reports no error
# and no warning in it.
# Builds the last commit; changes not committed are not in it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "package check: builds the last commit; the uncommitted changes are not in it"
fi

# Each a path of its own length and depth, so that a path left in a file shows.
a=$scratch/a
b=$scratch/second/clone-b
git clone -q "$src" "$a"
git clone -q "$src" "$b"
(cd "$a" && umask 022 && TZ=UTC LC_ALL=C ./build.sh deb >"$scratch/a.log" 2>&1) ||
    { cat "$scratch/a.log"; exit 1; }
(cd "$b" && umask 002 && TZ=XYZ-14 LC_ALL=C.UTF-8 ./build.sh deb >"$scratch/b.log" 2>&1) ||
    { cat "$scratch/b.log"; exit 1; }
deb_a=$(ls "$a"/build-deb/ulpa_*.deb)
deb_b=$(ls "$b"/build-deb/ulpa_*.deb)
echo "built $(basename "$deb_a") twice: $(stat -c %s "$deb_a") bytes"

failed=0
if cmp "$deb_a" "$deb_b"; then
    echo "reproducible: both builds are the same, byte for byte"
else
    failed=1
    echo "NOT reproducible: the two builds differ" >&2
    diff <(dpkg-deb --info "$deb_a") <(dpkg-deb --info "$deb_b") >&2 || true
    diff <(dpkg-deb --contents "$deb_a") <(dpkg-deb --contents "$deb_b") >&2 || true
    dpkg-deb -x "$deb_a" "$scratch/root-a"
    dpkg-deb -x "$deb_b" "$scratch/root-b"
    diff -r "$scratch/root-a" "$scratch/root-b" >&2 || true
fi

# Every link of the README to a file resolves where the package puts it.
dpkg-deb -x "$deb_a" "$scratch/root"
doc=$scratch/root/usr/share/doc/ulpa
if [ ! -f "$doc/README.md" ]; then
    failed=1
    echo "the package has no README.md in /usr/share/doc/ulpa" >&2
else
    links=$(grep -o '\]([^)]*)' "$doc/README.md" | sed 's/^](//; s/)$//; s/#.*//' | grep -v -e '^$' -e ':' | sort -u)
    if [ -z "$links" ]; then
        failed=1
        echo "no links found in the packaged README.md" >&2
    fi
    for link in $links; do
        if [ -f "$doc/$link" ]; then
            echo "README.md links to $link: in the package"
        else
            failed=1
            echo "README.md links to $link, which the package does not bring to /usr/share/doc/ulpa" >&2
        fi
    done
fi

# Informational tags are shown; errors, warnings and any sign of a program
# built without the hardening flags fail.
if lintian --fail-on error,warning --display-info "$deb_a" | tee "$scratch/lintian.log"; then
    echo "lintian: no error, no warning"
else
    failed=1
    echo "lintian found errors or warnings" >&2
fi
if grep -q ' hardening-' "$scratch/lintian.log"; then
    failed=1
    echo "lintian: programs built without a hardening flag" >&2
fi
exit $failed

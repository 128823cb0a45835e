#!/usr/bin/env bash
# Set-up, build and run in one step, on Debian 12 or a close relative.
#   ./build.sh run [ARG...]  install what the four programs need, build them,
#                     start the editor (with ARG..., as ./build/ulpa takes them)
#   ./build.sh test   install what is missing, build, run every test; a summary
#                     of the stages and their times at the end
#   ./build.sh deb    install what is missing, build build-deb/ulpa_*.deb
#   ./build.sh web    install what is missing, build the web page, serve it on
#                     http://127.0.0.1:8000/ (PORT=... for another port)
set -euo pipefail
# Without a dirname process: `run` starts the editor, and every process before
# it is time the user waits.
case $0 in */*) cd "${0%/*}" ;; esac

# What ulpa, ulpa-sim, ulpa-view and ulpa-convert need to build and to run:
# all that `run` installs.
RUN_PACKAGES=(cmake ninja-build g++ libsdl2-dev libx11-dev libpng-dev unifont)
# The Debian package besides: its time is the last commit's, and its
# dependencies are found from the programs.
DEB_PACKAGES=(git dpkg-dev file)
# The tests, the benchmarks, the fuzz targets and the package check besides.
TEST_PACKAGES=(clang libclang-rt-14-dev
               libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xdotool x11-apps libxtst-dev valgrind iproute2
               groff-base man-db desktop-file-utils appstream lintian)
PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

# Installs the packages named (PACKAGES when none are) that are not there yet,
# with one query for all of them; INSTALLED says whether it installed any.
INSTALLED=0
install_missing() {
    local wanted=("$@") missing=() p abbrev name
    [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
    local -A installed=()
    # A package dpkg has never heard of is missing too: it is left out of the
    # answer (and named on standard error, which is not wanted here).
    while read -r abbrev name; do
        if [ "${abbrev:1:1}" = i ]; then installed[${name%%:*}]=1; fi
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
    for p in "${wanted[@]}"; do
        [ -n "${installed[$p]:-}" ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    INSTALLED=1
}

# The web page: emscripten to build it, zopfli to compress its files once;
# Chromium and playwright-core (npm, see package.json) for its test.
WEB_PACKAGES=(emscripten zopfli chromium nodejs)
# What `web` needs to build the page and serve it: the font and the build
# tools the page's build shares with the programs', emscripten and zopfli,
# and Python for the server; the browser only comes with the tests.
WEB_BUILD_PACKAGES=(cmake ninja-build g++ unifont emscripten zopfli python3)

# The web tools, and PACKAGES too when asked (--all), in one install.
install_web_tools() {
    local wanted=("${WEB_PACKAGES[@]}")
    [ "${1:-}" = --all ] && wanted+=("${PACKAGES[@]}")
    # Debian's nodejs comes without npm; other builds of it bring their own.
    command -v npm >/dev/null || wanted+=(npm)
    install_missing "${wanted[@]}"
}

# playwright-core runs only on the Node.js versions that package.json's
# "engines" names; an older `node` on the PATH would otherwise stop the page
# test many minutes into the run. Nothing to say while there is no node yet:
# Debian's own is new enough.
check_node() {
    command -v node >/dev/null || return 0
    local need have
    need=$(sed -n 's/^ *"node": *">= *\([0-9][0-9]*\).*/\1/p' package.json)
    have=$(node --version 2>/dev/null || echo unknown)
    local major=${have#v}
    major=${major%%.*}
    if ! [[ $major =~ ^[0-9]+$ ]] || [ "$major" -lt "$need" ]; then
        echo "build.sh: Node.js $have at $(command -v node) is too old for the web page test, which needs Node.js $need or newer: install Debian's nodejs package (Debian 12 has 18) or put a newer node first on the PATH" >&2
        exit 1
    fi
}

# The four programs, and only them, in the default tree; ninja itself, not
# through cmake --build, which is a process more before the window opens.
build_programs() {
    ninja -C build ulpa ulpa-sim ulpa-view ulpa-convert
}

build() {
    local preset="$1"
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset"
}

# The Debian package holds only the programs and what they bring, built in
# build-deb/ with Debian's hardening flags. Every input that could differ
# between two builds of one commit is pinned: the time (the last commit's,
# for the files in the package and the archives), the umask, and the source
# path, which -ffile-prefix-map takes out of the programs.
build_deb() {
    SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    export SOURCE_DATE_EPOCH
    # reproducible=+all has the flags map the source path to "." (-ffile-prefix-map).
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=+all"
    local cppflags cflags cxxflags ldflags
    cppflags=$(dpkg-buildflags --get CPPFLAGS)
    cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
    cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    build deb -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
    rm -f build-deb/ulpa_*.deb
    # The archive members take their modes from the umask.
    (umask 022 && cd build-deb && cpack -G DEB >/dev/null)
    ls build-deb/ulpa_*.deb
}

# Work that no stage waits for until the end goes at a lower priority: the
# stages that others need take the cores first, and it takes what is left.
niced() {
    renice -n 10 -p "$BASHPID" >/dev/null
    "$@"
}

# unniced NAME: once the builds and the tests that want the cores first are
# done, a stage alongside that runs at the lower priority takes its share
# again, so that another user's work on the machine does not keep it to the
# end. Only root may raise a priority; anyone else's stays as it was.
unniced() {
    local group=${STAGE_PID[$1]:-}
    [ -z "$group" ] || renice -n 0 -g "$group" >/dev/null 2>&1 || true
}

# The default tree, its tests and benchmarks with it; the page's tests join
# it once the page is built beside it (page_tests_join), before any test of
# the tree runs.
build_default() {
    build default -DULPA_WEB_DIR=
}

page_tests_join() {
    cmake --preset default -DULPA_WEB_DIR="$PWD/build-web/web" >/dev/null
}

# Each page test has a Chromium and a server of its own, on a free port, and
# spends most of its time waiting for the page: side by side.
page_test() {
    npm ci --no-audit --no-fund
    ctest --preset default --no-tests=error -R '^web\.' -j "$jobs"
}

# One fuzz target for a bounded time, starting from its committed seed corpus
# (fuzz/corpus/<target>/). New inputs go to a scratch directory so the seeds
# stay as committed; a crash, a sanitizer report or an input that hangs for
# 10 s fails it and leaves the input in build-fuzz/.
run_fuzzer() {
    local target=$1
    # Not local: the clean-up runs when the stage's subshell ends.
    fuzz_scratch=$(mktemp -d)
    trap 'rm -rf "$fuzz_scratch"' EXIT
    mkdir -p "$fuzz_scratch/corpus"
    if ! "./build-fuzz/fuzz/$target" -max_total_time=60 -timeout=10 -artifact_prefix=build-fuzz/ \
            "$fuzz_scratch/corpus" "fuzz/corpus/$target/" >"$fuzz_scratch/log" 2>&1; then
        tail -n 60 "$fuzz_scratch/log"
        echo "fuzz target $target failed" >&2
        return 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE' "$fuzz_scratch/log" || true
}

case "${1:-}" in
    run)
        # On a tree built before, the build's own check that nothing needs
        # building is the only one: a package taken away since (the
        # compiler, a header, the font) fails it, and the packages are looked
        # at then. A query of them costs more than that check.
        if [ -f build/build.ninja ] && build_programs; then
            exec ./build/ulpa "${@:2}"
        fi
        configured=$([ -f build/build.ninja ] && echo yes || true)
        install_missing "${RUN_PACKAGES[@]}"
        # A build that failed with every package there fails again the same.
        [ -n "$configured" ] && [ "$INSTALLED" = 0 ] && exit 1
        # The tests and benchmarks, and the packages they need, wait for
        # `test`, which completes the same tree (the default preset turns
        # them on). Once configured, the tree is left to ninja, which
        # configures again itself when a CMake file changes.
        [ -n "$configured" ] || cmake --preset default -DULPA_TESTS=OFF -DULPA_BENCH=OFF >/dev/null
        build_programs
        exec ./build/ulpa "${@:2}"
        ;;
    test)
        # The test command's stages: stage, stage_after, stage_alongside,
        # print_summary.
        . cmake/stages.sh
        check_node
        install_web_tools --all
        check_node
        jobs=$(nproc)
        stage_alongside "" "web build" build web
        # The fuzz targets run for a fixed time each, so they run side by side
        # and alongside every stage after them; on a busy machine they try
        # fewer inputs in that time rather than hold the others back.
        stage "fuzz build" build fuzz
        for seeds in fuzz/corpus/*/; do
            target=$(basename "$seeds")
            stage_alongside "fuzz build" "fuzz $target" niced run_fuzzer "$target"
        done
        # Two builds from clones of the last commit, and lintian.
        stage_alongside "" "package check" niced tests/package_check.sh
        # The same tests again under AddressSanitizer and
        # UndefinedBehaviorSanitizer (any report fails them): the build
        # meanwhile, the tests at the end. The build is the longest of all,
        # so it keeps its priority.
        stage_alongside "" "sanitizer build" build asan
        stage "build" build_default
        stage_after "web build,build" "page tests join the build" page_tests_join
        # The unit tests with nothing beside them but the builds and what
        # runs at the lower priority: the window's tests answer an X server
        # in time. Then the page tests beside the sanitizer tests, which
        # never run at once with the unit tests, since a few tests set a
        # kernel setting for the whole machine (fs.protected_regular and the
        # like) while they run, and the same test in both would change it
        # under the other.
        stage_after "build" "tests" ctest --preset default -j "$jobs" -E '^web\.'
        unniced "package check"
        stage_alongside "page tests join the build" "page" page_test
        stage_after "sanitizer build" "sanitizer tests" ctest --preset asan -j "$jobs"
        print_summary
        exit $FAILED
        ;;
    deb)
        install_missing "${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
        build_deb
        ;;
    web)
        install_missing "${WEB_BUILD_PACKAGES[@]}"
        build web
        echo "Serving the page, compressed, on this address (Ctrl+C stops):"
        exec python3 hosts/web/serve.py build-web/web "${PORT:-8000}"
        ;;
    *)
        echo "usage: $0 run|test|deb|web" >&2
        exit 2
        ;;
esac

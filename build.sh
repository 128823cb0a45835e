#!/usr/bin/env bash
# Set-up, build and run in one step, on Debian 12 or a close relative.
#   ./build.sh run    install what is missing, build, start the editor
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh deb    install what is missing, build, make build/ulpa_*.deb
#   ./build.sh web    install what is missing, build the web page, serve it on
#                     http://127.0.0.1:8000/ (PORT=... for another port)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ clang pkg-config
          libsdl2-dev libpng-dev unifont
          libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xdotool x11-apps valgrind
          groff-base man-db desktop-file-utils dpkg-dev file
          libclang-rt-14-dev)

# Installs the packages named (PACKAGES when none are) that are not there yet.
install_missing() {
    local wanted=("$@") missing=()
    [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The web page: emscripten to build it; Chromium and playwright-core (npm, see
# package.json) for its test.
WEB_PACKAGES=(emscripten chromium nodejs)

install_web_tools() {
    install_missing "${WEB_PACKAGES[@]}"
    # Debian's nodejs comes without npm; other builds of it bring their own.
    command -v npm >/dev/null || install_missing npm
}

build() {
    local preset="$1"
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset"
}

# Every fuzz target for a bounded time, starting from its committed seed
# corpus (fuzz/corpus/<target>/). New inputs go to a scratch directory so the
# seeds stay as committed; a crash, a sanitizer report or an input that hangs
# for 10 s fails the run and leaves the input in build-fuzz/.
run_fuzzers() {
    build fuzz
    local scratch
    scratch=$(mktemp -d)
    for seeds in fuzz/corpus/*/; do
        local target
        target=$(basename "$seeds")
        mkdir -p "$scratch/$target"
        echo "Fuzzing $target for 60 s"
        if ! "./build-fuzz/fuzz/$target" -max_total_time=60 -timeout=10 -artifact_prefix=build-fuzz/ \
                "$scratch/$target" "$seeds" >"$scratch/$target.log" 2>&1; then
            tail -n 60 "$scratch/$target.log"
            echo "fuzz target $target failed" >&2
            rm -rf "$scratch"
            return 1
        fi
        grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$target.log" || true
    done
    rm -rf "$scratch"
}

case "${1:-}" in
    run)
        install_missing
        build default
        exec ./build/ulpa
        ;;
    test)
        install_missing
        install_web_tools
        build web
        npm ci --no-audit --no-fund
        build default -DULPA_WEB_DIR="$PWD/build-web/web"
        ctest --preset default -j "$(nproc)"
        # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
        # any report fails the run.
        build asan
        ctest --preset asan -j "$(nproc)"
        run_fuzzers
        ;;
    deb)
        install_missing
        build default
        (cd build && cpack -G DEB)
        ;;
    web)
        install_missing
        install_web_tools
        build web
        echo "Serving the page on http://127.0.0.1:${PORT:-8000}/ (Ctrl+C stops)"
        cd build-web/web
        exec python3 -m http.server --bind 127.0.0.1 "${PORT:-8000}"
        ;;
    *)
        echo "usage: $0 run|test|deb|web" >&2
        exit 2
        ;;
esac

#!/usr/bin/env bash
# Set-up, build and run in one step, on Debian 12 or a close relative.
#   ./build.sh run    install what is missing, build, start the editor
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh deb    install what is missing, build, make build/ulpa_*.deb
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ clang pkg-config
          libsdl2-dev libpng-dev unifont
          libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xdotool x11-apps valgrind
          groff-base man-db desktop-file-utils dpkg-dev file
          libclang-rt-14-dev)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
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
        build default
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
    *)
        echo "usage: $0 run|test|deb" >&2
        exit 2
        ;;
esac

#!/usr/bin/env bash
# Runs late_x_error (see its source) under an X server of its own.
#
#   late_x_error.sh LATE_X_ERROR
#
# Exit code 77 (skipped) only when Xvfb is not installed.
set -uo pipefail
# shellcheck source=../xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

skip_without Xvfb
start_xvfb "$work" || fail "no X server"
timeout 30 "$1"

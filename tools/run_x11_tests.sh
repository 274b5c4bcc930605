#!/usr/bin/env bash
# Runs the tests that need an X server (CTest label "x11") of a build tree
# under a private Xvfb: tools/run_x11_tests.sh <build dir> [extra ctest args].
# The server gets a free display number, a 1920x1080x24 screen, and is stopped
# when the script ends.
set -euo pipefail
build="${1:?usage: run_x11_tests.sh <build dir> [ctest args]}"
shift

source "$(dirname "$0")/xvfb.sh"
trap stop_xvfb EXIT

start_xvfb
ctest --test-dir "$build" -L x11 --output-on-failure "$@"

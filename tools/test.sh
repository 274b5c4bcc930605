#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite, then
# runs the pure-logic tests again under AddressSanitizer and UBSan, and the
# multi-threaded ones under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"

jobs="$(nproc)"

# A private X server for the tests labelled x11 (DISPLAY), stopped on exit.
source "$root/tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb

cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_SANITIZE=ON -DVESK_BENCH=OFF
cmake --build "$root/build/asan" -j "$jobs"
ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit

# The code that shares state between threads, again under ThreadSanitizer.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_TSAN=ON -DVESK_BENCH=OFF
cmake --build "$root/build/tsan" -j "$jobs" --target audio_instruments_tests
ctest --test-dir "$root/build/tsan" --output-on-failure -R '^audio_instruments_tests$'

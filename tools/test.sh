#!/usr/bin/env bash
# Sets the machine up, then builds and runs the whole test suite in three trees,
# each test built once:
#   build/test  everything except the unit tests (libraries, benchmarks, the
#               tests that need a display), optimised; runs those tests and the
#               layering check;
#   build/asan  the unit tests under AddressSanitizer and UBSan, with
#               assertions on;
#   build/tsan  the tests of the code that shares state between threads
#               (label "threads") under ThreadSanitizer.
# Each test executable and each library compiles its files together in batches
# (VESK_UNITY_TESTS, VESK_UNITY_LIBRARIES): most of a file's compile time goes
# to the headers and the GoogleTest and library code it instantiates, and a
# batch pays for them once.
# Debug information is kept to line tables (all a failure's backtrace needs),
# and the sanitizer trees optimise at -O1, the level their checks are made
# for: together that nearly halves the cost of compiling those trees.
# Prints the time of each phase at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

timings=()
# phase <name> <command...>: runs the command and records how long it took.
phase() {
  local name="$1" start="$SECONDS"
  shift
  "$@"
  timings+=("$(printf '%-22s %4d s' "$name" "$((SECONDS - start))")")
}

phase setup "$root/tools/setup.sh"

# A private X server for the tests labelled x11 (DISPLAY), stopped on exit.
source "$root/tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb

release_flags="-O2 -g1 -DNDEBUG"
sanitizer_flags="-O1 -g1"

phase "test: configure" cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$release_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$release_flags" \
  -DVESK_UNIT_TESTS=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON
phase "test: layering" python3 "$root/tools/check_layering.py" "$root/build/test"
phase "test: build" cmake --build "$root/build/test" -j "$jobs"
# Two slots more than cores: the two self-test runs each hold one for a
# minute while using about a sixth of a core.
phase "test: run" ctest --test-dir "$root/build/test" --output-on-failure -j "$((jobs + 2))"

phase "asan: configure" cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
  -DVESK_SANITIZE=ON -DVESK_BENCH=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON
phase "asan: build" cmake --build "$root/build/asan" -j "$jobs" --target vesk_unit_tests
phase "asan: run" ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit

phase "tsan: configure" cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
  -DVESK_TSAN=ON -DVESK_BENCH=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON
phase "tsan: build" cmake --build "$root/build/tsan" -j "$jobs" --target vesk_threads_tests
phase "tsan: run" ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads

echo "test.sh: time of each phase"
printf '  %s\n' "${timings[@]}"
echo "  total                  $SECONDS s"

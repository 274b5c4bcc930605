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
# batch pays for them once; the sanitizer trees' test batches are not cut by
# size.
# Debug information is kept to line tables (all a failure's backtrace needs);
# the AddressSanitizer tree is unoptimised and the ThreadSanitizer tree
# optimises at -O1. The tests of build/test run beside the builds after it.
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
# The AddressSanitizer tree compiles unoptimised: its checks see every access
# (the optimiser removes none), and its compile time drops by more than its
# tests' run time grows. ThreadSanitizer's threaded tests keep -O1.
asan_flags="-O0 -g1"
tsan_flags="-O1 -g1"
# The sanitizer trees compile each test executable's batches uncut by size
# (VESK_UNITY_BATCH files each): the instrumented test code is most of their
# build, and each batch pays again for the library code its tests
# instantiate; fewer, larger batches take about a fifth less compile time in
# all, which on two cores counts for more than the longest batch.
sanitizer_batch_kb=0

phase "test: configure" cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$release_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$release_flags" \
  -DVESK_UNIT_TESTS=OFF -DVESK_BENCH_IN_ALL=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON
phase "test: layering" python3 "$root/tools/check_layering.py" "$root/build/test"
phase "test: build" cmake --build "$root/build/test" -j "$jobs"

# The tests of this tree mostly wait (on the X server, on the screen reader's
# pauses, on frames), and many take the display in turn, so they run beside
# the builds that follow, which yield the processors to them (nice): the
# benchmarks of this tree (built but not run) and the two sanitizer trees.
# Their output is printed once they end.
test_log="$root/build/test/ctest.log"
test_start="$SECONDS"
# Two slots more than cores: the two self-test runs each hold one for a
# minute while using about a sixth of a core.
ctest --test-dir "$root/build/test" --output-on-failure -j "$((jobs + 2))" >"$test_log" 2>&1 &
test_pid=$!
stop_tests() {
  if [[ -n "${test_pid:-}" ]]; then
    kill "$test_pid" 2>/dev/null || true
    wait "$test_pid" 2>/dev/null || true
  fi
  stop_xvfb
}
trap stop_tests EXIT

phase "bench: build" nice -n 19 cmake --build "$root/build/test" -j "$jobs" --target vesk_benchmarks

phase "asan: configure" cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$asan_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$asan_flags" \
  -DVESK_SANITIZE=ON -DVESK_BENCH=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON \
  -DVESK_UNITY_BATCH_KB="$sanitizer_batch_kb"
phase "asan: build" nice -n 19 cmake --build "$root/build/asan" -j "$jobs" --target vesk_unit_tests

phase "tsan: configure" cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$tsan_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$tsan_flags" \
  -DVESK_TSAN=ON -DVESK_BENCH=OFF -DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBRARIES=ON \
  -DVESK_UNITY_BATCH_KB="$sanitizer_batch_kb"
phase "tsan: build" nice -n 19 cmake --build "$root/build/tsan" -j "$jobs" --target vesk_threads_tests

# The sanitizer trees' tests yield to those of build/test as well.
phase "asan: run" nice -n 19 ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit
phase "tsan: run" nice -n 19 ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads

test_status=0
wait "$test_pid" || test_status=$?
test_pid=""
cat "$test_log"
# How long the tests took by themselves, and until everything beside them ended.
test_seconds="$(sed -n 's/^Total Test time (real) = *\([0-9]*\).*/\1/p' "$test_log")"
timings+=("$(printf '%-22s %4s s' "test: run (beside)" "${test_seconds:-?}")")
timings+=("$(printf '%-22s %4d s' "test: run, and beside" "$((SECONDS - test_start))")")
if ((test_status != 0)); then
  echo "test.sh: the tests of build/test failed" >&2
  exit "$test_status"
fi

echo "test.sh: time of each phase"
printf '  %s\n' "${timings[@]}"
echo "  total                  $SECONDS s"

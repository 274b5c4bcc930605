#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan
# in build/fuzz and runs each for the given number of seconds (default 60):
#   tools/fuzz.sh [seconds] [target ...]
# Targets are named without the "_fuzz" ending (json, ticket, ...); all of
# them by default. FUZZ_PARALLEL targets run at once (default 2), one worker
# each, in one process (no libFuzzer jobs or workers). New inputs go to build/fuzz/corpus/<target> (the seeds under
# fuzz/corpus stay as they are); crashes, hangs and out-of-memory inputs go
# to build/fuzz/findings/<target>, logs to build/fuzz/logs. Prints the
# executions and coverage of every target and fails when any found something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
parallel="${FUZZ_PARALLEL:-2}"
build="$root/build/fuzz"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz.sh: the run time must be a whole number of seconds" >&2
  exit 2
fi
if ! [[ "$parallel" =~ ^[0-9]+$ ]] || ((parallel < 1)); then
  echo "fuzz.sh: FUZZ_PARALLEL must be a whole number above 0" >&2
  exit 2
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
for t in "${targets[@]}"; do
  if ! [[ "$t" =~ ^[a-z0-9_]+$ ]] || [ ! -d "$root/fuzz/corpus/$t" ]; then
    echo "fuzz.sh: no fuzz target named '$t'" >&2
    exit 2
  fi
done

VESK_FUZZ_SETUP=1 "$root/tools/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_FUZZ=ON -DVESK_TESTS=OFF -DVESK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$parallel" --target "${targets[@]/%/_fuzz}"

mkdir -p "$build/logs"
# max_len_of <name>: the longest input a target is given. Every byte costs
# time (a 64 KB firmware source is read and assembled twice, 64 KB of Sonel
# compiled, a 64 KB ticket parsed), and past these lengths an input reaches
# nothing new: 2 KB overflows the largest ROM (256 instructions) and holds
# any reference firmware the game ships (1.3 KB at most), 4 KB of Sonel
# holds every kind of declaration and statement (the shipped songs repeat
# them over 20-30 KB), 12 KB the longest shipped ticket (8.8 KB) with its
# reference firmware. The refusals of longer texts are length checks that
# the unit tests cover.
max_len_of() {
  case "$1" in
    lc1_assembler) echo 2048 ;;
    sonel_compile) echo 4096 ;;
    ticket) echo 12288 ;;
    *) echo 65536 ;;
  esac
}

# run_target <name>: one libFuzzer run with its own work corpus and findings folder.
run_target() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/fuzz/${t}_fuzz" "$build/corpus/$t" "$root/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$(max_len_of "$t")" \
    -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$build/logs/$t.log" 2>&1
}

declare -A status=()
pids=()
names=()
for t in "${targets[@]}"; do
  while ((${#pids[@]} >= parallel)); do
    wait -n || true
    local_pids=()
    local_names=()
    for i in "${!pids[@]}"; do
      if kill -0 "${pids[$i]}" 2>/dev/null; then
        local_pids+=("${pids[$i]}")
        local_names+=("${names[$i]}")
      else
        wait "${pids[$i]}" && status[${names[$i]}]=0 || status[${names[$i]}]=$?
      fi
    done
    pids=("${local_pids[@]+"${local_pids[@]}"}")
    names=("${local_names[@]+"${local_names[@]}"}")
  done
  echo "fuzz.sh: running $t for $seconds s"
  run_target "$t" &
  pids+=("$!")
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" && status[${names[$i]}]=0 || status[${names[$i]}]=$?
done

failed=0
printf '%-18s %12s %8s %8s  %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  line="$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")"
  result="clean"
  if [ "${status[$t]}" != 0 ] || [ -n "$(ls -A "$build/findings/$t")" ]; then
    result="FINDING (see $log)"
    failed=1
  fi
  printf '%-18s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit "$failed"

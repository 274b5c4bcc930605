# Sourced by the end-to-end scripts: runs of the game program in a sandbox of
# their own under the build tree, and the checks every run shares.
#   e2e_init GAME WORK   the program and this script's scratch folder (emptied)
#   e2e_run LIMIT ARGS   runs the program under `timeout -k 10 LIMIT` with an
#                        empty TMPDIR and XDG_DATA_HOME of its own and the
#                        NAME=VALUE entries of the array e2e_env; sets $rc
#                        and leaves its output in $out and $err (files)
#   e2e_next_run         the next run's folder $run_dir (with tmp/, data/ and
#                        home/ in it) and its output files $out and $err
#   e2e_check_clean      no "tavrin-" entry in the run's TMPDIR, no data folder
#   e2e_fail TEXT        records a failure; e2e_finish exits 1 after any
#   e2e_private_xvfb     starts an X server of the script's own for its runs
#                        (DISPLAY), stopped when the script ends; without
#                        Xvfb the script is skipped (exit 77)
#   wait_until S CMD...  polls CMD every 0.1 s; false when it never succeeded
#                        within S seconds
#   stop_copy PID        SIGTERM to a run started in the background, then its
#                        exit code in $rc (137 when it had to be killed after
#                        30 s)
set -u

e2e_failures=0
e2e_runs=0
e2e_env=()

e2e_fail() {
  echo "FAIL: $*" >&2
  e2e_failures=$((e2e_failures + 1))
}

e2e_init() {
  game="$1"
  work="$2"
  if [[ ! -x "$game" ]]; then
    echo "FAIL: no game program at $game" >&2
    exit 1
  fi
  rm -rf -- "$work"
  mkdir -p -- "$work"
}

e2e_next_run() {
  e2e_runs=$((e2e_runs + 1))
  run_dir="$work/run$e2e_runs"
  mkdir -p -- "$run_dir/tmp" "$run_dir/data" "$run_dir/home"
  out="$run_dir/stdout"
  err="$run_dir/stderr"
}

e2e_run() {
  local limit="$1"
  shift
  e2e_next_run
  rc=0
  timeout -k 10 "$limit" env -u "TAVRINVESK DEMO_DATA_DIR" -u TAVRINVESK_CONTENT \
    "${e2e_env[@]}" TMPDIR="$run_dir/tmp" XDG_DATA_HOME="$run_dir/data" "$game" "$@" >"$out" 2>"$err" || rc=$?
  if [[ "$rc" == 124 || "$rc" == 137 ]]; then e2e_fail "run $e2e_runs ($*) timed out after $limit s"; fi
}

e2e_check_clean() {
  local leftover
  leftover="$(find "$run_dir/tmp" -mindepth 1 -maxdepth 1 -name 'tavrin-*' -print -quit)"
  if [[ -n "$leftover" ]]; then e2e_fail "run $e2e_runs left $leftover"; fi
  if [[ -n "$(ls -A "$run_dir/data")" ]]; then e2e_fail "run $e2e_runs made a data folder: $(ls -A "$run_dir/data")"; fi
}

e2e_expect_rc() {
  if [[ "$rc" != "$1" ]]; then
    e2e_fail "run $e2e_runs: exit code $rc, expected $1; stderr: $(head -c 2000 "$err")"
  fi
}

e2e_finish() {
  if ((e2e_failures > 0)); then
    echo "$e2e_failures failure(s); the runs are in $work" >&2
    exit 1
  fi
  echo "ok: $e2e_runs run(s)"
  exit 0
}

e2e_private_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "skipped: no Xvfb"
    exit 77
  fi
  source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"
  trap stop_xvfb EXIT
  start_xvfb || exit 1
}

wait_until() {
  local tenths=$(($1 * 10))
  shift
  local waited=0
  until "$@"; do
    if ((waited >= tenths)); then return 1; fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

stop_copy() {
  kill -TERM "$1" 2>/dev/null
  if ! wait_until 30 eval "! kill -0 $1 2>/dev/null"; then
    e2e_fail "pid $1 did not end within 30 s of SIGTERM"
    kill -KILL "$1" 2>/dev/null
  fi
  rc=0
  wait "$1" || rc=$?
}

#!/usr/bin/env bash
# Two copies of the game on one data folder, on a private X server of its own
# (skipped, exit 77, without Xvfb). The first copy owns the folder while it
# runs. A second copy started meanwhile (here while the first is stopped by
# SIGSTOP, so that every change to the folder would be the second's) writes
# nothing, says on standard error that the game is already running with these
# files and what to do, shows the same in a window of its own, and ends with
# exit code 4 once that window is closed (here by SIGTERM). The first copy then
# saves on its close as usual, and a copy started after it owns the folder
# again.
# Usage: two_copies.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb

data="$work/data"  # XDG_DATA_HOME of every copy
folder="$data/TavrinVesk Demo"
mkdir -p -- "$data"

# start_copy: the game on $data in the background, windowed; sets $pid and
# $err (its standard error).
start_copy() {
  e2e_runs=$((e2e_runs + 1))
  run_dir="$work/run$e2e_runs"
  mkdir -p -- "$run_dir/tmp" "$run_dir/home"
  err="$run_dir/stderr"
  env -u TAVRINVESK_CONTENT -u "TAVRINVESK DEMO_DATA_DIR" TMPDIR="$run_dir/tmp" HOME="$run_dir/home" \
    XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy "$game" --windowed >"$run_dir/stdout" 2>"$err" &
  pid=$!
}

# wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s; false when it
# never succeeded within the limit.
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

# stop_copy PID: SIGTERM, then the exit code in $rc (137 when it had to be
# killed after 30 s).
stop_copy() {
  kill -TERM "$1" 2>/dev/null
  if ! wait_until 30 eval "! kill -0 $1 2>/dev/null"; then
    e2e_fail "pid $1 did not end within 30 s of SIGTERM"
    kill -KILL "$1" 2>/dev/null
  fi
  rc=0
  wait "$1" || rc=$?
}

# Every file and folder under $data with its size, time, inode and content.
snapshot() {
  find "$data" -printf '%P %y %s %T@ %i\n' | sort
  find "$data" -type f -print0 | sort -z | xargs -0 -r sha256sum
}

window_shown() { xwininfo -name "$1" >/dev/null 2>&1; }

start_copy
first=$pid
first_err=$err
if ! wait_until 120 test -s "$folder/settings.json"; then e2e_fail "the first copy wrote no settings.json"; fi
kill -STOP "$first"
before="$(snapshot)"

start_copy
second=$pid
title="Tavrin Vesk Demo is already running"
message="tavrin-vesk: $title. Another copy of the game is open with the player's files in $folder. Only one copy\
 may use them at a time, so this one closes without saving anything. Switch to the open game, or close it and\
 then start the game again."
if ! wait_until 60 grep -qxF "$message" "$err"; then
  e2e_fail "the second copy did not say that the game is already running; stderr: $(head -c 2000 "$err")"
fi
if ! wait_until 60 window_shown "$title"; then e2e_fail "the second copy showed no window named \"$title\""; fi
stop_copy "$second"
e2e_expect_rc 4
after="$(snapshot)"
if [[ "$after" != "$before" ]]; then
  e2e_fail "the second copy changed the data folder: $(diff <(echo "$before") <(echo "$after") | head -20)"
fi

# The first copy goes on and saves on its close.
kill -CONT "$first"
err=$first_err
stop_copy "$first"
e2e_expect_rc 0
for file in settings.json progress.json; do
  if [[ ! -s "$folder/$file" ]]; then e2e_fail "no $file after the first copy closed"; fi
done
leftover="$(find "$data" -name '*.tmp' -print -quit)"
if [[ -n "$leftover" ]]; then e2e_fail "a temporary was left: $leftover"; fi
if grep -q 'could not be saved' "$first_err"; then e2e_fail "the first copy failed a save: $(cat "$first_err")"; fi

# The lock went with the first copy: the next copy owns the folder.
touch -d '2001-01-01 00:00:00' "$folder/settings.json"
start_copy
third=$pid
rewritten() { [[ -n "$(find "$folder/settings.json" -newermt '2002-01-01' 2>/dev/null)" ]]; }
if ! wait_until 120 rewritten; then e2e_fail "the copy started after the first one ended wrote no settings.json"; fi
stop_copy "$third"
e2e_expect_rc 0
if grep -qF "$title" "$err"; then e2e_fail "the copy started after the first one ended was refused"; fi
e2e_finish

#!/usr/bin/env bash
# Two copies of the game on one data folder, on a private X server of its own
# (skipped, exit 77, without Xvfb). The first copy owns the folder while it
# runs. A second copy started meanwhile (here while the first is stopped by
# SIGSTOP, so that every change to the folder would be the second's) writes
# nothing, says on standard error that the game is already running with these
# files and what to do, shows the same in a window of its own, and ends with
# exit code 4 once that window is closed (here by SIGTERM). The first copy then
# saves on its close as usual, and a copy started after it owns the folder
# again. The same holds when something other than a regular file stands at
# the lock file's name (a folder, a FIFO, a link to a file elsewhere, a
# dangling link): the first copy keeps it aside as "running.lock.unreadable",
# says so, and locks a regular file in its place. A copy started while
# another one gives the lock up (here a flock(1) that holds it for a second)
# waits for it and owns the folder. A second copy whose window the player
# closes (Enter) ends with exit code 4 while the first runs, and starts as
# usual when the first has ended meanwhile. A lock file removed or replaced
# under a running copy is locked again, or, when a second copy took it first,
# the first one keeps its saves beside the files and says so.
# Usage: two_copies.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb

data="$work/data"  # XDG_DATA_HOME of every copy
folder="$data/TavrinVesk Demo"

# start_copy: the game on $data in the background, windowed; sets $pid and
# $err (its standard error).
start_copy() {
  e2e_next_run
  env -u TAVRINVESK_CONTENT -u "TAVRINVESK DEMO_DATA_DIR" TMPDIR="$run_dir/tmp" HOME="$run_dir/home" \
    XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy "$game" --windowed >"$out" 2>"$err" &
  pid=$!
}

# Every file and folder under $data with its size, time, inode and content.
snapshot() {
  find "$data" -printf '%P %y %s %T@ %i\n' | sort
  find "$data" -type f -print0 | sort -z | xargs -0 -r sha256sum
}

window_shown() { xwininfo -name "$1" >/dev/null 2>&1; }

title="Tavrin Vesk Demo is already running"
message="tavrin-vesk: $title. Another copy of the game is open with the player's files in $folder. Only one copy\
 may use them at a time, so this one closes without saving anything. Switch to the open game, or close it and\
 then start the game again."

# two_copies CASE: a first copy on $data, a second refused while the first
# is stopped, then the first closed by SIGTERM; the first copy's standard
# error is left in $first_err.
two_copies() {
  local name="$1"
  start_copy
  local first=$pid
  first_err=$err
  if ! wait_until 120 test -s "$folder/settings.json"; then e2e_fail "$name: the first copy wrote no settings.json"; fi
  kill -STOP "$first"
  local before after
  before="$(snapshot)"

  start_copy
  local second=$pid
  if ! wait_until 60 grep -qxF "$message" "$err"; then
    e2e_fail "$name: the second copy did not say that the game is already running; stderr: $(head -c 2000 "$err")"
  fi
  if ! wait_until 60 window_shown "$title"; then e2e_fail "$name: the second copy showed no window named \"$title\""; fi
  stop_copy "$second"
  e2e_expect_rc 4
  after="$(snapshot)"
  if [[ "$after" != "$before" ]]; then
    e2e_fail "$name: the second copy changed the data folder: $(diff <(echo "$before") <(echo "$after") | head -20)"
  fi

  # The first copy goes on and saves on its close.
  kill -CONT "$first"
  err=$first_err
  stop_copy "$first"
  e2e_expect_rc 0
  for file in settings.json progress.json; do
    if [[ ! -s "$folder/$file" ]]; then e2e_fail "$name: no $file after the first copy closed"; fi
  done
  local leftover
  leftover="$(find "$data" -name '*.tmp' -print -quit)"
  if [[ -n "$leftover" ]]; then e2e_fail "$name: a temporary was left: $leftover"; fi
  if grep -q 'could not be saved' "$first_err"; then e2e_fail "$name: the first copy failed a save: $(cat "$first_err")"; fi
}

mkdir -p -- "$data"
two_copies "a plain folder"

# The lock went with the first copy: the next copy owns the folder.
touch -d '2001-01-01 00:00:00' "$folder/settings.json"
start_copy
third=$pid
rewritten() { [[ -n "$(find "$folder/settings.json" -newermt '2002-01-01' 2>/dev/null)" ]]; }
if ! wait_until 120 rewritten; then e2e_fail "the copy started after the first one ended wrote no settings.json"; fi
stop_copy "$third"
e2e_expect_rc 0
if grep -qF "$title" "$err"; then e2e_fail "the copy started after the first one ended was refused"; fi

# A lock that its holder gives up a moment after the copy starts: the copy
# waits for it and owns the folder.
touch -d '2001-01-01 00:00:00' "$folder/settings.json"
rm -f -- "$work/held"
flock "$folder/running.lock" sh -c 'touch "$0"; sleep 1' "$work/held" &
holder=$!
if ! wait_until 30 test -e "$work/held"; then e2e_fail "flock never took the lock"; fi
start_copy
fourth=$pid
if ! wait_until 120 rewritten; then e2e_fail "the copy started while the lock was given up wrote no settings.json"; fi
wait "$holder"
stop_copy "$fourth"
e2e_expect_rc 0
if grep -qF "$title" "$err"; then e2e_fail "the copy started while the lock was given up was refused: $(cat "$err")"; fi

# The second copy's window closed by the player (Enter on its button): while
# the first copy runs, the second ends with exit 4 as before; once the first
# has ended, the second looks at the lock once more and starts as usual.
keys="$(dirname "$0")/../../tools/xtest_keys.py"
# start_second NAME: a copy that finds the folder owned, with its window up.
start_second() {
  start_copy
  second=$pid
  second_err=$err
  if ! wait_until 60 window_shown "$title"; then e2e_fail "$1: the second copy showed no window named \"$title\""; fi
  sleep 1
}
start_copy
first=$pid
first_err=$err
if ! wait_until 120 test -s "$folder/settings.json"; then e2e_fail "closed by Enter: the first copy wrote no settings.json"; fi
# The first copy's window is up before the second's, so that the second's,
# shown last, has the keyboard when Enter is pressed.
if ! wait_until 120 window_shown "Tavrin Vesk Demo"; then e2e_fail "closed by Enter: the first copy showed no window"; fi
start_second "closed while the first runs"
python3 "$keys" Return
if ! wait_until 30 eval "! kill -0 $second 2>/dev/null"; then e2e_fail "closed while the first runs: the second copy went on"; fi
stop_copy "$second"
e2e_expect_rc 4
start_second "closed after the first ended"
err=$first_err
stop_copy "$first"
e2e_expect_rc 0
touch -d '2001-01-01 00:00:00' "$folder/settings.json"
python3 "$keys" Return
if ! wait_until 120 rewritten; then
  e2e_fail "closed after the first ended: the second copy did not start; stderr: $(head -c 2000 "$second_err")"
fi
err=$second_err
stop_copy "$second"
e2e_expect_rc 0

# Something other than a regular file at the lock file's name.
elsewhere="$work/elsewhere"
for kind in folder fifo link dangling; do
  rm -rf -- "$data"
  mkdir -p -- "$folder"
  case "$kind" in
    folder) mkdir -- "$folder/running.lock" && words="a folder" ;;
    fifo) mkfifo -- "$folder/running.lock" && words="a FIFO" ;;
    link) echo "another program's file" >"$elsewhere" && ln -s -- "$elsewhere" "$folder/running.lock" &&
      words="a symbolic link" ;;
    dangling) ln -s -- "$work/nowhere" "$folder/running.lock" && words="a symbolic link" ;;
  esac
  two_copies "$kind at the lock file"
  said="files: The lock file running.lock was $words: kept as running.lock.unreadable; a new lock file keeps a\
 second copy of the game out."
  if ! grep -qxF "$said" "$first_err"; then
    e2e_fail "$kind at the lock file: the first copy did not say [$said]; stderr: $(head -c 2000 "$first_err")"
  fi
  if [[ -L "$folder/running.lock" || ! -f "$folder/running.lock" ]]; then
    e2e_fail "$kind at the lock file: no regular lock file was made: $(ls -la "$folder")"
  fi
  case "$kind" in
    folder) test -d "$folder/running.lock.unreadable" ;;
    fifo) test -p "$folder/running.lock.unreadable" ;;
    *) test -L "$folder/running.lock.unreadable" ;;
  esac || e2e_fail "$kind at the lock file: it was not kept as running.lock.unreadable: $(ls -la "$folder")"
  if [[ "$kind" == link && "$(cat "$elsewhere")" != "another program's file" ]]; then
    e2e_fail "the file the lock file's link named was changed"
  fi
done

# The lock file removed or replaced under a running copy (a cleaner, a sync
# tool's rename): the copy locks the new file within its look every 2 s, so
# that a copy started after that is refused. A second copy that takes the new
# file first owns the folder: the first one, let go on, saves nothing more
# there but ".unsaved" copies beside the files, and says so. No record is
# lost: the files and their ".bak" keep the closed ticket.
seed='{"version": 1, "tickets": {"1-01-carrier-check": {"solved": true}}, "play_seconds": 600}'
take_away_lock() {
  case "$1" in
    removed) rm -f -- "$folder/running.lock" ;;
    replaced) : >"$folder/lock.new" && mv -- "$folder/lock.new" "$folder/running.lock" ;;
  esac
}
fresh_folder() {
  rm -rf -- "$data"
  mkdir -p -- "$folder"
  printf '%s\n' "$seed" >"$folder/progress.json"
}
check_records() {
  local name="$1" file
  for file in progress.json.bak "${@:2}"; do
    if ! grep -q '"1-01-carrier-check"' "$folder/$file" 2>/dev/null; then e2e_fail "$name: $file lost the record"; fi
  done
}
retaken="running.lock was removed or replaced while the game ran; the game locked it again"
for how in removed replaced; do
  fresh_folder
  start_copy
  first=$pid
  first_err=$err
  if ! wait_until 120 test -s "$folder/settings.json"; then e2e_fail "lock $how: the first copy wrote no settings.json"; fi
  take_away_lock "$how"
  if ! wait_until 30 grep -qF "$retaken" "$first_err"; then e2e_fail "lock $how: the first copy did not lock it again"; fi
  start_copy
  second=$pid
  if ! wait_until 60 grep -qxF "$message" "$err"; then e2e_fail "lock $how: the second copy was not refused"; fi
  stop_copy "$second"
  e2e_expect_rc 4
  err=$first_err
  stop_copy "$first"
  e2e_expect_rc 0
  check_records "lock $how" progress.json
done

fresh_folder
start_copy
first=$pid
first_err=$err
if ! wait_until 120 test -s "$folder/settings.json"; then e2e_fail "lock taken: the first copy wrote no settings.json"; fi
kill -STOP "$first"
take_away_lock replaced
start_copy
second=$pid
second_err=$err
if ! wait_until 60 eval '! flock -n "$folder/running.lock" true'; then e2e_fail "lock taken: the second copy took no lock"; fi
kill -CONT "$first"
lost="files: The game is already running in another copy, which owns the folder now: this copy saves files as\
 \".unsaved\" copies. Its lock file running.lock was removed or replaced while this copy ran."
if ! wait_until 30 grep -qxF "$lost" "$first_err"; then
  e2e_fail "lock taken: the first copy did not say that another copy owns the folder: $(head -c 2000 "$first_err")"
fi
err=$second_err
stop_copy "$second"
e2e_expect_rc 0
err=$first_err
stop_copy "$first"
e2e_expect_rc 0
check_records "lock taken" progress.json progress.json.unsaved
e2e_finish

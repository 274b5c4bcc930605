#!/usr/bin/env bash
# Failed saves of a player's run say why, on a private X server of its own
# (skipped, exit 77, without Xvfb). Each case starts the game windowed on a
# data folder that cannot take a save, ends it with SIGTERM (which saves the
# progress), and expects exit 0 and, on standard error, exactly the lines the
# status line shows: a folder, a FIFO and a dangling link in the way, and,
# where a private mount namespace can be had (unshare), a read-only folder
# and a full disk as real mounts.
# Usage: save_failures.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb

# play_and_stop DATA [PREFIX...]: the game on the data folder DATA, started
# through the PREFIX command when one is given, stopped by SIGTERM after a
# few seconds; sets $rc, leaves its standard error in $err. Afterwards the
# run's home holds no data folder: every write went to DATA or nowhere.
play_and_stop() {
  local data="$1"
  shift
  e2e_runs=$((e2e_runs + 1))
  run_dir="$work/run$e2e_runs"
  mkdir -p -- "$run_dir/tmp"
  err="$run_dir/stderr"
  # The variable with a blank in its name is set last: a shell in PREFIX
  # would drop it. HOME and XDG_DATA_HOME keep any other write in the sandbox.
  mkdir -p -- "$run_dir/home"
  "$@" env -u TAVRINVESK_CONTENT TMPDIR="$run_dir/tmp" HOME="$run_dir/home" XDG_DATA_HOME="$run_dir/home" \
    SDL_AUDIODRIVER=dummy "TAVRINVESK DEMO_DATA_DIR=$data" "$game" --windowed >"$run_dir/stdout" 2>"$err" &
  local pid=$!
  sleep 4
  kill -TERM "$pid" 2>/dev/null
  local waited=0
  while kill -0 "$pid" 2>/dev/null && ((waited < 300)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    e2e_fail "run $e2e_runs did not end within 30 s of SIGTERM"
    kill -KILL "$pid" 2>/dev/null
  fi
  rc=0
  wait "$pid" || rc=$?
  if [[ -n "$(ls -A "$run_dir/home")" ]]; then e2e_fail "run $e2e_runs wrote in its home: $(ls -A "$run_dir/home")"; fi
}

# expect_lines NAME LINE...: exit 0 and the lines that say "could not be
# saved" on standard error are exactly LINE..., in order.
expect_lines() {
  local name="$1"
  shift
  if [[ "$rc" != 0 ]]; then e2e_fail "$name: exit code $rc; stderr: $(head -c 2000 "$err")"; fi
  local got want
  got="$(grep 'could not be saved' "$err" || true)"
  want="$(printf '%s\n' "$@")"
  if [[ "$got" != "$want" ]]; then e2e_fail "$name: stderr said [$got], expected [$want]"; fi
}

data="$work/folder"
mkdir -p -- "$data/settings.json"
play_and_stop "$data"
expect_lines "a folder in the way" "Settings could not be saved: settings.json is a folder, not a file."

data="$work/fifo"
mkdir -p -- "$data"
mkfifo -- "$data/progress.json"
play_and_stop "$data"
expect_lines "a FIFO in the way" "Progress could not be saved: progress.json is a FIFO, not a file."

data="$work/link"
mkdir -p -- "$data"
ln -s -- "$data/nowhere" "$data/settings.json"
play_and_stop "$data"
expect_lines "a dangling link in the way" "Settings could not be saved: settings.json is a symbolic link, not a file."

# The mounts live in a mount namespace of the run's own (as root of a user
# namespace), so nothing is mounted on the machine.
if unshare -Urm true 2>/dev/null; then
  data="$work/read-only"
  mkdir -p -- "$data"
  play_and_stop "$data" unshare -Urm sh -c 'mount -t tmpfs -o ro,size=64k tmpfs "$0" && exec "$@"' "$data"
  expect_lines "a read-only folder" "Settings could not be saved: the folder is read-only." \
    "Progress could not be saved: the folder is read-only."

  data="$work/full"
  mkdir -p -- "$data"
  play_and_stop "$data" unshare -Urm sh -c \
    'mount -t tmpfs -o size=64k tmpfs "$0" && { dd if=/dev/zero of="$0/filler" bs=4k 2>/dev/null; exec "$@"; }' "$data"
  expect_lines "a full disk" "Settings could not be saved: no space left on the device." \
    "Progress could not be saved: no space left on the device."
else
  echo "skipped: a read-only folder and a full disk (no private mount namespace here)"
fi
e2e_finish

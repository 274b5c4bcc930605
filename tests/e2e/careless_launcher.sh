#!/usr/bin/env bash
# A player's run started the way a careless launcher starts it, on a private
# X server of its own (skipped, exit 77, without Xvfb); in each case a
# temporary of a crashed save in the data folder makes the game print a line
# at its start:
# - standard error a pipe whose reader has gone (a launcher's log that has
#   ended): the line fails to be written, and the game runs on, saves, and
#   ends on SIGTERM with exit 0, its progress saved;
# - standard input, output and error closed: the game opens them on
#   /dev/null, so its X connections and files take other numbers and the line
#   goes nowhere; it runs on and ends on SIGTERM with exit 0.
# Usage: careless_launcher.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb

# A data folder whose last run left the temporary of a save that did not
# finish (no settings.json beside it, so it is kept as
# settings.json.recovered and said so on standard error); sets $data.
folder_with_a_notice() {
  data="$work/$1"
  mkdir -p -- "$data"
  echo '{"music_volume": 0.2}' >"$data/settings.json.5f3a09c2.tmp"
}

# The game on $data in the background, with an environment of its own, run
# by the launcher command given (which ends in the game and its arguments and
# replaces itself with it); sets $pid.
start_game() {
  e2e_next_run
  env -u TAVRINVESK_CONTENT -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS TMPDIR="$run_dir/tmp" \
    HOME="$run_dir/home" XDG_DATA_HOME="$run_dir/home" SDL_AUDIODRIVER=dummy "TAVRINVESK DEMO_DATA_DIR=$data" \
    "$@" &
  pid=$!
}

# The game's run after its start: it reached its window and wrote its
# settings, kept the temporary aside, and saves its progress on SIGTERM.
expect_a_whole_run() {
  local name="$1"
  if ! wait_until 120 test -s "$data/settings.json"; then
    e2e_fail "$name: no settings.json written"
  fi
  if [[ ! -s "$data/settings.json.recovered" ]]; then e2e_fail "$name: the temporary was not kept aside: $(ls "$data")"; fi
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then e2e_fail "$name: the game ended by itself"; fi
}

# launcher MODE GAME ARGS...: runs the game with SIGPIPE and SIGXFSZ at
# their defaults and, for MODE "broken-pipe", standard error a pipe whose
# reader has gone, for "closed" the standard streams closed. (A shell would
# drop the data folder's variable, whose name has a blank.)
launcher=(python3 -c '
import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
if sys.argv[1] == "broken-pipe":
    reader, writer = os.pipe()
    os.close(reader)
    os.dup2(writer, 2)
    os.close(writer)
else:
    os.closerange(0, 3)
os.execvp(sys.argv[2], sys.argv[2:])
')

# Standard error a pipe whose reader has gone.
folder_with_a_notice broken-pipe
start_game "${launcher[@]}" broken-pipe "$game" --windowed
expect_a_whole_run "broken pipe"
stop_copy "$pid"
e2e_expect_rc 0
if ! grep -qs '"play_seconds"' "$data/progress.json"; then e2e_fail "broken pipe: no progress saved on the close"; fi

# Standard input, output and error closed.
folder_with_a_notice closed-streams
start_game "${launcher[@]}" closed "$game" --windowed
expect_a_whole_run "closed streams"
for fd in 0 1 2; do
  target="$(readlink "/proc/$pid/fd/$fd")"
  if [[ "$target" != /dev/null ]]; then e2e_fail "closed streams: descriptor $fd is $target, not /dev/null"; fi
done
if ! ls -l "/proc/$pid/fd" | grep -q 'socket:'; then e2e_fail "closed streams: the game holds no socket"; fi
stop_copy "$pid"
e2e_expect_rc 0
e2e_finish

#!/usr/bin/env bash
# A player's run beside a hostile desktop, on private X servers of its own
# (skipped, exit 77, without Xvfb):
# - a session bus that takes every connection and never answers, with the
#   accessibility bridge starting and with NO_AT_BRIDGE=1: the game reaches
#   the Bench, saves what is typed, ends on SIGTERM with exit 0 (it took
#   about 3 s; stop_copy allows 30), and says once on standard error that
#   the sound (and the screen reader) wait;
# - writers' temporaries that crashed saves left: the copy that owns the
#   folder removes them at its start, and keeps aside as ".recovered" those
#   that may hold the only copy of a save;
# - the X server going away: exit 74, one line on standard error saying why,
#   and the progress saved with the play time, as on a close.
# Usage: hostile_desktop.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb
keys="$(dirname "$0")/../../tools/xtest_keys.py"

# start_game DATA [NAME=VALUE...]: the game windowed on the data folder DATA
# in the background; sets $pid, and $err (e2e_next_run).
start_game() {
  local data="$1"
  shift
  e2e_next_run
  env -u TAVRINVESK_CONTENT -u AT_SPI_BUS_ADDRESS -u NO_AT_BRIDGE TMPDIR="$run_dir/tmp" HOME="$run_dir/home" \
    XDG_DATA_HOME="$run_dir/home" SDL_AUDIODRIVER=dummy "$@" "TAVRINVESK DEMO_DATA_DIR=$data" \
    "$game" --windowed >"$out" 2>"$err" &
  pid=$!
}

# A session bus that takes connections, reads what it is sent and never
# writes a byte; its pid in $bus_pid.
start_silent_bus() {
  python3 -c '
import socket, sys, threading
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(64)
def swallow(connection):
    while connection.recv(4096):
        pass
while True:
    threading.Thread(target=swallow, args=(server.accept()[0],), daemon=True).start()
' "$1" &
  bus_pid=$!
  if ! wait_until 30 test -S "$1"; then e2e_fail "the silent bus did not start"; fi
}

count_lines() { grep -cF "$1" "$err" || true; }

# bench_beside_silent_bus NAME [NAME=VALUE...]: Title, Continue, a line typed
# on the Bench and saved, then SIGTERM.
bench_beside_silent_bus() {
  local name="$1"
  shift
  local data="$work/$name" bus="$work/$name.bus"
  start_silent_bus "$bus"
  start_game "$data" DBUS_SESSION_BUS_ADDRESS="unix:path=$bus" "$@"
  local firmware="$data/firmware/1-01-carrier-check.lc1"
  if ! wait_until 120 test -s "$data/settings.json"; then e2e_fail "$name: no settings.json"; fi
  sleep 1
  python3 "$keys" --pause 0.5 space c
  if ! wait_until 60 grep -qs '"current": "1-01-carrier-check"' "$data/progress.json"; then
    e2e_fail "$name: the Bench never opened; stderr: $(head -c 2000 "$err")"
  fi
  sleep 1
  python3 "$keys" --pause 0.05 semicolon space z q x Return
  if ! wait_until 60 grep -qs '; zqx' "$firmware"; then e2e_fail "$name: the typed line was not saved"; fi
  local said="audio: the sound output has not opened within 5 s"
  if ! wait_until 30 grep -qF "$said" "$err"; then e2e_fail "$name: nothing said that the sound waits"; fi
  stop_copy "$pid"
  e2e_expect_rc 0
  if [[ "$(count_lines "$said")" != 1 ]]; then e2e_fail "$name: the sound's line was not said once: $(cat "$err")"; fi
  if ! grep -qs '"play_seconds"' "$data/progress.json"; then e2e_fail "$name: no progress saved on the close"; fi
  kill "$bus_pid" 2>/dev/null
  wait "$bus_pid" 2>/dev/null
}

bench_beside_silent_bus bridge
said="accessibility: the bridge to the accessibility bus has not started within 5 s"
if [[ "$(count_lines "$said")" != 1 ]]; then e2e_fail "bridge: the screen reader's line was not said once: $(cat "$err")"; fi
bench_beside_silent_bus no-bridge NO_AT_BRIDGE=1

# Temporaries of crashed saves, planted after a first run made the files.
data="$work/temporaries"
start_game "$data"
if ! wait_until 120 test -s "$data/settings.json"; then e2e_fail "temporaries: no settings.json"; fi
stop_copy "$pid"
touch -d '2001-01-01 00:00:00' "$data/settings.json"
python3 - "$data" <<'EOF'
import os, random, sys
folder = sys.argv[1]
old = 978307200  # 2001-01-01, before every target
for i in range(600):  # older than their targets: removed
    name = os.path.join(folder, "%s.%08x.tmp" % (("progress.json", "settings.json")[i % 2], random.getrandbits(32)))
    with open(name, "w") as f:
        f.write("an older save")
    os.utime(name, (old, old))
# A ".bak" copy's temporary, newer than the ".bak": removed.
open(os.path.join(folder, "progress.json.bak.0badf00d.tmp"), "w").write("a copy of progress.json")
# Newer than their targets, or without one: kept aside.
open(os.path.join(folder, "settings.json.5f3a09c2.tmp"), "w").write("the newest settings")
os.makedirs(os.path.join(folder, "firmware"), exist_ok=True)
open(os.path.join(folder, "firmware", "1-02-loopback.lc1.0000beef.tmp"), "w").write("; the only copy\n")
# Other names: left alone.
for name in ("notes.tmp", "progress.json.ABCDEF12.tmp", "progress.json.123.tmp"):
    open(os.path.join(folder, name), "w").write("not a temporary of the game")
EOF
start_game "$data"
if ! wait_until 120 grep -qF "kept as $data/firmware/1-02-loopback.lc1.recovered" "$err"; then
  e2e_fail "temporaries: the firmware temporary was not kept aside; stderr: $(head -c 2000 "$err")"
fi
stop_copy "$pid"
e2e_expect_rc 0
left="$(find "$data" -regextype posix-extended -regex '.*\.[0-9a-f]{8}\.tmp' | head -5)"
if [[ -n "$left" ]]; then e2e_fail "temporaries: these were left: $left"; fi
if [[ "$(cat "$data/settings.json.recovered")" != "the newest settings" ||
      "$(cat "$data/firmware/1-02-loopback.lc1.recovered")" != "; the only copy" ]]; then
  e2e_fail "temporaries: what was kept aside is not what the temporaries held: $(ls -la "$data" "$data/firmware")"
fi
for name in notes.tmp progress.json.ABCDEF12.tmp progress.json.123.tmp; do
  if [[ ! -f "$data/$name" ]]; then e2e_fail "temporaries: $name was removed"; fi
done
said="files: $data/settings.json.5f3a09c2.tmp may hold a save that did not finish; kept as $data/settings.json.recovered"
if ! grep -qxF "$said" "$err"; then e2e_fail "temporaries: stderr did not say [$said]: $(head -c 2000 "$err")"; fi

# The X server goes away a few seconds into the run (last: it ends the
# script's X server).
data="$work/display"
start_game "$data"
if ! wait_until 120 test -s "$data/settings.json"; then e2e_fail "display: no settings.json"; fi
# Play time counts frames (each at most 0.1 s), so a loaded machine counts
# less than the wall clock: six seconds give at least one whole second.
sleep 6
stop_xvfb
if ! wait_until 30 eval "! kill -0 $pid 2>/dev/null"; then
  e2e_fail "display: the game did not end within 30 s of losing its display"
  kill -KILL "$pid" 2>/dev/null
fi
rc=0
wait "$pid" || rc=$?
e2e_expect_rc 74
said="tavrin-vesk: the connection to the display was lost; the player's files are saved as on a close, and the game ends"
if [[ "$(grep -cxF "$said" "$err")" != 1 ]]; then e2e_fail "display: stderr did not say [$said] once: $(cat "$err")"; fi
seconds="$(sed -n 's/.*"play_seconds": \([0-9]*\).*/\1/p' "$data/progress.json")"
if [[ -z "$seconds" ]] || ((seconds < 1)); then
  e2e_fail "display: the play time was not saved: $(cat "$data/progress.json" 2>&1)"
fi
e2e_finish

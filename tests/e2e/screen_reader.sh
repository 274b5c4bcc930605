#!/usr/bin/env bash
# Orca, the desktop's screen reader, follows a program end to end: a private
# D-Bus session with the accessibility bus launcher, Orca with a debug file
# and settings of its own (no speech engine: what it would say is in the
# file), the program on the X server in DISPLAY (skipped, exit 77, without
# one), keys sent through XTest and Orca's SPEECH OUTPUT lines checked
# (screen_reader.py).
# Usage: screen_reader.sh PROGRAM WORK gallery
#          the gallery: controls, list, tree, the File menu, the confirmation
#        screen_reader.sh DOCK_DEMO WORK dock
#          the dock demo from the keyboard: groups, tabs and a tab's menu
#        screen_reader.sh DOCK_DEMO WORK dock_closing
#          the dock demo under a window manager (openbox, on an X server of
#          the script's own): a floated panel's window closed with Alt+F4
#        screen_reader.sh GAME WORK game
#          the game as a player runs it (a data folder in WORK, music and
#          sounds off), walked to the first ticket's Bench: the editor spoken
#          as it takes focus, a typed line, the caret's moves
if [[ -z "${VESK_E2E_SESSION:-}" ]]; then
  exec dbus-run-session -- env VESK_E2E_SESSION=1 bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
# A window manager takes the display it runs on: such a case has its own.
if [[ "$3" == dock_closing ]]; then e2e_private_xvfb; fi
if [[ -z "${DISPLAY:-}" ]]; then
  echo "skipped: no DISPLAY"
  exit 77
fi
if ! command -v orca >/dev/null; then
  e2e_fail "no orca (tools/setup.sh installs it)"
  e2e_finish
fi
driver="$(dirname "$0")/screen_reader.py"
# Orca's settings, caches and runtime files stay in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
debug="$work/orca.out"
pids=()
# Ends what this script started (by process id), forcibly after 5 s.
stop_all() {
  local pid _
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for _ in $(seq 50); do
    local alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  if declare -F stop_xvfb >/dev/null; then stop_xvfb; fi
}
trap stop_all EXIT
# Orca refuses to start while another Orca of the same user runs (another
# test, or someone's own). Test runs of other checkouts take turns through a
# lock of the user's (the resource lock orders only one run's tests); then
# an Orca of someone's own is waited for.
exec 9>"${TMPDIR:-/tmp}/vesk-e2e-orca-$(id -u).lock"
if ! flock -w 600 9; then
  e2e_fail "another screen-reader case held the Orca lock for ten minutes"
  e2e_finish
fi
for _ in $(seq 120); do
  pgrep -u "$(id -u)" -x orca >/dev/null || break
  sleep 1
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  e2e_fail "another Orca of this user ran for two minutes"
  e2e_finish
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
# No speech server is started (SPEECHD_CMD): what Orca would say goes to the
# debug file all the same.
SPEECHD_CMD=/bin/false /usr/bin/python3 "$(dirname "$0")/run_orca.py" "$debug" -u "$work/home/orca" \
  >"$work/orca.log" 2>&1 &
pids+=($!)
# Orca is ready once it has said so.
for _ in $(seq 300); do
  grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$debug" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$debug" 2>/dev/null; then
  e2e_fail "Orca did not start: $(tail -5 "$work/orca.log")"
  e2e_finish
fi
sleep 3  # it still sets itself up after saying so

# The program lives until the driver is done (then it is stopped) or the
# test's time (E2E_TEST_SECONDS, CTest's timeout) is up; the driver ends its
# steps 40 s before that, so that a slow or failing case still ends with
# what Orca said.
test_seconds="${E2E_TEST_SECONDS:-300}"
life=$((test_seconds - SECONDS))
if ((life < 120)); then
  e2e_fail "waiting for Orca left $life s of the test's time"
  e2e_finish
fi
case "$3" in
  gallery)
    timeout -k 10 "$life" "$1" --seconds "$life" >"$work/stdout" 2>"$work/stderr" &
    runner=$!
    ;;
  dock)
    timeout -k 10 "$life" "$1" >"$work/stdout" 2>"$work/stderr" &
    runner=$!
    ;;
  dock_closing)
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    # Openbox is ready once it names its check window on the root.
    if ! wait_until 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
      e2e_fail "openbox did not start (tools/setup.sh installs it): $(tail -3 "$work/openbox.log")"
      e2e_finish
    fi
    timeout -k 10 "$life" "$1" >"$work/stdout" 2>"$work/stderr" &
    runner=$!
    ;;
  game)
    mkdir -p "$work/data/TavrinVesk Demo" "$work/tmp"
    printf '{"settings_version": 3, "music_on": false, "effects_on": false, "line_on": false}\n' \
      >"$work/data/TavrinVesk Demo/settings.json"
    timeout -k 10 "$life" env -u "TAVRINVESK DEMO_DATA_DIR" -u TAVRINVESK_CONTENT TMPDIR="$work/tmp" \
      XDG_DATA_HOME="$work/data" "$1" --windowed >"$work/stdout" 2>"$work/stderr" &
    runner=$!
    ;;
esac
/usr/bin/python3 "$driver" "$debug" "$3" "$runner" "$((test_seconds - 40 - SECONDS))" >"$work/speech.log" 2>&1 || e2e_fail "Orca's speech: $(grep FAIL "$work/speech.log")"
pids+=("$runner")
e2e_runs=1
e2e_finish

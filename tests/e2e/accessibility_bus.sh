#!/usr/bin/env bash
# The program on the desktop accessibility bus, end to end: a private D-Bus
# session with the bus launcher (the registry starts on demand), the program
# on the X server in DISPLAY (skipped, exit 77, without one), and a client of
# the bus (atspi_client.py) beside it.
# Usage: accessibility_bus.sh GAME WORK game CONTENT
#          the game's Bench capture: the client finds the editor, its text,
#          extents and focus; then the bus goes away and the game still ends
#          with exit 0 and its PNG
#        accessibility_bus.sh DEMO WORK controls
#          the demo window: the client clicks the button, sets the slider
#          (and moves it one step with a key) and types into the text box;
#          the program reports the click and the value, and its last frame
#          differs from its first
if [[ -z "${VESK_E2E_SESSION:-}" ]]; then
  exec dbus-run-session -- env VESK_E2E_SESSION=1 bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "skipped: no DISPLAY"
  exit 77
fi
client="$(dirname "$0")/atspi_client.py"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
stop_launcher() { kill "$launcher" 2>/dev/null; wait "$launcher" 2>/dev/null; }
trap stop_launcher EXIT

case "$3" in
  game)
    png="$work/bench.png"
    (
      e2e_run 60 --capture "$png" --scene bench:2-02-unpack --capture-delay 8
      echo "$rc" >"$work/rc"
    ) &
    runner=$!
    /usr/bin/python3 "$client" game "Tavrin Vesk Demo" "$4/missions/2-02-unpack.json" || e2e_fail "the client's checks"
    # The bus goes away while the game runs.
    stop_launcher
    wait "$runner"
    e2e_runs=1
    rc="$(cat "$work/rc")"
    err="$work/run1/stderr"
    e2e_expect_rc 0
    report="$(pngcheck "$png" 2>&1)"
    if [[ "$report" != OK:* ]]; then e2e_fail "pngcheck: $report"; fi
    ;;
  controls)
    first="$work/first.png"
    last="$work/last.png"
    out="$work/stdout"
    timeout -k 10 60 "$1" 16 "$first" "$last" >"$out" 2>"$work/stderr" &
    runner=$!
    /usr/bin/python3 "$client" controls "Accessibility demo" || e2e_fail "the client's checks"
    rc=0
    wait "$runner" || rc=$?
    e2e_runs=1
    e2e_expect_rc 0
    if [[ "$(cat "$out")" != "clicks=1 value=80" ]]; then e2e_fail "the program reports '$(cat "$out")'"; fi
    if [[ ! -s "$first" || ! -s "$last" ]]; then e2e_fail "no snapshots"; elif cmp -s "$first" "$last"; then
      e2e_fail "the window draws the same before and after"
    fi
    ;;
esac
e2e_finish

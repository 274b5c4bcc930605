#!/usr/bin/env bash
# Idle CPU of the game: each screen is opened under a private Xvfb
# (1920x1080, no window manager) in a fresh user folder, left alone, and its
# share of one core over SECONDS seconds (default 10) is read from
# /proc/PID/stat. The Title, the Board and the Bench are opened through the
# capture scenes in both looks (the capture waits long enough for the
# measurement), and again in a player's run, walked there with keys through
# XTest (tools/xtest_keys.py): in both looks, and in the classic look on the
# Amber monitor with CRT effects.
#
# Usage: tools/idle_cpu.sh [GAME] [SECONDS]
#   GAME defaults to build/rel/game/shell/tavrin-vesk (a release build).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game="${1:-$here/../build/rel/game/shell/tavrin-vesk}"
seconds="${2:-10}"
settle=4
if [[ ! -x "$game" ]]; then
  echo "idle_cpu: no game at $game" >&2
  exit 2
fi
source "$here/xvfb.sh"
start_xvfb
work="$(mktemp -d)"
game_pid=""
cleanup() {
  if [[ -n "$game_pid" ]]; then kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure LABEL ENV... -- ARGS...: starts the game, lets it settle, prints
# its share of one core over the measured seconds.
measure() {
  local label="$1" run
  shift
  local env_vars=()
  while [[ "$1" != "--" ]]; do env_vars+=("$1"); shift; done
  shift
  run="$(mktemp -d "$work/run.XXXX")"
  mkdir -p "$run/tmp" "$run/data"
  env TMPDIR="$run/tmp" XDG_DATA_HOME="$run/data" "${env_vars[@]}" "$game" "$@" >"$run/out" 2>"$run/err" &
  game_pid=$!
  sleep "$settle"
  if ! kill -0 "$game_pid" 2>/dev/null; then
    echo "idle_cpu: $label: the game ended early" >&2
    cat "$run/err" >&2
    game_pid=""
    return 1
  fi
  local before after
  before="$(cpu_ticks "$game_pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$game_pid")"
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  awk -v label="$label" -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-24s %5.1f %% of one core\n", label, 100 * t / hz / s }'
}

delay=$((settle + seconds + 30))
for look in modern classic; do
  for scene in title board bench; do
    measure "$scene ($look)" -- --scene "$scene" --look "$look" --capture-delay "$delay" \
      --capture "$work/$scene-$look.png"
  done
done

# A player's run: the game as a player starts it, with a settings file
# (music and sounds off), walked with keys from the Title to the Board
# ("b", Return past the shift's notice) and to the Bench (Return on the
# first ticket), measured on each.
# player LOOK CRT: prints the three screens' shares. The CRT overlay draws
# only on the Amber and Green monitors, so the CRT case uses Amber.
player() {
  local look="$1" crt="$2" data run label theme=vga
  [[ "$crt" == true ]] && theme=amber
  data="$(mktemp -d "$work/data.XXXX")"
  mkdir -p "$data/TavrinVesk Demo"
  printf '{"settings_version": 3, "look": "%s", "theme": "%s", "crt": %s, "music_on": false, "effects_on": false, "line_on": false}\n' \
    "$look" "$theme" "$crt" >"$data/TavrinVesk Demo/settings.json"
  run="$(mktemp -d "$work/run.XXXX")"
  mkdir -p "$run/tmp"
  TMPDIR="$run/tmp" XDG_DATA_HOME="$data" "$game" --windowed >"$run/out" 2>"$run/err" &
  game_pid=$!
  label="$look"
  [[ "$crt" == true ]] && label="$look, amber, CRT"
  sleep $((settle + 6))  # past the splash, onto the Title
  share "title ($label, player)"
  "$here/xtest_keys.py" --pause 2 b Return
  sleep "$settle"
  share "board ($label, player)"
  "$here/xtest_keys.py" --pause 2 Return
  sleep "$settle"
  share "bench ($label, player)"
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

# share LABEL: the running game's share of one core over the measured seconds.
share() {
  local before after
  if ! kill -0 "$game_pid" 2>/dev/null; then
    echo "idle_cpu: $1: the game ended early" >&2
    return 1
  fi
  before="$(cpu_ticks "$game_pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$game_pid")"
  awk -v label="$1" -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-24s %5.1f %% of one core\n", label, 100 * t / hz / s }'
}

player modern false
player classic false
player classic true

#!/usr/bin/env bash
# Idle CPU of the game: each screen is opened under a private Xvfb
# (1920x1080, no window manager) in a fresh user folder, left alone, and its
# share of one core over SECONDS seconds (default 10) is read from
# /proc/PID/stat. The Title, the Board and the Bench are opened through the
# capture scenes in both looks (the capture waits long enough for the
# measurement); the classic look with CRT effects runs the game as a player
# would, with a settings file that turns them on, idling on the Title.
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

# The classic look with CRT effects: a player's run with its settings file.
crt_data="$work/crt-data"
mkdir -p "$crt_data/TavrinVesk Demo"
printf '{"settings_version": 3, "look": "classic", "crt": true, "music_on": false, "effects_on": false, "line_on": false}\n' \
  >"$crt_data/TavrinVesk Demo/settings.json"
run="$(mktemp -d "$work/run.XXXX")"
mkdir -p "$run/tmp"
TMPDIR="$run/tmp" XDG_DATA_HOME="$crt_data" "$game" --windowed >"$run/out" 2>"$run/err" &
game_pid=$!
sleep $((settle + 6))  # past the splash, onto the Title
before="$(cpu_ticks "$game_pid")"
sleep "$seconds"
after="$(cpu_ticks "$game_pid")"
awk -v label="title (classic, CRT)" -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
  'BEGIN { printf "%-24s %5.1f %% of one core\n", label, 100 * t / hz / s }'

#!/usr/bin/env bash
# What sound costs a game left alone, measured as a player runs it: a
# player's run (classic look, a fresh user folder, a settings file) under a
# private Xvfb, walked with XTest keys (tools/xtest_keys.py) from the Title to
# the first ticket's Bench (Return on Continue), left alone on each screen
# (a first start has the binder locked: the Title offers only Continue,
# Options and Exit, and the Bench's F1 opens it from the first shift on);
# then, in a run whose saved progress has the first ticket closed (which
# unlocks the binder), from the Title to the spec binder (its S key).
# Each sound setting runs twice: with a sound output open (SDL's dummy
# driver, which plays into nothing at the pace of a sound card) and without
# one (no driver that opens):
#   default   the settings of a first start (music, sounds, line voice on)
#   music-off the music off, the rest as on a first start
#   all-off   music, interface sounds, line voice and key clicks off
#   muted     the first start's settings, the window inactive (the keyboard
#             focus taken away, so "mute when inactive" mutes it)
# For each screen it reads the per-thread processor time from
# /proc/PID/task/*/schedstat (nanoseconds the scheduler ran each thread; the
# clock ticks of /proc/PID/task/*/stat charge a thread that wakes briefly on
# the timer with whole ticks) over WINDOWS windows of SECONDS seconds and
# prints the medians (and the minimum of the total) as % of one core: the window's
# own thread (the process's first), the whole process, and the whole as a
# multiple of the window's thread.
#
# Usage: tools/idle_sound_cpu.sh [GAME] [SECONDS] [WINDOWS] [ROWS...]
#   GAME defaults to build/dev/game/shell/tavrin-vesk; SECONDS 5; WINDOWS 3;
#   ROWS any of default music-off all-off muted (all four by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game="${1:-$here/../build/dev/game/shell/tavrin-vesk}"
seconds="${2:-5}"
windows="${3:-3}"
shift $(($# < 3 ? $# : 3))
rows=("$@")
[[ ${#rows[@]} -eq 0 ]] && rows=(default music-off all-off muted)
settle=3
if [[ ! -x "$game" ]]; then
  echo "idle_sound_cpu: no game at $game" >&2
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

# ticks PID: "main total" processor time in microseconds, of the first
# thread and of all threads (threads that ended are in neither).
ticks() {
  local main total=0 t run
  read -r main _ <"/proc/$1/task/$1/schedstat"
  for t in /proc/"$1"/task/*/schedstat; do
    run=0
    { read -r run _ <"$t"; } 2>/dev/null || true
    total=$((total + run))
  done
  echo "$((main / 1000)) $((total / 1000))"
}

# share LABEL: the running game's window thread and whole process over the
# measured windows.
share() {
  local w before after main=() total=()
  for ((w = 0; w < windows; ++w)); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      echo "idle_sound_cpu: $1: the game ended early" >&2
      return 1
    fi
    before=($(ticks "$game_pid"))
    sleep "$seconds"
    after=($(ticks "$game_pid"))
    main+=($((after[0] - before[0])))
    total+=($((after[1] - before[1])))
  done
  local wm tm tmin
  wm="$(printf '%s\n' "${main[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  tm="$(printf '%s\n' "${total[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  tmin="$(printf '%s\n' "${total[@]}" | sort -n | head -1)"
  awk -v label="$1" -v s="$seconds" -v wm="$wm" -v tm="$tm" -v tmin="$tmin" 'BEGIN {
    w = 100 * wm / 1e6 / s; t = 100 * tm / 1e6 / s; m = 100 * tmin / 1e6 / s
    ratio = w > 0 ? sprintf("%.1fx", t / w) : "-"
    printf "%-34s window %5.2f %%  total %5.2f %% (min %5.2f %%)  %s\n", label, w, t, m, ratio
  }'
}

# start ROW OUTPUT [unlocked]: starts a player's run with the row's settings,
# past the splash onto the Title; "unlocked" saves a progress file with the
# first ticket closed, as after a first solve.
start() {
  local row="$1" output="$2" unlocked="${3:-}" data run settings driver=dummy
  data="$(mktemp -d "$work/data.XXXX")"
  mkdir -p "$data/TavrinVesk Demo"
  case "$row" in
    default | muted) settings='' ;;
    music-off) settings=', "music_on": false' ;;
    all-off) settings=', "music_on": false, "effects_on": false, "line_on": false, "key_clicks": false' ;;
    *) echo "idle_sound_cpu: no row $row" >&2; return 2 ;;
  esac
  printf '{"settings_version": 3, "look": "classic"%s}\n' "$settings" >"$data/TavrinVesk Demo/settings.json"
  if [[ -n "$unlocked" ]]; then
    printf '%s\n' '{"version": 1, "tickets": {"1-01-carrier-check": {"solved": true, "ticks": 120, "lines": 8,' \
      '"hints": 0, "slot": 0, "solved_at": 1700000000}}, "current": "1-02-loopback"}' \
      >"$data/TavrinVesk Demo/progress.json"
  fi
  [[ "$output" == none ]] && driver=none
  run="$(mktemp -d "$work/run.XXXX")"
  mkdir -p "$run/tmp"
  TMPDIR="$run/tmp" XDG_DATA_HOME="$data" SDL_AUDIODRIVER="$driver" "$game" --windowed >"$run/out" 2>"$run/err" &
  game_pid=$!
  sleep $((settle + 6))
}

stop() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

# run ROW OUTPUT: the screens of a row.
run() {
  local row="$1" output="$2" unfocus=()
  [[ "$row" == muted ]] && unfocus=(--unfocus)
  start "$row" "$output"
  "$here/xtest_keys.py" "${unfocus[@]}"
  sleep "$settle"
  share "title, $row, output $output"
  "$here/xtest_keys.py" --pause 2 Return "${unfocus[@]}"
  sleep "$settle"
  share "bench, $row, output $output"
  stop
  start "$row" "$output" unlocked
  "$here/xtest_keys.py" "${unfocus[@]}"
  sleep "$settle"
  "$here/xtest_keys.py" s "${unfocus[@]}"
  sleep "$settle"
  share "binder, $row, output $output"
  stop
}

for row in "${rows[@]}"; do
  for output in dummy none; do
    run "$row" "$output"
  done
done

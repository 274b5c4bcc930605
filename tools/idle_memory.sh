#!/usr/bin/env bash
# Memory of the game left alone: a player's run (a settings file with the
# look, everything else as on a first start) is walked with keys through
# XTest (tools/xtest_keys.py) to the Title, the Board or the Bench and left
# there; its resident set (VmRSS of /proc/PID/status) is read every minute
# for MINUTES minutes. The six runs (three screens, two looks) go side by
# side, each under its own Xvfb (1920x1080, no window manager) in a fresh
# user folder. Prints, per run, the resident set after the first minute and
# at the end, and the growth per hour fitted over the minutes from the
# second on (the first holds the screen's start).
#
# Usage: tools/idle_memory.sh [GAME] [MINUTES]
#   GAME defaults to build/rel/game/shell/tavrin-vesk (a release build),
#   MINUTES to 60.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game="${1:-$here/../build/rel/game/shell/tavrin-vesk}"
minutes="${2:-60}"
if [[ ! -x "$game" ]]; then
  echo "idle_memory: no game at $game" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# rss PID: the resident set in kB.
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# watch SCREEN LOOK: one run, its samples (minute and kB, a line each) in
# $work/SCREEN-LOOK.
watch() {
  local screen="$1" look="$2" data out game_pid
  out="$work/$screen-$look"
  data="$(mktemp -d "$work/data.XXXX")"
  mkdir -p "$data/TavrinVesk Demo" "$data/tmp"
  printf '{"settings_version": 3, "look": "%s"}\n' "$look" >"$data/TavrinVesk Demo/settings.json"
  source "$here/xvfb.sh"
  start_xvfb
  TMPDIR="$data/tmp" XDG_DATA_HOME="$data" "$game" --windowed >/dev/null 2>"$out.err" &
  game_pid=$!
  sleep 10  # past the splash, onto the Title
  case "$screen" in
    board) "$here/xtest_keys.py" --pause 2 b Return ;;
    bench) "$here/xtest_keys.py" --pause 2 b Return Return ;;
  esac
  for ((minute = 1; minute <= minutes; minute++)); do
    sleep 60
    if ! kill -0 "$game_pid" 2>/dev/null; then
      echo "idle_memory: $screen ($look): the game ended early" >&2
      break
    fi
    echo "$minute $(rss "$game_pid")" >>"$out"
  done
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  stop_xvfb
}

for look in classic modern; do
  for screen in title board bench; do
    watch "$screen" "$look" &
  done
done
wait

printf '%-18s %12s %12s %14s\n' "screen" "minute 1" "minute $minutes" "growth an hour"
for look in classic modern; do
  for screen in title board bench; do
    file="$work/$screen-$look"
    [[ -s "$file" ]] || continue
    # Least-squares slope of kB over minutes, from the second minute on.
    awk -v label="$screen ($look)" '
      NR == 1 { first = $2 }
      { last = $2 }
      NR >= 2 { n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
      END {
        slope = (n >= 2 && n * sxx - sx * sx != 0) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
        printf "%-18s %9.1f MB %9.1f MB %+11.0f kB\n", label, first / 1024, last / 1024, slope * 60
      }' "$file"
  done
done

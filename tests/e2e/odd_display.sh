#!/usr/bin/env bash
# A player's run on X servers whose screens the game cannot draw on (16-bit
# and 8-bit colour), each a private one (skipped, exit 77, without Xvfb): the
# game says what the display offers and what it needs, and ends with exit 6
# without a window.
# Usage: odd_display.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
if ! command -v Xvfb >/dev/null; then
  echo "skipped: no Xvfb"
  exit 77
fi
source "$(dirname "$0")/../../tools/xvfb.sh"
trap stop_xvfb EXIT

for depth in 16 8; do
  start_xvfb "1024x768x$depth" || exit 1
  e2e_env=(SDL_AUDIODRIVER=dummy)
  e2e_run 60 --windowed
  e2e_expect_rc 6
  said="tavrin-vesk: the display offers $depth-bit colour; the game needs 24-bit colour"
  if [[ "$(cat "$err")" != "$said" ]]; then e2e_fail "$depth-bit: stderr is not [$said]: $(head -c 2000 "$err")"; fi
  stop_xvfb
done
e2e_finish

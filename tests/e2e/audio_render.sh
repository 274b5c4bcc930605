#!/usr/bin/env bash
# The audio render end to end, without a display: the file, its line on
# standard output and its format as sox reads it; and a path in a folder
# that does not exist.
# Usage: audio_render.sh GAME WORK
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
unset DISPLAY

wav="$work/out.wav"
e2e_run 180 --audio-render "$wav"
e2e_expect_rc 0
expected="audio: wrote $wav, 8 songs"
if [[ "$(cat "$out")" != "$expected" ]]; then e2e_fail "stdout is '$(cat "$out")', expected '$expected'"; fi
size="$(stat -c %s "$wav" 2>/dev/null || echo none)"
if [[ "$size" != 4224044 ]]; then e2e_fail "the file has $size bytes, expected 4224044"; fi
for check in "-r 48000" "-c 2" "-b 16" "-s 1056000"; do
  read -r option value <<<"$check"
  got="$(sox --i "$option" "$wav" 2>&1)"
  if [[ "$got" != "$value" ]]; then e2e_fail "sox --i $option gives '$got', expected $value"; fi
done
e2e_check_clean

e2e_run 180 --audio-render "$work/missing/out.wav"
e2e_expect_rc 3
if [[ -s "$out" ]]; then e2e_fail "a failed render printed '$(cat "$out")'"; fi
if [[ -e "$work/missing" ]]; then e2e_fail "a failed render made its folder"; fi
e2e_check_clean

e2e_finish

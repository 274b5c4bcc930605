#!/usr/bin/env bash
# Capture runs end to end on the X server in DISPLAY (skipped, exit 77,
# without one).
# Usage: capture.sh GAME WORK scene NAME   one scene: exit 0, its folder made,
#                                          a valid 1440x900 PNG, no request
#                                          reported unknown
#        capture.sh GAME WORK unknown      "textmode:frob:bare": exit 5, no PNG,
#                                          a "capture:" line naming frob and
#                                          one saying no screenshot is written
#        capture.sh GAME WORK unwritable   a PNG path that cannot be made: 3
#                                          and one line saying why
#        capture.sh GAME WORK gpu-requested  the Bench with VX_GPU_RENDERER=1:
#                                          exit 0, a valid PNG, nothing on
#                                          stderr
#        capture.sh GAME WORK fifo         a FIFO at the PNG path: 3, one
#                                          line saying why, the FIFO kept
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "skipped: no DISPLAY"
  exit 77
fi

check_png() {
  local png="$1" report
  report="$(pngcheck "$png" 2>&1)"
  if [[ "$report" != OK:* || "$report" != *"(1440x900,"* ]]; then e2e_fail "pngcheck: $report"; fi
}

case "$3" in
  scene)
    scene="$4"
    png="$work/$scene/shot.png"
    e2e_run 60 --capture "$png" --scene "$scene"
    e2e_expect_rc 0
    if [[ ! -d "$work/$scene" ]]; then e2e_fail "the folder $work/$scene was not made"; fi
    check_png "$png"
    # Every request of a scene reaches a screen that knows it.
    lines="$(grep '^capture:' "$err" || true)"
    if [[ -n "$lines" ]]; then e2e_fail "capture lines: '$lines'"; fi
    ;;
  unknown)
    # The card does not know "frob": the window is not the scene asked for,
    # so no picture of it is written.
    png="$work/frob/shot.png"
    e2e_run 60 --capture "$png" --scene "textmode:frob:bare"
    e2e_expect_rc 5
    if [[ -e "$png" ]]; then e2e_fail "a PNG was written at $png"; fi
    lines="$(grep '^capture:' "$err")"
    expected="capture: unknown request frob
capture: a request of the scene was not applied; no screenshot is written"
    if [[ "$lines" != "$expected" ]]; then e2e_fail "capture lines: '$lines'"; fi
    ;;
  unwritable)
    e2e_run 60 --capture /proc/none/a.png --scene title
    e2e_expect_rc 3
    lines="$(grep '^capture:' "$err" || true)"
    if [[ "$lines" != "capture: cannot write /proc/none/a.png: No such file or directory" ]]; then
      e2e_fail "capture lines: '$lines'"
    fi
    ;;
  fifo)
    png="$work/shot.png"
    mkdir -p "$work"
    rm -f "$png"
    mkfifo "$png"
    e2e_run 60 --capture "$png" --scene title
    e2e_expect_rc 3
    if [[ ! -p "$png" ]]; then e2e_fail "the FIFO at $png was replaced"; fi
    lines="$(grep '^capture:' "$err" || true)"
    if [[ "$lines" != "capture: cannot write $png: it is a FIFO, not a regular file" ]]; then
      e2e_fail "capture lines: '$lines'"
    fi
    ;;
  gpu-requested)
    # Asked for, the GPU back end is used where a hardware adapter takes it;
    # elsewhere the game stays on Direct2D, quietly.
    e2e_env=(VX_GPU_RENDERER=1)
    png="$work/bench/shot.png"
    e2e_run 60 --capture "$png" --scene bench
    e2e_expect_rc 0
    check_png "$png"
    if [[ -s "$err" ]]; then e2e_fail "stderr: $(head -c 2000 "$err")"; fi
    ;;
  *)
    echo "capture.sh: unknown case '$3'" >&2
    exit 2
    ;;
esac
e2e_check_clean
e2e_finish

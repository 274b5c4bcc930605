#!/usr/bin/env bash
# Self-test runs end to end, each on a private X server of its own (skipped,
# exit 77, without Xvfb): a run is a minute of mostly idle frames, so runs
# share the machine with other tests instead of holding the common display.
# Usage: smoke.sh GAME WORK plain          "--smoke": exit 0, no "smoke:" line on
#                                          stderr, the result lines in order
#        smoke.sh GAME WORK vi             the same with "--smoke --vi", which
#                                          adds the vi page and the vi-keys line
#        smoke.sh GAME WORK short CONTENT  a copy of the content folder without
#                                          its last ticket: exit 2 after the
#                                          content lines, no screens line
source "$(dirname "$0")/common.sh"
e2e_init "$1" "$2"
e2e_private_xvfb

# The "smoke: " lines of stdout, less the Bench's per-ticket lines, against
# anchored extended patterns, one per line, in order.
check_result_lines() {
  local -a got=() want=("$@")
  mapfile -t got < <(grep '^smoke: ' "$out" | grep -v 'worst failure' | grep -v '^smoke: .*tick limit:' || true)
  if ((${#got[@]} != ${#want[@]})); then
    e2e_fail "${#got[@]} result lines, expected ${#want[@]}: $(printf '[%s] ' "${got[@]}")"
    return
  fi
  local i
  for ((i = 0; i < ${#want[@]}; ++i)); do
    if [[ ! "${got[i]}" =~ ^${want[i]}$ ]]; then e2e_fail "result line $((i + 1)): '${got[i]}', expected /${want[i]}/"; fi
  done
}

content_lines() {
  local pages="$1"
  printf '%s\n' "smoke: NO_HINTS rule ok" "smoke: settings migration ok" "smoke: 8 songs compile" \
    "smoke: grid ok: whole font pixels from 1280 by 800" \
    "smoke: large grid ok: one font pixel larger, at least 80 by 25" \
    "smoke: classic scale ok: cells at 0\\.8, Large at least 80 by 25" \
    "smoke: automation ok: temp profile, OS input ignored, no reset" \
    "smoke: settings ok: Large by default, an old file switches once" \
    "smoke: content ok: 42 tickets, $pages binder pages"
}

script_lines() {
  printf '%s\n' "smoke: screens ok" \
    "smoke: unlock stages at Large text on the (wide|80 column) bench" \
    "smoke: unlock stages at Normal text on the (wide|80 column) bench" \
    "smoke: unlock ok" "smoke: coach ok" "smoke: eight-lane failures ok: 4 tickets" \
    "smoke: message wrap ok: [0-9]+ layouts, [0-9]+ with breaks evened" \
    "smoke: tick limit ok: 42 tickets"
}

check_full_run() {
  e2e_expect_rc 0
  local failures
  failures="$(grep '^smoke:' "$err" | head -20 || true)"
  if [[ -n "$failures" ]]; then e2e_fail "stderr: $failures"; fi
  e2e_check_clean
}

case "$3" in
  plain)
    e2e_run 300 --smoke
    check_full_run
    mapfile -t want < <(content_lines 57; script_lines)
    check_result_lines "${want[@]}"
    ;;
  vi)
    e2e_run 300 --smoke --vi
    check_full_run
    mapfile -t want < <(content_lines 58; script_lines; echo "smoke: vi keys ok")
    check_result_lines "${want[@]}"
    ;;
  short)
    # The copy drops the campaign's last ticket: its file, its reference
    # firmware and its entry in the last shift.
    copy="$work/content"
    cp -R -- "$4" "$copy"
    last="$(python3 - "$copy/missions/campaign.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    campaign = json.load(f)
shift = [s for s in campaign["shifts"] if s["missions"]][-1]
print(shift["missions"].pop())
with open(path, "w", encoding="utf-8") as f:
    json.dump(campaign, f, ensure_ascii=False, indent=2)
PY
)"
    rm -f -- "$copy/missions/$last.json" "$copy/missions/reference/$last.lc1"
    e2e_env=(TAVRINVESK_CONTENT="$copy")
    e2e_run 60 --smoke
    e2e_env=()
    e2e_expect_rc 2
    if ! grep -qx 'smoke: 41 tickets embedded, expected 42' "$err"; then e2e_fail "no ticket count line on stderr"; fi
    if ! grep -qx 'smoke: content FAILED: 41 tickets, 57 binder pages' "$out"; then
      e2e_fail "no failed content line: $(grep '^smoke: content' "$out")"
    fi
    if grep -q '^smoke: screens' "$out"; then e2e_fail "the script ran after the content failed"; fi
    e2e_check_clean
    ;;
  *)
    echo "unknown case $3" >&2
    exit 1
    ;;
esac
e2e_finish

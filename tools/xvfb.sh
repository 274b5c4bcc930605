# Sourced by the test scripts: start_xvfb [SCREEN] starts a private X server
# (a free display number, a 1920x1080x24 screen unless SCREEN, such as
# 1024x768x16, says otherwise) and exports DISPLAY; stop_xvfb stops
# it. Callers set "trap stop_xvfb EXIT". The server does not reset when its
# last client leaves: a reset refuses the connections that arrive while it
# runs, so a test that connects just after another one closed would fail at
# random.
start_xvfb() {
  local fifo number
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1920x1080x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 30 number <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [[ -n "${xvfb_pid:-}" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

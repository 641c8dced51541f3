# Sourced by the end-to-end scripts. `start_x_server WORK` starts Xvfb (1280 x 1024, 96 dpi)
# on a free display and exports DISPLAY; `stop_started` ends, last first, every process
# registered with `started PID` (the X server too) and removes WORK. Xvfb picks the free
# display itself and writes its number to the descriptor it is given: no race with other X
# servers starting on this machine. It does not reset when its last client leaves, so that
# the next client never meets it in the middle of a reset.

started_pids=()
started() { started_pids+=("$1"); }

stop_started() {
  local at
  for ((at = ${#started_pids[@]} - 1; at >= 0; at--)); do
    kill "${started_pids[at]}" 2>/dev/null || true
    wait "${started_pids[at]}" 2>/dev/null || true
  done
  if [ -n "${x_work:-}" ]; then rm -rf "$x_work"; fi
}

start_x_server() {
  x_work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$x_work/display" \
    >"$x_work/xvfb.log" 2>&1 &
  local pid=$!
  started "$pid"
  until [ -s "$x_work/display" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "e2e: Xvfb did not start:"; cat "$x_work/xvfb.log"; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$x_work/display")"
  until xdpyinfo >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "e2e: Xvfb stopped:"; cat "$x_work/xvfb.log"; exit 1; }
    sleep 0.1
  done
}

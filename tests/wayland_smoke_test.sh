#!/usr/bin/env bash
# Starts PROGRAM (the window) on a headless Weston of its own, at Qt scale factor SCALE, takes
# screenshots with weston-screenshooter until the window is drawn, and checks it with
# tests/support/window_drawn.py: the start page in the browser, the three boxes in their places.
# Needs weston and python3-pil; no display of the user's is touched.
#   tests/wayland_smoke_test.sh PROGRAM SCALE
set -euo pipefail
program=$1 scale=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
weston_pid= window_pid=
stop() {
  for pid in $window_pid $weston_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $window_pid $weston_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do sed "s|^|$(basename "$log"): |" "$log" | tail -n 20 >&2; done
  exit 1
}

# A runtime folder and a socket name of this test's own, so tests side by side never meet.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$work/shots"
socket=veltrano-smoke-$$
# Room for the window, its decoration and the desktop's panel at this scale. --debug lets
# weston-screenshooter in; no idle time, so the desktop never fades out or locks.
weston --backend=headless-backend.so --use-pixman --socket="$socket" --debug --idle-time=0 \
  --width=$((1500 * scale)) --height=$((1000 * scale)) >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not open its socket"

WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR=$scale \
  "$program" >"$work/window.log" 2>&1 &
window_pid=$!

# Drawn when the check passes; the page loads after the window shows, so look again until then.
for _ in $(seq 60); do
  sleep 1
  kill -0 "$window_pid" 2>/dev/null || fail "the window ended"
  rm -f "$work"/shots/*.png
  (cd "$work/shots" && WAYLAND_DISPLAY=$socket weston-screenshooter >>"$work/screenshooter.log" 2>&1) ||
    continue
  shot=$(ls "$work"/shots/*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || continue
  if /usr/bin/python3 "$here/support/window_drawn.py" "$shot" "$scale" >"$work/check.log" 2>&1; then
    cat "$work/check.log"
    [ -z "${VELTRANO_WAYLAND_SHOT:-}" ] || cp "$shot" "$VELTRANO_WAYLAND_SHOT"
    exit 0
  fi
done
[ -z "${shot:-}" ] || [ -z "${VELTRANO_WAYLAND_SHOT:-}" ] || cp "$shot" "$VELTRANO_WAYLAND_SHOT"
fail "the window was not drawn within 60 s"

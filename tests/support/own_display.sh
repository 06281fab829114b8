#!/usr/bin/env bash
# Runs a command on a private X server of its own, so that window tests can run side by side:
# each test's window is then the only one, and active, on its display.
#   tests/support/own_display.sh COMMAND [ARG...]
# Xvfb picks a free display number itself (-displayfd), so parallel runs never race for one.
set -euo pipefail
work=$(mktemp -d)
server=
stop() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || { echo "own_display: Xvfb did not start" >&2; exit 1; }
  sleep 0.025
done
[ -s "$work/display" ] || { echo "own_display: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
set +e
"$@"
status=$?
set -e
exit "$status"

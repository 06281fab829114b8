#!/usr/bin/env bash
# Starts PROGRAM (a window built for the search site HOST) with its browser engine pointed at a
# proxy this test runs on 127.0.0.1, types a keyword, clicks 搜索 with xdotool and checks that the
# proxy was asked for HOST's search address. Needs an X display of its own.
#   tests/search_host_test.sh PROGRAM HOST
set -euo pipefail
program=$1 host=$2
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display" >&2; exit 1; }
work=$(mktemp -d)
proxy= window_pid=
stop() {
  for pid in $window_pid $proxy; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The proxy: prints its port, then writes each request line it gets to requests and answers
# every one with a small page.
python3 - "$work/requests" >"$work/port" 2>/dev/null <<'PY' &
import http.server, sys
log = open(sys.argv[1], "a", buffering=1)
class Proxy(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        log.write(self.requestline + "\n")
        body = b"<title>results</title>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
proxy=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
port=$(cat "$work/port")
[ -n "$port" ] || fail "the proxy did not start"

QTWEBENGINE_CHROMIUM_FLAGS="--proxy-server=http://127.0.0.1:$port" "$program" 2>/dev/null &
window_pid=$!
# Asked again until it answers: the engine's own short-lived windows can vanish mid-search.
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Veltrano' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the window did not show"
# The keyword box 编辑框3 and the button 按钮2, at their fixed places in the client area.
xdotool mousemove --sync --window "$window" 100 612 click 1
xdotool type --delay 20 "abc"
xdotool mousemove --sync --window "$window" 479 612 click 1

expected="GET http://$host/search?search=abc&id=1 HTTP/1.1"
for _ in $(seq 200); do
  grep -qxF "$expected" "$work/requests" 2>/dev/null && break
  sleep 0.1
done
grep -qxF "$expected" "$work/requests" || fail "the proxy saw: $(cat "$work/requests" 2>/dev/null)"
echo "search host: ok (asked for \"$expected\")"

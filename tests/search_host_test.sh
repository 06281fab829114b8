#!/usr/bin/env bash
# Builds the window for a search site on 127.0.0.1 (-DVELTRANO_SEARCH_HOST=127.0.0.1:PORT, in a
# build folder beside BUILD_DIR), types a keyword, clicks 搜索 with xdotool and checks that the
# site got the search. Needs an X display. With ccache as the build's compiler launcher (as
# scripts/test.sh sets it), only the file that holds the host is compiled again.
#   tests/search_host_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/..")
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display" >&2; exit 1; }
work=$(mktemp -d)
site= program=
stop() {
  for pid in $program $site; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The search site: prints its port, then writes each request line it gets to requests.
python3 - "$work/requests" >"$work/port" 2>/dev/null <<'PY' &
import http.server, sys
log = open(sys.argv[1], "a", buffering=1)
class Site(http.server.BaseHTTPRequestHandler):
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
server = http.server.HTTPServer(("127.0.0.1", 0), Site)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
site=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
port=$(cat "$work/port")
[ -n "$port" ] || fail "the search site did not start"

# The same settings as the main build, so ccache can serve every object but the host's.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
probe=$build/../search-host-build
cmake -S "$source" -B "$probe" -G Ninja -DVELTRANO_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DVELTRANO_WERROR="$(setting VELTRANO_WERROR)" \
  -DVELTRANO_SANITIZE="$(setting VELTRANO_SANITIZE)" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$(setting CMAKE_CXX_COMPILER_LAUNCHER)" \
  -DVELTRANO_SEARCH_HOST="127.0.0.1:$port" >/dev/null
cmake --build "$probe" --target veltrano >/dev/null

no_proxy=127.0.0.1 "$probe/shell/veltrano" 2>/dev/null &
program=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Veltrano' | head -n 1)
[ -n "$window" ] || fail "the window did not show"
# The keyword box 编辑框3 and the button 按钮2, at their fixed places in the client area.
xdotool mousemove --sync --window "$window" 100 612 click 1
xdotool type --delay 20 "abc"
xdotool mousemove --sync --window "$window" 479 612 click 1

expected="GET /search?search=abc&id=1 HTTP/1.1"
for _ in $(seq 200); do
  grep -qxF "$expected" "$work/requests" 2>/dev/null && break
  sleep 0.1
done
grep -qxF "$expected" "$work/requests" || fail "the site saw: $(cat "$work/requests" 2>/dev/null)"
echo "search host: ok (127.0.0.1:$port got \"$expected\")"

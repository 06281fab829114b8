# Sourced by the benchmark scripts: generates one 100 MB GBK film page, serves it from 127.0.0.1
# with Python's HTTP server and sets work (a scratch folder removed on exit), page_bytes and url.

page_mb=100
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Mostly ASCII markup with GBK text mixed in, the download list near the end.
python3 - "$work/film.html" "$page_mb" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = b'<tr><td class="name">\xd6\xd0\xce\xc4\xb5\xe7\xd3\xb0</td><td><a href="/film/1">film</a></td></tr>\n'
tail = b'<script>var g_downUrlList=["ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4.mkv"];</script>\n'
with open(path, "wb") as out:
    target = megabytes * 1000 * 1000 - len(tail)
    block = line * 10000
    written = 0
    while written + len(block) <= target:
        out.write(block); written += len(block)
    out.write(line * ((target - written) // len(line)))
    out.write(tail)
PY
page_bytes=$(stat -c %s "$work/film.html")

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  port=$(grep -o 'port [0-9]*' "$work/server.log" | head -n1 | cut -d' ' -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "${port:-}" ] || { echo "the page server did not start" >&2; exit 2; }
url="http://127.0.0.1:$port/film.html"

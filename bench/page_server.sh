# Sourced by the benchmark scripts: a scratch folder `work`, removed on exit together with the page
# server; serve_work, which serves that folder from 127.0.0.1 and sets `port`; small_film_pages,
# which writes a batch of small film pages; and verdict and finish, which make a missed target
# fail the script.
work=$(mktemp -d)
server_pid=
static_pid=  # serve_static's (static_server.sh)
cleanup() {
  local pid
  for pid in "$server_pid" "$static_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# serve_work [BACKLOG]: the server's listen backlog defaults to serve_folder.py's.
serve_work() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/serve_folder.py" "$work" ${1:+--backlog "$1"} \
    >"$work/.port" &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/.port" ] && break
    sleep 0.05
  done
  port=$(cat "$work/.port")
  [ -n "$port" ] || { echo "the page server did not start" >&2; exit 2; }
}

# verdict COMMAND...: runs COMMAND (an awk summary), prints what it prints and remembers a line
# that says MISSED; finish, at the script's end, then exits 1.
missed=0
verdict() {
  local out
  out=$("$@")
  printf '%s\n' "$out"
  if grep -q 'MISSED' <<<"$out"; then missed=1; fi
}
finish() {
  if [ "$missed" -ne 0 ]; then
    echo "a target was MISSED" >&2
    exit 1
  fi
}

# small_film_pages FOLDER COUNT: COUNT small GBK film pages, 0.html to (COUNT-1).html, in FOLDER
# (which must exist), each with its own address first in its download list.
small_film_pages() {
  python3 - "$1" "$2" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
row = b'<tr><td>\xd6\xd0\xce\xc4\xb5\xe7\xd3\xb0</td><td><a href="/film/1">film</a></td></tr>\n'
for i in range(count):
    with open(f"{folder}/{i}.html", "wb") as out:
        out.write(b"<html><head><title>\xd6\xd0\xce\xc4</title></head><body><table>\n")
        out.write(row * 20)
        out.write(b'</table><script>var g_downUrlList=["ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4'
                  + str(i).encode() + b'.mkv","ftp%3A%2F%2Fdl.example%2Fb.mkv"];</script></body></html>\n')
PY
}

# Sourced by the benchmark scripts: a scratch folder `work`, removed on exit together with the page
# server, and serve_work, which serves that folder from 127.0.0.1 and sets `port`.
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

serve_work() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/serve_folder.py" "$work" >"$work/.port" &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/.port" ] && break
    sleep 0.05
  done
  port=$(cat "$work/.port")
  [ -n "$port" ] || { echo "the page server did not start" >&2; exit 2; }
}

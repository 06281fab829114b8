#!/usr/bin/env bash
# The fetch's speed against curl's: one 100 MB page (its download list at the very end, so the
# whole body is read and scanned) served by python3's http.server on 127.0.0.1, fetched by
# veltrano-convert and by `curl -s -o /dev/null`, alternately. Prints the median wall times and
# their ratio.
#
#   bench/fetch_vs_curl.sh [path/to/veltrano-convert] [runs]
#
# Target: veltrano-convert takes at most 1.15 times curl's time.
set -euo pipefail

converter=${1:-build/ci/cli/veltrano-convert}
runs=${2:-7}
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset ci)" >&2; exit 2; }
converter=$(realpath "$converter")

dir=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap stop EXIT

# 100,000,000 bytes of markup lines, then the list.
python3 -c '
import sys
row = b"<li><a href=\"/f/1\">\xb5\xe7\xd3\xb0</a> 2024 HD</li>\n" * 64
tail = b"<script>g_downUrlList=[\"ftp%3A%2F%2Fh%2Fa.mkv\"];</script>\n"
left = 100_000_000 - len(tail)
with open(sys.argv[1], "wb") as page:
    while left >= len(row):
        page.write(row); left -= len(row)
    page.write(b" " * left + tail)
' "$dir/page.html"

python3 "$(dirname "$0")/serve_folder.py" "$dir" >"$dir/port" &
server=$!
for _ in $(seq 100); do
  [ -s "$dir/port" ] && break
  sleep 0.05
done
port=$(cat "$dir/port")
[ -n "$port" ] || { echo "the page server did not start" >&2; exit 2; }
url="http://127.0.0.1:$port/page.html"

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

for _ in $(seq "$runs"); do
  seconds "$converter" "$url" >>"$dir/convert"
  seconds curl -s -o /dev/null "$url" >>"$dir/curl"
done

middle() { sort -n "$1" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }
convert_s=$(middle "$dir/convert")
curl_s=$(middle "$dir/curl")
awk -v v="$convert_s" -v c="$curl_s" -v n="$runs" 'BEGIN {
  printf "100 MB page from 127.0.0.1, median of %d runs each\n", n
  printf "veltrano-convert URL:      %.3f s\n", v
  printf "curl -s -o /dev/null URL:  %.3f s\n", c
  printf "ratio: %.2f (target <= 1.15)  %s\n", v / c, (v <= 1.15 * c) ? "ok" : "MISSED"
}'

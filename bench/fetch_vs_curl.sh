#!/usr/bin/env bash
# The fetch's speed against curl's: one 100 MB page (its download list near the end, so the whole
# body is read and scanned) served by python3's http.server on 127.0.0.1, fetched by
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

# shellcheck source=bench/film_page_server.sh
source "$(dirname "$0")/film_page_server.sh"

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

for _ in $(seq "$runs"); do
  seconds "$converter" "$url" >>"$work/convert"
  seconds curl -s -o /dev/null "$url" >>"$work/curl"
done

middle() { sort -n "$1" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }
convert_s=$(middle "$work/convert")
curl_s=$(middle "$work/curl")
verdict awk -v v="$convert_s" -v c="$curl_s" -v n="$runs" 'BEGIN {
  printf "100 MB page from 127.0.0.1, median of %d runs each\n", n
  printf "veltrano-convert URL:      %.3f s\n", v
  printf "curl -s -o /dev/null URL:  %.3f s\n", c
  printf "ratio: %.2f (target <= 1.15)  %s\n", v / c, (v <= 1.15 * c) ? "ok" : "MISSED"
}'
finish

#!/usr/bin/env bash
# Times veltrano-convert against curl on a server with a small accept queue: 1,000 small film
# pages served from 127.0.0.1 by a server whose listen backlog is 5 (Python's own default, as on
# many small sites), --jobs 16 against curl -Z --parallel-max 16 fetching the same list to
# /dev/null, and reports medians. With strace installed it also counts the connect calls each
# makes for the first 64 pages.
#
#   bench/small_backlog.sh [path/to/veltrano-convert] [runs]
#
# Target: a batch costs at most 1.2x curl's time.
set -euo pipefail

export no_proxy=127.0.0.1  # the pages are local, whatever proxy the caller uses
converter=${1:-build/bench/cli/veltrano-convert}
runs=${2:-5}
pages=1000
traced_pages=64
jobs=16
backlog=5
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset bench)" >&2; exit 2; }
converter=$(realpath "$converter")

# shellcheck source=bench/page_server.sh
source "$(dirname "$0")/page_server.sh"

small_film_pages "$work" "$pages"
serve_work "$backlog"

seq 0 $((pages - 1)) | sed "s|.*|http://127.0.0.1:$port/&.html|" >"$work/pages.txt"
sed 's|.*|url = "&"\noutput = "/dev/null"|' "$work/pages.txt" >"$work/pages.curl"
head -n "$traced_pages" "$work/pages.txt" >"$work/traced.txt"
head -n $((2 * traced_pages)) "$work/pages.curl" >"$work/traced.curl"

convert=("$converter" --jobs "$jobs" -i)
curl_batch=(curl --http1.0 -s --no-progress-meter -Z --parallel-max "$jobs" -K)

# seconds COMMAND...: prints the wall time of COMMAND, its standard output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}

: >"$work/convert_s"; : >"$work/curl_s"
for _ in $(seq "$runs"); do
  seconds "${convert[@]}" "$work/pages.txt" >>"$work/convert_s"
  seconds "${curl_batch[@]}" "$work/pages.curl" >>"$work/curl_s"
done

# connects COMMAND...: the TCP connect calls COMMAND and its threads make.
connects() {
  strace -f -qq -e trace=connect -o "$work/trace" "$@" >/dev/null 2>&1 || true
  grep -c 'AF_INET' "$work/trace"
}
if command -v strace >/dev/null; then
  echo "connect calls for $traced_pages pages: veltrano-convert" \
    "$(connects "${convert[@]}" "$work/traced.txt"), curl $(connects "${curl_batch[@]}" "$work/traced.curl")"
fi

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
verdict awk -v cs="$(median <"$work/convert_s")" -v us="$(median <"$work/curl_s")" -v n="$pages" \
    -v j="$jobs" -v b="$backlog" -v runs="$runs" 'BEGIN {
  printf "%d small pages from a server with a listen backlog of %d, %d at once, %d runs each, medians\n", n, b, j, runs
  printf "veltrano-convert --jobs %d:           %.3f s\n", j, cs
  printf "curl --http1.0 -Z --parallel-max %d:  %.3f s\n", j, us
  printf "time ratio: %.2f (target <= 1.20)  %s\n", cs / us, (cs <= 1.2 * us) ? "ok" : "MISSED"
}'
finish

#!/usr/bin/env bash
# Times veltrano-convert against curl on one generated 100 MB film page served from 127.0.0.1,
# and reports medians of wall time and peak memory (from /usr/bin/time -v).
#
#   bench/convert_vs_curl.sh [path/to/veltrano-convert] [runs]
#
# Targets: at most 2x curl's time; a peak of at most 1.5x the page plus 30 MB.
set -euo pipefail

converter=${1:-build/bench/cli/veltrano-convert}
runs=${2:-5}
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset bench)" >&2; exit 2; }
converter=$(realpath "$converter")

# shellcheck source=bench/film_page_server.sh
. "$(dirname "$0")/film_page_server.sh"

# measure NAME COMMAND...: appends "seconds kilobytes" to $work/NAME
measure() {
  local name=$1; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  local wall kb
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$work/time.txt")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$wall $kb" >>"$work/$name"
}

for _ in $(seq "$runs"); do
  measure convert "$converter" --bytes "$url"
  measure curl curl -s -o /dev/null "$url"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
convert_s=$(cut -d' ' -f1 "$work/convert" | median)
curl_s=$(cut -d' ' -f1 "$work/curl" | median)
convert_kb=$(cut -d' ' -f2 "$work/convert" | median)
curl_kb=$(cut -d' ' -f2 "$work/curl" | median)

awk -v cs="$convert_s" -v us="$curl_s" -v ck="$convert_kb" -v uk="$curl_kb" -v pb="$page_bytes" \
    -v runs="$runs" 'BEGIN {
  page_mb = pb / 1048576; limit_mb = 1.5 * page_mb + 30; peak_mb = ck / 1024
  printf "page: %.1f MiB, %d runs each, medians\n", page_mb, runs
  printf "veltrano-convert --bytes: %.3f s, peak %.1f MiB\n", cs, peak_mb
  printf "curl -s -o /dev/null:     %.3f s, peak %.1f MiB\n", us, uk / 1024
  printf "time ratio: %.2f (target <= 2.00)  %s\n", cs / us, (cs <= 2 * us) ? "ok" : "MISSED"
  printf "peak: %.1f MiB (target <= %.1f MiB)  %s\n", peak_mb, limit_mb, (peak_mb <= limit_mb) ? "ok" : "MISSED"
}'

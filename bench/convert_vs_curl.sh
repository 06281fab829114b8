#!/usr/bin/env bash
# Times veltrano-convert against curl on pages generated and served from 127.0.0.1, and reports
# medians:
#   - a batch of 1,000 small film pages, --jobs 16, against curl -Z --parallel-max 16 fetching
#     the same list to /dev/null (target: at most 1.1x curl's time), and the same batch with the
#     progress line drawn on a pseudo-terminal (it must not be slower);
#   - one 100 MB page: wall time and peak memory (from /usr/bin/time -v) against curl -s.
#
#   bench/convert_vs_curl.sh [path/to/veltrano-convert] [runs]
#
# Targets for the large page: at most 2x curl's time; a peak of at most 1.5x the page plus 30 MB.
set -euo pipefail

export no_proxy=127.0.0.1  # the pages are local, whatever proxy the caller uses
converter=${1:-build/bench/cli/veltrano-convert}
runs=${2:-5}
batch_pages=1000
batch_jobs=16
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset bench)" >&2; exit 2; }
converter=$(realpath "$converter")

# shellcheck source=bench/film_page_server.sh
source "$(dirname "$0")/film_page_server.sh"

mkdir "$work/batch"
small_film_pages "$work/batch" "$batch_pages"

seq 0 $((batch_pages - 1)) | sed "s|.*|http://127.0.0.1:$port/batch/&.html|" >"$work/batch.txt"
sed 's|.*|url = "&"\noutput = "/dev/null"|' "$work/batch.txt" >"$work/batch.curl"

# seconds COMMAND...: prints the wall time of COMMAND, its standard output thrown away. Each runs
# in a session of its own, as script(1) runs the terminal case, so the scheduler treats all alike.
seconds() {
  local start end
  start=$(date +%s.%N)
  setsid -w "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}


: >"$work/batch_convert"; : >"$work/batch_curl"; : >"$work/batch_terminal"
for _ in $(seq "$runs"); do
  seconds "$converter" --jobs "$batch_jobs" -i "$work/batch.txt" >>"$work/batch_convert"
  seconds curl --http1.0 -s --no-progress-meter -Z --parallel-max "$batch_jobs" -K "$work/batch.curl" \
    >>"$work/batch_curl"
  seconds script -qec "'$converter' --jobs $batch_jobs -i '$work/batch.txt' >/dev/null" /dev/null \
    >>"$work/batch_terminal"
done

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
batch_convert_s=$(median <"$work/batch_convert")
batch_curl_s=$(median <"$work/batch_curl")
batch_terminal_s=$(median <"$work/batch_terminal")
# On a shared machine a run's time jumps between two levels; the fastest runs compare the programs.
fastest() { sort -n | head -n1; }
batch_convert_min=$(fastest <"$work/batch_convert")
batch_curl_min=$(fastest <"$work/batch_curl")
batch_terminal_min=$(fastest <"$work/batch_terminal")
verdict awk -v cs="$batch_convert_s" -v us="$batch_curl_s" -v ts="$batch_terminal_s" -v n="$batch_pages" \
    -v cm="$batch_convert_min" -v um="$batch_curl_min" -v tm="$batch_terminal_min" \
    -v j="$batch_jobs" -v runs="$runs" 'BEGIN {
  printf "batch: %d small pages, %d at once, %d runs each, medians\n", n, j, runs
  printf "veltrano-convert --jobs %d:            %.3f s\n", j, cs
  printf "curl --http1.0 -Z --parallel-max %d:   %.3f s\n", j, us
  printf "veltrano-convert, progress on a tty: %.3f s\n", ts
  printf "batch time ratio: %.2f (target <= 1.10)  %s\n", cs / us, (cs <= 1.1 * us) ? "ok" : "MISSED"
  printf "progress line costs: %+.3f s\n", ts - cs
  printf "fastest runs: %.3f s, curl %.3f s, on a tty %.3f s; ratio %.2f\n\n", cm, um, tm, cm / um
}'
convert_s=$(cut -d' ' -f1 "$work/convert" | median)
curl_s=$(cut -d' ' -f1 "$work/curl" | median)
convert_kb=$(cut -d' ' -f2 "$work/convert" | median)
curl_kb=$(cut -d' ' -f2 "$work/curl" | median)

verdict awk -v cs="$convert_s" -v us="$curl_s" -v ck="$convert_kb" -v uk="$curl_kb" -v pb="$page_bytes" \
    -v runs="$runs" 'BEGIN {
  page_mb = pb / 1048576; limit_mb = 1.5 * page_mb + 30; peak_mb = ck / 1024
  printf "page: %.1f MiB, %d runs each, medians\n", page_mb, runs
  printf "veltrano-convert --bytes: %.3f s, peak %.1f MiB\n", cs, peak_mb
  printf "curl -s -o /dev/null:     %.3f s, peak %.1f MiB\n", us, uk / 1024
  printf "time ratio: %.2f (target <= 2.00)  %s\n", cs / us, (cs <= 2 * us) ? "ok" : "MISSED"
  printf "peak: %.1f MiB (target <= %.1f MiB)  %s\n", peak_mb, limit_mb, (peak_mb <= limit_mb) ? "ok" : "MISSED"
}'
finish

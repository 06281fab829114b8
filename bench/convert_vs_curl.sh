#!/usr/bin/env bash
# Times veltrano-convert against curl on pages generated and served from 127.0.0.1, and reports
# how they compare:
#   - a batch of 1,000 small film pages, --jobs 16, against curl -Z --parallel-max 16 fetching
#     the same list to /dev/null, in alternating runs (the order swapped every pair), printing
#     both distributions (target: veltrano's median at most 1.0x curl's); and the same batch with
#     the progress line drawn on a pseudo-terminal against --quiet there (it must not be slower);
#   - one 100 MB page: wall time and peak memory (from /usr/bin/time -v) against curl -s.
#
#   bench/convert_vs_curl.sh [path/to/veltrano-convert] [runs] [apart]
#
# Targets for the large page: at most 2x curl's time; a peak of at most 1.5x the page plus 30 MB.
#
# The batch comes from lighttpd (static_server.sh), which serves a page in a fraction of what a
# client spends on it: the Python server of the large page, one thread per page under one
# interpreter lock, would set the batch's pace itself. Server and clients share all cores; "apart"
# gives the server the last core and the clients the rest. Where allowed (root), server and
# clients run ranked ahead of other users' builds (ranked.sh): on a loaded machine a client that
# waits for its turn on a core after every answer would time the machine. The server's CPU time per
# run shows that it is not the limit.
set -euo pipefail

export no_proxy=127.0.0.1  # the pages are local, whatever proxy the caller uses
bench=$(dirname "$(realpath "$0")")
converter=${1:-build/bench/cli/veltrano-convert}
runs=${2:-10}
apart=${3:-}
batch_pages=1000
batch_jobs=16
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset bench)" >&2; exit 2; }
converter=$(realpath "$converter")
command -v lighttpd >/dev/null || { echo "no lighttpd (scripts/install-deps.sh --test)" >&2; exit 2; }

# shellcheck source=bench/film_page_server.sh
source "$bench/film_page_server.sh"
# shellcheck source=bench/static_server.sh
source "$bench/static_server.sh"

# "${ranked[@]}" COMMAND...: COMMAND and the session it starts in ranked ahead where allowed.
nice_ahead=
if [ "$(nice -n -10 nice 2>/dev/null)" = "$(($(nice) - 10))" ]; then nice_ahead=-10; fi
ranked=("$bench/ranked.sh" "$nice_ahead")

mkdir "$work/batch"
small_film_pages "$work/batch" "$batch_pages"
serve_static "$work/batch" "${ranked[@]}"

seq 0 $((batch_pages - 1)) | sed "s|.*|http://127.0.0.1:$static_port/&.html|" >"$work/batch.txt"
sed 's|.*|url = "&"\noutput = "/dev/null"|' "$work/batch.txt" >"$work/batch.curl"

# "apart": the server on the last core (taskset -a: its threads so far; later ones inherit it),
# the clients on the rest. One core: all share it.
pinned=()
cores=$(nproc)
if [ "$apart" = apart ] && [ "$cores" -ge 2 ] && command -v taskset >/dev/null; then
  taskset -a -p -c $((cores - 1)) "$static_pid" >/dev/null
  pinned=(taskset -c "0-$((cores - 2))")
fi

# server_seconds: the CPU time the batch's server has used so far.
ticks_per_second=$(getconf CLK_TCK)
server_seconds() {
  awk -v hz="$ticks_per_second" '{printf "%.2f\n", ($14 + $15) / hz}' "/proc/$static_pid/stat"
}

# seconds COMMAND...: prints the wall time of COMMAND, its standard output thrown away, and the
# server's CPU time in it. Each runs ranked in a session of its own, as script(1) runs the terminal
# case, so the scheduler treats all alike.
seconds() {
  local start end cpu_before cpu_after
  cpu_before=$(server_seconds)
  start=$(date +%s.%N)
  "${pinned[@]}" setsid -w "${ranked[@]}" "$@" >/dev/null
  end=$(date +%s.%N)
  cpu_after=$(server_seconds)
  awk -v s="$start" -v e="$end" -v b="$cpu_before" -v a="$cpu_after" \
    'BEGIN {printf "%.3f %.2f\n", e - s, a - b}'
}

batch_convert() { seconds "$converter" --jobs "$batch_jobs" -i "$work/batch.txt" >>"$work/batch_convert"; }
batch_curl() {
  seconds curl --http1.0 -s --no-progress-meter -Z --parallel-max "$batch_jobs" -K "$work/batch.curl" \
    >>"$work/batch_curl"
}
# batch_terminal NAME [OPTION]: the batch with standard error on a pseudo-terminal, appended to
# $work/NAME. script(1) costs a good part of a run by itself, so the progress line's cost is told
# from a run on the same terminal with --quiet. The converter is in script's new session, so it is
# ranked there again.
batch_terminal() {
  seconds script -qec \
    "${ranked[*]@Q} '$converter' ${2:-} --jobs $batch_jobs -i '$work/batch.txt' >/dev/null" \
    /dev/null >>"$work/$1"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/batch_convert"; : >"$work/batch_curl"; : >"$work/batch_terminal"; : >"$work/batch_quiet"
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then batch_convert; batch_curl; else batch_curl; batch_convert; fi
  batch_terminal batch_terminal
  batch_terminal batch_quiet --quiet
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
# distribution FILE: every run's seconds, fastest first, then the server's median CPU time.
distribution() {
  printf '%s s; server CPU median %s s' "$(cut -d' ' -f1 "$1" | sort -n | tr '\n' ' ')" \
    "$(cut -d' ' -f2 "$1" | median)"
}
batch_convert_s=$(cut -d' ' -f1 "$work/batch_convert" | median)
batch_curl_s=$(cut -d' ' -f1 "$work/batch_curl" | median)
batch_terminal_s=$(cut -d' ' -f1 "$work/batch_terminal" | median)
batch_quiet_s=$(cut -d' ' -f1 "$work/batch_quiet" | median)
printf 'batch: %d small pages from lighttpd, %d at once, %d alternating runs each\n' \
  "$batch_pages" "$batch_jobs" "$runs"
printf 'server on a core of its own: %s; ranked ahead of other sessions: %s\n' \
  "$([ ${#pinned[@]} -gt 0 ] && echo yes || echo no)" "$([ -n "$nice_ahead" ] && echo yes || echo no)"
printf 'load average before %s, after %s\n' "$load_before" "$load_after"
printf 'veltrano-convert --jobs %d:          %s\n' "$batch_jobs" "$(distribution "$work/batch_convert")"
printf 'curl --http1.0 -Z --parallel-max %d: %s\n' "$batch_jobs" "$(distribution "$work/batch_curl")"
verdict awk -v cs="$batch_convert_s" -v us="$batch_curl_s" -v ts="$batch_terminal_s" \
    -v qs="$batch_quiet_s" 'BEGIN {
  printf "medians: veltrano-convert %.3f s, curl %.3f s\n", cs, us
  printf "batch time ratio: %.2f (target <= 1.00)  %s\n", cs / us, (cs <= us) ? "ok" : "MISSED"
  printf "on a tty: %.3f s with the progress line, %.3f s with --quiet: it costs %+.3f s\n\n", ts, qs, ts - qs
}'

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

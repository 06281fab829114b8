#!/usr/bin/env bash
# Times the window's Convert action (click on 转换 to filled result box) against veltrano-convert on
# one generated 100 MB film page served from 127.0.0.1, alternating runs, and reports the medians.
# Runs under its own Xvfb unless DISPLAY is set.
#
#   bench/window_vs_convert.sh [build folder] [runs]
#
# The build folder needs window_convert_timer: configure with VELTRANO_BUILD_BENCH=ON and
# VELTRANO_BUILD_GUI=ON, e.g. cmake --preset ci -DVELTRANO_BUILD_BENCH=ON.
# Target: the window takes at most 1.2x veltrano-convert's time.
set -euo pipefail

build=${1:-build/ci}
runs=${2:-5}
# shellcheck source=bench/window_programs.sh
. "$(dirname "$0")/window_programs.sh"
window_programs window_convert_timer "$build" "$@"

# shellcheck source=bench/film_page_server.sh
. "$(dirname "$0")/film_page_server.sh"

now() { date +%s.%N; }
for _ in $(seq "$runs"); do
  start=$(now)
  "$converter" --bytes "$url" >/dev/null
  echo "$(now) $start" | awk '{print $1 - $2}' >>"$work/convert"
  "$timer" "$url" 2>/dev/null >>"$work/window"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
convert_s=$(median <"$work/convert")
window_s=$(median <"$work/window")
verdict awk -v cs="$convert_s" -v ws="$window_s" -v pb="$page_bytes" -v runs="$runs" 'BEGIN {
  printf "page: %.1f MiB, %d runs each, medians\n", pb / 1048576, runs
  printf "veltrano-convert --bytes (whole process): %.3f s\n", cs
  printf "window, click on 转换 to result box:      %.3f s\n", ws
  printf "time ratio: %.2f (target <= 1.20)  %s\n", ws / cs, (ws <= 1.2 * cs) ? "ok" : "MISSED"
}'
finish

#!/usr/bin/env bash
# Times the window's batch (转换本页所有链接, then 开始, to the last row filled) on a category page
# of 200 film links against veltrano-convert --jobs 4 on the same 200 addresses, all served from
# 127.0.0.1, alternating runs, and reports the medians and the window's growth in memory.
# Runs under its own Xvfb unless DISPLAY is set.
#
#   bench/batch_vs_convert.sh [build folder] [runs]
#
# The build folder needs window_batch_timer: configure with VELTRANO_BUILD_BENCH=ON and
# VELTRANO_BUILD_GUI=ON, e.g. cmake --preset ci -DVELTRANO_BUILD_BENCH=ON.
# Target: the window takes at most 1.2x veltrano-convert's time.
set -euo pipefail

export no_proxy=127.0.0.1  # the pages are local, whatever proxy the caller uses
build=${1:-build/ci}
runs=${2:-5}
films=200
jobs=4
# shellcheck source=bench/window_programs.sh
source "$(dirname "$0")/window_programs.sh"
window_programs window_batch_timer "$build" "$@"

# shellcheck source=bench/page_server.sh
source "$(dirname "$0")/page_server.sh"

# Small GBK film pages, each with its own address in the list, and a category page linking them
# all in a narrow column (the timer right-clicks the empty page beside it), which titles itself
# "ready" once drawn.
mkdir "$work/film"
small_film_pages "$work/film" "$films"
{
  printf '<html><head><title>category</title></head><body style="margin:0"><div style="width:300px">'
  for i in $(seq 0 $((films - 1))); do printf '<a href="/film/%d.html">film %d</a> ' "$i" "$i"; done
  printf '</div><script>requestAnimationFrame(() => requestAnimationFrame(() =>'
  printf " document.title = 'ready'));</script></body></html>\n"
} >"$work/category.html"
serve_work
seq 0 $((films - 1)) | sed "s|.*|http://127.0.0.1:$port/film/&.html|" >"$work/films.txt"
category="http://127.0.0.1:$port/category.html"

now() { date +%s.%N; }
for _ in $(seq "$runs"); do
  start=$(now)
  "$converter" -q --jobs "$jobs" -i "$work/films.txt" >/dev/null
  echo "$(now) $start" | awk '{print $1 - $2}' >>"$work/convert"
  "$timer" "$category" 2>/dev/null >>"$work/window"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
convert_s=$(median <"$work/convert")
window_s=$(cut -d' ' -f1 "$work/window" | median)
rss_mib=$(cut -d' ' -f2 "$work/window" | median)
peak_mib=$(cut -d' ' -f3 "$work/window" | median)
rows=$(cut -d' ' -f4 "$work/window" | sort -u | tr '\n' ' ')
verdict awk -v cs="$convert_s" -v ws="$window_s" -v rss="$rss_mib" -v peak="$peak_mib" \
  -v runs="$runs" -v films="$films" -v jobs="$jobs" -v rows="$rows" 'BEGIN {
  printf "%d film pages (window rows: %s), %d runs each, medians\n", films, rows, runs
  printf "veltrano-convert --jobs %d (whole process):      %.3f s\n", jobs, cs
  printf "window, 转换本页所有链接 and 开始 to last row:   %.3f s\n", ws
  printf "window memory growth: %.1f MiB at the end, %.1f MiB at the peak\n", rss, peak
  printf "time ratio: %.2f (target <= 1.20)  %s\n", ws / cs, (ws <= 1.2 * cs) ? "ok" : "MISSED"
}'
finish

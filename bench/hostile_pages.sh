#!/usr/bin/env bash
# Peak memory of veltrano-convert on hostile pages served from 127.0.0.1:
#   - one 255 MiB page whose download list is one closed, unquoted body (the first entry would be
#     the whole body);
#   - four such pages at once (--jobs 4);
#   - one page whose list opens and never closes, up to the 256 MiB body limit.
# Prints each peak (from /usr/bin/time) and the outcome line veltrano-convert gave.
#
#   bench/hostile_pages.sh [build folder]
#
# When the build folder has bench/window_convert_timer (cmake --preset ci
# -DVELTRANO_BUILD_BENCH=ON), the window's Convert runs on the 255 MiB page too, under its own Xvfb
# unless DISPLAY is set, and prints how far its process grew and how long a repaint then takes.
#
# Targets: one page under 32 MiB, four under 4 x 32 MiB; the never-closed list within the body
# limit plus a small constant (in fact under 32 MiB too, since nothing past the entry cap is held);
# the window grows by under 50 MiB and repaints within a second of the result.
set -euo pipefail

build=${1:-build/ci}
converter=$build/cli/veltrano-convert
timer=$build/bench/window_convert_timer
[ -x "$converter" ] || { echo "no converter at $converter (cmake --build --preset ci)" >&2; exit 2; }
if [ -x "$timer" ] && [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a --server-args="-screen 0 1280x1024x24" "$0" "$@"
fi
converter=$(realpath "$converter")
bench=$(dirname "$(realpath "$0")")

# shellcheck source=bench/page_server.sh
source "$bench/page_server.sh"

python3 - "$work" <<'PY'
import sys
folder = sys.argv[1]
mib = 1 << 20
block = b"x" * mib
def write(name, head, megabytes, tail):
    with open(f"{folder}/{name}", "wb") as page:
        page.write(head)
        for _ in range(megabytes):
            page.write(block)
        page.write(tail)
write("closed.html", b"<script>g_downUrlList=[", 255, b"];</script>\n")
write("open.html", b"<script>g_downUrlList=[\"", 300, b"")
PY

serve_work
base="http://127.0.0.1:$port"

# peak LABEL ARGS...: runs veltrano-convert and prints its peak resident memory and its reason.
peak() {
  local label=$1
  shift
  /usr/bin/time -f %M -o "$work/kib" "$converter" "$@" >/dev/null 2>"$work/err" || true
  printf '%-40s peak %6.1f MiB   (%s)\n' "$label" "$(echo "scale=1; $(tail -n 1 "$work/kib") / 1024" | bc)" \
    "$(head -c 120 "$work/err" | tr '\n' ' ')"
}

peak "255 MiB closed unquoted list" "$base/closed.html"
peak "4 x 255 MiB, --jobs 4" --jobs 4 "$base/closed.html" "$base/closed.html?2" \
  "$base/closed.html?3" "$base/closed.html?4"
peak "list never closed (256 MiB body limit)" "$base/open.html"

if [ -x "$timer" ]; then
  QT_QPA_PLATFORM=xcb "$timer" --hostile "$base/closed.html" 2>/dev/null | awk '{
    printf "window, 255 MiB closed unquoted list      %.2f s, grew %.1f MiB, repaint %.3f s\n", $1, $2, $3
  }'
fi

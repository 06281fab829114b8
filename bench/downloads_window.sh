#!/usr/bin/env bash
# The 下载 window with 500 aria2 rows (bench/window_downloads_timer.cpp): the GUI thread's share
# of a core and the time from a key typed in 编辑框1 to its drawing, under its own Xvfb unless
# DISPLAY is set.
#
#   bench/downloads_window.sh [build folder]
#
# The build folder needs window_downloads_timer: configure with VELTRANO_BUILD_BENCH=ON and
# VELTRANO_BUILD_GUI=ON, e.g. cmake --preset ci -DVELTRANO_BUILD_BENCH=ON.
# Target: at most 20 % of a core, and every key drawn within 100 ms.
set -euo pipefail

build=${1:-build/ci}
# shellcheck source=bench/window_programs.sh
source "$(dirname "$0")/window_programs.sh"
window_programs window_downloads_timer "$build" "$@"
"$timer"

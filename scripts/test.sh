#!/usr/bin/env bash
# Installs what is missing, builds Veltrano and runs every test (window tests on private X servers).
# --asan builds and runs the same tests with address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=ci
case "${1:-}" in
  --asan) preset=asan ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--asan]" >&2; exit 2 ;;
esac

scripts/install-deps.sh --test
# ccache keeps a rebuild after a fresh clone or a branch switch short; the base folder makes its
# objects shareable between build folders.
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# Qt WebEngine will not start as root with its sandbox on; only the test run turns it off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QT_QPA_PLATFORM=xcb
# Each window test process starts an X server of its own (tests/support/own_display.sh), so no
# display is needed here and the processes run side by side.
ctest --preset "$preset"

#!/usr/bin/env bash
# Installs what running and building need, builds the two programs (not the tests) and starts
# the window.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display Qt would abort with a long message; say what to do instead, before any work.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "scripts/run.sh: the Veltrano window needs a desktop session (no DISPLAY or" \
    "WAYLAND_DISPLAY is set); run scripts/test.sh for the tests." >&2
  exit 1
fi

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target veltrano veltrano-convert
exec build/dev/shell/veltrano

#!/usr/bin/env bash
# Installs the Debian packages Veltrano needs, skipping those present:
#   scripts/install-deps.sh          what running and building need
#   scripts/install-deps.sh --test   that, and the test and benchmark tools (scripts/test.sh)
#   scripts/install-deps.sh --fuzz   that, and clang with its libFuzzer runtime (the fuzz preset)
# Runs apt-get as root, or through sudo for an ordinary user.
set -euo pipefail

# Running: what the linked libraries do not bring along.
running=(
  qt6-translations-l10n  # Qt's own texts (the engine's menus and dialogs) in Chinese
  fonts-noto-cjk         # the captions are Chinese; without a CJK font they show as boxes
  xdg-utils              # xdg-mime: which program takes an address handed to the desktop
  aria2                  # the downloader the window starts when no aria2 RPC address is set
  libqt6sql6-sqlite      # Qt SQL's SQLite driver, a plugin: the window's store
  qt6-wayland            # the window on a Wayland desktop (without it Qt falls back to XWayland)
)
# Building the two programs, installing them and making the .deb.
building=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libgl-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  gettext                # msgfmt compiles the command line's Chinese catalog
  dpkg-dev file binutils
)
# Testing and benchmarking: GoogleTest, the private X server and xclip to read its clipboard back,
# the validators of the installed files and the package (lintian; hardening-check from
# devscripts), the benchmark tools, openssl with its headers for the throw-away certificates
# and the https server of the TLS tests, and wget and an FTP server for the downloaders' tests.
testing=(
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache xvfb xauth xdotool xclip
  desktop-file-utils appstream lintian devscripts
  curl time bc python3 wget python3-pyftpdlib
  lighttpd               # the batch benchmark's page server: it must outpace the clients
  openssl libssl-dev     # throw-away certificates and the https front of the fetch tests
  weston python3-pil     # the Wayland smoke test: a headless compositor, and its screenshot read
  locales                # localedef makes the zh_CN locales the command line's tests run in
)

# Fuzzing: libFuzzer comes with clang's runtime.
fuzzing=(clang libclang-rt-14-dev)

packages=("${running[@]}" "${building[@]}")
case "${1:-}" in
  --test) packages+=("${testing[@]}") ;;
  --fuzz) packages+=("${fuzzing[@]}") ;;
  "") ;;
  *) echo "usage: scripts/install-deps.sh [--test|--fuzz]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
  "${missing[@]}"

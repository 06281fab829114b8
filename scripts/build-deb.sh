#!/usr/bin/env bash
# Builds the Debian package with Debian's own compiler and linker flags (dpkg-buildflags, every
# hardening feature on) instead of the project's defaults:
#   scripts/build-deb.sh   ->   build/deb/veltrano_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes CXXFLAGS and LDFLAGS from the environment, but only at the first configure, and
# has no CPPFLAGS: those (FORTIFY) go with the compiler flags, as debhelper passes them.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# dpkg before 1.22 (Debian 12 has 1.21) knows no stack-clash or CET feature; later ones add these
# two under hardening=+all, so they are added only where missing.
for flag in -fstack-clash-protection -fcf-protection; do
  [[ " $CXXFLAGS " == *" $flag"[=\ ]* ]] || CXXFLAGS+=" $flag"
done
export CXXFLAGS LDFLAGS
rm -rf build/deb
cmake --preset deb >/dev/null
cmake --build --preset deb
(cd build/deb && cpack)

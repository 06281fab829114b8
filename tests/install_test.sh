#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the Debian package, then checks that
# both hold the same files, that those files validate, that the programs run from there, that
# lintian passes the package and that its programs are hardened; and that scripts/run.sh without
# a display says so in one line without installing or building anything.
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/..")
app_id=org.veltrano.Veltrano
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/veltrano bin/veltrano-convert
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/16x16/apps/$app_id.png share/icons/hicolor/32x32/apps/$app_id.png
  share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/veltrano.1.gz share/man/man1/veltrano-convert.1.gz
  share/doc/veltrano/copyright share/doc/veltrano/changelog.Debian.gz
  share/lintian/overrides/veltrano
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "missing after install: $file"
done

# Runs from the prefix alone: no path into the build folder.
"$prefix/bin/veltrano-convert" --version | grep -q '^veltrano-convert [0-9]' ||
  fail "installed veltrano-convert does not run"
if readelf -d "$prefix/bin/veltrano" "$prefix/bin/veltrano-convert" | grep -q "$build"; then
  fail "an installed program still points into the build folder"
fi

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  fail "the AppStream metadata does not validate"

# Both manual pages are in place (lintian checks that they render without warnings);
# veltrano(1) lists the window's keys, and veltrano-convert(1) documents every option --help lists.
man1=$prefix/share/man/man1
zgrep -q '^\.SH KEYS' "$man1/veltrano.1.gz" || fail "veltrano(1) does not list the window's keys"
for option in $("$prefix/bin/veltrano-convert" --help | grep -o -- '--[a-z]*' | sort -u); do
  zgrep -q -- "\\\\-\\\\-${option#--}" "$man1/veltrano-convert.1.gz" ||
    fail "the manual page does not mention $option"
done

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/veltrano_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort >"$work/deb-files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected-files"
diff -u "$work/expected-files" "$work/deb-files" || fail "the package's files differ from the install"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6webenginewidgets6 libqt6widgets6 libc6 qt6-translations-l10n xdg-utils; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# libcurl only at the version CMake requires: the fetch needs options older ones lack.
curl_floor=$(sed -n 's/^VELTRANO_MIN_CURL_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(grep -o 'libcurl4[^,]*' <<<"$depends")" = "libcurl4 (>= ${curl_floor:-unknown})" ] ||
  fail "Depends does not name libcurl4 (>= $curl_floor) alone: $depends"

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$work/lintian")"

# The packaged programs are hardened (hardening-check from devscripts: PIE, stack protector,
# RELRO, immediate binding). It cannot see two protections in a linked Debian 12 program:
# FORTIFY shows only where a copy's size is known at compile time, which this C++ code never
# has; CET's property is dropped by the linker because glibc's start files lack it. Those and
# stack-clash protection are checked where they are decided: in the build's compile commands.
dpkg-deb -x "$deb" "$work/unpacked"
hardening-check --nofortify --nocfprotection "$work"/unpacked/usr/bin/* >"$work/hardening" ||
  fail "hardening-check: $(cat "$work/hardening")"
python3 - "$build/compile_commands.json" "$source" <<'PY' || fail "a program's source was compiled unhardened"
import json, shlex, sys
commands, source = sys.argv[1], sys.argv[2]
flags = ["-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-fstack-clash-protection",
         "-fcf-protection"]
ok = True
for entry in json.load(open(commands)):
    if not entry["file"].startswith(tuple(f"{source}/{d}/" for d in ("text", "extract", "cli", "shell"))):
        continue
    words = shlex.split(entry["command"])
    for flag in flags:
        if not any(w == flag or w.startswith(flag + "=") for w in words):
            print(f"compiled without {flag}: {entry['file']}", file=sys.stderr)
            ok = False
sys.exit(0 if ok else 1)
PY

# Without a display, scripts/run.sh says so in one line and exits non-zero before it installs
# or builds anything: apt-get, sudo and cmake are stand-ins here that note being called.
mkdir "$work/stand-ins"
for tool in apt-get sudo cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/called" >"$work/stand-ins/$tool"
  chmod +x "$work/stand-ins/$tool"
done
set +e
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/stand-ins:$PATH" "$source/scripts/run.sh" \
  >"$work/run.out" 2>"$work/run.err"
status=$?
set -e
[ "$status" -ne 0 ] || fail "scripts/run.sh without a display exited 0"
[ ! -s "$work/run.out" ] && [ "$(wc -l <"$work/run.err")" -eq 1 ] ||
  fail "scripts/run.sh without a display said more than one line: $(cat "$work/run.out" "$work/run.err")"
grep -q 'desktop session.*scripts/test.sh' "$work/run.err" ||
  fail "scripts/run.sh does not say why or what to run instead: $(cat "$work/run.err")"
[ ! -e "$work/called" ] || fail "scripts/run.sh without a display still ran: $(cat "$work/called")"

echo "install and package: ok ($(basename "$deb"); Depends: $depends)"

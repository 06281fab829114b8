#!/usr/bin/env bash
# The install and package checks, one CHECK per test; they share what the `prepare` check makes
# (the build installed into a prefix and the Debian package, in BUILD_DIR/install-check), which
# `clean` removes.
#   tests/install_test.sh BUILD_DIR prepare|files|runs|metadata|manuals|package-files|depends|
#                                   lintian|hardening|run-without-display|clean
set -euo pipefail
build=$(realpath "$1")
check=$2
source=$(realpath "$(dirname "$0")/..")
app_id=org.veltrano.Veltrano
work=$build/install-check
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  bin/veltrano bin/veltrano-convert
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/16x16/apps/$app_id.png share/icons/hicolor/32x32/apps/$app_id.png
  share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/veltrano.1.gz share/man/man1/veltrano-convert.1.gz
  share/doc/veltrano/copyright share/doc/veltrano/changelog.Debian.gz
  share/lintian/overrides/veltrano
  share/locale/zh_CN/LC_MESSAGES/veltrano-convert.mo
)

deb() {
  local found=("$work"/deb/veltrano_*.deb)
  [ -f "${found[0]}" ] || fail "no package: the prepare check did not run"
  echo "${found[0]}"
}

case $check in
  prepare)
    rm -rf "$work"
    mkdir -p "$work"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null)
    deb >/dev/null
    ;;

  files)
    for file in "${expected[@]}"; do
      [ -f "$prefix/$file" ] || fail "missing after install: $file"
    done
    ;;

  runs)
    # Runs from the prefix alone: no path into the build folder.
    "$prefix/bin/veltrano-convert" --version | grep -q '^veltrano-convert [0-9]' ||
      fail "installed veltrano-convert does not run"
    for program in "$prefix/bin/veltrano" "$prefix/bin/veltrano-convert"; do
      if readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' | grep -q "$build"; then
        fail "$program still points into the build folder"
      fi
    done
    ;;

  metadata)
    desktop-file-validate "$prefix/share/applications/$app_id.desktop"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
      fail "the AppStream metadata does not validate"
    ;;

  manuals)
    # Both manual pages are in place (lintian checks that they render without warnings);
    # veltrano(1) lists the window's keys, and veltrano-convert(1) documents every option --help
    # lists.
    man1=$prefix/share/man/man1
    zgrep -q '^\.SH KEYS' "$man1/veltrano.1.gz" || fail "veltrano(1) does not list the window's keys"
    for option in $("$prefix/bin/veltrano-convert" --help | grep -o -- '--[a-z]*' | sort -u); do
      zgrep -q -- "\\\\-\\\\-${option#--}" "$man1/veltrano-convert.1.gz" ||
        fail "the manual page does not mention $option"
    done
    ;;

  package-files)
    listed=$(mktemp) && trap 'rm -f "$listed"' EXIT
    dpkg-deb -c "$(deb)" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort >"$listed"
    diff -u <(printf '%s\n' "${expected[@]}" | sort) "$listed" ||
      fail "the package's files differ from the install"
    ;;

  depends)
    depends=$(dpkg-deb -f "$(deb)" Depends)
    for library in libqt6webenginewidgets6 libqt6widgets6 libc6 qt6-translations-l10n xdg-utils; do
      grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    # libcurl only at the version CMake requires: the fetch needs options older ones lack.
    curl_floor=$(sed -n 's/^VELTRANO_MIN_CURL_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
    [ "$(grep -o 'libcurl4[^,]*' <<<"$depends")" = "libcurl4 (>= ${curl_floor:-unknown})" ] ||
      fail "Depends does not name libcurl4 (>= $curl_floor) alone: $depends"
    ;;

  lintian)
    report=$(lintian --fail-on error,warning "$(deb)" 2>&1) ||
      fail "lintian: $(grep -v 'root privileges' <<<"$report")"
    ;;

  hardening)
    # The packaged programs are hardened (hardening-check from devscripts: PIE, stack protector,
    # RELRO, immediate binding). It cannot see two protections in a linked Debian 12 program:
    # FORTIFY shows only where a copy's size is known at compile time, which this C++ code never
    # has; CET's property is dropped by the linker because glibc's start files lack it. Those and
    # stack-clash protection are checked where they are decided: in the build's compile commands.
    unpacked=$(mktemp -d) && trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$(deb)" "$unpacked"
    report=$(hardening-check --nofortify --nocfprotection "$unpacked"/usr/bin/*) ||
      fail "hardening-check: $report"
    python3 - "$build/compile_commands.json" "$source" <<'PY' ||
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
      fail "a program's source was compiled unhardened"
    ;;

  run-without-display)
    # Without a display, scripts/run.sh says so in one line and exits non-zero before it installs
    # or builds anything: apt-get, sudo and cmake are stand-ins here that note being called.
    stand_ins=$(mktemp -d) && trap 'rm -rf "$stand_ins"' EXIT
    for tool in apt-get sudo cmake; do
      printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$stand_ins/called" >"$stand_ins/$tool"
      chmod +x "$stand_ins/$tool"
    done
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$stand_ins:$PATH" "$source/scripts/run.sh" \
      >"$stand_ins/run.out" 2>"$stand_ins/run.err"
    status=$?
    set -e
    [ "$status" -ne 0 ] || fail "scripts/run.sh without a display exited 0"
    [ ! -s "$stand_ins/run.out" ] && [ "$(wc -l <"$stand_ins/run.err")" -eq 1 ] ||
      fail "scripts/run.sh without a display said more than one line: $(cat "$stand_ins"/run.*)"
    grep -q 'desktop session.*scripts/test.sh' "$stand_ins/run.err" ||
      fail "scripts/run.sh does not say why or what to run instead: $(cat "$stand_ins/run.err")"
    [ ! -e "$stand_ins/called" ] || fail "scripts/run.sh without a display still ran: $(cat "$stand_ins/called")"
    ;;

  clean)
    rm -rf "$work"
    ;;

  *)
    fail "unknown check: $check"
    ;;
esac

# Sourced by the benchmark scripts that drive the window: window_programs TIMER BUILD ARGS...
# checks that the build folder BUILD holds bench/TIMER and cli/veltrano-convert, runs the calling
# script again under an Xvfb of its own (with ARGS, its own arguments) unless DISPLAY is set, and
# sets timer and converter to the programs' full paths.
window_programs() {
  local name=$1 build=$2
  shift 2
  timer=$build/bench/$name
  converter=$build/cli/veltrano-convert
  for program in "$timer" "$converter"; do
    [ -x "$program" ] || { echo "no $program (see the usage above)" >&2; exit 2; }
  done
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a --server-args="-screen 0 1280x1024x24" "$0" "$@"
  fi
  timer=$(realpath "$timer")
  converter=$(realpath "$converter")
  export QT_QPA_PLATFORM=xcb
}

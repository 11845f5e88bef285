#!/usr/bin/env bash
# Sets up, builds, writes the project's own sample picture, traces it with the tool and
# draws it as SVG, PNG and PDF; prints a short summary of what it made and where, and keeps
# the full trace (and the set-up and build output) in files.
# The build folder is build/ (or $EMFILTER_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${EMFILTER_BUILD_DIR:-build}
mkdir -p "$build"
log=$build/demo.log
: > "$log"

# Runs a step with its output in the log; on failure shows the end of the log.
step() {
  if ! "$@" >>"$log" 2>&1; then
    echo "demo: failed: $*" >&2
    tail -n 20 "$log" >&2
    echo "demo: the whole output is in $log" >&2
    exit 1
  fi
}

step bash scripts/setup.sh
step cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
step cmake --build "$build" --target emfilter_tool emfilter-make-sample -- -j"$(nproc)"
echo "demo: built $build/emfilter and $build/libemfilter.so (build output in $log)"

tool=$build/emfilter
step "$build"/emfilter-make-sample "$build"/sample.emf
echo "demo: wrote the sample picture $build/sample.emf ($(wc -c <"$build"/sample.emf) bytes)"

"$tool" trace "$build"/sample.emf >"$build"/sample.trace.txt 2>>"$log" || true
echo "demo: traced it: $(tail -n 1 "$build"/sample.trace.txt | sed 's/^# end: //') -> $build/sample.trace.txt"

step "$tool" svg "$build"/sample.emf -o "$build"/sample.svg
step "$tool" png "$build"/sample.emf -o "$build"/sample.png --width 480
made="$build/sample.svg, $build/sample.png (480 pixels wide)"
if "$tool" pdf "$build"/sample.emf -o "$build"/sample.pdf >>"$log" 2>&1; then
  made="$made, $build/sample.pdf"
fi
echo "demo: drew $made"

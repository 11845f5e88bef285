#!/usr/bin/env bash
# Instructions per record of the null-host conversion of the corpus under callgrind: the
# noise-free figure to compare before and after a change. Runs the Release benchmark binary
# once per figure (load only, bare walk, walk through the host file's 2 KiB buffer,
# conversion, conversion with extended output) and subtracts the load from the others; then
# the same over the corpus's text- and image-heavy files (1 record in 20 or more a text or
# bitmap record).
#
#   scripts/callgrind.sh [BUILD_DIR]      (default build-rel, configured with -DCMAKE_BUILD_TYPE=Release)
#
# CALLGRIND_KEEP=1 keeps the conversion's profile as BUILD_DIR/callgrind.out.convert for callgrind_annotate.
set -euo pipefail

build=${1:-build-rel}
bench="$build/bench/emf_bench"
if [ ! -x "$bench" ]; then
  echo "callgrind: $bench not found; build it first (cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C $build)" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "callgrind: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one mode under callgrind; prints its total instruction count.
instructions() {
  local mode=$1
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.$mode" "$bench" --emf_once="$mode" \
    >"$work/$mode.txt" 2>"$work/$mode.err"
  awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out.$mode"
}

# Prints the figures of one set of files: its load mode, then the walk, buffer walk,
# conversion and extended conversion modes.
figures() {
  local title=$1 load walk buffered convert extended
  load=$(instructions "$2")
  walk=$(instructions "$3")
  buffered=$(instructions "$4")
  convert=$(instructions "$5")
  extended=$(instructions "$6")
  read -r _ files _ bytes _ records < "$work/$5.txt"
  if [ "${records:-0}" -eq 0 ]; then
    echo "callgrind: no corpus records (is ../shared/corpus there?)" >&2
    exit 1
  fi
  awk -v t="$title" -v l="$load" -v w="$walk" -v u="$buffered" -v c="$convert" -v x="$extended" -v n="$records" \
      -v f="$files" -v b="$bytes" 'BEGIN {
    printf "%s: %d files, %d bytes, %d records\n", t, f, b, n
    printf "  bare walk:           %7.1f instructions per record\n", (w - l) / n
    printf "  walk through buffer: %7.1f instructions per record\n", (u - l) / n
    printf "  null-host filter:    %7.1f instructions per record (%.1f times the bare walk, %.1f times the buffer walk)\n",
           (c - l) / n, (c - l) / (w - l), (c - l) / (u - l)
    printf "  extended output:     %7.1f instructions per record (%+.1f%%)\n", (x - l) / n, 100 * (x - c) / (c - l)
  }'
}

figures corpus load walk buffer_walk corpus corpus_extended
[ "${CALLGRIND_KEEP:-0}" = 1 ] && cp "$work/callgrind.out.corpus" "$build/callgrind.out.convert"
figures "text- and image-heavy files" heavy_load heavy_walk heavy_buffer_walk heavy heavy_extended

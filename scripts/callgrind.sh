#!/usr/bin/env bash
# Instructions per record of the null-host conversion of the corpus under callgrind: the
# noise-free figure to compare before and after a change. Runs the Release benchmark binary
# four times (load only, bare walk, conversion, conversion with extended output) and subtracts
# the load from the others.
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

load=$(instructions load)
walk=$(instructions walk)
convert=$(instructions corpus)
extended=$(instructions corpus_extended)
read -r _ files _ bytes _ records < "$work/corpus.txt"
if [ "${records:-0}" -eq 0 ]; then
  echo "callgrind: no corpus records (is ../shared/corpus there?)" >&2
  exit 1
fi
[ "${CALLGRIND_KEEP:-0}" = 1 ] && cp "$work/callgrind.out.corpus" "$build/callgrind.out.convert"

awk -v l="$load" -v w="$walk" -v c="$convert" -v x="$extended" -v n="$records" -v f="$files" -v b="$bytes" 'BEGIN {
  printf "corpus: %d files, %d bytes, %d records\n", f, b, n
  printf "bare walk:       %8.1f instructions per record\n", (w - l) / n
  printf "null-host filter: %7.1f instructions per record (%.1f times the walk)\n", (c - l) / n, (c - l) / (w - l)
  printf "extended output:  %7.1f instructions per record (%+.1f%%)\n", (x - l) / n, 100 * (x - c) / (c - l)
}'

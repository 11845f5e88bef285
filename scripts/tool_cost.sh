#!/usr/bin/env bash
# Measures what `emfilter trace` costs: peak memory of trace, trace --json and
# trace --summary on a generated file of polyline records, and instructions per record
# (callgrind, the start-up of a file of no drawing records subtracted) of trace > /dev/null
# and trace --summary on a 1 MiB generated file and on a few corpus files.
#
# usage: scripts/tool_cost.sh [MIB]     (size of the generated file, default 16; 1024 for 1 GiB)
# BUILD names the Release build folder (default build-release; configured and built when missing).
set -euo pipefail

cd "$(dirname "$0")/.."
mib=${1:-16}
build=${BUILD:-build-release}
if [ ! -x "$build/emfilter" ] || [ ! -x "$build/emfilter-make-large" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" emfilter_tool emfilter emfilter-make-large >/dev/null
tool=$build/emfilter
make=$build/emfilter-make-large
command -v valgrind >/dev/null || { echo "tool_cost: valgrind is needed for the instruction counts" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make" "$work/large.emf" "$mib" >/dev/null
"$make" "$work/one.emf" 1 >/dev/null
"$make" "$work/empty.emf" 0 >/dev/null

records() { "$tool" trace --summary "$1" | sed -n 's/^records: \([0-9]*\) in the file.*/\1/p'; }

echo "peak memory on a file of $mib MiB ($(records "$work/large.emf") records):"
for opt in "" --json --summary; do
  /usr/bin/time -o "$work/time" -f '%M' "$tool" trace $opt "$work/large.emf" >/dev/null 2>&1 || true
  awk -v o="$opt" '{ printf "  trace %-10s %8.1f MiB\n", o, $1 / 1024 }' "$work/time"
done

instructions() {
  local out=$work/callgrind.out
  # Symbols bound at start-up, so that their one-time binding is not counted per record.
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$out" "$tool" trace "${@:2}" "$1" >/dev/null 2>&1 || true
  sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$out" | head -1
}

echo "instructions per record (callgrind, start-up subtracted):"
files=("$work/one.emf")
for f in test-018.emf test-164.emf test-108.emf; do
  [ -f ../shared/corpus/real/$f ] && files+=("../shared/corpus/real/$f")
done
for opt in "" --summary; do
  base=$(instructions "$work/empty.emf" $opt)
  for f in "${files[@]}"; do
    n=$(records "$f")
    total=$(instructions "$f" $opt)
    awk -v o="$opt" -v f="$(basename "$f")" -v n="$n" -v t="$total" -v b="$base" \
      'BEGIN { printf "  trace %-10s %-16s %8d records %8.0f per record\n", o, f, n, (t - b) / n }'
  done
done

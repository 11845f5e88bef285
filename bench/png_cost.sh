#!/usr/bin/env bash
# What `emfilter png` costs at 800 px over the corpus, one process per file, under callgrind:
# the instructions of every file summed, start-up subtracted (the same command on a file of
# no drawing records at 1 x 1 pixel) and, beside it, with the whole blank 800 x 800 picture
# of that file subtracted instead; the blank picture's own instructions; and the bytes of the
# PNG files made.
#
# usage: bench/png_cost.sh [CORPUS_DIR]     (default ../shared/corpus/real)
# BUILD names the Release build folder (default build-rel; configured and built when missing),
# JOBS the callgrind runs at once (default 4).
set -euo pipefail

cd "$(dirname "$0")/.."
corpus=${1:-../shared/corpus/real}
build=${BUILD:-build-rel}
jobs=${JOBS:-4}
if [ ! -x "$build/emfilter" ] || [ ! -x "$build/emfilter-make-large" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" emfilter_tool emfilter emfilter-make-large >/dev/null
command -v valgrind >/dev/null || { echo "png_cost: valgrind is needed for the instruction counts" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/emfilter-make-large" "$work/empty.emf" 0 >/dev/null

# Instructions of one conversion: png FILE OPTIONS...
instructions() {
  local out
  out=$(mktemp "$work/cg.XXXXXX")
  valgrind --tool=callgrind --callgrind-out-file="$out" "$build/emfilter" png "$1" -o /dev/null -q "${@:2}" \
    >/dev/null 2>&1 || true
  sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$out" | head -1
  rm -f "$out"
}
export -f instructions
export build work

startup=$(instructions "$work/empty.emf" --width 1 --height 1)
blank=$(instructions "$work/empty.emf" --width 800)
find "$corpus" -maxdepth 1 -name '*.emf' -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} bash -c 'echo "$(instructions "$1" --width 800) $1"' _ {} >"$work/counts"
mkdir -p "$work/png"
"$build/emfilter" png "$corpus" -o "$work/png/" --width 800 -q || true
bytes=$(find "$work/png" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')

awk -v s="$startup" -v b="$blank" -v bytes="$bytes" '
  { total += $1; n++ }
  END {
    printf "files: %d\n", n
    printf "start-up (a file of no drawing at 1 x 1 px): %.1f M instructions\n", s / 1e6
    printf "blank 800 x 800 picture: %.1f M instructions\n", b / 1e6
    printf "corpus at 800 px: %.3f G instructions in all, %.3f G less start-up, %.3f G less the blank picture\n",
           total / 1e9, (total - n * s) / 1e9, (total - n * b) / 1e9
    printf "PNG bytes: %d\n", bytes
  }' "$work/counts"

#!/usr/bin/env bash
# Measures the emfilter tool as users run it, beside emf2svg-conv when it is installed:
# - start-up: `svg` of a file of no drawing records, in alternating batches of five runs;
# - the corpus through `svg` and `png`, in one process (a batch with -j 1) and one process
#   per file, the median of several rounds (the rounds of the two tools interleaved);
# - the blank-picture cost: instructions (callgrind) of an 800x800 blank PNG beyond those of
#   the same file's SVG, when valgrind is installed;
# - peak memory and time of `svg` and `png` on generated files of polylines, text runs and
#   small bitmaps (emfilter-make-large --kind).
# The tool measured is an installed copy (cmake --install of the runtime component into a
# scratch prefix), as users start it. Ratios are emfilter's figure over emf2svg-conv's. No
# figure is checked: this is a measurement, not a test.
#
# usage: bench/corpus_speed.sh [--smoke] [BUILD [FILE...]]
#   BUILD  a Release build folder (default build-rel; configured and built when missing)
#   FILE   the pictures (default: ../shared/corpus/real/*.emf)
#   --smoke  one round, small generated files (and pictures when no FILE is given nor the
#            corpus is there), no callgrind: the ctest smoke run
# Environment: ROUNDS (corpus rounds, default 3), STARTS (start-up runs of each tool,
# default 40),
# LARGE_MIB (size of the generated files, default 256), EMFILTER (an installed emfilter to
# measure instead, an earlier one say: BUILD then only gives the timer and the generator).
set -euo pipefail

cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = --smoke ]; then
  smoke=1
  shift
fi
build=${1:-build-rel}
[ $# -gt 0 ] && shift
rounds=${ROUNDS:-3}
starts=${STARTS:-40}
large_mib=${LARGE_MIB:-256}
if [ "$smoke" = 1 ]; then
  rounds=1 starts=3 large_mib=1
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# What the measurement runs and what the runtime component installs.
targets=(emfilter_tool emfilter emfilter_text_part emfilter_draw_part emfilter_codec_part emfrender_shared emf-bench-run emfilter-make-large)
ninja -C "$build" -t targets all | grep -q '^emfilter_man:' && targets+=(emfilter_man)
[ "$smoke" = 1 ] || ninja -C "$build" "${targets[@]}" >/dev/null
for t in emfilter emf-bench-run emfilter-make-large; do
  [ -x "$build/$t" ] || { echo "corpus_speed: $build/$t is missing: build $build first" >&2; exit 1; }
done
run=$build/emf-bench-run
make_large=$build/emfilter-make-large

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${EMFILTER:-}" ]; then
  tool=$EMFILTER
else
  cmake --install "$build" --prefix "$work/prefix" --component runtime >/dev/null
  tool=$work/prefix/bin/emfilter
fi
peer=$(command -v emf2svg-conv || true)

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  shopt -s nullglob
  files=(../shared/corpus/real/*.emf)
  shopt -u nullglob
fi
if [ ${#files[@]} -eq 0 ] && [ "$smoke" = 1 ]; then
  for kind in text bitmap; do "$make_large" --kind "$kind" "$work/small-$kind.emf" 1 >/dev/null; done
  files=("$work/small-text.emf" "$work/small-bitmap.emf")
fi
[ ${#files[@]} -gt 0 ] || { echo "corpus_speed: no pictures (give FILE... or lay ../shared/corpus beside)" >&2; exit 1; }
printf '%s\n' "${files[@]}" >"$work/list"
mkdir -p "$work/out"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

how="installed from $build"
[ -n "${EMFILTER:-}" ] && how="given by EMFILTER"
echo "emfilter: $tool ($how); emf2svg-conv: ${peer:-not installed}"
echo "pictures: ${#files[@]}; corpus rounds: $rounds; start-up runs: $starts; generated files: $large_mib MiB"

# Start-up: a file of the header and EMR_EOF alone, the two tools in alternating batches of
# five runs, so that a change in the machine's load falls on both.
"$make_large" "$work/empty.emf" 0 >/dev/null
ours_starts="" peer_starts=""
for ((b = 0; b < (starts + 4) / 5; ++b)); do
  out=$("$run" --runs 5 -- "$tool" svg "$work/empty.emf" -o "$work/out/empty.svg")
  ours_starts+="$(field median_ms "$out") "
  if [ -n "$peer" ]; then
    out=$("$run" --runs 5 -- "$peer" -i "$work/empty.emf" -o "$work/out/empty-peer.svg")
    peer_starts+="$(field median_ms "$out") "
  fi
done
ours=$(tr ' ' '\n' <<<"$ours_starts" | sed '/^$/d' | median)
line="start-up (svg, empty file): emfilter $ours ms"
if [ -n "$peer" ]; then
  theirs=$(tr ' ' '\n' <<<"$peer_starts" | sed '/^$/d' | median)
  line+=", emf2svg-conv $theirs ms, ratio $(ratio "$ours" "$theirs")"
fi
echo "$line (median of the medians of $(((starts + 4) / 5)) batches of 5 runs each)"

# The corpus, in rounds: emfilter's batch and per-file runs, then emf2svg-conv's per-file run.
declare -A times
for ((r = 0; r < rounds; ++r)); do
  for fmt in svg png; do
    out=$("$run" -- "$tool" "$fmt" -q -j 1 -o "$work/out/batch-$fmt/" "${files[@]}")
    times[batch-$fmt]+="$(field median_ms "$out") "
    out=$("$run" --each "$work/list" -- "$tool" "$fmt" "{}" -o "$work/out/{name}.$fmt")
    times[each-$fmt]+="$(field median_ms "$out") "
    times[failed-$fmt]=$(field failed "$out")
  done
  if [ -n "$peer" ]; then
    out=$("$run" --each "$work/list" -- "$peer" -i "{}" -o "$work/out/{name}.peer.svg")
    times[each-peer]+="$(field median_ms "$out") "
    times[failed-peer]=$(field failed "$out")
  fi
done
n=${#files[@]}
per_file() { tr ' ' '\n' <<<"${times[$1]}" | sed '/^$/d' | median | awk -v n="$n" '{ printf "%.2f", $1 / n }'; }
peer_each=""
[ -n "$peer" ] && peer_each=$(per_file each-peer)
echo "corpus, ms per file (median of $rounds rounds):"
for fmt in svg png; do
  batch=$(per_file "batch-$fmt") each=$(per_file "each-$fmt")
  line="  $fmt: one process (-j 1) $batch, one process per file $each (${times[failed-$fmt]} not exiting 0)"
  if [ -n "$peer" ] && [ "$fmt" = svg ]; then
    line+="; emf2svg-conv one process per file $peer_each (${times[failed-peer]} not exiting 0)"
    line+="; ratios: one process $(ratio "$batch" "$peer_each"), one process per file $(ratio "$each" "$peer_each")"
  fi
  echo "$line"
done

# The blank picture: what a PNG of no drawing costs beyond the same file's SVG.
if [ "$smoke" = 0 ] && command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>&1
    sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$work/callgrind.out" | head -1
  }
  svg_ir=$(instructions "$tool" svg "$work/empty.emf" -o "$work/out/blank.svg")
  png_ir=$(instructions "$tool" png "$work/empty.emf" -o "$work/out/blank.png")
  awk -v s="$svg_ir" -v p="$png_ir" 'BEGIN {
    printf "blank 800x800 PNG (callgrind): %.1f M instructions (the whole run %.1f M, the SVG run %.1f M)\n",
           (p - s) / 1e6, p / 1e6, s / 1e6 }'
  if [ -n "$peer" ]; then
    peer_ir=$(instructions "$peer" -i "$work/empty.emf" -o "$work/out/blank-peer.svg")
    awk -v s="$svg_ir" -v p="$peer_ir" 'BEGIN {
      printf "start-up instructions (callgrind, svg of the empty file): emfilter %.2f M, emf2svg-conv %.2f M, ratio %.2f\n",
             s / 1e6, p / 1e6, s / p }'
  fi
fi

# Peak memory on generated files.
echo "generated files of $large_mib MiB: peak resident memory and time of one run"
for kind in polyline text bitmap; do
  "$make_large" --kind "$kind" "$work/$kind.emf" "$large_mib" >/dev/null
  for fmt in svg png; do
    out=$("$run" -- "$tool" "$fmt" "$work/$kind.emf" -o "$work/out/$kind.$fmt")
    awk -v k="$kind" -v f="$fmt" -v m="$(field peak_kib "$out")" -v t="$(field median_ms "$out")" \
        -v bad="$(field failed "$out")" 'BEGIN {
      printf "  %-8s %s: %8.1f MiB %9.0f ms%s\n", k, f, m / 1024, t, (bad > 0 ? " (did not exit 0)" : "") }'
  done
  if [ -n "$peer" ]; then
    out=$("$run" -- "$peer" -i "$work/$kind.emf" -o "$work/out/$kind.peer.svg")
    awk -v k="$kind" -v m="$(field peak_kib "$out")" -v t="$(field median_ms "$out")" \
        -v bad="$(field failed "$out")" 'BEGIN {
      printf "  %-8s emf2svg-conv: %8.1f MiB %9.0f ms%s\n", k, m / 1024, t, (bad > 0 ? " (did not exit 0)" : "") }'
  fi
  rm -f "$work/$kind.emf" "$work/out/$kind".*
done

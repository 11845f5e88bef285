#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while on a copy of the
# corpus, seeded so that every seed keeps its bytes (an option byte is appended; the save
# area fuzzer gets a zero save area in front). Fails on any crash, leak or timeout.
# usage: fuzz_smoke.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${EMFILTER_FUZZ_BUILD_DIR:-build-fuzz}
corpus=${EMFILTER_CORPUS_DIR:-../shared/corpus}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEMFILTER_FUZZ=ON -DEMFILTER_TESTS=OFF -DEMFILTER_BENCH=OFF \
  -DEMFILTER_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
cmake --build "$build" --target fuzz_read fuzz_savedata fuzz_render fuzz_seeds -- -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds_read" "$work/seeds_savedata" "$work/seeds_render" "$work/artifacts"
if [ -d "$corpus" ]; then
  find "$corpus" -name '*.emf' -size -256k -print0 | while IFS= read -r -d '' f; do
    n=$(basename "$f" .emf)
    { cat "$f"; printf '\000'; } >"$work/seeds_read/$n"
    { head -c 252 /dev/zero; cat "$f"; printf '\200'; } >"$work/seeds_savedata/$n"
    { cat "$f"; printf '\020'; } >"$work/seeds_render/$n"
  done
else
  echo "fuzz: $corpus is absent; starting from the crashers only"
fi
cp fuzz/crashers/*.emf "$work/seeds_read/" 2>/dev/null || true
cp fuzz/crashers/*.emf "$work/seeds_render/" 2>/dev/null || true
# The renderer's stress patterns (wide pens over many figures, a large picture).
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$work/seeds_render"
# Builder-made EMF+ files (tests/render_emfplus/seeds_test.cpp writes them) reach the EMF+ reader.
for f in fuzz/seeds/*.emf; do { cat "$f"; printf '\020'; } >"$work/seeds_render/$(basename "$f" .emf)"; done

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in fuzz_read fuzz_savedata fuzz_render; do
  seeds="$work/seeds_${target#fuzz_}"
  export LSAN_OPTIONS=
  [ "$target" = fuzz_render ] && export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
  echo "fuzz: $target for ${seconds}s on $(ls "$seeds" | wc -l) seeds"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" "$seeds" >"$work/$target.log" 2>&1; then
    status=1
    tail -n 60 "$work/$target.log"
    for a in "$work"/artifacts/*; do
      [ -e "$a" ] || continue
      mkdir -p fuzz/found
      cp "$a" fuzz/found/
      echo "fuzz: $target failed; the input is kept as fuzz/found/$(basename "$a")"
    done
  else
    grep -E 'stat::number_of_executed_units|Done' "$work/$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status

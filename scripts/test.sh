#!/usr/bin/env bash
# Sets up, builds everything and runs every test (unit, tool, corpus, crasher replays,
# benchmark smoke runs, installation check). The build folder is build/ (or
# $EMFILTER_BUILD_DIR). The last line names the checks that were skipped, the corpus checks
# among them when ../shared/corpus is not beside the project.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${EMFILTER_BUILD_DIR:-build}
jobs=$(nproc)

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -- -j"$jobs"
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || status=$?

# The skipped checks, from the whole output of the run, with the reason each one gave.
log=$build/Testing/Temporary/LastTest.log
skipped=$(awk '
  /: Skipped$/ { getline reason; next }
  /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print $4 "\t" reason; reason = "" }' "$log" 2>/dev/null | sort -u || true)
corpus=$(printf '%s\n' "$skipped" | awk -F'\t' 'tolower($2) ~ /corpus/ { print $1 }' | paste -sd, - | sed 's/,/, /g')
others=$(printf '%s\n' "$skipped" | awk -F'\t' 'NF && tolower($2) !~ /corpus/ { print $1 }' | paste -sd, - | sed 's/,/, /g')
if [ ! -d ../shared/corpus ]; then
  echo "test: skipped the corpus checks, ../shared/corpus is absent: ${corpus:-none found in the log}"
elif [ -n "$corpus" ]; then
  echo "test: skipped corpus checks: $corpus"
fi
if [ -n "$others" ]; then
  echo "test: skipped (see their reasons in $log): $others"
fi
exit "$status"

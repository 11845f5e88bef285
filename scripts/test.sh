#!/usr/bin/env bash
# Sets up, builds everything and runs every test (unit, tool, corpus, crasher replays,
# benchmark smoke runs, installation check). The build folder is build/ (or
# $EMFILTER_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${EMFILTER_BUILD_DIR:-build}
jobs=$(nproc)

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -- -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

#!/usr/bin/env bash
# Sets up, builds, writes the project's own sample picture, traces it with the tool and
# draws it as SVG and PNG.
# The build folder is build/ (or $EMFILTER_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${EMFILTER_BUILD_DIR:-build}

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target emfilter_tool emfilter-make-sample -- -j"$(nproc)"
"$build"/emfilter-make-sample "$build"/sample.emf
"$build"/emfilter trace "$build"/sample.emf
"$build"/emfilter svg "$build"/sample.emf -o "$build"/sample.svg
"$build"/emfilter png "$build"/sample.emf -o "$build"/sample.png --width 480
echo "demo: drew $build/sample.svg and $build/sample.png"

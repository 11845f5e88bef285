#!/usr/bin/env bash
# Builds the filter and the SVG renderer as WebAssembly, and the viewer page beside them.
# Installs Debian's emscripten when it is missing (apt-get, idempotent). The build folder is
# build-wasm/ (or $EMFILTER_WASM_BUILD_DIR); the result is its site/ folder:
#   emfilter.wasm, emfilter.js   the module and its loader (toSvg, toPng), for any page
#   emfilter-inline.js           the same with the WebAssembly inside, which file:// allows
#   index.html, viewer.js, viewer.css   the viewer page (open index.html, or serve site/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${EMFILTER_WASM_BUILD_DIR:-build-wasm}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# emscripten, and pako for the deflate of the bitmaps' PNG files.
missing=()
for pkg in emscripten node-pako; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then as_root=(sudo); else
      echo "wasm: missing ${missing[*]} and neither root nor sudo to install them" >&2; exit 1; fi
  fi
  echo "wasm: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's emscripten finds its node packages (acorn, terser...) there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

for form in module inline; do
  single=OFF
  [ "$form" = inline ] && single=ON
  emcmake cmake -S web/wasm -B "$build/$form" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DEMFILTER_WASM_SINGLE_FILE=$single >/dev/null
  cmake --build "$build/$form" -- -j"$jobs"
done

site="$build/site"
mkdir -p "$site"
cp "$build/module/emfilter.wasm" "$build/module/emfilter.js" "$site/"
cp "$build/inline/emfilter.js" "$site/emfilter-inline.js"
cp web/index.html web/viewer.js web/viewer.css "$site/"
wasm_bytes=$(stat -c %s "$site/emfilter.wasm")
gz_bytes=$(gzip -9 -c "$site/emfilter.wasm" | wc -c)
echo "wasm: $site/emfilter.wasm $wasm_bytes bytes ($gz_bytes gzipped); open $site/index.html"

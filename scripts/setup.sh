#!/usr/bin/env bash
# Installs what the build, the tests, the benchmarks and the fuzzers need.
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config git imagemagick
  libcairo2-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libpng-dev libdeflate-dev
  fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-noto-cjk fonts-wine fonts-dejavu-core
  chromium-headless-shell
  emscripten node-pako python3-numpy python3-scipy python3-skimage
  libjpeg-dev librsvg2-bin
  libexpat1-dev
  python3 python3-venv python3-setuptools python3-pip python3-pil python3-pytest python3-distributed poppler-utils
  zlib1g-dev help2man
  libpolyclipping-dev
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all build packages are installed"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, then builds and runs a small C host
# against it twice: once through find_package(emfilter), once through pkg-config.
# usage: install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail

build=${1:?usage: install_check.sh BUILD_DIR SCRATCH_DIR}
scratch=${2:?usage: install_check.sh BUILD_DIR SCRATCH_DIR}
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$scratch/prefix

rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

for f in include/emfilter/emfilter.h include/emfilter/plxut.h; do
  test -f "$prefix/$f" || { echo "install_check: $f was not installed" >&2; exit 1; }
done
libdir=$(cd "$prefix" && ls -d lib*/ | head -n1)
libdir=${libdir%/}
test -f "$prefix/$libdir/libemfilter.so" || { echo "install_check: the module was not installed" >&2; exit 1; }

# CMake package.
cmake -S "$here/cmake/consumer" -B "$scratch/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/consumer-configure.log"
cmake --build "$scratch/cmake-consumer" >"$scratch/consumer-build.log"
"$scratch/cmake-consumer/consumer"

# pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
module=$(pkg-config --variable=module emfilter)
cc -std=c11 -Wall -Wextra -Werror -o "$scratch/pc-consumer" "$here/cmake/consumer/host.c" \
   $(pkg-config --cflags emfilter) $(pkg-config --libs emfilter) -ldl -Wl,-rpath,"$prefix/$libdir"
"$scratch/pc-consumer" "$module"

# The installed tool runs from its own place.
if [ -x "$prefix/bin/emfilter" ]; then
  "$prefix/bin/emfilter" info >/dev/null
fi
echo "install_check: passed"

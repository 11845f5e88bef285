#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, then builds and runs two small C programs
# against it, through find_package(emfilter) and through pkg-config: a host that loads the
# module, and a converter on libemfrender (also linked statically) run on a sample file.
# usage: install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail

build=${1:?usage: install_check.sh BUILD_DIR SCRATCH_DIR}
scratch=${2:?usage: install_check.sh BUILD_DIR SCRATCH_DIR}
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$scratch/prefix

rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

for f in include/emfilter/emfilter.h include/emfilter/plxut.h include/emfrender.h; do
  test -f "$prefix/$f" || { echo "install_check: $f was not installed" >&2; exit 1; }
done
libdir=$(cd "$prefix" && ls -d lib*/ | head -n1)
libdir=${libdir%/}
for f in libemfilter.so libemfrender.so libemfrender.a pkgconfig/emfrender.pc; do
  test -f "$prefix/$libdir/$f" || { echo "install_check: $libdir/$f was not installed" >&2; exit 1; }
done
sample=$scratch/sample.emf
"$build/emfilter-make-sample" "$sample" >/dev/null
mkdir -p "$scratch/out-cmake" "$scratch/out-pc" "$scratch/out-static"

# CMake package.
cmake -S "$here/cmake/consumer" -B "$scratch/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/consumer-configure.log"
cmake --build "$scratch/cmake-consumer" >"$scratch/consumer-build.log"
"$scratch/cmake-consumer/consumer"
"$scratch/cmake-consumer/render" "$sample" "$scratch/out-cmake"
mkdir -p "$scratch/out-cmake-static"
"$scratch/cmake-consumer/render_static" "$sample" "$scratch/out-cmake-static"
cmp "$scratch/out-cmake/out.png" "$scratch/out-cmake-static/out.png"

# pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
module=$(pkg-config --variable=module emfilter)
cc -std=c11 -Wall -Wextra -Werror -o "$scratch/pc-consumer" "$here/cmake/consumer/host.c" \
   $(pkg-config --cflags emfilter) $(pkg-config --libs emfilter) -ldl -Wl,-rpath,"$prefix/$libdir"
"$scratch/pc-consumer" "$module"
cc -std=c11 -Wall -Wextra -Werror -pedantic -o "$scratch/pc-render" "$here/cmake/consumer/render.c" \
   $(pkg-config --cflags --libs emfrender) -Wl,-rpath,"$prefix/$libdir"
"$scratch/pc-render" "$sample" "$scratch/out-pc"
# Statically: the merged archive, then what pkg-config --static names besides the library.
cc -std=c11 -Wall -Wextra -Werror -o "$scratch/static-render" "$here/cmake/consumer/render.c" \
   $(pkg-config --cflags emfrender) "$prefix/$libdir/libemfrender.a" \
   $(pkg-config --static --libs emfrender | sed 's/-lemfrender\b//') -Wl,-rpath,"$prefix/$libdir"
if readelf -d "$scratch/static-render" | grep -q 'libemfrender'; then
  echo "install_check: the static program needs libemfrender.so" >&2; exit 1
fi
"$scratch/static-render" "$sample" "$scratch/out-static"
cmp "$scratch/out-cmake/out.svg" "$scratch/out-pc/out.svg"
cmp "$scratch/out-cmake/out.png" "$scratch/out-static/out.png"

# The installed tool runs from its own place.
if [ -x "$prefix/bin/emfilter" ]; then
  "$prefix/bin/emfilter" info >/dev/null
fi
echo "install_check: passed"

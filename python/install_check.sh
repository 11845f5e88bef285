#!/usr/bin/env bash
# Installs the package as a user does, into a fresh virtual environment that sees Debian's
# packages (Pillow, Dask), with no network, and uses it from outside the source tree.
# usage: install_check.sh PYTHON LIBRARY SCRATCH_DIR
set -euo pipefail
python=${1:?usage: install_check.sh PYTHON LIBRARY SCRATCH_DIR}
library=${2:?}
scratch=${3:?}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$scratch"
mkdir -p "$scratch/package" "$scratch/work"
# A copy of the package, so that the build leaves nothing in the source tree.
cp -r "$here/src" "$here/pyproject.toml" "$here/setup.py" "$here/README.md" "$scratch/package/"
find "$scratch/package" -name __pycache__ -prune -exec rm -rf {} +
"$python" -m venv --system-site-packages "$scratch/venv"
EMFILTER_LIBRARY=$library "$scratch/venv/bin/pip" install --no-index --no-build-isolation \
  "$scratch/package" >"$scratch/pip.log" 2>&1 || { cat "$scratch/pip.log" >&2; exit 1; }

cp "$here/tests/emf_builder.py" "$scratch/work/"
cd "$scratch/work"
env -u EMFILTER_LIBRARY -u PYTHONPATH "$scratch/venv/bin/python" - "$scratch/venv" <<'PY'
import os
import sys

import emf_builder
import emfilter
import emfilter.pillow
from PIL import Image

venv = sys.argv[1]
assert emfilter.__file__.startswith(venv), emfilter.__file__
with open("sample.emf", "wb") as f:
    f.write(emf_builder.red_box())
print(emfilter.to_svg("sample.emf")[:60].replace("\n", " "))
picture = emfilter.Picture("sample.emf")
assert picture._repr_svg_().startswith("<?xml") and picture._repr_png_().startswith(b"\x89PNG")
assert Image.open("sample.emf").size == (800, 800)
print("python_install: emfilter", emfilter.__version__, "with libemfrender", emfilter.library_version(),
      "from", os.path.dirname(emfilter.__file__))
PY
env -u EMFILTER_LIBRARY -u PYTHONPATH "$scratch/venv/bin/python" -m emfilter convert sample.emf -o sample.png
test -s sample.png
echo "python_install: passed"

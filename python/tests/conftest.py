import os
import shutil
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from emf_builder import red_box  # noqa: E402


def _corpus():
    d = os.environ.get("EMF_CORPUS_DIR") or os.path.join(HERE, "..", "..", "..", "shared", "corpus")
    return os.path.abspath(d)


@pytest.fixture(scope="session")
def corpus():
    """Files of the shared corpus by folder; skips when it is not beside the project."""
    d = _corpus()
    if not os.path.isdir(os.path.join(d, "real")):
        pytest.skip(f"the shared corpus is not at {d}: corpus comparisons skipped")
    files = {}
    for sub in ("real", "corrupted"):
        folder = os.path.join(d, sub)
        files[sub] = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".emf")) \
            if os.path.isdir(folder) else []
    return files


@pytest.fixture(scope="session")
def tool():
    """The emfilter tool of the same build (EMFILTER_TOOL), for byte comparisons."""
    path = os.environ.get("EMFILTER_TOOL") or shutil.which("emfilter")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("no emfilter tool: set EMFILTER_TOOL to compare with it")
    return path


def run_tool(tool, *args):
    return subprocess.run([tool, *args], capture_output=True)


@pytest.fixture
def sample(tmp_path):
    path = tmp_path / "box.emf"
    path.write_bytes(red_box())
    return path


@pytest.fixture
def dual_sample(tmp_path):
    """A file with EMF+ records that draw it green and a GDI fallback that draws it blue,
    written by the C++ tests' EMF+ record builder (EMFTEST_MAKE_DUAL)."""
    maker = os.environ.get("EMFTEST_MAKE_DUAL")
    if not maker or not os.access(maker, os.X_OK):
        pytest.skip("no emftest-make-dual: set EMFTEST_MAKE_DUAL to test the GDI fallback")
    path = tmp_path / "dual.emf"
    subprocess.run([maker, str(path)], check=True)
    return path

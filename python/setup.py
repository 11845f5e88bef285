"""Builds the package with the renderer's shared library inside it.

Where the library comes from, in order:
  EMFILTER_LIBRARY=/path/libemfrender.so   that file (and the libplxut beside it);
  the source tree around this folder         built with CMake (Release) into build/cmake;
  an installed libemfrender (pkg-config)     used where it is, not copied.
"""

import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def _log(message):
    print(f"emfilter setup: {message}", file=sys.stderr)


def _built_library():
    """Builds libemfrender from the source tree; returns its path, or None without one."""
    if not os.path.exists(os.path.join(SOURCE, "CMakeLists.txt")) or not os.path.isdir(os.path.join(SOURCE, "render")):
        return None
    build = os.environ.get("EMFILTER_CMAKE_BUILD_DIR", os.path.join(HERE, "build", "cmake"))
    jobs = os.environ.get("EMFILTER_BUILD_JOBS", str(min(8, os.cpu_count() or 1)))
    _log(f"building libemfrender in {build} (Release)")
    subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DEMFILTER_TESTS=OFF", "-DEMFILTER_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "emfrender_shared", "--", f"-j{jobs}"], check=True)
    return os.path.join(build, "libemfrender.so")


def _installed_library():
    try:
        libdir = subprocess.run(["pkg-config", "--variable=libdir", "emfrender"], check=True,
                                capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None
    path = os.path.join(libdir, "libemfrender.so.0")
    return path if os.path.exists(path) else None


def _plxut_beside(library):
    """libplxut.so.0 next to the library (installed, and in the build tree)."""
    real = os.path.realpath(library)
    for folder in (os.path.dirname(library), os.path.dirname(real)):
        candidate = os.path.join(folder, "libplxut.so.0")
        if os.path.exists(candidate):
            return candidate
    return None


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "emfilter")
        lib_dir = os.path.join(target, "_lib")
        shutil.rmtree(lib_dir, ignore_errors=True)
        config = os.path.join(target, "_config.py")
        library = os.environ.get("EMFILTER_LIBRARY") or _built_library()
        if library:
            plxut = _plxut_beside(library)
            if not os.path.exists(library) or not plxut:
                raise SystemExit(f"emfilter setup: {library} or the libplxut.so.0 it needs is missing")
            os.makedirs(lib_dir)
            shutil.copyfile(os.path.realpath(library), os.path.join(lib_dir, "libemfrender.so.0"))
            shutil.copyfile(os.path.realpath(plxut), os.path.join(lib_dir, "libplxut.so.0"))
            _log(f"installing {library} inside the package")
            recorded = None
        else:
            recorded = _installed_library()
            if not recorded:
                raise SystemExit("emfilter setup: no libemfrender: set EMFILTER_LIBRARY, build from the "
                                 "source tree, or install the C library (cmake --install)")
            _log(f"using the installed {recorded}")
        with open(config, "w") as f:
            f.write("# Written by the installation.\n")
            f.write(f"LIBRARY = {recorded!r}\n")


class WithNativeLibrary(Distribution):
    """The wheel holds a native library: it is tagged for this platform and Python."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=WithNativeLibrary)

"""The ctypes binding of libemfrender, the renderer's C library.

The library is looked up, in order: the file named by the EMFILTER_LIBRARY environment
variable; the copy installed inside this package; the one the installation recorded
(an installed libemfrender found through pkg-config); the system's library path.
ctypes releases the GIL for the length of each call into the library.
"""

import ctypes
import ctypes.util
import os

_HERE = os.path.dirname(os.path.abspath(__file__))

SVG, PNG, PDF = 0, 1, 2
OK, ERRORS, USAGE, NOT_EMF, FAILED = 0, 1, 2, 3, 4


class Options(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("dpi", ctypes.c_double),
        ("aliased", ctypes.c_int32),
        ("has_background", ctypes.c_int32),
        ("background", ctypes.c_uint32),
        ("gdi_fallback", ctypes.c_int32),
    ]


def _candidates():
    named = os.environ.get("EMFILTER_LIBRARY")
    if named:
        yield named
        return
    bundled = os.path.join(_HERE, "_lib", "libemfrender.so.0")
    if os.path.exists(bundled):
        yield bundled
    try:
        from . import _config  # written by the installation when it found a libemfrender

        if getattr(_config, "LIBRARY", None):
            yield _config.LIBRARY
    except ImportError:
        pass
    found = ctypes.util.find_library("emfrender")
    if found:
        yield found


def _load():
    tried = []
    for path in _candidates():
        try:
            # The library needs libplxut; a copy beside it is loaded first, so that the
            # dynamic linker finds it by its soname.
            plxut = os.path.join(os.path.dirname(path), "libplxut.so.0")
            if os.path.dirname(path) and os.path.exists(plxut):
                ctypes.CDLL(plxut, mode=ctypes.RTLD_GLOBAL)
            return ctypes.CDLL(path)
        except OSError as e:
            tried.append(f"{path}: {e}")
    detail = "; ".join(tried) if tried else "no libemfrender found"
    raise ImportError(
        "emfilter cannot load the renderer's library libemfrender (" + detail + "); "
        "reinstall the package from the source tree, or set EMFILTER_LIBRARY to the file"
    )


lib = _load()

lib.emfrender_version.restype = ctypes.c_int
lib.emfrender_version.argtypes = []
lib.emfrender_version_string.restype = ctypes.c_char_p
lib.emfrender_version_string.argtypes = []
lib.emfrender_render.restype = ctypes.c_int
lib.emfrender_render.argtypes = [
    ctypes.c_char_p,
    ctypes.c_size_t,
    ctypes.c_int,
    ctypes.POINTER(Options),
    ctypes.POINTER(ctypes.c_void_p),
]
lib.emfrender_result_data.restype = ctypes.POINTER(ctypes.c_ubyte)
lib.emfrender_result_data.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
lib.emfrender_result_warning_count.restype = ctypes.c_size_t
lib.emfrender_result_warning_count.argtypes = [ctypes.c_void_p]
lib.emfrender_result_warning.restype = ctypes.c_char_p
lib.emfrender_result_warning.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int64)]
lib.emfrender_result_message.restype = ctypes.c_char_p
lib.emfrender_result_message.argtypes = [ctypes.c_void_p]
lib.emfrender_result_free.restype = None
lib.emfrender_result_free.argtypes = [ctypes.c_void_p]



def render(data, fmt, options):
    """Converts bytes; returns (code, output bytes, [(text, offset)], message)."""
    result = ctypes.c_void_p()
    code = lib.emfrender_render(data, len(data), fmt, ctypes.byref(options), ctypes.byref(result))
    if not result.value:
        return code, b"", [], "out of memory"
    try:
        size = ctypes.c_size_t()
        ptr = lib.emfrender_result_data(result, ctypes.byref(size))
        output = ctypes.string_at(ptr, size.value) if ptr else b""
        warnings = []
        offset = ctypes.c_int64()
        for i in range(lib.emfrender_result_warning_count(result)):
            text = lib.emfrender_result_warning(result, i, ctypes.byref(offset))
            warnings.append((text.decode("utf-8", "replace"), offset.value))
        message = lib.emfrender_result_message(result).decode("utf-8", "replace")
    finally:
        lib.emfrender_result_free(result)
    return code, output, warnings, message


def version():
    return lib.emfrender_version_string().decode()

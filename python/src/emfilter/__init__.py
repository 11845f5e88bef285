"""EMF pictures as SVG, PNG or PDF, through the emfilter renderer.

    import emfilter
    svg = emfilter.to_svg("picture.emf")                 # str
    png = emfilter.to_png(data, width=400, background="transparent")  # bytes
    pdf = emfilter.to_pdf(pathlib.Path("picture.emf"))   # bytes
    picture = emfilter.Picture("picture.emf")            # shows itself in a notebook

Inputs are bytes (or any buffer), a path (str or os.PathLike) or a binary file object.
Gzip-compressed input (.emz) is taken by its content. Damaged files still convert: what
comes before the damage is drawn and `warnings` names each error, unless strict=True asks
for DamagedError. Every other failure is an EmfilterError whose exit_status is that of
the emfilter tool for the same case. Conversions release the GIL and may run on any
number of threads at once.
"""

import os
import zlib

from . import _native

__all__ = [
    "to_svg",
    "to_png",
    "to_pdf",
    "convert",
    "Picture",
    "Conversion",
    "Warning",
    "EmfilterError",
    "DamagedError",
    "UsageError",
    "NotEmfError",
    "UnreadableError",
    "ConversionFailed",
    "FORMATS",
    "library_version",
    "__version__",
]

__version__ = "0.1.0"

FORMATS = ("svg", "png", "pdf")
_CODES = {"svg": _native.SVG, "png": _native.PNG, "pdf": _native.PDF}

MAX_SIDE = 16384
MAX_DPI = 10000


def library_version():
    """The version of the libemfrender in use, "MAJOR.MINOR.PATCH"."""
    return _native.version()


class Warning:  # noqa: A001 - the name the package documents
    """One warning: an error the filter reported, or something drawn approximately.

    text is the message; offset the file offset of the record it concerns (None when it
    concerns no single record)."""

    __slots__ = ("text", "offset")

    def __init__(self, text, offset=None):
        self.text = text
        self.offset = offset

    def __repr__(self):
        return f"Warning({self.text!r}, offset={self.offset!r})"

    def __str__(self):
        return self.text

    def __eq__(self, other):
        return isinstance(other, Warning) and (self.text, self.offset) == (other.text, other.offset)

    def __hash__(self):
        return hash((self.text, self.offset))


class EmfilterError(Exception):
    """A conversion that gave no output. exit_status and status are the emfilter tool's
    exit status and --json status for the same case."""

    exit_status = 1
    status = "failed"

    def __init__(self, message, warnings=()):
        super().__init__(message)
        self.message = message
        self.warnings = list(warnings)


class DamagedError(EmfilterError):
    """The file is damaged (raised with strict=True only); output holds what was drawn."""

    exit_status = 1
    status = "damaged"

    def __init__(self, message, warnings=(), output=None):
        super().__init__(message, warnings)
        self.output = output


class ConversionFailed(EmfilterError):
    """The conversion could not be done (out of memory, or the writer failed)."""

    exit_status = 1
    status = "failed"


class UsageError(EmfilterError, ValueError):
    """An argument the renderer refuses: an unknown format, a size or dpi out of range."""

    exit_status = 2
    status = "usage"


class NotEmfError(EmfilterError, ValueError):
    """The input is not an EMF file."""

    exit_status = 3
    status = "not-emf"


class UnreadableError(EmfilterError, OSError):
    """The input file cannot be read."""

    exit_status = 4
    status = "unreadable"


class Conversion:
    """What a conversion gave: output (str for SVG, bytes otherwise), warnings, status
    ("ok" or "damaged") and exit_status (0 or 1)."""

    __slots__ = ("output", "warnings", "status", "exit_status", "format")

    def __init__(self, output, warnings, damaged, fmt):
        self.output = output
        self.warnings = warnings
        self.status = "damaged" if damaged else "ok"
        self.exit_status = 1 if damaged else 0
        self.format = fmt

    def __repr__(self):
        return f"<Conversion {self.format} {self.status}, {len(self.output)} bytes, {len(self.warnings)} warnings>"


def _name_of(source):
    if isinstance(source, (str, os.PathLike)):
        return os.fspath(source)
    name = getattr(source, "name", None)
    return name if isinstance(name, str) else "the input"


def read_input(source):
    """The bytes of an input: bytes or a buffer, a path, or a binary file object; gzip
    (.emz) content is decompressed."""
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise UnreadableError(f"cannot read {path}: {e.strerror or e}") from e
    elif hasattr(source, "read"):
        data = source.read()
        if isinstance(data, str):
            raise UsageError("the file object gives text: open the file in binary mode ('rb')")
        data = bytes(data)
    else:
        try:
            data = bytes(memoryview(source))
        except TypeError:
            raise UsageError(
                f"an EMF input is bytes, a path or a binary file object, not {type(source).__name__}"
            ) from None
    if data[:2] == b"\x1f\x8b":
        data = _gunzip(data, _name_of(source))
    return data


# An EMF file states its size in 32 bits: no decompressed file is larger.
_MAX_EMF = 1 << 32


def _gunzip(data, name):
    out = []
    total = 0
    stream = zlib.decompressobj(16 + zlib.MAX_WBITS)
    try:
        chunk = stream.decompress(data, 1 << 20)
        while chunk:
            total += len(chunk)
            if total > _MAX_EMF:
                raise NotEmfError(f"{name} decompresses to more than 4 GiB: not an EMF file")
            out.append(chunk)
            chunk = stream.decompress(stream.unconsumed_tail, 1 << 20)
    except zlib.error as e:
        raise NotEmfError(f"{name} is gzip data that does not decompress: {e}") from None
    if not stream.eof:
        raise NotEmfError(f"{name} is gzip data that ends early")
    return b"".join(out)


def _colour(background):
    """0xRRGGBBAA from a colour: None (white), "transparent", "#rgb", "#rrggbb",
    "#rrggbbaa", or a tuple (r, g, b) or (r, g, b, a) of 0 to 255."""
    if background is None:
        return None
    if isinstance(background, str):
        s = background.strip().lower()
        if s in ("transparent", "none"):
            return 0xFFFFFF00
        if s == "white":
            return 0xFFFFFFFF
        if s == "black":
            return 0x000000FF
        if s.startswith("#") and len(s) in (4, 7, 9):
            digits = s[1:]
            if len(digits) == 3:
                digits = "".join(c * 2 for c in digits)
            if len(digits) == 6:
                digits += "ff"
            try:
                return int(digits, 16)
            except ValueError:
                pass
        raise UsageError(f"background needs a colour (#rrggbb, #rrggbbaa or transparent), not {background!r}")
    try:
        parts = [int(v) for v in background]
    except (TypeError, ValueError):
        raise UsageError(f"background needs a colour, not {background!r}") from None
    if len(parts) == 3:
        parts.append(255)
    if len(parts) != 4 or any(not 0 <= v <= 255 for v in parts):
        raise UsageError(f"background needs 3 or 4 values from 0 to 255, not {background!r}")
    r, g, b, a = parts
    return (r << 24) | (g << 16) | (b << 8) | a


def _options(width, height, dpi, background, aliased, gdi_fallback=False):
    o = _native.Options()
    o.size = _native.ctypes.sizeof(_native.Options)
    for name, value, top in (("width", width, MAX_SIDE), ("height", height, MAX_SIDE), ("dpi", dpi, MAX_DPI)):
        if value is None:
            continue
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise UsageError(f"{name} needs a number from 1 to {top}")
        if name != "dpi" and value != int(value):
            raise UsageError(f"{name} needs a number from 1 to {top}")
        if not 1 <= value <= top:
            raise UsageError(f"{name} needs a number from 1 to {top}")
    o.width = int(width or 0)
    o.height = int(height or 0)
    o.dpi = float(dpi or 0)
    o.aliased = 1 if aliased else 0
    o.gdi_fallback = 1 if gdi_fallback else 0
    colour = _colour(background)
    if colour is not None:
        o.has_background = 1
        o.background = colour
    return o


def convert(source, format="svg", *, width=None, height=None, dpi=None, background=None, aliased=False,
            gdi_fallback=False, strict=False):
    """Converts an EMF input into format ("svg", "png" or "pdf") and returns a Conversion.

    width, height, dpi, background and aliased concern PNG: both sides give exactly that
    size, one keeps the frame's aspect ratio, dpi is pixels per inch of the frame's
    physical size, otherwise the long side is 800 pixels (sides 1 to 16384, dpi 1 to
    10000); background is a colour or "transparent" (default white). gdi_fallback draws
    a file that carries EMF+ records (GDI+ drawing) from its GDI records instead, the
    fallback it carries for programs that do not read EMF+ (any format)."""
    fmt = str(format).lower()
    if fmt not in _CODES:
        raise UsageError(f"unknown format {format!r} (svg, png or pdf)")
    options = _options(width, height, dpi, background, aliased, gdi_fallback)
    data = read_input(source)
    code, output, found, message = _native.render(data, _CODES[fmt], options)
    warnings = [Warning(text, offset if offset >= 0 else None) for text, offset in found]
    name = _name_of(source)
    if code == _native.USAGE:
        raise UsageError(message, warnings)
    if code == _native.NOT_EMF:
        raise NotEmfError(f"{name} is not an EMF file", warnings)
    if code not in (_native.OK, _native.ERRORS):
        raise ConversionFailed(message or f"the renderer could not convert {name}", warnings)
    result = Conversion(output.decode("utf-8") if fmt == "svg" else output, warnings, code == _native.ERRORS, fmt)
    if strict and code == _native.ERRORS:
        raise DamagedError(f"{name} is damaged: " + "; ".join(w.text for w in warnings), warnings, result.output)
    return result


def _collect(conversion, warnings):
    if warnings is not None:
        warnings.extend(conversion.warnings)
    return conversion.output


def to_svg(source, *, gdi_fallback=False, warnings=None, strict=False):
    """The picture as an SVG document (str). A list passed as warnings receives the
    warnings (see convert for gdi_fallback)."""
    return _collect(convert(source, "svg", gdi_fallback=gdi_fallback, strict=strict), warnings)


def to_png(source, *, width=None, height=None, dpi=None, background=None, aliased=False, gdi_fallback=False,
           warnings=None, strict=False):
    """The picture as PNG bytes (see convert for the size, the background and gdi_fallback)."""
    c = convert(source, "png", width=width, height=height, dpi=dpi, background=background, aliased=aliased,
                gdi_fallback=gdi_fallback, strict=strict)
    return _collect(c, warnings)


def to_pdf(source, *, gdi_fallback=False, warnings=None, strict=False):
    """The picture as PDF bytes: one page of the frame's physical size (see convert for
    gdi_fallback)."""
    return _collect(convert(source, "pdf", gdi_fallback=gdi_fallback, strict=strict), warnings)


class Picture:
    """An EMF picture, read once and converted when asked. A notebook shows it (as SVG,
    or as PNG where SVG is not shown); its warnings are those of the SVG conversion."""

    def __init__(self, source, *, width=None, height=None, dpi=None, background=None, gdi_fallback=False):
        self.name = _name_of(source)
        self.data = read_input(source)
        self._gdi_fallback = bool(gdi_fallback)
        self._png_options = dict(width=width, height=height, dpi=dpi, background=background)
        _options(width, height, dpi, background, False)  # refuse bad sizes now, not when shown
        self._svg = None

    def _svg_conversion(self):
        if self._svg is None:
            self._svg = convert(self.data, "svg", gdi_fallback=self._gdi_fallback)
        return self._svg

    @property
    def warnings(self):
        return self._svg_conversion().warnings

    @property
    def status(self):
        return self._svg_conversion().status

    def to_svg(self):
        return self._svg_conversion().output

    def to_png(self, **options):
        return convert(self.data, "png", **{"gdi_fallback": self._gdi_fallback, **self._png_options, **options}).output

    def to_pdf(self):
        return convert(self.data, "pdf", gdi_fallback=self._gdi_fallback).output

    def _repr_svg_(self):
        return self.to_svg()

    def _repr_png_(self):
        return self.to_png()

    def __repr__(self):
        return f"<emfilter.Picture {self.name!r}, {len(self.data)} bytes>"

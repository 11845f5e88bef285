"""EMF pictures in Pillow, on any platform.

    import emfilter.pillow
    from PIL import Image
    im = Image.open("picture.emf")        # RGB on white; the long side 800 pixels
    im.draft("RGBA", (1600, 1600))        # or: a size it is drawn at (at least this large)
    im.load(dpi=300)                      # or: pixels per inch of the frame's physical size
    emfilter.pillow.open("picture.emf", width=400, background="transparent")  # RGBA

Importing this module gives Pillow's WMF/EMF plugin a handler that draws EMF pictures
with emfilter; WMF files stay with the handler that was there before (Pillow's own on
Windows; none elsewhere). The picture is drawn when it is loaded, at the size im.size
gives then.
"""

import io
import math
import struct

from PIL import Image, WmfImagePlugin

import emfilter

_LONG_SIDE = 800


def _frame_mm(header):
    """The frame's physical size in millimetres from the EMF header, None when unusable."""
    if len(header) < 40:
        return None
    left, top, right, bottom = struct.unpack_from("<4i", header, 24)
    w, h = (right - left) / 100.0, (bottom - top) / 100.0
    if not (w > 0 and h > 0):
        return None
    return w, h


def _fit(w, h, long_side):
    k = long_side / max(w, h)
    return max(1, min(emfilter.MAX_SIDE, round(w * k))), max(1, min(emfilter.MAX_SIDE, round(h * k)))


class EmfHandler:
    """Draws EMF pictures for Pillow's WmfStubImageFile."""

    def __init__(self, background=None, wmf_handler=None):
        self.background = background
        # The handler that was there before, for WMF files (Pillow's own on Windows).
        self.wmf_handler = wmf_handler

    def open(self, im):
        data = _read_all(im)
        if data[40:44] != b" EMF":
            im._emfilter = None
            if self.wmf_handler is not None:
                self.wmf_handler.open(im)
            return
        im._emfilter = {"data": data, "background": self.background, "frame": _frame_mm(data[:80])}
        frame = im._emfilter["frame"]
        im._size = _fit(*(frame or (1, 1)), _LONG_SIDE)
        im.mode = _mode_of(self.background)
        im.info["dpi"] = _dpi_of(im.size, frame)
        stub_load = im.load

        # Pillow's own load(dpi=) concerns placeable WMF; for EMF it sets the size here.
        def load(dpi=None):
            if dpi is not None and frame is not None and im._emfilter is not None:
                value = dpi[0] if isinstance(dpi, (tuple, list)) else dpi
                if not 1 <= value <= emfilter.MAX_DPI:
                    raise emfilter.UsageError(f"dpi needs a number from 1 to {emfilter.MAX_DPI}")
                size = (frame[0] / 25.4 * value, frame[1] / 25.4 * value)
                im._size = _fit(*size, min(emfilter.MAX_SIDE, round(max(size))))
                im.info["dpi"] = (value, value)
            return stub_load()

        def draft(mode, size):
            if size is None or im._emfilter is None:
                return None
            # As JPEG does: the smallest picture at least as large as the request.
            w, h = im.size
            k = max(size[0] / w, size[1] / h)
            im._size = (max(1, min(emfilter.MAX_SIDE, math.ceil(w * k))),
                        max(1, min(emfilter.MAX_SIDE, math.ceil(h * k))))
            im.info["dpi"] = _dpi_of(im.size, frame)
            return im.mode, (0, 0) + im.size

        im.load = load
        im.draft = draft

    def load(self, im):
        state = im._emfilter
        if state is None:
            if self.wmf_handler is not None:
                return self.wmf_handler.load(im)
            raise OSError("emfilter draws EMF pictures; no loader for this WMF file")
        w, h = im.size
        png = emfilter.to_png(state["data"], width=w, height=h, background=state["background"])
        with Image.open(io.BytesIO(png)) as decoded:
            out = decoded.convert(im.mode)
        out.info["dpi"] = im.info.get("dpi")
        return out


def _mode_of(background):
    colour = emfilter._colour(background)
    return "RGB" if colour is None or (colour & 0xFF) == 0xFF else "RGBA"


def _dpi_of(size, frame):
    if frame is None:
        return (96.0, 96.0)
    return (size[0] / (frame[0] / 25.4), size[1] / (frame[1] / 25.4))


def _read_all(im):
    im.fp.seek(0)
    data = im.fp.read()
    im.fp.seek(0)
    return data


class _EmfStubImageFile(WmfImagePlugin.WmfStubImageFile):
    """Pillow's WMF/EMF stub, with the EMF header read here: Pillow's own reading divides
    by the frame's width and height, which a damaged file may give as zero."""

    def _open(self):
        header = self.fp.read(80)
        self.fp.seek(0)
        if len(header) < 80 or header[:4] != b"\x01\x00\x00\x00" or header[40:44] != b" EMF":
            return super()._open()
        self._inch = None
        self.info["wmf_bbox"] = struct.unpack_from("<4i", header, 8)
        loader = self._load()
        if loader is None:
            raise SyntaxError("no EMF handler")
        loader.open(self)


if Image.OPEN.get(WmfImagePlugin.WmfStubImageFile.format.upper(), (None,))[0] is WmfImagePlugin.WmfStubImageFile:
    Image.OPEN[WmfImagePlugin.WmfStubImageFile.format.upper()] = (_EmfStubImageFile, WmfImagePlugin._accept)

_previous = getattr(WmfImagePlugin, "_handler", None)
_handler = _previous if isinstance(_previous, EmfHandler) else EmfHandler(wmf_handler=_previous)
WmfImagePlugin.register_handler(_handler)


def open(fp, *, width=None, height=None, dpi=None, background=None):  # noqa: A001
    """Image.open with the size chosen here: width and/or height in pixels (one keeps the
    aspect ratio), or dpi; background a colour (default white) or "transparent" (RGBA)."""
    im = Image.open(fp)
    if getattr(im, "_emfilter", None) is None:
        return im
    if background is not None:
        im.mode = _mode_of(background)
        im._emfilter["background"] = background
    if dpi is not None:
        im.load(dpi=dpi)
        return im
    if width or height:
        emfilter._options(width, height, None, None, False)
        w, h = im.size
        if width and height:
            im._size = (int(width), int(height))
        elif width:
            im._size = (int(width), max(1, min(emfilter.MAX_SIDE, round(int(width) * h / w))))
        else:
            im._size = (max(1, min(emfilter.MAX_SIDE, round(int(height) * w / h))), int(height))
        im.info["dpi"] = _dpi_of(im.size, im._emfilter["frame"])
    return im

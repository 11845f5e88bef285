"""Image.open on EMF files once emfilter.pillow is imported, at the sizes a user sets."""

import io
import struct

import pytest
from PIL import Image

import emfilter
import emfilter.pillow
from emf_builder import EmfBuilder


def test_open_loads_the_picture_as_to_png_draws_it(sample):
    im = Image.open(sample)
    assert (im.format, im.mode, im.size) == ("WMF", "RGB", (800, 800))
    im.load()
    want = Image.open(io.BytesIO(emfilter.to_png(sample))).convert("RGB")
    assert im.size == want.size and im.tobytes() == want.tobytes()


def test_sizes_from_draft_dpi_and_keywords(tmp_path):
    path = tmp_path / "wide.emf"
    # A 200 x 100 mm frame with a red box on its left half.
    path.write_bytes(EmfBuilder(frame=(0, 0, 20000, 10000), device=(2000, 1000), millimetres=(200, 100))
                     .brush(1, 0xFF).rectangle(0, 0, 1000, 1000).bytes())
    cases = [
        (lambda: Image.open(path), (800, 400)),
        (lambda: _drafted(path, (1000, 100)), (1000, 500)),
        (lambda: _drafted(path, (100, 400)), (800, 400)),
        (lambda: _with_dpi(path, 25.4), (200, 100)),
        (lambda: emfilter.pillow.open(path, width=300), (300, 150)),
        (lambda: emfilter.pillow.open(path, height=50), (100, 50)),
        (lambda: emfilter.pillow.open(path, width=64, height=64), (64, 64)),
        (lambda: emfilter.pillow.open(path, dpi=50.8), (400, 200)),
    ]
    for make, size in cases:
        im = make()
        im.load()
        assert im.size == size
        w, h = size
        assert im.getpixel((w // 4, h // 2))[:3] == (255, 0, 0)
        assert im.getpixel((w * 3 // 4, h // 2))[:3] == (255, 255, 255)


def _drafted(path, size):
    im = Image.open(path)
    im.draft("RGB", size)
    return im


def _with_dpi(path, dpi):
    im = Image.open(path)
    im.load(dpi=dpi)
    return im


def test_transparent_background_and_thumbnail(sample):
    im = emfilter.pillow.open(sample, background="transparent")
    assert im.mode == "RGBA"
    assert im.getpixel((2, 2)) == (0, 0, 0, 0) and im.getpixel((400, 400)) == (255, 0, 0, 255)
    thumb = Image.open(sample)
    thumb.thumbnail((64, 64))
    assert thumb.size == (64, 64) and thumb.getpixel((32, 32)) == (255, 0, 0)


def test_degenerate_frames_open():
    # Pillow alone divides by the frame's width and height here.
    for frame in ((0, 0, 0, 10000), (0, 0, 10000, 0), (5, 5, 5, 5)):
        im = Image.open(io.BytesIO(EmfBuilder(frame=frame).brush(1, 0xFF).rectangle(0, 0, 500, 500).bytes()))
        im.load()
        assert min(im.size) >= 1 and max(im.size) <= emfilter.MAX_SIDE, frame


def test_refusals():
    with pytest.raises(emfilter.UsageError):
        emfilter.pillow.open(io.BytesIO(EmfBuilder().bytes()), width=20000)
    with pytest.raises(emfilter.UsageError):
        Image.open(io.BytesIO(EmfBuilder().bytes())).load(dpi=20000)
    with pytest.raises(emfilter.UsageError):
        emfilter.pillow.open(io.BytesIO(EmfBuilder().bytes()), background="mauve-ish")


def test_wmf_files_keep_pillow_behaviour():
    # A placeable WMF header (key, handle, bounding box, units per inch, checksum) and the
    # standard header after it: Pillow reads its size; nothing here draws WMF.
    placeable = struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0, 0)
    standard = struct.pack("<HHHIHIH", 1, 9, 0x300, 9, 0, 0, 0)
    im = Image.open(io.BytesIO(placeable + standard))
    assert im.size == (72, 36)
    with pytest.raises(OSError, match="no loader for this WMF file"):
        im.load()

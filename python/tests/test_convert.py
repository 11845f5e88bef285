"""The module's conversions: inputs, PNG size and background by their pixels, PDF through
pdftoppm, warnings and errors with the tool's exit statuses, and the tool's own bytes on
the corpus."""

import gzip
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest
from PIL import Image

import emfilter
from conftest import run_tool
from emf_builder import damaged, red_box


def pixels(png):
    return Image.open(io.BytesIO(png)).convert("RGBA")


def test_inputs_of_every_kind_give_the_same_svg(tmp_path, sample):
    data = sample.read_bytes()
    emz = tmp_path / "box.emz"
    emz.write_bytes(gzip.compress(data))
    want = emfilter.to_svg(str(sample))
    assert want.startswith("<?xml")
    for source in (data, bytearray(data), memoryview(data), sample, str(emz), open(sample, "rb")):
        assert emfilter.to_svg(source) == want, type(source)


def test_png_size_and_background_by_pixels(sample):
    cases = [
        (dict(width=100), (100, 100), (255, 255, 255, 255)),
        (dict(height=50), (50, 50), (255, 255, 255, 255)),
        (dict(width=30, height=60), (30, 60), (255, 255, 255, 255)),
        (dict(width=100, background="transparent"), (100, 100), (0, 0, 0, 0)),
        (dict(width=100, background="#0000ff"), (100, 100), (0, 0, 255, 255)),
        (dict(width=100, background=(0, 255, 0, 255)), (100, 100), (0, 255, 0, 255)),
        (dict(dpi=25.4), (100, 100), (255, 255, 255, 255)),  # a 100 mm frame at one pixel a mm
        ({}, (800, 800), (255, 255, 255, 255)),
    ]
    for options, size, corner in cases:
        im = pixels(emfilter.to_png(sample, **options))
        assert im.size == size, options
        assert im.getpixel((1, 1)) == corner, options
        assert im.getpixel((size[0] // 2, size[1] // 2)) == (255, 0, 0, 255), options


def test_gdi_fallback_draws_the_gdi_part_of_a_dual_file(dual_sample, tmp_path):
    green, blue = (0, 255, 0, 255), (0, 0, 255, 255)
    assert pixels(emfilter.to_png(dual_sample, width=20)).getpixel((10, 10)) == green
    assert pixels(emfilter.to_png(dual_sample, width=20, gdi_fallback=True)).getpixel((10, 10)) == blue
    assert pixels(emfilter.Picture(dual_sample, width=20, gdi_fallback=True).to_png()).getpixel((10, 10)) == blue
    assert emfilter.to_svg(dual_sample, gdi_fallback=True) != emfilter.to_svg(dual_sample)
    out = tmp_path / "dual.png"
    subprocess.run([sys.executable, "-m", "emfilter", "png", str(dual_sample), "-o", str(out), "--width", "20",
                    "--gdi-fallback"], check=True)
    assert pixels(out.read_bytes()).getpixel((10, 10)) == blue


def test_pdf_renders_through_pdftoppm(tmp_path, sample):
    try:
        pdf = emfilter.to_pdf(sample)
    except emfilter.ConversionFailed as e:
        pytest.skip(f"this build writes no PDF yet: {e}")
    assert pdf.startswith(b"%PDF-")
    if not shutil.which("pdftoppm"):
        pytest.skip("pdftoppm is not installed")
    (tmp_path / "box.pdf").write_bytes(pdf)
    subprocess.run(["pdftoppm", "-png", "-r", "25.4", "-singlefile", str(tmp_path / "box.pdf"),
                    str(tmp_path / "page")], check=True)
    im = Image.open(tmp_path / "page.png").convert("RGB")
    assert abs(im.size[0] - 100) <= 1 and abs(im.size[1] - 100) <= 1
    assert im.getpixel((50, 50)) == (255, 0, 0)
    assert im.getpixel((5, 5)) == (255, 255, 255)


def test_warnings_carry_text_and_offsets():
    found = []
    svg = emfilter.to_svg(red_box(), warnings=found)
    assert svg.startswith("<?xml")
    assert [w.text for w in found if "flood fill" in w.text] and all(w.offset is None for w in found)

    c = emfilter.convert(damaged(), "png", width=100)
    assert (c.status, c.exit_status) == ("damaged", 1)
    assert pixels(c.output).getpixel((50, 50)) == (255, 0, 0, 255)  # drawn up to the damage
    assert c.warnings and all(isinstance(w.offset, int) and w.offset >= 108 for w in c.warnings)
    with pytest.raises(emfilter.DamagedError) as e:
        emfilter.to_svg(damaged(), strict=True)
    assert e.value.exit_status == 1 and e.value.output.startswith("<?xml") and e.value.warnings == c.warnings


@pytest.mark.parametrize("call, error, status, words", [
    (lambda: emfilter.to_svg(b"\0" * 64), emfilter.NotEmfError, 3, "the input is not an EMF file"),
    (lambda: emfilter.to_svg(b""), emfilter.NotEmfError, 3, "not an EMF file"),
    (lambda: emfilter.to_svg(gzip.compress(b"\0" * 64)), emfilter.NotEmfError, 3, "not an EMF file"),
    (lambda: emfilter.to_svg(b"\x1f\x8b junk"), emfilter.NotEmfError, 3, "does not decompress"),
    (lambda: emfilter.to_svg("/nonexistent/x.emf"), emfilter.UnreadableError, 4, "cannot read /nonexistent/x.emf"),
    (lambda: emfilter.to_png(red_box(), dpi=10001), emfilter.UsageError, 2, "dpi needs a number from 1 to 10000"),
    (lambda: emfilter.to_png(red_box(), dpi=0.5), emfilter.UsageError, 2, "dpi needs a number from 1 to 10000"),
    (lambda: emfilter.to_png(red_box(), width=16385), emfilter.UsageError, 2, "width needs a number from 1 to 16384"),
    (lambda: emfilter.to_png(red_box(), height=2.5), emfilter.UsageError, 2, "height needs a number from 1 to 16384"),
    (lambda: emfilter.to_png(red_box(), background="#12"), emfilter.UsageError, 2, "background needs a colour"),
    (lambda: emfilter.to_png(red_box(), background=(1, 2, 300)), emfilter.UsageError, 2, "from 0 to 255"),
    (lambda: emfilter.convert(red_box(), "gif"), emfilter.UsageError, 2, "unknown format 'gif'"),
    (lambda: emfilter.to_svg(12), emfilter.UsageError, 2, "not int"),
    (lambda: emfilter.to_svg(io.StringIO("x")), emfilter.UsageError, 2, "binary mode"),
])
def test_errors_have_the_tool_exit_statuses(call, error, status, words):
    with pytest.raises(error) as e:
        call()
    assert e.value.exit_status == status
    assert words in str(e.value)
    assert isinstance(e.value, emfilter.EmfilterError)
    if status == 4:
        assert isinstance(e.value, OSError)
    if status in (2, 3):
        assert isinstance(e.value, ValueError)


def test_picture_shows_itself_in_a_notebook(sample):
    picture = emfilter.Picture(sample, width=120)
    assert picture._repr_svg_() == emfilter.to_svg(sample)
    assert picture._repr_png_() == emfilter.to_png(sample, width=120)
    assert picture.status == "ok" and any("flood fill" in w.text for w in picture.warnings)
    with pytest.raises(emfilter.UsageError):
        emfilter.Picture(sample, dpi=1e6)


def _tool_json(tool, fmt, files, out, *extra):
    r = run_tool(tool, fmt, "--json", *extra, *files, "-o", str(out))
    text = r.stdout.decode() + r.stderr.decode()
    lines = [json.loads(line) for line in text.splitlines() if line.startswith("{")]
    for s in lines:
        s.pop("ms")
    return r.returncode, lines


def test_corpus_bytes_and_summaries_match_the_tool(tmp_path, corpus, tool):
    from emfilter import batch

    files = corpus["real"] + corpus["corrupted"]
    pngs = corpus["real"][::8] + corpus["corrupted"][::4]
    for fmt, chosen, options in (("svg", files, {}), ("png", pngs, {"width": 300})):
        out = tmp_path / f"tool-{fmt}"
        extra = ["--width", "300"] if fmt == "png" else []
        code, summaries = _tool_json(tool, fmt, chosen, out, *extra)
        ours = tmp_path / f"ours-{fmt}"
        ours.mkdir()
        mine = []
        for path, s in zip(chosen, summaries):
            m = batch.convert_file(path, str(ours / os.path.basename(s["output"])), fmt, options)
            m.pop("ms")
            m["output"] = s["output"]
            mine.append(m)
        assert [s["file"] for s in summaries] == chosen
        assert mine == summaries
        for s in summaries:
            if s["status"] in ("ok", "damaged"):
                name = os.path.basename(s["output"])
                assert (ours / name).read_bytes() == pathlib.Path(s["output"]).read_bytes(), name
        assert code == max(s["exit"] for s in summaries)

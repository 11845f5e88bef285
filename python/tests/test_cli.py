"""python -m emfilter: formats by extension, refusals, exit statuses, and batches whose
summaries are the tool's."""

import json
import os
import subprocess
import sys

import pytest

from emf_builder import damaged, red_box


def run(*args, cwd=None):
    return subprocess.run([sys.executable, "-m", "emfilter", *args], capture_output=True, cwd=cwd)


def test_convert_takes_the_format_from_the_extension(tmp_path, sample):
    magic = {"svg": b"<?xml", "png": b"\x89PNG", "pdf": b"%PDF-"}
    for fmt, head in magic.items():
        out = tmp_path / f"box.{fmt}"
        r = run("convert", str(sample), f"--output={out}")
        assert r.returncode == 0, r.stderr
        assert out.read_bytes().startswith(head)
    r = run("png", str(sample), "--width=40")
    assert r.returncode == 0 and r.stdout.startswith(b"\x89PNG")


@pytest.mark.parametrize("args, status, words", [
    (["svg", "{box}", "-o", "{tmp}/x.png"], 2, "names a .png file, not SVG"),
    (["convert", "{box}", "-o", "{tmp}/x.gif"], 2, "needs --format or an output ending"),
    (["png", "{box}", "--dpi", "20000"], 2, "dpi needs a number from 1 to 10000"),
    (["svg", "{box}", "--width", "20"], 2, "--width concerns PNG only"),
    (["svg", "{box}", "{box}"], 2, "need an output folder"),
    (["svg", "{box}", "{box}", "-o", "{tmp}/out"], 2, "would both write"),
    (["svg", "{tmp}/empty"], 2, "holds no .emf or .emz file"),
    (["svg", "{junk}", "-o", "{tmp}/j.svg"], 3, "is not an EMF file"),
    (["svg", "{tmp}/missing.emf"], 4, "cannot read"),
    (["svg", "{bad}", "-o", "{tmp}/bad.svg"], 1, "warning"),
])
def test_refusals_and_exit_statuses(tmp_path, sample, args, status, words):
    (tmp_path / "empty").mkdir()
    (tmp_path / "junk.emf").write_bytes(b"\0" * 64)
    (tmp_path / "bad.emf").write_bytes(damaged())
    names = dict(box=sample, tmp=tmp_path, junk=tmp_path / "junk.emf", bad=tmp_path / "bad.emf")
    r = run(*[a.format(**names) for a in args])
    assert r.returncode == status, r.stderr
    assert words in r.stderr.decode()
    if status == 3:
        assert r.stderr.decode().count("\n") == 1  # one clear error, no warnings after it


def test_batch_summaries_match_the_tool(tmp_path, tool):
    src = tmp_path / "in"
    src.mkdir()
    (src / "a.emf").write_bytes(red_box())
    (src / "b.emf").write_bytes(damaged())
    (src / "c.emf").write_bytes(b"\0" * 64)
    ours = run("svg", "--json", "-j", "2", str(src), "-o", str(tmp_path / "ours"))
    theirs = subprocess.run([tool, "svg", "--json", str(src), "-o", str(tmp_path / "theirs")], capture_output=True)
    assert ours.returncode == theirs.returncode == 3

    def summaries(r, folder):
        out = []
        for line in (r.stdout + r.stderr).decode().splitlines():
            if line.startswith("{"):
                s = json.loads(line)
                s.pop("ms")
                s["output"] = os.path.relpath(s["output"], tmp_path / folder)
                out.append(s)
        return out

    assert summaries(ours, "ours") == summaries(theirs, "theirs")
    for name in ("a.svg", "b.svg"):
        assert (tmp_path / "ours" / name).read_bytes() == (tmp_path / "theirs" / name).read_bytes()

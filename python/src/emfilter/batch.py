"""Converting files to files, with one summary per file as the emfilter tool's --json
gives it: file, output, status, exit, warnings (text, offset), message (when there is
one), ms."""

import os
import time

import emfilter

EXTENSIONS = {"svg": ".svg", "png": ".png", "pdf": ".pdf"}


def output_paths(paths, out_dir, fmt):
    """OUT_DIR/NAME.EXT for each input, as the tool names them; UsageError when two inputs
    would write the same output."""
    if fmt not in EXTENSIONS:
        raise emfilter.UsageError(f"unknown format {fmt!r} (svg, png or pdf)")
    outputs, seen = [], {}
    for path in paths:
        base = os.path.basename(os.fspath(path))
        stem, ext = os.path.splitext(base)
        if ext.lower() not in (".emf", ".emz"):
            stem = base
        out = os.path.join(os.fspath(out_dir), stem + EXTENSIONS[fmt])
        if out in seen:
            raise emfilter.UsageError(f"{seen[out]} and {os.fspath(path)} would both write {out}")
        seen[out] = os.fspath(path)
        outputs.append(out)
    return outputs


def _write_whole(path, data):
    """Writes the file whole or not at all: a temporary file beside it, then a rename."""
    tmp = f"{path}.{os.getpid()}.tmp"
    try:
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def convert_file(path, output, fmt="svg", options=None):
    """Converts one file to one output file and returns its summary (never raises for
    what concerns the file)."""
    t0 = time.perf_counter()
    name = os.fspath(path) if isinstance(path, (str, os.PathLike)) else "-"
    summary = {"file": name, "output": os.fspath(output)}
    warnings = []
    try:
        conversion = emfilter.convert(path, fmt, **(options or {}))
        warnings = conversion.warnings
        data = conversion.output.encode("utf-8") if fmt == "svg" else conversion.output
        try:
            _write_whole(output, data)
        except OSError as e:
            status, code, message = "unwritten", 1, f"{output} could not be written: {e.strerror or e}"
        else:
            status, code, message = conversion.status, conversion.exit_status, ""
    except emfilter.EmfilterError as e:
        warnings = e.warnings
        status, code, message = e.status, e.exit_status, e.message
    summary.update(status=status, exit=code)
    summary["warnings"] = [{"text": w.text, "offset": -1 if w.offset is None else w.offset} for w in warnings]
    if message:
        summary["message"] = message
    summary["ms"] = round((time.perf_counter() - t0) * 1000, 2)
    return summary

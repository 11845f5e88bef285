"""python -m emfilter: the emfilter tool's conversions, through the Python package.

    python -m emfilter convert IN.emf -o OUT.png --width 400
    python -m emfilter svg a.emf b.emf folder/ -o outdir --json
"""

import argparse
import concurrent.futures
import json
import os
import sys

import emfilter
from emfilter import batch

EXIT_USAGE = 2


def _parser():
    p = argparse.ArgumentParser(
        prog="python -m emfilter",
        description="Converts EMF pictures to SVG, PNG or PDF. One file goes to OUT, or to standard output "
        "without -o ('-' reads standard input); several files, or a folder (its *.emf and *.emz files), "
        "go to OUTDIR/NAME.EXT with one summary line per file.",
        epilog="exit status (of a batch: the highest of its files): 0 converted without error reports; "
        "1 the filter reported errors (what came before them is drawn), or the output could not be "
        "written; 2 usage error; 3 the file is not an EMF file; 4 the file cannot be read",
    )
    p.add_argument("--version", action="version", version=f"emfilter {emfilter.__version__} "
                   f"(libemfrender {emfilter.library_version()})")
    p.add_argument("command", choices=("convert", "svg", "png", "pdf"),
                   help="convert takes the format from OUT's extension or --format")
    p.add_argument("inputs", nargs="+", metavar="FILE")
    p.add_argument("-o", "--output", metavar="PATH", help="the output file (one input) or folder")
    p.add_argument("--format", choices=emfilter.FORMATS, help="the output format (convert)")
    p.add_argument("--width", type=int, metavar="N", help="PNG width in pixels (1 to 16384)")
    p.add_argument("--height", type=int, metavar="N", help="PNG height in pixels (1 to 16384)")
    p.add_argument("--dpi", type=float, metavar="N", help="PNG pixels per inch of the frame's physical size")
    p.add_argument("--background", metavar="COLOUR", help="PNG background: #rrggbb[aa] or transparent")
    p.add_argument("--aliased", action="store_true", help="PNG: hard pixel edges instead of anti-aliasing")
    p.add_argument("--gdi-fallback", action="store_true",
                   help="draw a file that carries EMF+ records from its GDI records instead")
    p.add_argument("-j", "--jobs", type=int, metavar="N", default=os.cpu_count() or 1,
                   help="conversions at once in a batch")
    p.add_argument("--json", action="store_true", help="summaries as JSON Lines")
    p.add_argument("-q", "--quiet", action="store_true", help="no summary lines")
    return p


def _fail(message):
    print(f"emfilter: {message}", file=sys.stderr)
    return EXIT_USAGE


def _format_of(args):
    ext = os.path.splitext(args.output or "")[1].lower().lstrip(".")
    if args.command != "convert":
        if ext in emfilter.FORMATS and ext != args.command and not os.path.isdir(args.output):
            raise emfilter.UsageError(f"{args.output} names a .{ext} file, not {args.command.upper()}: "
                                      f"use 'convert' or a .{args.command} output")
        return args.command
    if args.format:
        return args.format
    if ext in emfilter.FORMATS:
        return ext
    raise emfilter.UsageError("convert needs --format or an output ending in .svg, .png or .pdf")


def _expand(inputs):
    files = []
    for item in inputs:
        if item != "-" and os.path.isdir(item):
            found = sorted(os.path.join(item, n) for n in os.listdir(item)
                           if os.path.splitext(n)[1].lower() in (".emf", ".emz")
                           and os.path.isfile(os.path.join(item, n)))
            if not found:
                raise emfilter.UsageError(f"{item} holds no .emf or .emz file")
            files.extend(found)
        else:
            files.append(item)
    return files


def _line(summary, as_json):
    if as_json:
        return json.dumps(summary, ensure_ascii=False, separators=(",", ":"))
    n = len(summary["warnings"])
    line = (f"{summary['status']} {summary['file']} -> {summary['output']} "
            f"({n} warning{'' if n == 1 else 's'}, {summary['ms']:.1f} ms)")
    if summary.get("message"):
        line += ": " + summary["message"]
    return "\n".join([line] + [f"  warning: {w['text']}" for w in summary["warnings"]])


def main(argv=None):
    args = _parser().parse_args(argv)
    options = {k: getattr(args, k) for k in ("width", "height", "dpi", "background") if getattr(args, k) is not None}
    try:
        fmt = _format_of(args)
        if fmt == "png":
            emfilter._options(options.get("width"), options.get("height"), options.get("dpi"),
                              options.get("background"), False)
            options["aliased"] = args.aliased
        elif options:
            raise emfilter.UsageError(f"--{next(iter(options))} concerns PNG only")
        if args.gdi_fallback:
            options["gdi_fallback"] = True
        if not 1 <= args.jobs <= 1024:
            raise emfilter.UsageError("--jobs needs a number from 1 to 1024")
        files = _expand(args.inputs)
        several = len(files) > 1 or len(files) != len(args.inputs)
        if several and (not args.output or args.output == "-"):
            raise emfilter.UsageError("several files or a folder need an output folder (-o OUTDIR)")
        if several and os.path.splitext(args.output)[1].lower().lstrip(".") in emfilter.FORMATS \
                and not os.path.isdir(args.output):
            raise emfilter.UsageError(f"several inputs cannot all go to the one file {args.output}")
        outputs = batch.output_paths(files, args.output, fmt) if several else None
    except emfilter.UsageError as e:
        return _fail(e.message)

    if not several:
        return _single(files[0], args, fmt, options)
    os.makedirs(args.output, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        summaries = list(pool.map(lambda io: batch.convert_file(io[0], io[1], fmt, options), zip(files, outputs)))
    # As the tool: a batch's summaries on standard output.
    for s in summaries:
        if args.json or not args.quiet:
            print(_line(s, args.json))
    return max(s["exit"] for s in summaries)


def _single(path, args, fmt, options):
    out = "" if args.output in (None, "-") else args.output
    if out:
        summary = batch.convert_file(path if path != "-" else sys.stdin.buffer, out, fmt, options)
        summary["file"] = path
    else:
        import time

        t0 = time.perf_counter()
        summary = {"file": path, "output": "-"}
        try:
            c = emfilter.convert(sys.stdin.buffer if path == "-" else path, fmt, **options)
            data = c.output.encode("utf-8") if fmt == "svg" else c.output
            sys.stdout.buffer.write(data)
            sys.stdout.buffer.flush()
            summary.update(status=c.status, exit=c.exit_status, warnings=c.warnings)
        except emfilter.EmfilterError as e:
            summary.update(status=e.status, exit=e.exit_status, warnings=e.warnings, message=e.message)
        summary["warnings"] = [{"text": w.text, "offset": -1 if w.offset is None else w.offset}
                               for w in summary["warnings"]]
        summary["ms"] = round((time.perf_counter() - t0) * 1000, 2)
    if args.json:
        print(_line(summary, True), file=sys.stderr)
    else:
        if summary.get("message"):
            print(f"emfilter: {summary['message']}", file=sys.stderr)
        if not args.quiet:
            for w in summary["warnings"]:
                print(f"emfilter: warning: {w['text']}", file=sys.stderr)
    return summary["exit"]


if __name__ == "__main__":
    sys.exit(main())

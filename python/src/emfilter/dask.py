"""Batch conversion on a Dask cluster (dask.distributed), one task per file.

    import emfilter.dask
    from distributed import Client
    client = Client("tcp://scheduler:8786")          # or None: the current client
    summaries = emfilter.dask.convert(paths, "/shared/out", format="png",
                                      client=client, width=1200)

Every worker needs the emfilter package and a view of the inputs and of out_dir at the
same paths (a shared file system). The summaries come back in the order of paths, as the
emfilter tool's --json gives them.
"""

import os

from distributed import Client, LocalCluster, get_client

import emfilter
from emfilter import batch


def convert(paths, out_dir, format="svg", client=None, **options):
    """Converts each file of paths into out_dir/NAME.FORMAT on the cluster of client (the
    current client when None, else a temporary local cluster) and returns the list of
    per-file summaries. options are those of emfilter.convert (width, height, dpi,
    background, aliased, gdi_fallback). Raises UsageError, before any task, for an unknown format or
    option, a size refused, or two inputs that would write the same output."""
    fmt = str(format).lower()
    paths = [os.path.abspath(os.fspath(p)) for p in paths]
    outputs = batch.output_paths(paths, os.path.abspath(os.fspath(out_dir)), fmt)
    unknown = sorted(set(options) - {"width", "height", "dpi", "background", "aliased", "gdi_fallback"})
    if unknown:
        raise emfilter.UsageError(
            f"unknown option {unknown[0]!r} (width, height, dpi, background, aliased, gdi_fallback)")
    emfilter._options(options.get("width"), options.get("height"), options.get("dpi"),
                      options.get("background"), False)
    os.makedirs(out_dir, exist_ok=True)
    own = None
    if client is None:
        try:
            client = get_client()
        except ValueError:
            own = Client(LocalCluster(processes=True, dashboard_address=None))
            client = own
    try:
        # pure=False: a file converted twice is converted twice (it may have changed).
        futures = [
            client.submit(batch.convert_file, path, out, fmt, options, pure=False)
            for path, out in zip(paths, outputs)
        ]
        return client.gather(futures)
    finally:
        if own is not None:
            cluster = own.cluster
            own.close()
            cluster.close()

"""emfilter.dask.convert on a local cluster of two worker processes: one task per file,
the tool's summaries and bytes."""

import json
import os
import shutil
import subprocess

import pytest

distributed = pytest.importorskip("distributed")

import emfilter  # noqa: E402
import emfilter.dask  # noqa: E402
from emf_builder import damaged, red_box  # noqa: E402


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    c = distributed.Client(cluster)
    yield c
    c.close()
    cluster.close()


def inputs(tmp_path, corpus_dir):
    if corpus_dir:
        files = sorted(os.path.join(corpus_dir, n) for n in os.listdir(corpus_dir) if n.endswith(".emf"))
        return files[:24]
    folder = tmp_path / "in"
    folder.mkdir()
    for name, data in (("a.emf", red_box()), ("b.emf", damaged()), ("c.emf", b"\0" * 64)):
        (folder / name).write_bytes(data)
    return [str(folder / n) for n in ("a.emf", "b.emf", "c.emf")]


def _corpus_dir():
    base = os.environ.get("EMF_CORPUS_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "corpus")
    d = os.path.abspath(os.path.join(base, "real"))
    return d if os.path.isdir(d) else None


def test_files_convert_on_two_workers_as_the_tool_converts_them(tmp_path, client):
    assert len(client.scheduler_info()["workers"]) == 2
    paths = inputs(tmp_path, _corpus_dir())
    before = client.run(lambda dask_worker: dask_worker.executed_count)
    got = emfilter.dask.convert(paths, tmp_path / "out", format="png", client=client, width=200)
    after = client.run(lambda dask_worker: dask_worker.executed_count)
    assert [s["file"] for s in got] == paths
    tasks = [after[w] - before[w] for w in after]
    assert sum(tasks) == len(paths) and all(n > 0 for n in tasks), tasks
    tool = os.environ.get("EMFILTER_TOOL") or shutil.which("emfilter")
    if not tool:
        pytest.skip("no emfilter tool to compare with")
    r = subprocess.run([tool, "png", "--json", "--width", "200", *paths, "-o", str(tmp_path / "tool")],
                       capture_output=True)
    theirs = [json.loads(line) for line in (r.stdout + r.stderr).decode().splitlines() if line.startswith("{")]
    for mine, want in zip(got, theirs, strict=True):
        assert {k: v for k, v in mine.items() if k not in ("ms", "output")} == \
               {k: v for k, v in want.items() if k not in ("ms", "output")}
        if want["status"] in ("ok", "damaged"):
            with open(mine["output"], "rb") as a, open(want["output"], "rb") as b:
                assert a.read() == b.read(), mine["file"]


def test_refuses_before_any_task(tmp_path, client):
    with pytest.raises(emfilter.UsageError, match="would both write"):
        emfilter.dask.convert([tmp_path / "a" / "x.emf", tmp_path / "b" / "x.emf"], tmp_path / "out", client=client)
    for options, words in ((dict(format="gif"), "unknown format"), (dict(widht=3), "unknown option 'widht'"),
                           (dict(format="png", dpi=1e5), "dpi needs a number")):
        with pytest.raises(emfilter.UsageError, match=words):
            emfilter.dask.convert([tmp_path / "x.emf"], tmp_path / "out", client=client, **options)
    assert not (tmp_path / "out").exists()

"""Conversions on threads: the GIL is released while the library works, and the bytes do
not depend on the threads."""

import concurrent.futures
import sys
import threading
import time

import emfilter
from emfilter import _native
from emf_builder import red_box


def test_gil_is_released_during_a_conversion(monkeypatch):
    # The worker announces the library call and enters it; the main thread wakes and needs
    # the GIL to note the time. It gets it during the call only if the call left it; held,
    # it would get it only once the call returned.
    real = _native.lib.emfrender_render
    calling = threading.Event()
    times = {}

    def announced(*args):
        times["called"] = time.monotonic()
        calling.set()
        code = real(*args)
        times["returned"] = time.monotonic()
        return code

    monkeypatch.setattr(_native.lib, "emfrender_render", announced)
    data = red_box()
    t = threading.Thread(target=lambda: emfilter.to_png(data, width=6000, height=6000))
    old = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        t.start()
        calling.wait()
        seen = time.monotonic()
        t.join()
    finally:
        sys.setswitchinterval(old)
    call = times["returned"] - times["called"]
    assert seen - times["called"] < call / 2, (seen - times["called"], call)


def test_threads_give_the_same_bytes(sample):
    want = {"svg": emfilter.to_svg(sample).encode(), "png": emfilter.to_png(sample, width=300)}
    jobs = [("svg" if i % 2 else "png") for i in range(24)]

    def one(fmt):
        c = emfilter.convert(sample, fmt, **({"width": 300} if fmt == "png" else {}))
        return c.output.encode() if fmt == "svg" else c.output

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        got = list(pool.map(one, jobs))
    assert all(g == want[f] for g, f in zip(got, jobs))

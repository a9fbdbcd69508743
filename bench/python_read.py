#!/usr/bin/env python3
"""armplot.read against numpy's fastest text reading of the same numbers.

Writes a file without keyword with armplot-gen (all its tokens are
numbers), then times, best of five, np.fromstring(text, sep=" ") on the
text already in memory and armplot.read(path) from the file in the page
cache, and checks that both give the same doubles.

Use: bench/python_read.py BUILDDIR [RECORDS]  (run it with /usr/bin/python3)
"""
import os
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
records = int(sys.argv[2]) if len(sys.argv) > 2 else 300000
sys.path.insert(0, os.path.join(build, "python"))
import numpy as np  # noqa: E402

import armplot  # noqa: E402

path = os.path.join(tempfile.mkdtemp(), "plain.dat")
subprocess.run([os.path.join(build, "armplot-gen"), "--mode", "plain", "--links", "6", "--records",
                str(records), "--output", path], check=True)
with open(path) as f:
    text = f.read()


def best(f, n=5):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        r = f()
        times.append(time.perf_counter() - t)
    return min(times), r


tn, flat = best(lambda: np.fromstring(text, sep=" "))
ta, t = best(lambda: armplot.read(path))
# The same numbers: head, start configuration, then the records.
n = t.points
head = 4 + (n - 1) + 2 * n
recs = flat[head:].reshape(len(t.cost), 3 * n)
same = (np.array_equal(recs[:, :2 * n].reshape(-1, n, 2), t.positions)
        and np.array_equal(recs[:, 2 * n:3 * n - 1], t.angles) and np.array_equal(recs[:, -1], t.cost))
print("%d MB, %d numbers, threads %s: np.fromstring %.3f s, armplot.read %.3f s, %.1f times as fast, "
      "same doubles: %s" % (len(text) >> 20, flat.size, os.environ.get("ARMPLOT_THREADS", "all"), tn, ta,
                            tn / ta, same))

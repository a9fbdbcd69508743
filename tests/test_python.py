#!/usr/bin/env python3
"""The Python package armplot, from the build folder.

read() against the viewer's reader (tests/support/readdump) bit for bit on
every example, every clean fixture and generated files of every form;
against the checker on the bad-input fixtures (FormatError with its first
finding, and for every file with a structural fault); Writer with the
checker and with read(), each record in the file when record() returns,
its refusals; and a Python optimiser writing slowly while armplot1
--follow watches, whose picture must be the complete file's.

Use: tests/test_python.py BUILDDIR
"""
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))
SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(BUILD, "python"))

import numpy as np  # noqa: E402

import armplot  # noqa: E402

FORMS = ["plain", "obstacle", "periodic", "convergence", "distance"]


def bits(v):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", v))[0]


def dump(path):
    """The values of the viewer's reader, as readdump prints them."""
    out = subprocess.run([os.path.join(BUILD, "tests", "readdump"), path], capture_output=True,
                         text=True, check=True).stdout
    return out.splitlines()


def pydump(t):
    """The same lines from what read() gave."""
    mode = {"plain": (0, 0), "obstacle": (1, 0), "periodic": (2, 0), "convergence": (3, 0),
            "distance": (3, 1)}[t.form]
    lines = ["head %d %d %d %d %d" % (mode[0], mode[1], t.points, len(t.obstacle), t.tjmp),
             "dt " + bits(t.dt), "tmax " + bits(t.tmax)]
    for x, y, joined in t.obstacle:
        lines += ["hx " + bits(x), "hy " + bits(y), "verb %d" % joined]
    lines += ["sa " + bits(a) for a in t.start_angles]
    for x, y in t.start_points:
        lines += ["sx " + bits(x), "sy " + bits(y)]
    for k in range(len(t.cost)):
        for x, y in t.positions[k]:
            lines += ["x " + bits(x), "y " + bits(y)]
        lines += ["a " + bits(a) for a in t.angles[k]]
        lines.append("c " + bits(t.cost[k]))
        if t.measure is not None:
            lines.append("m " + bits(t.measure[k]))
    return lines


def text(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def run(*args, **kw):
    return subprocess.run([os.path.join(BUILD, args[0])] + list(args[1:]), capture_output=True,
                          text=True, **kw)


def fixtures():
    top = os.path.join(SRC, "tests", "data", "check")
    for base in (top, os.path.join(top, "cause")):
        for name in sorted(os.listdir(base)):
            if name.endswith(".dat"):
                yield os.path.join(base, name)


class Reader(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def generated(self):
        for i, form in enumerate(FORMS):
            path = os.path.join(self.dir, form + ".dat")
            subprocess.run([os.path.join(BUILD, "armplot-gen"), "--mode", form, "--links", str(1 + 3 * i),
                            "--records", "3000", "--seed", str(i + 1), "--output", path], check=True)
            yield path

    def test_same_doubles_as_the_viewer(self):
        examples = [os.path.join(SRC, "examples", n) for n in sorted(os.listdir(os.path.join(SRC, "examples")))]
        paths = examples + list(self.generated()) + list(fixtures())
        compared = 0
        for path in paths:
            with self.subTest(path=path):
                try:
                    t = armplot.read(path)
                except armplot.FormatError:
                    continue  # the bad-input test below
                self.assertEqual(pydump(t), dump(path))
                self.assertEqual(t.positions.shape, (len(t.cost), t.points, 2))
                self.assertEqual(t.angles.shape, (len(t.cost), t.points - 1))
                step = t.tjmp * t.dt
                expect = 0.0
                for k, v in enumerate(t.time):  # summed up record by record, as the viewer does
                    self.assertEqual(bits(v), bits(expect))
                    expect = expect + step
                compared += 1
        self.assertGreater(compared, 25)

    def test_bad_input_raises_the_checkers_first_finding(self):
        must = {"broken_record", "ctrlz_data", "decimal_comma", "extra_token", "header_short",
                "header_unreadable", "keyword_typo", "letters", "measure_missing", "negative_obstacles",
                "no_points", "obstacle_short", "start_short", "tjmp_zero", "tmax_zero",
                "too_many_obstacles", "too_many_points", "number_missing", "number_too_many"}
        raised = set()
        for path in fixtures():
            with self.subTest(path=path):
                check = run("armplot-check", path)
                try:
                    armplot.read(path)
                except armplot.FormatError as e:
                    raised.add(os.path.basename(path)[:-4])
                    self.assertNotEqual(check.returncode, 0)
                    self.assertEqual(str(e), check.stdout.splitlines()[0])
                    self.assertIsInstance(e, ValueError)
        self.assertEqual(must - raised, set())
        with self.assertRaises(FileNotFoundError):
            armplot.read(os.path.join(self.dir, "nie.dat"))
        with self.assertRaises(armplot.FormatError) as e:
            armplot.read(self.dir)  # a folder
        self.assertEqual(str(e.exception), run("armplot-check", self.dir).stdout.splitlines()[0])


def arm(angles):
    x = y = phi = 0.0
    points = [(0.0, 0.0)]
    for a in angles:
        phi += a
        x, y = x + np.cos(phi), y + np.sin(phi)
        points.append((x, y))
    return points


SQUARE = [(1.2, 1.2, True), (1.6, 1.2, True), (1.6, 1.6, True), (1.2, 1.6, True)]


def optimiser(path, form, records, pause=0.0, written=None):
    """A small optimiser loop: three links, the cost falling."""
    angles = np.array([0.1, 0.2, -0.1])
    with armplot.Writer(path, form=form, tjmp=2, dt=0.01, tmax=records * 0.02,
                        obstacle=[] if form == "plain" else SQUARE,
                        start_angles=angles, start_points=arm(angles)) as w:
        for k in range(records):
            angles = angles + np.array([0.01, -0.013, 0.007])
            measure = 0.3 / (k + 1) if form in ("convergence", "distance") else None
            w.record(points=np.array(arm(angles)), angles=angles, cost=0.9 - 0.8 * k / records,
                     measure=measure)
            if written is not None:
                written.append(os.path.getsize(path))
            time.sleep(pause)


class Writer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def test_every_form_is_clean_and_reads_back(self):
        for form in FORMS:
            with self.subTest(form=form):
                path = os.path.join(self.dir, form + ".dat")
                written = []
                optimiser(path, form, 40, written=written)
                # Each record was in the file when record() returned.
                self.assertTrue(all(b > a for a, b in zip(written, written[1:])))
                check = run("armplot-check", path)
                self.assertEqual(check.returncode, 0, check.stdout)
                self.assertIn("40 Datensätze", check.stdout)
                t = armplot.read(path)
                self.assertEqual((t.form, t.points, t.tjmp), (form, 4, 2))
                self.assertEqual(t.positions.shape, (40, 4, 2))
                self.assertEqual(t.measure is None, form not in ("convergence", "distance"))
                self.assertEqual(pydump(t), dump(path))

    def test_refusals_and_the_context(self):
        path = os.path.join(self.dir, "r.dat")
        start = dict(start_angles=[0.0], start_points=[(0, 0), (1, 0)])
        with self.assertRaisesRegex(armplot.Error, "51 Punkte"):
            armplot.Writer(path, points=51, dt=0.1, tmax=1, **start)
        with self.assertRaisesRegex(armplot.Error, "tjmp"):
            armplot.Writer(path, tjmp=0, dt=0.1, tmax=1, **start)
        with self.assertRaisesRegex(ValueError, "form"):
            armplot.Writer(path, form="hindernis", dt=0.1, tmax=1, **start)
        with armplot.Writer(path, form="distance", dt=0.1, tmax=1, **start) as w:
            with self.assertRaisesRegex(armplot.Error, "Maß fehlt"):
                w.record(points=[(0, 0), (1, 0)], angles=[0.0], cost=1)
            with self.assertRaisesRegex(armplot.Error, "nicht endlich"):
                w.record(points=[(0, 0), (1, float("nan"))], angles=[0.0], cost=1, measure=0.1)
            w.record(points=[(0, 0), (0, 1)], angles=[1.5], cost=0.5, measure=0.25)
            self.assertEqual(w.records, 1)
        self.assertEqual(text(path), "mit_H._und_Distanz\n0\n2 1 0.1 1\n0\n0 0 1 0\n0 0 0 1 1.5 0.5 0.25\n")
        with self.assertRaisesRegex(armplot.Error, "geschlossen"):
            w.record(points=[(0, 0), (0, 1)], angles=[1.5], cost=0.5, measure=0.25)
        with self.assertRaises(armplot.Error):
            armplot.Writer(os.path.join(self.dir, "no", "such.dat"), dt=0.1, tmax=1, **start)


class Follow(unittest.TestCase):
    def test_a_python_optimiser_watched_while_it_writes(self):
        d = tempfile.mkdtemp()
        path = os.path.join(d, "lauf.dat")
        env = dict(os.environ, ARMPLOT_SCREEN="headless", ARMPLOT_KEYS="x q@300 x",
                   ARMPLOT_SNAPSHOT=os.path.join(d, "live.bmp"))
        viewer = subprocess.Popen([os.path.join(BUILD, "armplot1"), "--follow", path], env=env)
        time.sleep(0.2)  # the viewer waits for the file that is not there yet
        optimiser(path, "obstacle", 60, pause=0.01)
        self.assertEqual(viewer.wait(timeout=60), 0)
        os.mkdir(os.path.join(d, "done"))
        os.link(path, os.path.join(d, "done", "lauf.dat"))
        env["ARMPLOT_KEYS"] = "x"
        env["ARMPLOT_SNAPSHOT"] = os.path.join(d, "done.bmp")
        subprocess.run([os.path.join(BUILD, "armplot1"), os.path.join(d, "done", "lauf.dat")], env=env, check=True)
        self.assertEqual(text(os.path.join(d, "live.bmp"), "rb"), text(os.path.join(d, "done.bmp"), "rb"))


if __name__ == "__main__":
    unittest.main(verbosity=1)

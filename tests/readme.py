#!/usr/bin/env python3
"""Runs the examples of the README as they are written, so that the guide
cannot go stale. A fenced block is taken when the line before it is one of

    <!-- test: file NAME -->   the block is written to the file NAME
    <!-- test: run -->         the block runs with bash (-e, -u, pipefail)
    <!-- test: run python -->  the same where the build folder has the Python
                               package (not in a sanitizer build); elsewhere
                               it and its output block are left out
    <!-- test: output -->      the block is what the last run block printed
                               (standard output and standard error)

in the order they stand, in a temporary folder in which build/ is the
build folder and examples/ the examples of the source tree; HOME is a
folder of its own there, and no display is set.

Use: tests/readme.py BUILDDIR [--update]
--update writes what the commands print now into the output blocks of the
README instead of comparing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
readme = os.path.join(here, "README.md")
marker = re.compile(r"^<!-- test: (file (\S+)|run python|run|output) -->$")


def blocks(lines):
    """(kind, name, first line, last line) of each marked fenced block."""
    i = 0
    while i < len(lines):
        m = marker.match(lines[i].rstrip("\n"))
        if not m:
            i += 1
            continue
        start = i + 1
        if start >= len(lines) or not lines[start].startswith("```"):
            sys.exit(f"README.md:{i + 1}: marked but no fenced block follows")
        end = start + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        kind = "file" if m.group(1).startswith("file") else m.group(1)
        yield kind, m.group(2), start + 1, end
        i = end + 1


def main():
    build = os.path.abspath(sys.argv[1])
    update = "--update" in sys.argv[2:]
    lines = open(readme, encoding="utf-8").readlines()
    work = tempfile.mkdtemp(prefix="armplot-readme-")
    env = dict(os.environ)
    for v in ("DISPLAY", "WAYLAND_DISPLAY", "ARMPLOT_SCREEN", "ARMPLOT_KEYS",
              "ARMPLOT_SNAPSHOT", "ARMPLOT_RECORD"):
        env.pop(v, None)
    env["HOME"] = os.path.join(work, "home")
    os.mkdir(env["HOME"])
    os.symlink(build, os.path.join(work, "build"))
    os.symlink(os.path.join(here, "examples"), os.path.join(work, "examples"))
    failures, runs, last = 0, 0, None
    python = os.path.isdir(os.path.join(build, "python", "armplot"))
    leftout = False  # the output block of a run block left out
    replace = []
    try:
        for kind, name, first, end in blocks(lines):
            text = "".join(lines[first:end])
            if kind == "file":
                path = os.path.join(work, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            elif kind == "run python" and not python:
                leftout = True
            elif kind in ("run", "run python"):
                leftout = False
                runs += 1
                p = subprocess.run(["bash", "-euo", "pipefail", "-c", text], cwd=work, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=240)
                out = p.stdout.decode("utf-8", "replace")
                if out and not out.endswith("\n"):
                    out += "\n"
                last = (first, out)
                if p.returncode != 0:
                    failures += 1
                    print(f"README.md:{first}: exit status {p.returncode}\n{text}{last[1]}")
            elif leftout:
                leftout = False
            else:
                if last is None:
                    sys.exit(f"README.md:{first}: output block before any run block")
                if update:
                    replace.append((first, end, last[1]))
                elif text != last[1]:
                    failures += 1
                    print(f"README.md:{first}: the commands at line {last[0]} print\n{last[1]}"
                          f"and not\n{text}")
    finally:
        shutil.rmtree(work)
    if update:
        for first, end, out in reversed(replace):
            lines[first:end] = [out]
        open(readme, "w", encoding="utf-8").write("".join(lines))
        print(f"{len(replace)} output blocks written")
    if runs == 0:
        sys.exit("no run block in README.md")
    print(f"{runs} command blocks of the README run, {failures} failed")
    sys.exit(1 if failures else 0)


main()

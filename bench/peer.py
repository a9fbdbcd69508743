#!/usr/bin/python3
"""The peer of the viewer: what a user would write instead of it.

peer.py FILE OUT.png reads a trajectory record file with numpy and draws the
final picture content with matplotlib into a 1024 x 768 PNG: the plot strip
with the cost, the measure (mode-3 files) and every joint angle against
time, and the workspace with the obstacle outline, the start configuration,
the tip path and the last arm. It prints the records it read.
"""
import re
import sys

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

KEYWORDS = {
    "mit_Hindernis": (1, 0),
    "periodisch_mit_Hindernis": (2, 0),
    "mit_H._und_Konvergenz-v": (3, 0),
    "mit_H._und_Distanz": (3, 1),
}


HEADBYTES = 1 << 16  # more than any head: at most 307 numbers


def numbers(tokens):
    return np.array(tokens, dtype=float)


def read(path):
    """The head token by token; the records with np.loadtxt when every line
    holds one record, as written files have it, else token by token."""
    with open(path, "r", encoding="latin-1") as f:
        text = f.read(HEADBYTES)
    first = text.split(None, 6)
    hflag, dflag = KEYWORDS.get(first[0], (0, 0))
    pos = 2 if hflag else 0
    hind = int(first[1]) if hflag else 0
    anz, tjmp = int(first[pos]), int(first[pos + 1])
    dt, tmax = float(first[pos + 2]), float(first[pos + 3])
    headcount = pos + 4 + 3 * hind + (anz - 1) + 2 * anz
    head = text[:re.match(r"\s*(?:\S+(?:\s+|$)){%d}" % headcount, text).end()]
    tokens = head.split()
    body = tokens[pos + 4:]
    hindp = numbers(body[:3 * hind]).reshape(hind, 3)
    startarm = numbers(body[3 * hind + anz - 1:]).reshape(anz, 2)
    reclen = 2 * anz + (anz - 1) + 1 + (1 if hflag == 3 else 0)
    rec = None
    if head.rstrip(" \t\r\f\v").endswith("\n"):
        try:
            rec = np.loadtxt(path, skiprows=head.count("\n"), ndmin=2)
            if rec.shape[1] != reclen:
                rec = None
        except ValueError:
            rec = None
    if rec is None:
        with open(path, "r", encoding="latin-1") as f:
            rest = f.read().split(None, headcount)
        values = np.fromstring(rest[headcount], sep=" ") if len(rest) > headcount else np.zeros(0)
        nrec = len(values) // reclen
        rec = values[:nrec * reclen].reshape(nrec, reclen)
    return dict(hflag=hflag, dflag=dflag, anz=anz, tjmp=tjmp, dt=dt, tmax=tmax,
                hindp=hindp, startarm=startarm, rec=rec)


def draw(d, out):
    anz, rec = d["anz"], d["rec"]
    t = np.arange(len(rec)) * d["tjmp"] * d["dt"]
    arms = rec[:, :2 * anz].reshape(len(rec), anz, 2)
    winkel = rec[:, 2 * anz:3 * anz - 1]
    kosten = rec[:, 3 * anz - 1]

    fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
    strip = fig.add_axes([0.06, 0.70, 0.92, 0.27])
    strip.plot(t, kosten, color="red", lw=0.8, label="U")
    if d["hflag"] == 3:
        m = rec[:, 3 * anz]
        if d["dflag"]:
            strip.plot(t, np.log(np.maximum(m, 1e-12)), color="magenta", lw=0.8, label="lnD")
        else:
            strip.plot(t, m, color="magenta", lw=0.8, label="Konvergenz")
    for j in range(anz - 1):
        strip.plot(t, winkel[:, j], lw=0.6, label=str(j + 1))
    strip.set_xlim(0, d["tmax"])
    strip.legend(loc="upper right", ncol=8, fontsize=6)

    work = fig.add_axes([0.06, 0.05, 0.92, 0.60])
    work.set_aspect("equal")
    if len(d["hindp"]):
        h = d["hindp"]
        ring = np.vstack([h[:, :2], h[:1, :2]])
        for i in range(len(h)):
            if h[i, 2] != 0:
                work.plot(ring[i:i + 2, 0], ring[i:i + 2, 1], color="green", lw=1)
    work.plot(d["startarm"][:, 0], d["startarm"][:, 1], color="cyan", lw=1)
    if len(rec):
        work.plot(arms[:, -1, 0], arms[:, -1, 1], color="yellow", lw=0.8)
        work.plot(arms[-1, :, 0], arms[-1, :, 1], color="black", lw=1.2, marker=".")
    fig.savefig(out, dpi=100)
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: peer.py FILE OUT.png")
    d = read(sys.argv[1])
    draw(d, sys.argv[2])
    print(f"peer records {len(d['rec'])}")


if __name__ == "__main__":
    main()

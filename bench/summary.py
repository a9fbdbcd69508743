#!/usr/bin/python3
"""Turns the raw figures of bench/run.sh into the result tables (Markdown on
standard output): reading, whole-process playback, the drawing-heavy file,
memory, micro-benchmarks and start-up, each ratio taken between runs of the
same bench/run.sh call, and a check of every target.

summary.py OUTDIR  (OUTDIR holds raw.tsv, micro.json, startup.tsv, machine.txt)
"""
import json
import os
import statistics
import sys


def parse_raw(path):
    runs = {}
    with open(path) as f:
        for line in f:
            name, ns, rss, cpu, last = line.rstrip("\n").split("\t", 4)
            runs.setdefault(name, []).append((int(ns) / 1e9, int(rss), last, float(cpu)))
    return runs


def fields(last):
    """key value pairs of a reader's summary line."""
    words = last.split()
    return {words[i]: words[i + 1] for i in range(1, len(words) - 1, 2)}


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def has(self, name):
        return name in self.runs

    def wall(self, name):
        return statistics.median(r[0] for r in self.runs[name])

    def cpu(self, name):
        return statistics.median(r[3] for r in self.runs[name])

    def rss(self, name):
        return max(r[1] for r in self.runs[name])

    def n(self, name):
        return len(self.runs[name])

    def reader(self, name):
        return fields(self.runs[name][-1][2])

    def ownclock(self, name):
        """median of the seconds a reader reports itself (open to last record)."""
        return statistics.median(float(fields(r[2])["seconds"]) for r in self.runs[name])


def fmt_s(x):
    return f"{x:.3f}" if x < 10 else f"{x:.1f}"


def main():
    out = sys.argv[1]
    fig = Figures(parse_raw(os.path.join(out, "raw.tsv")))
    sizes = [s for s in ("1MB", "100MB", "1GB") if fig.has(f"play/{s}")]
    targets = []

    print("# Benchmark results\n")
    with open(os.path.join(out, "machine.txt")) as f:
        for line in f:
            print(f"- {line.strip()}")
    print("\nWall times are medians over the runs shown (n); the programs of one")
    print("size ran alternately. Files: armplot-gen --mode distance --links 9")
    print("(records of 10 points), --every 1 --seed 1.\n")

    print("## Reading the whole file (viewer's reader vs. fscanf reference)\n")
    print("One thread: `ARMPLOT_THREADS=1`; number by number: `armplot-readall --pernumber`, every")
    print("number read with scanreal as the reader did before its scanners; all cores: the")
    print("threads of machine.txt.\n")
    before = fig.has("before/1MB")
    if before:
        print("Before: the reader of the revision in machine.txt, built with this one's checksum.\n")
    print("| file | records | fscanf s | before s | number by number s | one thread s | all cores s | one thread / fscanf | one thread / before | one thread / number by number | all cores / fscanf | one thread MB/s | all cores MB/s | same values | n |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|")
    for s in sizes:
        b = fig.reader(f"fscanf/{s}")
        mb = int(b["bytes"]) / 1e6
        tf, tn = fig.wall(f"fscanf/{s}"), fig.wall(f"readnum/{s}")
        t1, ta = fig.wall(f"readall1/{s}"), fig.wall(f"readall/{s}")
        kinds = ("readnum", "readall1", "readall") + (("before",) if before else ())
        same = all(fig.reader(f"{k}/{s}")["checksum"] == b["checksum"] and
                   fig.reader(f"{k}/{s}")["records"] == b["records"] for k in kinds)
        tb = fig.wall(f"before/{s}") if before else None
        tbs, rb = (fmt_s(tb), f"{tb / t1:.2f}") if before else ("–", "–")
        print(f"| {s} | {b['records']} | {fmt_s(tf)} | {tbs} | {fmt_s(tn)} | {fmt_s(t1)} | {fmt_s(ta)} | {tf / t1:.1f} | {rb} | {tn / t1:.2f} | {tf / ta:.1f} | {mb / t1:.0f} | {mb / ta:.0f} | {'yes' if same else 'NO'} | {fig.n(f'readall/{s}')} |")
        if s == "100MB":
            targets.append((f"reader on one thread >= 12x fscanf (100 MB, 10 points): {tf / t1:.1f}x", tf / t1 >= 12))
            if before:
                own = fig.ownclock(f"before/{s}") / fig.ownclock(f"readall1/{s}")
                targets.append((f"reader on one thread >= 2x the reader before (100 MB): {tb / t1:.2f}x "
                                f"(whole process; {own:.2f}x by the readers' own clocks)", tb / t1 >= 2))
            targets.append((f"reader on one thread against reading number by number (100 MB): {tn / t1:.2f}x", True))
            targets.append((f"same values from every reader: {'yes' if same else 'NO'}", same))

    print("\n## Whole headless playback: `ARMPLOT_SCREEN=headless ARMPLOT_KEYS=x armplot1 FILE`\n")
    print("| file | run | wall s | CPU s | records/s | MB/s | peak RSS kB | fscanf-only s / this | peer s / this | n |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for s in sizes:
        a = fig.reader(f"readall/{s}")
        recs, mb = int(a["records"]), int(a["bytes"]) / 1e6
        tf = fig.wall(f"fscanf/{s}")
        peer = fig.wall(f"peer/{s}") if fig.has(f"peer/{s}") else None
        kinds = (("play1", "no snapshot, one thread"), ("play", "no snapshot"), ("playsnap", "PNG snapshot"))
        if before:
            kinds += (("playbefore", "no snapshot, before"),)
        for kind, label in kinds:
            name = f"{kind}/{s}"
            t = fig.wall(name)
            pr = f"{peer / t:.1f}" if peer else "–"
            print(f"| {s} | {label} | {fmt_s(t)} | {fig.cpu(name):.2f} | {recs / t:,.0f} | {mb / t:.0f} | {fig.rss(name)} | {tf / t:.1f} | {pr} | {fig.n(name)} |")
            if s == "100MB" and kind in ("play", "playsnap"):
                targets.append((f"playback 100 MB ({label}) >= 20x peer: {peer / t:.1f}x", peer / t >= 20))
        if peer:
            print(f"| {s} | peer (peer.py) | {fmt_s(peer)} | {fig.cpu(f'peer/{s}'):.2f} | {recs / peer:,.0f} | {mb / peer:.0f} | {fig.rss(f'peer/{s}')} | {tf / peer:.1f} | 1.0 | {fig.n(f'peer/{s}')} |")
        if s == "1GB":
            r = fig.wall(f"play1/{s}") / fig.wall(f"play/{s}")
            targets.append((f"playback 1 GB, all cores against one thread: {r:.2f}x", True))
            if before:
                r = fig.wall(f"playbefore/{s}") / fig.wall(f"play/{s}")
                targets.append((f"playback 1 GB on all cores >= 3x the playback before: {r:.2f}x", r >= 3))

    if fig.has("play/heavy"):
        # A record of the drawing-heavy file draws its whole frame: reading
        # and drawing are told apart by the reader's own run over the file.
        a = fig.reader("readall/heavy")
        recs, mb = int(a["records"]), int(a["bytes"]) / 1e6
        t, tr = fig.wall("play/heavy"), fig.wall("readall/heavy")
        print("\n## Drawing-heavy file: an arm that jumps to a new pose every record\n")
        print("| file | records | MB | playback s | records/s | reader alone s | playback − reader, ns per record | peak RSS kB | n |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        print(f"| heavy-100k | {recs} | {mb:.0f} | {fmt_s(t)} | {recs / t:,.0f} | {fmt_s(tr)} | {(t - tr) / recs * 1e9:.0f} | {fig.rss('play/heavy')} | {fig.n('play/heavy')} |")
        if fig.has("playbefore/heavy"):
            tb = fig.wall("playbefore/heavy")
            print(f"\nBefore: playback {fmt_s(tb)} s, {recs / tb:,.0f} records/s; this build {recs / t:,.0f} records/s ({tb / t:.2f}x).")

    if fig.has("play/move"):
        print("\n## Bound by reading or by drawing: every file on one, two, the default and all threads\n")
        print("move-100MB: armplot-movingarm 341000 (an arm of 10 links whose tip moves some 15 pixels")
        print("per record). Reader: armplot-readall; playback: headless armplot1. Default: no")
        print("ARMPLOT_THREADS (the processors the process may use, at most 8). Bound by drawing where")
        print("the playback on one thread takes more than twice the reader on one thread.\n")
        print("| file | reader 1 s | reader 2 s | reader all s | playback 1 s | playback 2 s | playback default s | playback all s | before: playback 1 s | before: playback default s | (playback − reader) / playback, one thread | bound by | n |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|")
        for f in ("1MB", "100MB", "1GB", "heavy", "move"):
            if not fig.has(f"play1/{f}") or not fig.has(f"readall1/{f}"):
                continue
            r1, r2, ra = (fig.wall(f"{k}/{f}") if fig.has(f"{k}/{f}") else None for k in ("readall1", "readall2", "readall"))
            p1, p2, pd, pa = (fig.wall(f"{k}/{f}") if fig.has(f"{k}/{f}") else None
                              for k in ("play1", "play2", "playdef", "play"))
            b1 = fig.wall(f"playbefore1/{f}") if fig.has(f"playbefore1/{f}") else None
            bd = fig.wall(f"playbefore/{f}") if fig.has(f"playbefore/{f}") else None
            share = (p1 - r1) / p1
            cell = lambda x: fmt_s(x) if x is not None else "–"
            print(f"| {f} | {cell(r1)} | {cell(r2)} | {cell(ra)} | {cell(p1)} | {cell(p2)} | {cell(pd)} | {cell(pa)} | {cell(b1)} | {cell(bd)} | {share:.2f} | {'drawing' if p1 > 2 * r1 else 'reading'} | {fig.n(f'play1/{f}')} |")
            if r2 is not None:
                targets.append((f"two threads not slower than one, reader, {f}: {r1 / r2:.2f}x", r2 <= r1))
            if p2 is not None:
                targets.append((f"two threads not slower than one, playback, {f}: {p1 / p2:.2f}x", p2 <= p1))
        tf = fig.wall("fscanf/move")
        p1, pd = fig.wall("play1/move"), fig.wall("playdef/move")
        targets.append((f"moving arm: playback on one thread >= 4x fscanf alone: {tf / p1:.2f}x "
                        f"(fscanf {fmt_s(tf)} s, playback {fmt_s(p1)} s)", tf / p1 >= 4))
        targets.append((f"moving arm: playback on the default threads >= 6x fscanf alone: {tf / pd:.2f}x "
                        f"(playback {fmt_s(pd)} s)", tf / pd >= 6))
        if fig.has("playbefore1/move"):
            b1, bd = fig.wall("playbefore1/move"), fig.wall("playbefore/move")
            targets.append((f"moving arm against the revision before: one thread {b1 / p1:.2f}x, "
                            f"default threads {bd / pd:.2f}x; before {tf / b1:.2f}x and {tf / bd:.2f}x fscanf", True))
        if fig.has("peer/move"):
            peer = fig.wall("peer/move")
            targets.append((f"moving arm: playback on the default threads >= 20x the peer: {peer / pd:.1f}x "
                            f"(peer {fmt_s(peer)} s)", peer / pd >= 20))
        print(f"\nfscanf alone on move-100MB: {fmt_s(tf)} s (n {fig.n('fscanf/move')}).")

    if fig.has("gif/move"):
        print("\n## GIF recording: the first 5000 records of move-100MB\n")
        tg = fig.wall("gif/move")
        print(f"Whole headless run with `ARMPLOT_RECORD`: {fmt_s(tg)} s (n {fig.n('gif/move')})", end="")
        if fig.has("gifbefore/move"):
            tb = fig.wall("gifbefore/move")
            print(f"; before {fmt_s(tb)} s: {tb / tg:.2f}x.")
            targets.append((f"GIF recording of the moving arm >= 3x faster than before (whole run): {tb / tg:.2f}x", tb / tg >= 3))
        else:
            print(".")
        gif = os.path.join(out, "gif.txt")
        if os.path.exists(gif):
            print("\nThe encoders on the recording's frames (armplot-gifcodecs, best of 3, pinned):\n")
            print("| encoder | s | ns per pixel | bytes | same frames | same delays | same bytes as the recording |")
            print("|---|---:|---:|---:|---|---|---|")
            for line in open(gif):
                w = line.split()
                if len(w) > 2 and w[1] == "seconds":
                    kv = {w[i]: w[i + 1] for i in range(1, len(w) - 1, 2)}
                    print(f"| {w[0]} | {float(kv['seconds']):.3f} | {kv['ns/px']} | {kv['bytes']} | {kv['same_frames']} | {kv['same_delays']} | {kv['same_bytes']} |")
                    if w[0] == "own":
                        targets.append((f"own GIF encoder: same frames as the recording: {kv['same_frames']}", kv["same_frames"] == "yes"))
            print()
            for line in open(gif):
                w = line.split()
                if w and w[0] in ("frames", "recordings", "identify", "ffmpeg"):
                    print(f"- {line.strip()}")
                if w and w[0] in ("identify", "ffmpeg"):
                    targets.append((f"the recording read by {w[0]}: {line.strip()}", w[2] == "0"))

    formats = [f for f in ("exp", "g17") if fig.has(f"readall/{f}")]
    if formats:
        print("\n## Other number formats: the first 100 000 records of d10-100MB rewritten\n")
        print("exp: every number as %.9e; g17: as %.17g. Their tokens go the scanners' careful way.")
        print("The readers' own clocks (open to last record), medians.\n")
        print("| file | MB | before s | number by number s | one thread s | all cores s | one thread / before | all cores / before | same values | n |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---|---:|")
        for f in formats:
            a = fig.reader(f"readall/{f}")
            kinds = ("readnum", "readall1") + (("before",) if before else ())
            same = all(fig.reader(f"{k}/{f}")["checksum"] == a["checksum"] for k in kinds)
            tn, t1, ta = (fig.ownclock(f"{k}/{f}") for k in ("readnum", "readall1", "readall"))
            tb = fig.ownclock(f"before/{f}") if before else None
            cols = (f"{tb:.4f}", f"{tb / t1:.2f}", f"{tb / ta:.2f}") if before else ("–", "–", "–")
            print(f"| {f} | {int(a['bytes']) / 1e6:.0f} | {cols[0]} | {tn:.4f} | {t1:.4f} | {ta:.4f} | {cols[1]} | {cols[2]} | {'yes' if same else 'NO'} | {fig.n(f'readall/{f}')} |")
            targets.append((f"same values from every reader ({f}): {'yes' if same else 'NO'}", same))

    print("\n## Peak resident memory (GNU time -v)\n")
    print("| file | no snapshot kB | PNG snapshot kB |")
    print("|---|---:|---:|")
    for s in sizes:
        print(f"| {s} | {fig.rss(f'play/{s}')} | {fig.rss(f'playsnap/{s}')} |")
    if "1GB" in sizes:
        for kind in ("play", "playsnap"):
            d = fig.rss(f"{kind}/1GB") - fig.rss(f"{kind}/1MB")
            targets.append((f"peak RSS 1 GB - 1 MB ({kind}): {d} kB", d <= 2048))

    micro = json.load(open(os.path.join(out, "micro.json")))
    med = {}
    for b in micro["benchmarks"]:
        if b.get("aggregate_name") == "median":
            med[b["run_name"]] = b
    print("\n## Micro-benchmarks (Google Benchmark, medians of 3 repetitions)\n")
    print("readrecord on one thread; number by number: every number with scanreal.\n")
    print("| points per record | readrecord ns | number by number ns | fscanf ns | ratio to fscanf | ratio to number by number | readrecord MB/s |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in (3, 10, 50):
        a, p, b = med[f"BM_readrecord/{n}"], med[f"BM_pernumber_readrecord/{n}"], med[f"BM_fscanf_readrecord/{n}"]
        print(f"| {n} | {a['real_time']:.0f} | {p['real_time']:.0f} | {b['real_time']:.0f} | {b['real_time'] / a['real_time']:.1f} | {p['real_time'] / a['real_time']:.2f} | {a['bytes_per_second'] / 1e6:.0f} |")
    if "BM_recordloop/d10" in med:
        print("\n| record loop, records in memory | ns per record | records/s | pixels changed by one pass |")
        print("|---|---:|---:|---:|")
        for name, label in (("BM_recordloop/d10", "d10-100MB: map, compare, draw, hand over"),
                            ("BM_recordfeed/d10", "d10-100MB: only the record put into the trajectory"),
                            ("BM_recordloop/heavy", "heavy-100k: map, compare, draw, hand over"),
                            ("BM_recordloop/moving", "move-100MB: map, compare, draw, hand over")):
            if name in med:
                b = med[name]
                px = f"{b['changedpx']:.0f}" if "changedpx" in b else "–"
                print(f"| {label} | {b['real_time']:.1f} | {1e9 / b['real_time']:,.0f} | {px} |")
        loop = med["BM_recordloop/d10"]["real_time"]
        targets.append((f"record loop <= 100 ns per record on d10-100MB, records in memory: {loop:.1f} ns", loop <= 100))
    print("\n| line | visible px | ns | ns per visible px |")
    print("|---|---:|---:|---:|")
    names = ["short", "long", "clipped", "far_crossing", "far_off", "far_off_steep"]
    per_px = {}
    for i, nm in enumerate(names):
        b = med[f"BM_line/{i}"]
        px = b["px"]
        pp = f"{b['real_time'] / px:.2f}" if px else "–"
        if px:
            per_px[nm] = b["real_time"] / px
        print(f"| {nm} | {px:.0f} | {b['real_time']:.1f} | {pp} |")
    t = med["BM_outtextxy"]
    print(f"\nouttextxy, 45 characters: {t['real_time']:.0f} ns ({t['real_time'] / 45:.1f} ns per character)")
    worst = max(per_px["clipped"], per_px["far_crossing"]) / per_px["long"]
    far = max(med["BM_line/4"]["real_time"], med["BM_line/5"]["real_time"])
    targets.append((f"clipped lines cost per visible px within 1.5x of an on-screen line: {worst:.2f}x; "
                    f"invisible far-off line {far:.0f} ns", worst <= 1.5 and far < 100))

    print("\n## Start-up to the first blocking key read (`ARMPLOT_KEYS=` empty)\n")
    print("| file | build | median ms | mean ms | max ms | tool |")
    print("|---|---|---:|---:|---:|---|")
    worst = 0
    with open(os.path.join(out, "startup.tsv")) as f:
        for line in f:
            name, medv, mean, mx, tool, label = line.split()
            if label == "this":
                worst = max(worst, float(medv))
            print(f"| {name} | {label} | {float(medv) * 1e3:.2f} | {float(mean) * 1e3:.2f} | {float(mx) * 1e3:.2f} | {tool} |")
    targets.append((f"headless start-up <= 3 ms (worst median {worst * 1e3:.2f} ms)", worst <= 0.003))

    print("\n## Targets\n")
    for text, ok in targets:
        print(f"- {'met' if ok else 'MISSED'}: {text}")


if __name__ == "__main__":
    main()

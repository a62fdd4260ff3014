#!/usr/bin/python3
"""Per-stage wall-clock times of one drawmill-cli conversion, from its
status lines (each new status text is one line on stderr when stderr is
not a terminal), timed as they arrive.

    stage_times.py [--runs N] [--taskset CPUS] CLI IN OUT.dxf [convert options]

Prints one table: every stage's median seconds over the runs and its
megapixels per second (the image's pixels over the stage's time).
"""
import argparse
import statistics
import struct
import subprocess
import sys
import time

# Status texts, by their start, and the stage they belong to.
STAGES = [
    ("Reading Raster File", "reading"),
    ("Allocating Image Memory", "reading"),
    ("Masking OCR Raster Text", "masking"),
    ("Image Pass", "thinning"),
    ("Identify Right Angle Pixels", "right-angle passes"),
    ("Tracking Paths", "tracking, fitting, optimisation"),
    ("Vectorising", "tracking, fitting, optimisation"),
    ("Optimis", "tracking, fitting, optimisation"),
    ("Identifying Arcs", "arcs"),
    ("Completed", "polylines and finishing"),
    ("Writing Vector File", "writing"),
]


def stage_of(text):
    for prefix, stage in STAGES:
        if text.startswith(prefix):
            return stage
    return "other: " + text.split(" ..")[0][:30]


def image_pixels(path):
    """Width x height of a BMP or TIFF (first IFD), else 0."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] == b"BM":
        w, h = struct.unpack("<ii", head[18:26])
        return abs(w) * abs(h)
    try:
        from PIL import Image
        with Image.open(path) as im:
            return im.size[0] * im.size[1]
    except Exception:
        return 0


def one_run(cmd):
    """Returns {stage: seconds} and the total wall time of one run."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, bufsize=1)
    times, last, stage = {}, t0, "start-up"
    for line in p.stderr:
        now = time.perf_counter()
        times[stage] = times.get(stage, 0.0) + now - last
        last, stage = now, stage_of(line.strip())
    p.wait()
    end = time.perf_counter()
    times[stage] = times.get(stage, 0.0) + end - last
    if p.returncode != 0:
        sys.exit("stage_times.py: %s failed (%d)" % (cmd[0], p.returncode))
    return times, end - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--taskset", default=None)
    ap.add_argument("cli")
    ap.add_argument("inp")
    ap.add_argument("out")
    ap.add_argument("extra", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = [a.cli, "convert", "--force"] + a.extra + [a.inp, a.out]
    if a.taskset:
        cmd = ["taskset", "-c", a.taskset] + cmd
    runs = [one_run(cmd) for _ in range(a.runs)]
    mp = image_pixels(a.inp) / 1e6
    order = []
    for t, _ in runs:
        for k in t:
            if k not in order:
                order.append(k)
    print("| stage | median s | MP/s |")
    print("|---|---:|---:|")
    for k in order:
        s = statistics.median(t.get(k, 0.0) for t, _ in runs)
        print("| %s | %.3f | %s |" % (k, s, "%.0f" % (mp / s) if s > 0 and mp else "-"))
    total = statistics.median(w for _, w in runs)
    print("| whole run | %.3f | %.1f |" % (total, mp / total if mp else 0))


if __name__ == "__main__":
    main()

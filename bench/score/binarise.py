#!/usr/bin/python3
"""Which binarisation to default to: drawmill-cli on grey scans of the
benchmark's scanned sheets, one run per threshold method, scored against
the sheets' ground truth.

    binarise.py --cli PATH [--work DIR] [--save FILE] [--jobs N] [--methods M ...]

For each scanned sheet of the standard set (synth.py: six drawing types,
scan1 at 300 dpi and scan2 at 400 dpi) a grey scan is made with
tools/synth/grey.py: scan1 under mild light, scan2 under strong uneven
light with a shadow band. drawmill-cli converts the 1-bit sheet itself
(the reference: what a perfect binarisation gives) and each grey scan
once per method (--threshold otsu, sauvola, 127). Reported per set and in
all: centre-line F1 and the typed vector recovery index of the DXF
(bench/score/score.py), and the pixel F1 of the binarised picture
against the 1-bit sheet (drawmill-cli raster with the same --threshold).
The method with the best DXF F1 over all sheets is the one to default to.
"""
import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "synth"))
PY = "/usr/bin/python3"
LIGHT = {"scan1": "mild", "scan2": "strong"}


def convert(job):
    cli, preset, inp, dxf, tif, method = job
    opts = ["--threshold", method] if method != "reference" else []
    s = os.path.join(ROOT, "data", preset + ".set")
    rc = subprocess.call([cli, "convert", "--quiet", "--force", "--preset", preset, "--settings", s]
                         + opts + [inp, dxf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rc2 = subprocess.call([cli, "raster", "--quiet", "--force"] + opts + [inp, tif],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return rc, rc2


def score_job(job):
    import score
    truth_path, dxf, tif, bmp = job
    with open(truth_path) as f:
        truth = json.load(f)
    s = score.score(truth, dxf, "centre") if os.path.exists(dxf) else None
    got = ~np.asarray(Image.open(tif).convert("1"), dtype=bool)
    want = ~np.asarray(Image.open(bmp).convert("1"), dtype=bool)
    tp = int((got & want).sum())
    return s, tp, int(got.sum()), int(want.sum())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench-grey"))
    ap.add_argument("--save")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--methods", nargs="*", default=["otsu", "sauvola", "127"])
    a = ap.parse_args()
    import grey
    import score
    inputs = os.path.join(a.work, "inputs")
    subprocess.check_call([PY, os.path.join(ROOT, "tools", "synth", "synth.py"), "--out", inputs,
                           "--only", "scan1", "scan2", "--jobs", str(a.jobs)], stdout=subprocess.DEVNULL)
    with open(os.path.join(inputs, "manifest.json")) as f:
        sheets = json.load(f)
    for d in sheets:
        png = os.path.join(inputs, d["name"] + "-grey.png")
        if not os.path.exists(png):
            scan = "scan1" if "scan1" in d["name"] else "scan2"
            subprocess.check_call([PY, os.path.join(ROOT, "tools", "synth", "grey.py"),
                                   os.path.join(inputs, d["name"] + ".bmp"), png,
                                   "--light", LIGHT[scan], "--seed", str(d["seed"]),
                                   "--dpi", str(d["dpi"])])
    methods = ["reference"] + a.methods
    out = os.path.join(a.work, "out")
    os.makedirs(out, exist_ok=True)
    jobs, keys = [], []
    for d in sheets:
        for m in methods:
            inp = os.path.join(inputs, d["name"] + (".bmp" if m == "reference" else "-grey.png"))
            base = os.path.join(out, "%s.%s" % (d["name"], m))
            jobs.append((a.cli, d["preset"], inp, base + ".dxf", base + ".tif", m))
            keys.append((d["name"], m))
    with ProcessPoolExecutor(max_workers=a.jobs) as ex:
        list(ex.map(convert, jobs))
        sjobs = [(os.path.join(inputs, n + ".json"), j[3], j[4], os.path.join(inputs, n + ".bmp"))
                 for (n, _), j in zip(keys, jobs)]
        results = dict(zip(keys, ex.map(score_job, sjobs)))

    def pooled(names, m):
        raws = [results[(n, m)][0] for n in names if results[(n, m)][0]]
        p = score.pool(raws) if raws else {"f1": float("nan"), "typed_vri": float("nan")}
        tp = sum(results[(n, m)][1] for n in names)
        got = sum(results[(n, m)][2] for n in names)
        want = sum(results[(n, m)][3] for n in names)
        pf1 = 2 * tp / (got + want) if got + want else float("nan")
        return p["f1"], p["typed_vri"], pf1, len(names) - len(raws)

    groups = [("scan1, mild light (6 sheets, 300 dpi)", [d["name"] for d in sheets if "scan1" in d["name"]]),
              ("scan2, strong uneven light (6 sheets, 400 dpi)", [d["name"] for d in sheets if "scan2" in d["name"]]),
              ("all 12 sheets", [d["name"] for d in sheets])]
    lines = ["# Binarisation of grey scans: which threshold to default to", "",
             "Made by `bench/score/binarise.py` (grey scans from `tools/synth/grey.py`). "
             "F1 and VRI typed: the DXF of drawmill-cli against the ground truth "
             "(bench/score/score.py); pixel F1: the binarised picture against the 1-bit sheet "
             "the grey scan was made from. *reference* converts that 1-bit sheet itself.", ""]
    for title, names in groups:
        lines += ["### " + title, "", "| method | F1 | VRI typed | pixel F1 | failed |", "|---|---|---|---|---|"]
        for m in methods:
            f1, vri, pf1, failed = pooled(names, m)
            lines.append("| %s | %.3f | %.3f | %.3f | %d |" % (m, f1, vri, pf1, failed))
        lines.append("")
    allnames = groups[-1][1]
    best = max(a.methods, key=lambda m: pooled(allnames, m)[0])
    lines.append("Best by DXF F1 over all sheets: **%s**." % best)
    text = "\n".join(lines) + "\n"
    print(text)
    if a.save:
        with open(a.save, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

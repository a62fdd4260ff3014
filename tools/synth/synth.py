#!/usr/bin/python3
"""Synthetic drawings with exact ground truth, for the quality benchmark.

Writes, for every drawing of the standard set (or those named), NAME.bmp
and NAME.tif (1 bit per pixel, TIFF in CCITT Group 4) and NAME.json with
the ground truth: the stroked primitives (lines, arcs, circles; with
width), corners (ends that meet) and junctions (an end on another
primitive), the text labels with their ink boxes, and the areas a
centre-line comparison leaves out (arrowheads, dots, text); on sketches
the pen wanders from its primitive by up to `wobble` px, going to zero at
the stroke's ends. Coordinates
are pixels, (col, row) at the pixel's centre, y down; arc angles are
degrees in that frame, from `start` to `end` increasing (clockwise on
screen).

    synth.py --out DIR [--only SUBSTRING ...] [--list] [--jobs N] [--verify]

The set is fixed (names, sizes, seeds), so runs are repeatable: per
drawing type three clean sheets (A4 200 dpi, A3 300 dpi, A4 600 dpi) and
two scanned-looking ones (A4 300 and 400 dpi with skew, blur, threshold,
ragged edges, specks and broken strokes), plus one A1 300 dpi
architectural sheet for the speed comparison.

--verify checks each clean sheet against its truth: every true centre
line, sampled every half pixel, must run over ink (the pixel nearest each
sample is black), and every ink pixel must lie within its stroke's half
width plus one pixel (plus the pen wander of sketches) of a true
primitive, a filled shape or a label.
"""
import argparse
import json
import os
import sys
import zlib
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import degrade  # noqa: E402
import drawings  # noqa: E402
from sheet import Sheet  # noqa: E402

PAPER = {"A4": (297.0, 210.0), "A3": (420.0, 297.0), "A1": (841.0, 594.0)}

TYPES = {  # drawing type -> short name and the preset meant for it
    "architectural": ("arch", "arch"),
    "electrical": ("elec", "elec"),
    "mechanical": ("mech", "mech"),
    "cnc": ("cnc", "cnc"),
    "map": ("map", "map"),
    "sketch": ("sketch", "sketch"),
}

SCAN1 = {"skew": 0.5,
         "broken": {"per_mm": 0.01},
         "blur": {"sigma": (0.6, 0.8), "level": (0.45, 0.5)},
         "speckle": {"specks_per_mpx": 100, "holes_per_mpx": 100}}
SCAN2 = {"skew": -0.8,
         "broken": {"per_mm": 0.02},
         "blur": {"sigma": (0.7, 0.9), "level": (0.5, 0.55)},
         "ragged": {"p": 0.2},
         "speckle": {"specks_per_mpx": 200, "holes_per_mpx": 200}}


def standard_set():
    out = []
    for t, (short, preset) in TYPES.items():
        for paper, dpi in (("A4", 200), ("A3", 300), ("A4", 600)):
            out.append({"name": "%s-%s-%d-clean" % (short, paper.lower(), dpi), "type": t,
                        "preset": preset, "set": "clean", "paper": paper, "dpi": dpi,
                        "degrade": {}})
        for k, (dpi, levels) in enumerate(((300, SCAN1), (400, SCAN2))):
            out.append({"name": "%s-a4-%d-scan%d" % (short, dpi, k + 1), "type": t,
                        "preset": preset, "set": "scanned", "paper": "A4", "dpi": dpi,
                        "degrade": levels})
    out.append({"name": "arch-a1-300-clean", "type": "architectural", "preset": "arch",
                "set": "a1", "paper": "A1", "dpi": 300, "degrade": {}})
    for d in out:
        d["seed"] = zlib.crc32(d["name"].encode()) & 0x7FFFFFFF
    return out


def verify(ink, truth):
    """Returns a list of faults between a clean sheet's ink and its truth."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "score"))
    import score
    from scipy import ndimage
    faults = []
    vecs = score.truth_vectors(truth)
    P, _, W, I = score.sample_all(vecs)
    # A one-pixel diagonal line need not cover the pixel nearest a sample,
    # but always one of its 3 x 3 neighbours.
    near = ndimage.binary_dilation(ink, np.ones((3, 3), dtype=bool))
    r = np.clip(np.rint(P[:, 1]).astype(int), 0, ink.shape[0] - 1)
    c = np.clip(np.rint(P[:, 0]).astype(int), 0, ink.shape[1] - 1)
    off = ~near[r, c]
    if off.any():
        faults.append("%d centre-line samples on paper, e.g. at %s" % (off.sum(), P[off][0].round(1)))
    # Ink near no primitive: draw each primitive thickened by a pixel.
    import render
    cover = np.zeros_like(ink)
    for v in vecs:
        w = v["width"] + 2 + 2 * truth.get("wobble", 0.0)
        if v["kind"] == "line":
            render.line(cover, v["a"], v["b"], w)
        else:
            render.arc(cover, v["c"], v["r"], v["t0"], v["t1"], w)
    for b in truth["ignore"]:
        x0, y0, x1, y1 = (int(max(0, v)) for v in b)
        cover[y0:y1 + 1, x0:x1 + 1] = True
    stray = ink & ~cover
    if stray.any():
        ys, xs = np.nonzero(stray)
        faults.append("%d ink pixels near no primitive, e.g. at (%d, %d)" % (len(xs), xs[0], ys[0]))
    return faults


def make(d, outdir, check=False):
    # The geometry depends on the type, paper and seed of the clean sheet,
    # not on the resolution: the same drawing at 200 and 600 dpi.
    geo_seed = zlib.crc32(("%s-%s" % (d["type"], d["paper"])).encode()) & 0x7FFFFFFF
    if d["set"] == "scanned":
        geo_seed ^= d["seed"]
    rng = np.random.default_rng(geo_seed)
    sh = Sheet(d["type"], PAPER[d["paper"]], d["dpi"], rng)
    drawings.COMPOSERS[d["type"]](sh)
    levels = dict(d["degrade"])
    ink, truth = sh.finish(levels.pop("skew", 0.0))
    faults = verify(ink, truth) if check and d["set"] != "scanned" else []
    ink = degrade.apply(ink, truth, np.random.default_rng(d["seed"]), levels)
    truth.update({k: d[k] for k in ("name", "preset", "set", "paper", "seed")})
    truth["degradations"] = {k: v for k, v in d["degrade"].items()}
    base = os.path.join(outdir, d["name"])
    img = Image.fromarray(~ink)  # mode "1": white paper, black ink
    img.save(base + ".bmp", dpi=(d["dpi"], d["dpi"]))
    img.save(base + ".tif", compression="group4", dpi=(d["dpi"], d["dpi"]))
    with open(base + ".json", "w") as f:
        json.dump(truth, f, separators=(",", ":"))
    return d["name"], len(truth["primitives"]), ink.shape, faults


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--only", nargs="*", default=None)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--verify", action="store_true", help="check clean sheets against their truth")
    a = ap.parse_args()
    ds = standard_set()
    if a.only:
        ds = [d for d in ds if any(s in d["name"] for s in a.only)]
    if a.list:
        for d in ds:
            print(d["name"], d["type"], d["dpi"], d["set"])
        return
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "manifest.json"), "w") as f:
        json.dump(ds, f, indent=1)
    bad = 0
    with ProcessPoolExecutor(max_workers=a.jobs) as ex:
        for name, n, shape, faults in ex.map(make, ds, [a.out] * len(ds), [a.verify] * len(ds)):
            print("%-24s %5d primitives  %d x %d" % (name, n, shape[1], shape[0]))
            for f in faults:
                print("  FAULT " + f)
            bad += len(faults)
    if bad:
        sys.exit(1)


if __name__ == "__main__":
    main()

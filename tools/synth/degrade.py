"""Scan degradations applied to a rendered ink mask.

Skew is applied to the geometry before rendering (Sheet.finish), so the
ground truth stays exact; the others change pixels only and leave the
ground truth as drawn:
  - broken strokes: short white cuts across strokes, as from a worn pen
    or a dropout line of the scanner;
  - blur then threshold: the optics' point spread and the binarisation,
    which round corners, fill narrow gaps and thin or thicken strokes;
  - ragged edges: pixels along stroke edges flipped at random;
  - salt and pepper: isolated black specks on the paper and white pin
    holes in the ink.
"""
import math

import numpy as np
from scipy import ndimage


def broken_strokes(ink, truth, rng, per_mm=0.02, gap=(1.0, 2.0)):
    """Cuts about `per_mm` gaps per millimetre of primitive; each gap is
    1 to 2 px long and crosses the whole stroke."""
    s = truth["dpi"] / 25.4
    h, w = ink.shape
    for p in truth["primitives"]:
        if p["kind"] == "line":
            a, b = p["a"], p["b"]
            L = math.hypot(b[0] - a[0], b[1] - a[1])
        else:
            sweep = 2 * math.pi if p["kind"] == "circle" else math.radians(p["end"] - p["start"])
            L = p["r"] * sweep
        n = rng.poisson(per_mm * L / s)
        for _ in range(n):
            t = rng.uniform(0.1, 0.9)
            if p["kind"] == "line":
                c = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                tx, ty = (b[0] - a[0]) / L, (b[1] - a[1]) / L
            else:
                t0 = 0.0 if p["kind"] == "circle" else math.radians(p["start"])
                ang = t0 + sweep * t
                c = (p["c"][0] + p["r"] * math.cos(ang), p["c"][1] + p["r"] * math.sin(ang))
                tx, ty = -math.sin(ang), math.cos(ang)
            g = rng.uniform(*gap) / 2.0
            half = p["width"] / 2.0 + 1.0
            m = int(math.ceil(half + g)) + 1
            c0, r0 = max(0, int(c[0]) - m), max(0, int(c[1]) - m)
            c1, r1 = min(w - 1, int(c[0]) + m), min(h - 1, int(c[1]) + m)
            if c0 > c1 or r0 > r1:
                continue
            xs = np.arange(c0, c1 + 1)[None, :] - c[0]
            ys = np.arange(r0, r1 + 1)[:, None] - c[1]
            along = xs * tx + ys * ty
            across = -xs * ty + ys * tx
            cut = (np.abs(along) <= g) & (np.abs(across) <= half)
            ink[r0:r1 + 1, c0:c1 + 1] &= ~cut
    return ink


def blur_threshold(ink, rng, sigma=(0.6, 0.9), level=(0.45, 0.55)):
    sg = rng.uniform(*sigma)
    lv = rng.uniform(*level)
    f = ndimage.gaussian_filter(ink.astype(np.float32), sg)
    return f > lv


def ragged_edges(ink, rng, p=0.25):
    """Flips each edge pixel (ink next to paper or paper next to ink,
    4-neighbours) with probability p."""
    st = ndimage.generate_binary_structure(2, 1)
    edge = ink ^ ndimage.binary_erosion(ink, st)
    edge |= ndimage.binary_dilation(ink, st) & ~ink
    flip = edge & (rng.random(ink.shape, dtype=np.float32) < p)
    return ink ^ flip


def salt_pepper(ink, rng, specks_per_mpx=150, holes_per_mpx=150):
    """Black specks of 1 to 4 pixels on the paper and white pin holes of
    one pixel in the ink, per million pixels of the sheet."""
    h, w = ink.shape
    mpx = h * w / 1e6
    n = rng.poisson(specks_per_mpx * mpx)
    ys = rng.integers(0, h - 1, n)
    xs = rng.integers(0, w - 1, n)
    size = rng.integers(1, 3, n)  # 1x1 or 2x2
    ink[ys, xs] = True
    big = size == 2
    ink[ys[big] + 1, xs[big]] = True
    ink[ys[big], xs[big] + 1] = True
    ink[ys[big] + 1, xs[big] + 1] = True
    n = rng.poisson(holes_per_mpx * mpx)
    ys = rng.integers(0, h, n)
    xs = rng.integers(0, w, n)
    ink[ys, xs] = False
    return ink


def apply(ink, truth, rng, levels):
    """Applies the degradations named in `levels` (a dict of name -> level
    dict), in scan order: strokes break on paper, the optics blur, the
    binarisation thresholds, edges fray, dirt and dropouts speckle."""
    if "broken" in levels:
        ink = broken_strokes(ink, truth, rng, **levels["broken"])
    if "blur" in levels:
        ink = blur_threshold(ink, rng, **levels["blur"])
    if "ragged" in levels:
        ink = ragged_edges(ink, rng, **levels["ragged"])
    if "speckle" in levels:
        ink = salt_pepper(ink, rng, **levels["speckle"])
    return ink

#!/usr/bin/python3
"""Grey scans of the synthetic sheets: the 1-bit sheet (its ink, with the
scan degradations synth.py gave it) printed on toned paper and lit
unevenly, as a flatbed or a camera would see it.

    grey.py IN.bmp OUT.png [--light mild|strong] [--seed N] [--dpi D]

The picture: paper of tone `paper` (about 225 of 255, slightly varying
in large blotches), ink of reflectance `ink` (about 35) with its edges
softened by the optics (Gaussian, 0.8 px); all of it times a lighting
field falling from 1.0 to `low` across the sheet (a linear fall-off from
one corner plus a vignette, and for `strong` a shadow band as from a book
fold), and sensor noise (Gaussian, 3 grey levels). With `strong` the
paper in the darkest corner is darker than the ink in the brightest one,
so no single level separates them. The ground truth of IN holds for OUT
unchanged (same pixels, same geometry).
"""
import argparse

import numpy as np
from PIL import Image
from scipy import ndimage

LIGHTS = {
    # paper tone, ink reflectance, darkest light, shadow band depth
    "mild": {"paper": 0.90, "ink": 0.14, "low": 0.70, "shadow": 0.0},
    "strong": {"paper": 0.86, "ink": 0.16, "low": 0.42, "shadow": 0.35},
}


def grey_scan(ink, rng, light="mild"):
    p = LIGHTS[light]
    h, w = ink.shape
    soft = ndimage.gaussian_filter(ink.astype(np.float32), 0.8)
    # Paper tone with slow blotches (fibre and stains), +-3 %.
    blot = ndimage.gaussian_filter(rng.standard_normal((max(2, h // 64), max(2, w // 64))).astype(np.float32), 2)
    blot = ndimage.zoom(blot / (np.abs(blot).max() + 1e-6), (h / blot.shape[0], w / blot.shape[1]), order=1)[:h, :w]
    paper = p["paper"] * (1 + 0.03 * blot)
    reflect = paper * (1 - soft) + p["ink"] * soft
    # Lighting: linear fall-off from a random corner, vignette, shadow band.
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    fx, fy = (xs / (w - 1), ys / (h - 1))
    if rng.random() < 0.5:
        fx = 1 - fx
    if rng.random() < 0.5:
        fy = 1 - fy
    fall = 0.6 * fx + 0.4 * fy
    vignette = ((fx - 0.5) ** 2 + (fy - 0.5) ** 2) * 2
    lightf = 1 - (1 - p["low"]) * np.clip(0.75 * fall + 0.25 * vignette, 0, 1)
    if p["shadow"] > 0:
        band = rng.uniform(0.3, 0.7)
        lightf *= 1 - p["shadow"] * np.exp(-((fx - band) / 0.06) ** 2)
    grey = 255 * reflect * lightf + rng.normal(0, 3, size=(h, w)).astype(np.float32)
    return np.clip(np.rint(grey), 0, 255).astype(np.uint8)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("inp")
    ap.add_argument("out")
    ap.add_argument("--light", default="mild", choices=sorted(LIGHTS))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--dpi", type=int, default=0)
    a = ap.parse_args()
    im = Image.open(a.inp)
    ink = ~np.asarray(im.convert("1"), dtype=bool)
    dpi = a.dpi or int(round(im.info.get("dpi", (300, 300))[0]))
    grey = grey_scan(ink, np.random.default_rng(a.seed), a.light)
    Image.fromarray(grey, mode="L").save(a.out, dpi=(dpi, dpi))


if __name__ == "__main__":
    main()

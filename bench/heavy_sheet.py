#!/usr/bin/python3
"""A dense drawing for the speed comparison: an A1 sheet at 300 dpi
(9933 x 7016) with about 15 % ink in 5-pixel strokes (walls, a grid of
rooms, diagonals, circles and arcs), the same in every run.

    heavy_sheet.py OUT.bmp [--scale K]

--scale K draws the same kind of drawing K times wider and K times higher
(K = 2: four times the pixels, the same density), for the time-growth
figure.
"""
import argparse
import math

import numpy as np
from PIL import Image, ImageDraw


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--scale", type=int, default=1)
    a = ap.parse_args()
    w, h = 9933 * a.scale, 7016 * a.scale
    im = Image.new("1", (w, h), 1)
    d = ImageDraw.Draw(im)
    rng = np.random.default_rng(22)
    t = 5
    # Sheet border.
    d.rectangle([40, 40, w - 41, h - 41], outline=0, width=t)
    # Rooms: cells of 90 .. 200 px, walls on most of their sides, doors cut.
    y = 60
    while y < h - 260:
        ch = int(rng.integers(90, 200))
        x = 60
        while x < w - 260:
            cw = int(rng.integers(90, 200))
            if rng.random() < 0.9:
                d.line([x, y, x + cw, y], fill=0, width=t)
            if rng.random() < 0.9:
                d.line([x, y, x, y + ch], fill=0, width=t)
            if rng.random() < 0.25:  # a door: gap and a quarter arc
                r = min(cw, ch) // 2
                d.rectangle([x + 10, y - 3, x + 10 + r, y + 3], fill=1)
                d.arc([x + 10 - r, y - r, x + 10 + r, y + r], 0, 90, fill=0, width=t)
            if rng.random() < 0.12:  # furniture: a circle
                r = int(rng.integers(12, 40))
                cx, cy = x + cw // 2, y + ch // 2
                d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=0, width=t)
            if rng.random() < 0.10:  # a diagonal brace
                d.line([x + 8, y + 8, x + cw - 8, y + ch - 8], fill=0, width=t)
            if rng.random() < 0.28:  # hatching
                for k in range(12, cw - 8, 13):
                    d.line([x + k, y + 8, x + k, y + ch - 8], fill=0, width=t)
            x += cw
        y += ch
    ink = 1.0 - np.asarray(im, dtype=np.uint8).mean()
    im.save(a.out)
    print("%s: %d x %d, %.1f %% ink" % (a.out, w, h, 100 * ink))


if __name__ == "__main__":
    main()

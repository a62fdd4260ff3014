#!/usr/bin/python3
"""Ground truth for the real floor plan, from its wall geometry.

    floorplan.py FP.json FLOOR_ID IMAGE OUT.json

The plan's walls are rectangles in metres (`rect` entries of the floor),
drawn as one-pixel outlines of their union: where walls overlap or abut,
no line is drawn between them. So the truth is the boundary of the union:
each rectangle edge, sampled, keeps the stretches where a point just
outside it (1 px along the edge's outward normal) lies in no other wall;
stretches on one line (walls continuing each other) are merged; ends that
meet another piece within 1.5 px are moved to the exact intersection, so
the corners are exact. Pixel = (x * scale, -y * scale). The picture shows
the plan only up to its ink's extent (the wall list runs on past the
right edge of the drawn part), so the truth is clipped to the ink's
bounding box plus 2 px.
"""
import json
import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "synth"))


def _inside(poly, x, y):
    """Even-odd test of points (arrays) against a polygon."""
    ins = np.zeros(len(x), dtype=bool)
    n = len(poly)
    for i in range(n):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
        if y0 == y1:
            continue
        c = ((y >= min(y0, y1)) & (y < max(y0, y1)))
        xi = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
        ins ^= c & (x < xi)
    return ins


def union_pieces(polys, step=0.25, eps=1.0):
    pieces = []
    for k, poly in enumerate(polys):
        for i in range(4):
            a, b = poly[i], poly[(i + 1) % 4]
            L = math.hypot(b[0] - a[0], b[1] - a[1])
            if L < 1e-6:
                continue
            ux, uy = (b[0] - a[0]) / L, (b[1] - a[1]) / L
            nx, ny = -uy, ux
            mid = (np.array([(a[0] + b[0]) / 2 + nx * eps]), np.array([(a[1] + b[1]) / 2 + ny * eps]))
            if _inside(poly, *mid)[0]:
                nx, ny = -nx, -ny  # make the normal point out of the wall
            n = max(2, int(math.ceil(L / step)) + 1)
            t = np.linspace(0.0, L, n)
            px, py = a[0] + ux * t, a[1] + uy * t
            qx, qy = px + nx * eps, py + ny * eps
            out = np.ones(n, dtype=bool)
            for j, other in enumerate(polys):
                if j != k:
                    out &= ~_inside(other, qx, qy)
            # Runs of kept samples become pieces.
            idx = np.nonzero(out)[0]
            if len(idx) == 0:
                continue
            br = np.nonzero(np.diff(idx) > 1)[0]
            starts = np.concatenate([[idx[0]], idx[br + 1]])
            ends = np.concatenate([idx[br], [idx[-1]]])
            for s, e in zip(starts, ends):
                if t[e] - t[s] >= 1.0:
                    pieces.append(((px[s], py[s]), (px[e], py[e])))
    return pieces


def merge_collinear(pieces, tol=0.75, gap=1.5):
    """Joins pieces on one horizontal or vertical line that overlap or
    nearly touch; other pieces pass unchanged."""
    hs, vs, rest = [], [], []
    for a, b in pieces:
        if abs(a[1] - b[1]) <= 0.5 and abs(a[0] - b[0]) > abs(a[1] - b[1]):
            hs.append(((a[1] + b[1]) / 2, min(a[0], b[0]), max(a[0], b[0])))
        elif abs(a[0] - b[0]) <= 0.5:
            vs.append(((a[0] + b[0]) / 2, min(a[1], b[1]), max(a[1], b[1])))
        else:
            rest.append((a, b))
    out = []
    for group, horiz in ((hs, True), (vs, False)):
        group.sort()
        lines = []  # clusters of the same coordinate
        for c, s, e in group:
            if lines and abs(lines[-1][0] - c) <= tol:
                lines[-1][1].append((s, e))
            else:
                lines.append([c, [(s, e)]])
        for c, iv in lines:
            iv.sort()
            cs, ce = iv[0]
            for s, e in iv[1:]:
                if s <= ce + gap:
                    ce = max(ce, e)
                else:
                    out.append(((cs, c), (ce, c)) if horiz else ((c, cs), (c, ce)))
                    cs, ce = s, e
            out.append(((cs, c), (ce, c)) if horiz else ((c, cs), (c, ce)))
    return out + rest


def snap_corners(pieces, reach=1.5):
    """Moves ends that lie within `reach` of another piece's end to the
    intersection of the two lines."""
    P = [list(map(list, p)) for p in pieces]
    for i in range(len(P)):
        for ei in (0, 1):
            for j in range(i + 1, len(P)):
                for ej in (0, 1):
                    a, b = P[i][ei], P[j][ej]
                    if math.hypot(a[0] - b[0], a[1] - b[1]) > reach:
                        continue
                    x = _intersect(P[i], P[j])
                    if x is not None:
                        P[i][ei] = list(x)
                        P[j][ej] = list(x)
    return [tuple(map(tuple, p)) for p in P]


def _intersect(p, q):
    (x1, y1), (x2, y2) = p
    (x3, y3), (x4, y4) = q
    d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
    if abs(d) < 1e-9:
        return None
    t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d
    return (x1 + t * (x2 - x1), y1 + t * (y2 - y1))


def clip(pieces, box):
    x0, y0, x1, y1 = box
    out = []
    for a, b in pieces:
        # Axis-aligned pieces: clip the interval; others kept if inside.
        if abs(a[1] - b[1]) < 1e-9:
            s, e = max(min(a[0], b[0]), x0), min(max(a[0], b[0]), x1)
            if e - s >= 1.0 and y0 <= a[1] <= y1:
                out.append(((s, a[1]), (e, a[1])))
        elif abs(a[0] - b[0]) < 1e-9:
            s, e = max(min(a[1], b[1]), y0), min(max(a[1], b[1]), y1)
            if e - s >= 1.0 and x0 <= a[0] <= x1:
                out.append(((a[0], s), (a[0], e)))
        elif all(x0 <= p[0] <= x1 and y0 <= p[1] <= y1 for p in (a, b)):
            out.append((a, b))
    return out


def floor_truth(fp_path, floor_id, image_path):
    from sheet import find_meetings
    with open(fp_path) as f:
        d = json.load(f)
    scale = d["floor"][str(floor_id)]["scale"]
    polys = [[(x * scale, -y * scale) for x, y in zip(v["x"], v["y"])]
             for v in d["rect"].values() if v["floorID"] == int(floor_id)]
    im = Image.open(image_path)
    W, H = im.size
    ink = ~np.asarray(im.convert("1"))
    ys, xs = np.nonzero(ink)
    box = (xs.min() - 2.0, ys.min() - 2.0, xs.max() + 2.0, ys.max() + 2.0)
    pieces = clip(snap_corners(merge_collinear(union_pieces(polys))), box)
    prims = [{"id": i, "kind": "line", "a": [round(a[0], 4), round(a[1], 4)],
              "b": [round(b[0], 4), round(b[1], 4)], "width": 1, "group": "wall"}
             for i, (a, b) in enumerate(pieces)]
    inner = [{"kind": "line", "a": tuple(p["a"]), "b": tuple(p["b"]), "width": 1} for p in prims]
    corners, junctions = find_meetings(inner, [])
    return {"type": "floorplan", "name": os.path.basename(image_path), "width": W, "height": H,
            "dpi": 0, "primitives": prims, "labels": [], "ignore": [],
            "corners": corners, "junctions": junctions, "walls": len(polys)}


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    t = floor_truth(sys.argv[1], sys.argv[2], sys.argv[3])
    with open(sys.argv[4], "w") as f:
        json.dump(t, f)
    print("%d walls -> %d boundary lines, %d corners, %d junctions"
          % (t["walls"], len(t["primitives"]), len(t["corners"]), len(t["junctions"])))

#!/usr/bin/python3
"""short_ends.py: line ends that stop short of a neighbour across solid ink.

    short_ends.py IMAGE OUT.dxf [--near 1.5] [--far 6] [--list]

An end of a LINE (or of a polyline's segment) is counted when no other
output end is equal to it (0.01 px) and no other vector passes within
`near` px of it, while some other vector passes between `near` and `far`
px and every pixel on the straight way from the end to the nearest point
of that vector is ink in IMAGE. A drafter sees such an end as a gap the
conversion left in a solid stroke: on a thick stroke, a ladder of short
lines with loose ends. DXF y grows upwards; the image's rows downwards
(pixel centres, drawmill-cli's frame).
"""
import argparse
import math
import sys

import numpy as np


def _segments(dxf):
    import ezdxf
    from ezdxf import recover
    try:
        doc = ezdxf.readfile(dxf)
    except Exception:
        doc, _ = recover.readfile(dxf)
    segs = []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            segs.append(((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y), True))
        elif t in ("POLYLINE", "LWPOLYLINE"):
            pts = [(p[0], p[1]) for p in (e.points() if t == "LWPOLYLINE" else e.points())]
            for a, b in zip(pts, pts[1:]):
                segs.append((a, b, True))
        elif t in ("ARC", "CIRCLE"):
            c, r = e.dxf.center, e.dxf.radius
            a0, a1 = (0.0, 360.0) if t == "CIRCLE" else (e.dxf.start_angle, e.dxf.end_angle)
            if a1 < a0:
                a1 += 360
            n = max(8, int((a1 - a0) / 360 * 2 * math.pi * r / 2))
            pts = [(c.x + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                    c.y + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
            for a, b in zip(pts, pts[1:]):
                segs.append((a, b, False))  # curve pieces: their ends are no line ends
    return segs


def _nearest(p, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    L2 = dx * dx + dy * dy
    t = 0.0 if L2 == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / L2))
    q = (ax + dx * t, ay + dy * t)
    return math.hypot(p[0] - q[0], p[1] - q[1]), q


def count(image, dxf, near=1.5, far=6.0, listing=False):
    from PIL import Image
    ink = np.array(Image.open(image).convert("L")) < 128
    h, w = ink.shape
    segs = _segments(dxf)
    cell = 16.0
    grid = {}
    for i, (a, b, _) in enumerate(segs):
        n = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1]) / (cell / 2)))
        for k in range(n + 1):
            x = a[0] + (b[0] - a[0]) * k / n
            y = a[1] + (b[1] - a[1]) * k / n
            grid.setdefault((int(x // cell), int(y // cell)), set()).add(i)
    ends = {}
    for i, (a, b, is_line) in enumerate(segs):
        if is_line:
            for p in (a, b):
                ends.setdefault((round(p[0], 2), round(p[1], 2)), []).append(i)

    def solid(p, q):
        n = max(1, int(math.ceil(math.hypot(q[0] - p[0], q[1] - p[1]))))
        for k in range(n + 1):
            x = p[0] + (q[0] - p[0]) * k / n
            y = p[1] + (q[1] - p[1]) * k / n
            col, row = int(round(x)), int(round(h - y))
            if not (0 <= col < w and 0 <= row < h) or not ink[row, col]:
                return False
        return True

    found = []
    for key, owners in ends.items():
        if len(owners) > 1:
            continue  # shared with another end
        p, own = key, owners[0]
        cx, cy = int(p[0] // cell), int(p[1] // cell)
        best, best_q, touching = None, None, False
        for gx in (cx - 1, cx, cx + 1):
            for gy in (cy - 1, cy, cy + 1):
                for j in grid.get((gx, gy), ()):
                    if j == own:
                        continue
                    d, q = _nearest(p, segs[j][0], segs[j][1])
                    if d <= near:
                        touching = True
                    elif d <= far and (best is None or d < best):
                        best, best_q = d, q
        if not touching and best is not None and solid(p, best_q):
            found.append(p)
    if listing:
        for p in found:
            print("%.1f,%.1f" % (p[0], h - p[1]))
    return len(found)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("image")
    ap.add_argument("dxf")
    ap.add_argument("--near", type=float, default=1.5)
    ap.add_argument("--far", type=float, default=6.0)
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    print(count(a.image, a.dxf, a.near, a.far, a.list))


if __name__ == "__main__":
    sys.exit(main())

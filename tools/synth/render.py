"""Exact rasterisation of stroked primitives into a 1-bit ink mask.

A stroke of width w is the set of pixels whose centres lie within w/2 of the
primitive's centre line (the centre line swept by a round pen), so the
centre line is the stroke's medial axis and the ground truth is exact: no
joins, caps or anti-aliasing rules stand between the geometry and the ink.
Pixel (col, row) has its centre at (col, row); y grows downwards.

Long primitives are rendered piecewise (pieces of at most `PIECE` pixels),
each piece over its own bounding box, so a long diagonal line costs its
length times its width, not its bounding box.
"""
import math

import numpy as np

PIECE = 48.0  # pixels of centre line per rendered piece


def _box(mask, x0, y0, x1, y1):
    """Clips a float box to the mask; returns integer bounds or None."""
    h, w = mask.shape
    c0 = max(0, int(math.floor(x0)))
    r0 = max(0, int(math.floor(y0)))
    c1 = min(w - 1, int(math.ceil(x1)))
    r1 = min(h - 1, int(math.ceil(y1)))
    if c0 > c1 or r0 > r1:
        return None
    return c0, r0, c1, r1


def _grid(c0, r0, c1, r1):
    xs = np.arange(c0, c1 + 1, dtype=np.float64)[None, :]
    ys = np.arange(r0, r1 + 1, dtype=np.float64)[:, None]
    return xs, ys


def stamp_segment(mask, a, b, half, value=True):
    """Sets every pixel within `half` of segment a-b (one piece)."""
    m = half + 1.0
    box = _box(mask, min(a[0], b[0]) - m, min(a[1], b[1]) - m,
               max(a[0], b[0]) + m, max(a[1], b[1]) + m)
    if box is None:
        return
    c0, r0, c1, r1 = box
    xs, ys = _grid(*box)
    dx, dy = b[0] - a[0], b[1] - a[1]
    ll = dx * dx + dy * dy
    px, py = xs - a[0], ys - a[1]
    if ll == 0.0:
        d2 = px * px + py * py
    else:
        t = np.clip((px * dx + py * dy) / ll, 0.0, 1.0)
        ex, ey = px - t * dx, py - t * dy
        d2 = ex * ex + ey * ey
    sel = d2 <= half * half
    if value:
        mask[r0:r1 + 1, c0:c1 + 1] |= sel
    else:
        mask[r0:r1 + 1, c0:c1 + 1] &= ~sel


def line(mask, a, b, width, wobble=None):
    """A straight stroke; `wobble(t)` (t in 0..1) shifts the pen across the
    line by that many pixels, for freehand strokes."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    n = max(1, int(math.ceil(length / (PIECE if wobble is None else 6.0))))
    ux, uy = ((b[0] - a[0]) / length, (b[1] - a[1]) / length) if length else (0.0, 0.0)
    pts = []
    for i in range(n + 1):
        t = i / n
        x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        if wobble is not None:
            off = wobble(t)
            x, y = x - uy * off, y + ux * off
        pts.append((x, y))
    for p, q in zip(pts, pts[1:]):
        stamp_segment(mask, p, q, width / 2.0)


def arc(mask, c, r, t0, t1, width, wobble=None):
    """A circular stroke from angle t0 to t1 (radians, t1 > t0; image
    frame, so increasing angles turn clockwise on screen)."""
    half = width / 2.0
    sweep = t1 - t0
    n = max(1, int(math.ceil(abs(sweep) * r / PIECE)))
    for i in range(n):
        a0 = t0 + sweep * i / n
        a1 = t0 + sweep * (i + 1) / n
        _arc_piece(mask, c, r, a0, a1, half, wobble, (i / n, (i + 1) / n))


def _arc_piece(mask, c, r, a0, a1, half, wobble, trange):
    if wobble is not None:
        # Freehand arcs: chords short enough to stay within 0.05 px of the arc.
        k = max(2, int(math.ceil((a1 - a0) * r / 4.0)))
        pts = []
        for j in range(k + 1):
            t = a0 + (a1 - a0) * j / k
            rr = r + wobble(trange[0] + (trange[1] - trange[0]) * j / k)
            pts.append((c[0] + rr * math.cos(t), c[1] + rr * math.sin(t)))
        for p, q in zip(pts, pts[1:]):
            stamp_segment(mask, p, q, half)
        return
    m = half + 1.0
    # Bounding box of the piece: its ends, plus the axis extremes it passes.
    xs_ = [c[0] + r * math.cos(a0), c[0] + r * math.cos(a1)]
    ys_ = [c[1] + r * math.sin(a0), c[1] + r * math.sin(a1)]
    for q in range(-8, 9):
        t = q * math.pi / 2
        if a0 < t < a1:
            xs_.append(c[0] + r * math.cos(t))
            ys_.append(c[1] + r * math.sin(t))
    box = _box(mask, min(xs_) - m, min(ys_) - m, max(xs_) + m, max(ys_) + m)
    if box is None:
        return
    c0, r0, c1, r1 = box
    xs, ys = _grid(*box)
    px, py = xs - c[0], ys - c[1]
    rho = np.sqrt(px * px + py * py)
    ang = np.arctan2(py, px)
    mid = 0.5 * (a0 + a1)
    rel = np.mod(ang - mid + math.pi, 2 * math.pi) - math.pi
    inside = np.abs(rel) <= 0.5 * (a1 - a0)
    d_ring = np.abs(rho - r)
    e0 = (c[0] + r * math.cos(a0), c[1] + r * math.sin(a0))
    e1 = (c[0] + r * math.cos(a1), c[1] + r * math.sin(a1))
    d_end = np.minimum((xs - e0[0]) ** 2 + (ys - e0[1]) ** 2,
                       (xs - e1[0]) ** 2 + (ys - e1[1]) ** 2)
    sel = (inside & (d_ring <= half)) | (d_end <= half * half)
    mask[r0:r1 + 1, c0:c1 + 1] |= sel


def circle(mask, c, r, width, wobble=None):
    arc(mask, c, r, 0.0, 2 * math.pi, width, wobble)


def fill_polygon(mask, pts):
    """Fills a convex or simple polygon (pixel centres inside or on it)."""
    xs_ = [p[0] for p in pts]
    ys_ = [p[1] for p in pts]
    box = _box(mask, min(xs_), min(ys_), max(xs_), max(ys_))
    if box is None:
        return
    c0, r0, c1, r1 = box
    xs, ys = _grid(*box)
    inside = np.zeros((r1 - r0 + 1, c1 - c0 + 1), dtype=bool)
    n = len(pts)
    for i in range(n):  # even-odd crossing rule
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        if y0 == y1:
            continue
        cond = (ys >= min(y0, y1)) & (ys < max(y0, y1))
        xint = x0 + (ys - y0) * (x1 - x0) / (y1 - y0)
        inside ^= cond & (xs < xint)
    mask[r0:r1 + 1, c0:c1 + 1] |= inside


def fill_disc(mask, c, r):
    box = _box(mask, c[0] - r - 1, c[1] - r - 1, c[0] + r + 1, c[1] + r + 1)
    if box is None:
        return
    c0, r0, c1, r1 = box
    xs, ys = _grid(*box)
    mask[r0:r1 + 1, c0:c1 + 1] |= (xs - c[0]) ** 2 + (ys - c[1]) ** 2 <= r * r

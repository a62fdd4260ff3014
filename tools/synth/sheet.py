"""A drawing sheet: primitives placed in millimetres, kept in pixels.

The sheet holds the ground truth while a drawing is composed: stroked
primitives (lines, arcs, circles; rectangles, polylines, dashed lines,
hatching and dimensions are built from them), filled shapes (arrowheads,
junction dots) and text labels. `finish` applies the skew to all of it,
renders the ink and returns the ground-truth record.

Coordinates are pixels with the centre of pixel (col, row) at (col, row), y
growing downwards. Angles of arcs are radians in that frame (increasing
angles turn clockwise on screen); the JSON gives them in degrees.
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import render

FONTS = {
    "iso": "/usr/share/fonts/truetype/osifont/osifont.ttf",
    "sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
}
CAP_HEIGHT = {"iso": 0.70, "sans": 0.73}  # cap height per em, measured on 'H'

MAX_WIDTH = 14  # strokes are 1 to 14 pixels wide


class Sheet:
    def __init__(self, kind, paper_mm, dpi, rng):
        self.kind = kind
        self.dpi = dpi
        self.s = dpi / 25.4  # pixels per millimetre
        self.rng = rng
        self.wmm, self.hmm = paper_mm
        self.width = int(round(self.wmm * self.s))
        self.height = int(round(self.hmm * self.s))
        self.prims = []   # stroked primitives, pixel units
        self.fills = []   # ("poly", [pts]) or ("disc", c, r)
        self.labels = []  # text labels
        self.wobble = 0.0  # freehand pen wander, pixels (amplitude)

    # -- units -------------------------------------------------------------
    def px(self, p):
        return (p[0] * self.s, p[1] * self.s)

    def pen(self, mm):
        """Stroke width in whole pixels for a pen of `mm` millimetres."""
        return int(min(MAX_WIDTH, max(1, round(mm * self.s))))

    # -- stroked primitives (millimetre arguments) --------------------------
    def line(self, a, b, pen, group="line"):
        a, b = self.px(a), self.px(b)
        if math.hypot(b[0] - a[0], b[1] - a[1]) < 1e-9:
            return
        self.prims.append({"kind": "line", "a": a, "b": b,
                           "width": self.pen(pen), "group": group})

    def arc(self, c, r, t0, t1, pen, group="arc"):
        """Arc from angle t0 to t1 (radians, image frame, t1 > t0)."""
        if t1 < t0:
            t0, t1 = t1, t0
        self.prims.append({"kind": "arc", "c": self.px(c), "r": r * self.s,
                           "t0": t0, "t1": t1, "width": self.pen(pen),
                           "group": group})

    def circle(self, c, r, pen, group="circle"):
        self.prims.append({"kind": "circle", "c": self.px(c), "r": r * self.s,
                           "width": self.pen(pen), "group": group})

    def polyline(self, pts, pen, closed=False, group="polyline"):
        n = len(pts)
        for i in range(n if closed else n - 1):
            self.line(pts[i], pts[(i + 1) % n], pen, group)

    def rect(self, x0, y0, x1, y1, pen, group="rect"):
        self.polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], pen, True, group)

    def dashed(self, a, b, pen, pattern, group="dashed"):
        """Dashes along a-b: `pattern` is a list of (dash, gap) lengths in mm,
        repeated; the line ends with a dash cut at b."""
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        if length <= 0:
            return
        ux, uy = (b[0] - a[0]) / length, (b[1] - a[1]) / length
        pos, i = 0.0, 0
        while pos < length:
            dash, gap = pattern[i % len(pattern)]
            end = min(length, pos + dash)
            if end - pos > 0.2:
                self.line((a[0] + ux * pos, a[1] + uy * pos),
                          (a[0] + ux * end, a[1] + uy * end), pen, group)
            pos = end + gap
            i += 1

    def hatch(self, poly, angle_deg, spacing, pen, group="hatch"):
        """Parallel lines at `angle_deg`, `spacing` mm apart, clipped to the
        convex polygon `poly` (mm); each hatch line ends on its boundary."""
        th = math.radians(angle_deg)
        d = (math.cos(th), math.sin(th))
        nrm = (-d[1], d[0])
        offs = [p[0] * nrm[0] + p[1] * nrm[1] for p in poly]
        lo, hi = min(offs), max(offs)
        k = math.floor(lo / spacing) + 1
        while k * spacing < hi:
            o = k * spacing
            ts = []
            n = len(poly)
            for i in range(n):
                p, q = poly[i], poly[(i + 1) % n]
                op = p[0] * nrm[0] + p[1] * nrm[1]
                oq = q[0] * nrm[0] + q[1] * nrm[1]
                if (op - o) * (oq - o) < 0:
                    f = (o - op) / (oq - op)
                    x = p[0] + (q[0] - p[0]) * f
                    y = p[1] + (q[1] - p[1]) * f
                    ts.append((x * d[0] + y * d[1], (x, y)))
            if len(ts) >= 2:
                ts.sort()
                if ts[-1][0] - ts[0][0] > 0.5:
                    self.line(ts[0][1], ts[-1][1], pen, group)
            k += 1

    # -- filled shapes and text (millimetre arguments) ----------------------
    def arrow(self, tip, toward, length=3.0, width=1.0):
        """Filled arrowhead with its tip at `tip`, pointing away from
        `toward`."""
        dx, dy = tip[0] - toward[0], tip[1] - toward[1]
        ll = math.hypot(dx, dy)
        ux, uy = dx / ll, dy / ll
        bx, by = tip[0] - ux * length, tip[1] - uy * length
        pts = [tip, (bx - uy * width / 2, by + ux * width / 2),
               (bx + uy * width / 2, by - ux * width / 2)]
        self.fills.append(("poly", [self.px(p) for p in pts]))

    def dot(self, c, r):
        self.fills.append(("disc", self.px(c), r * self.s))

    def label(self, text, origin, height, font="iso", angle=0):
        """Text with its baseline start at `origin` (mm), cap height
        `height` mm, `angle` 0 or 90 (reading upwards)."""
        self.labels.append({"text": text, "origin": self.px(origin),
                            "height": height * self.s, "font": font,
                            "angle": angle})

    def text_extent(self, text, height, font="iso"):
        """Width in mm of `text` at cap height `height` mm."""
        size = max(4, int(round(height * self.s / CAP_HEIGHT[font])))
        f = ImageFont.truetype(FONTS[font], size)
        return f.getlength(text) / self.s

    def dimension(self, p1, p2, offset, pen, text=None, height=2.5, font="iso",
                  first_ext=True):
        """Aligned dimension between points p1 and p2 (mm): extension lines
        from 1 mm off the object to 2 mm past the dimension line, which lies
        `offset` mm to the left of p1->p2 and carries filled arrows and the
        measured value. In a chain, `first_ext` False leaves out the
        extension line the previous dimension drew."""
        dx, dy = p2[0] - p1[0], p2[1] - p1[1]
        ll = math.hypot(dx, dy)
        ux, uy = dx / ll, dy / ll
        nx, ny = uy, -ux  # left of the direction in the y-down frame
        sgn = 1 if offset > 0 else -1
        gap, over = 1.0 * sgn, 2.0 * sgn
        q1 = (p1[0] + nx * offset, p1[1] + ny * offset)
        q2 = (p2[0] + nx * offset, p2[1] + ny * offset)
        if first_ext:
            self.line((p1[0] + nx * gap, p1[1] + ny * gap),
                      (q1[0] + nx * over, q1[1] + ny * over), pen, "dimension")
        self.line((p2[0] + nx * gap, p2[1] + ny * gap),
                  (q2[0] + nx * over, q2[1] + ny * over), pen, "dimension")
        self.line(q1, q2, pen, "dimension")
        self.arrow(q1, q2)
        self.arrow(q2, q1)
        if text is None:
            text = "%g" % round(ll, 1)
        w = self.text_extent(text, height, font)
        mx, my = (q1[0] + q2[0]) / 2, (q1[1] + q2[1]) / 2
        if abs(ux) >= abs(uy):  # horizontal-ish: text above the line
            self.label(text, (mx - w / 2, my - 1.0), height, font, 0)
        else:  # vertical-ish: text reading upwards, left of the line
            self.label(text, (mx - 1.0, my + w / 2), height, font, 90)

    # -- finishing ----------------------------------------------------------
    def finish(self, skew_deg=0.0):
        """Applies the skew (degrees, counter-clockwise on screen) about the
        sheet centre, renders the ink and returns (ink mask, truth)."""
        cx, cy = (self.width - 1) / 2.0, (self.height - 1) / 2.0
        th = -math.radians(skew_deg)  # y is down: negative turns ccw on screen
        ct, st = math.cos(th), math.sin(th)

        def rot(p):
            x, y = p[0] - cx, p[1] - cy
            return (cx + x * ct - y * st, cy + x * st + y * ct)

        for p in self.prims:
            if p["kind"] == "line":
                p["a"], p["b"] = rot(p["a"]), rot(p["b"])
            else:
                p["c"] = rot(p["c"])
                if p["kind"] == "arc":
                    p["t0"] += th
                    p["t1"] += th
        fills = []
        for f in self.fills:
            if f[0] == "poly":
                fills.append(("poly", [rot(q) for q in f[1]]))
            else:
                fills.append(("disc", rot(f[1]), f[2]))
        self.fills = fills

        ink = np.zeros((self.height, self.width), dtype=bool)
        wob = None
        for p in self.prims:
            if self.wobble > 0:
                wob = _make_wobble(self.rng, self.wobble, _length(p))
            if p["kind"] == "line":
                render.line(ink, p["a"], p["b"], p["width"], wob)
            elif p["kind"] == "arc":
                render.arc(ink, p["c"], p["r"], p["t0"], p["t1"], p["width"], wob)
            else:
                render.circle(ink, p["c"], p["r"], p["width"], wob)
        ignore = []
        for f in self.fills:
            if f[0] == "poly":
                render.fill_polygon(ink, f[1])
                xs = [q[0] for q in f[1]]
                ys = [q[1] for q in f[1]]
                ignore.append([min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2])
            else:
                render.fill_disc(ink, f[1], f[2])
                c, r = f[1], f[2]
                ignore.append([c[0] - r - 2, c[1] - r - 2, c[0] + r + 2, c[1] + r + 2])
        labels = []
        for lab in self.labels:
            lab["origin"] = rot(lab["origin"])
            box = _render_text(ink, lab, skew_deg)
            if box is None:
                continue
            labels.append({"text": lab["text"], "origin": _r(lab["origin"]),
                           "height": round(lab["height"], 3),
                           "angle": round(lab["angle"] + skew_deg, 4),
                           "font": lab["font"], "box": box})
            ignore.append([box[0] - 2, box[1] - 2, box[2] + 2, box[3] + 2])
        truth = {
            "type": self.kind, "dpi": self.dpi,
            "width": self.width, "height": self.height,
            "skew": skew_deg,
            "wobble": round(self.wobble, 4),
            "primitives": [_export(i, p) for i, p in enumerate(self.prims)],
            "labels": labels,
            "ignore": [[round(v, 2) for v in b] for b in ignore],
        }
        truth["corners"], truth["junctions"] = find_meetings(self.prims, ignore)
        return ink, truth


def _r(p):
    return [round(p[0], 4), round(p[1], 4)]


def _length(p):
    if p["kind"] == "line":
        return math.hypot(p["b"][0] - p["a"][0], p["b"][1] - p["a"][1])
    if p["kind"] == "arc":
        return p["r"] * (p["t1"] - p["t0"])
    return 2 * math.pi * p["r"]


def _make_wobble(rng, amp, length):
    """A smooth pen wander of at most `amp` pixels that vanishes at both
    ends of the stroke (so corners still meet): two sine terms under a
    sine envelope."""
    f1 = rng.uniform(0.5, 1.5) * max(1.0, length / 150.0)
    f2 = rng.uniform(2.0, 4.0) * max(1.0, length / 150.0)
    p1, p2 = rng.uniform(0, 2 * math.pi, 2)
    a1 = rng.uniform(0.5, 0.8)

    def w(t):
        env = math.sin(math.pi * t)
        v = a1 * math.sin(2 * math.pi * f1 * t + p1) + (1 - a1) * math.sin(2 * math.pi * f2 * t + p2)
        return amp * env * v
    return w


def _export(i, p):
    out = {"id": i, "kind": p["kind"], "width": p["width"], "group": p["group"]}
    if p["kind"] == "line":
        out["a"], out["b"] = _r(p["a"]), _r(p["b"])
    else:
        out["c"], out["r"] = _r(p["c"]), round(p["r"], 4)
        if p["kind"] == "arc":
            out["start"] = round(math.degrees(p["t0"]), 6)
            out["end"] = round(math.degrees(p["t1"]), 6)
    return out


def _render_text(ink, lab, skew_deg):
    """Draws a label into `ink`; returns its ink bounding box [x0,y0,x1,y1]."""
    font = lab["font"]
    size = max(4, int(round(lab["height"] / CAP_HEIGHT[font])))
    f = ImageFont.truetype(FONTS[font], size)
    asc, desc = f.getmetrics()
    wtext = int(math.ceil(f.getlength(lab["text"]))) + 4
    img = Image.new("L", (wtext, asc + desc + 4), 0)
    ImageDraw.Draw(img).text((2, 2), lab["text"], font=f, fill=255)
    bx, by = 2.0, 2.0 + asc  # baseline start inside the image
    angle = lab["angle"] + skew_deg
    if angle != 0:
        w0, h0 = img.size
        img = img.rotate(angle, resample=Image.BILINEAR, expand=True)
        # Where the baseline start went: rotate about the image centre.
        w1, h1 = img.size
        th = math.radians(angle)
        x, y = bx - w0 / 2.0, by - h0 / 2.0
        bx = w1 / 2.0 + x * math.cos(th) + y * math.sin(th)
        by = h1 / 2.0 - x * math.sin(th) + y * math.cos(th)
    a = np.asarray(img) > 127
    ox = int(round(lab["origin"][0] - bx))
    oy = int(round(lab["origin"][1] - by))
    h, w = ink.shape
    ys, xs = np.nonzero(a)
    if len(xs) == 0:
        return None
    xs, ys = xs + ox, ys + oy
    keep = (xs >= 0) & (xs < w) & (ys >= 0) & (ys < h)
    ink[ys[keep], xs[keep]] = True
    return [int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())]


def _ends(p):
    if p["kind"] == "line":
        return [p["a"], p["b"]]
    if p["kind"] == "arc":
        c, r = p["c"], p["r"]
        return [(c[0] + r * math.cos(p["t0"]), c[1] + r * math.sin(p["t0"])),
                (c[0] + r * math.cos(p["t1"]), c[1] + r * math.sin(p["t1"]))]
    return []


def _out_dirs(p):
    """Unit directions from each end of p into p."""
    if p["kind"] == "line":
        a, b = p["a"], p["b"]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        u = ((b[0] - a[0]) / L, (b[1] - a[1]) / L)
        return [u, (-u[0], -u[1])]
    if p["kind"] == "arc":  # tangents, turning into the arc
        return [(-math.sin(p["t0"]), math.cos(p["t0"])),
                (math.sin(p["t1"]), -math.cos(p["t1"]))]
    return []


def _in_boxes(pt, boxes):
    return any(b[0] <= pt[0] <= b[2] and b[1] <= pt[1] <= b[3] for b in boxes)


def _on_interior(pt, p, tol=1e-3):
    """True when pt lies on primitive p away from its end points."""
    if p["kind"] == "line":
        a, b = p["a"], p["b"]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ll = math.hypot(dx, dy)
        t = ((pt[0] - a[0]) * dx + (pt[1] - a[1]) * dy) / (ll * ll)
        if t * ll < 0.5 or (1 - t) * ll < 0.5:
            return False
        ex, ey = a[0] + t * dx - pt[0], a[1] + t * dy - pt[1]
        return math.hypot(ex, ey) < tol
    c, r = p["c"], p["r"]
    if abs(math.hypot(pt[0] - c[0], pt[1] - c[1]) - r) >= tol:
        return False
    if p["kind"] == "circle":
        return True
    ang = math.atan2(pt[1] - c[1], pt[0] - c[0])
    rel = (ang - p["t0"]) % (2 * math.pi)
    return 0.5 / r < rel < (p["t1"] - p["t0"]) - 0.5 / r


def find_meetings(prims, ignore, tol=1e-3):
    """Corners: points where the ends of two or more primitives coincide.
    Junctions: an end lying on the interior of another primitive (a T), or
    ends meeting where two of them are lines continuing each other within
    10 degrees (a T made of three ends). Two such lines alone make
    neither.
    Both outside the ignored areas (arrowheads, dots, text)."""
    cell = 8.0
    ends, dirs = [], []
    for i, p in enumerate(prims):
        for e, d in zip(_ends(p), _out_dirs(p)):
            ends.append((e, i))
            dirs.append(d)
    grid = {}
    for k, (e, i) in enumerate(ends):
        grid.setdefault((int(e[0] // cell), int(e[1] // cell)), []).append(k)
    used = [False] * len(ends)
    corners, meet_junctions = [], []
    for k, (e, i) in enumerate(ends):
        if used[k]:
            continue
        gx, gy = int(e[0] // cell), int(e[1] // cell)
        group = []
        for ix in (gx - 1, gx, gx + 1):
            for iy in (gy - 1, gy, gy + 1):
                for m in grid.get((ix, iy), []):
                    if not used[m] and math.hypot(ends[m][0][0] - e[0], ends[m][0][1] - e[1]) < tol:
                        group.append(m)
        for m in group:
            used[m] = True
        ids = sorted({ends[m][1] for m in group})
        if len(ids) < 2 or _in_boxes(e, ignore):
            continue
        # Two lines continuing each other within 10 degrees are one line
        # passing through: with nothing else there, no corner at all; with
        # other ends there, a junction on that line.
        free = list(group)
        passing = 0
        for m in group:
            if m not in free or prims[ends[m][1]]["kind"] != "line":
                continue
            for n in free:
                if n == m or ends[n][1] == ends[m][1] or prims[ends[n][1]]["kind"] != "line":
                    continue
                d0, d1 = dirs[m], dirs[n]
                if d0[0] * d1[0] + d0[1] * d1[1] < -math.cos(math.radians(10)):
                    free.remove(m)
                    free.remove(n)
                    passing += 1
                    break
        width = max(prims[j]["width"] for j in ids)
        if passing == 0:
            corners.append({"p": _r(e), "ids": ids, "degree": len(group), "width": width})
        elif free:
            meet_junctions.append({"p": _r(e), "ids": ids, "width": width})
    # Junctions: test each end against primitives whose box is near.
    pgrid = {}
    big = 64.0
    for j, p in enumerate(prims):
        if p["kind"] == "line":
            xs = [p["a"][0], p["b"][0]]
            ys = [p["a"][1], p["b"][1]]
        else:
            xs = [p["c"][0] - p["r"], p["c"][0] + p["r"]]
            ys = [p["c"][1] - p["r"], p["c"][1] + p["r"]]
        for ix in range(int(min(xs) // big), int(max(xs) // big) + 1):
            for iy in range(int(min(ys) // big), int(max(ys) // big) + 1):
                pgrid.setdefault((ix, iy), []).append(j)
    junctions = list(meet_junctions)
    seen = {(round(j["p"][0], 2), round(j["p"][1], 2)) for j in junctions}
    for e, i in ends:
        if _in_boxes(e, ignore):
            continue
        key = (round(e[0], 2), round(e[1], 2))
        hits = [j for j in pgrid.get((int(e[0] // big), int(e[1] // big)), [])
                if j != i and _on_interior(e, prims[j], tol)]
        if hits and key not in seen:
            seen.add(key)
            ids = sorted({i, *hits})
            junctions.append({"p": _r(e), "ids": ids,
                              "width": max(prims[j]["width"] for j in ids)})
    return corners, junctions

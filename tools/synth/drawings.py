"""Composers: one per drawing type, each filling a sheet with its motifs.

Everything is placed in millimetres on the paper; the sheet turns it into
pixels at its resolution, so the same drawing at 200 and 600 dpi differs
only in stroke width and pixel count. Each composer divides the drawing
area into cells and puts one motif in each (a floor plan, a circuit, a
part, a profile, a patch of map, a sketched shape), so larger paper holds
more of the same kind of content.
"""
import math

MARGIN = 10.0  # mm between paper edge and frame


def cells(x0, y0, x1, y1, cw, ch):
    """Splits a box into whole cells of about cw x ch mm; yields boxes."""
    nx = max(1, int((x1 - x0) // cw))
    ny = max(1, int((y1 - y0) // ch))
    w, h = (x1 - x0) / nx, (y1 - y0) / ny
    for j in range(ny):
        for i in range(nx):
            yield (x0 + i * w, y0 + j * h, x0 + (i + 1) * w, y0 + (j + 1) * h)


def frame_and_title(sh, pen_frame, pen_thin, font="iso", rows=3):
    """Border frame and a title block in the lower right; returns the free
    drawing area (x0, y0, x1, y1) in mm."""
    W, H = sh.wmm, sh.hmm
    x0, y0, x1, y1 = MARGIN, MARGIN, W - MARGIN, H - MARGIN
    sh.rect(x0, y0, x1, y1, pen_frame, "frame")
    tw, th = 110.0, 8.0 * rows
    tx0, ty0 = x1 - tw, y1 - th
    # The block's top and left edges end on the frame: two T junctions.
    sh.line((tx0, y1), (tx0, ty0), pen_frame, "title")
    sh.line((tx0, ty0), (x1, ty0), pen_frame, "title")
    for r in range(1, rows):
        sh.line((tx0, ty0 + 8.0 * r), (x1, ty0 + 8.0 * r), pen_thin, "title")
    sh.line((tx0 + 40.0, ty0), (tx0 + 40.0, y1), pen_thin, "title")
    rng = sh.rng
    words = ["TITLE", "DRAWN", "SCALE 1:50", "SHEET 1", "REV A", "DATE",
             "CHECKED", "PART NO", "MATERIAL", "PROJECT"]
    for r in range(rows):
        sh.label(words[(r * 2) % len(words)], (tx0 + 2.0, ty0 + 8.0 * r + 5.5), 3.0, font)
        sh.label("%s %d" % (words[(r * 2 + 1) % len(words)], rng.integers(1, 99)),
                 (tx0 + 42.0, ty0 + 8.0 * r + 5.5), 3.0, font)
    return x0 + 5.0, y0 + 5.0, x1 - 5.0, ty0 - 5.0


# -- architectural -------------------------------------------------------

def _wall(sh, a, b, pen, openings, group):
    """A wall from a to b with gaps; `openings` are (start, end) distances
    in mm from a. Returns the wall pieces' end points."""
    L = math.hypot(b[0] - a[0], b[1] - a[1])
    ux, uy = (b[0] - a[0]) / L, (b[1] - a[1]) / L
    pos = 0.0
    for s, e in sorted(openings) + [(L, L)]:
        if s - pos > 0.3:
            sh.line((a[0] + ux * pos, a[1] + uy * pos), (a[0] + ux * s, a[1] + uy * s), pen, group)
        pos = e


def _free_spans(L, cuts, margin):
    """Intervals of [0, L] at least `margin` away from every cut."""
    pts = [0.0] + sorted(cuts) + [L]
    out = []
    for p, q in zip(pts, pts[1:]):
        if q - p > 2 * margin:
            out.append((p + margin, q - margin))
    return out


def floor_plan(sh, box):
    rng = sh.rng
    x0, y0, x1, y1 = box
    # Leave room for dimension chains above and left of the building.
    bx0, by0, bx1, by1 = x0 + 16.0, y0 + 16.0, x1 - 4.0, y1 - 4.0
    outer, inner, thin = 0.9, 0.5, 0.18
    walls = []  # (a, b, pen, list of junction distances)
    # Recursive split of the building into rooms by inner walls.
    rooms = []

    def split(r, depth):
        rx0, ry0, rx1, ry1 = r
        w, h = rx1 - rx0, ry1 - ry0
        if depth > 3 or (w < 30 and h < 30) or (depth > 1 and rng.random() < 0.25):
            rooms.append(r)
            return
        if w >= h:
            x = rx0 + w * rng.uniform(0.35, 0.65)
            walls.append([(x, ry0), (x, ry1), inner, []])
            split((rx0, ry0, x, ry1), depth + 1)
            split((x, ry0, rx1, ry1), depth + 1)
        else:
            y = ry0 + h * rng.uniform(0.35, 0.65)
            walls.append([(rx0, y), (rx1, y), inner, []])
            split((rx0, ry0, rx1, y), depth + 1)
            split((rx0, y, rx1, ry1), depth + 1)

    split((bx0, by0, bx1, by1), 0)
    outer_walls = [[(bx0, by0), (bx1, by0), outer, []], [(bx1, by0), (bx1, by1), outer, []],
                   [(bx1, by1), (bx0, by1), outer, []], [(bx0, by1), (bx0, by0), outer, []]]
    allw = outer_walls + walls

    # Record where each wall's ends meet the others (no door may sit there).
    def dist_on(w, p):
        (a, b) = w[0], w[1]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        t = ((p[0] - a[0]) * (b[0] - a[0]) + (p[1] - a[1]) * (b[1] - a[1])) / L
        off = abs((p[0] - a[0]) * (b[1] - a[1]) - (p[1] - a[1]) * (b[0] - a[0])) / L
        return t, off, L

    for w in walls:
        for end in (w[0], w[1]):
            for v in allw:
                if v is w:
                    continue
                t, off, L = dist_on(v, end)
                if off < 1e-6 and -1e-6 <= t <= L + 1e-6:
                    v[3].append(t)
    door = 9.0
    for k, w in enumerate(allw):
        a, b, pen, cuts = w
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        spans = _free_spans(L, cuts, 3.0)
        openings = []
        ux, uy = (b[0] - a[0]) / L, (b[1] - a[1]) / L
        nx, ny = -uy, ux
        for s, e in spans:
            if e - s < door + 2.0 or rng.random() < 0.3:
                continue
            st = rng.uniform(s, e - door)
            openings.append((st, st + door))
            h = (a[0] + ux * st, a[1] + uy * st)  # hinge, on the wall end
            f = (a[0] + ux * (st + door), a[1] + uy * (st + door))
            if k < 4:  # a window in an outer wall: the glass across the gap
                sh.line(h, f, thin, "window")
            else:  # a door: leaf from the hinge and its swing to the far jamb
                side = 1 if rng.random() < 0.5 else -1
                leaf = (h[0] + nx * door * side, h[1] + ny * door * side)
                sh.line(h, leaf, thin, "door")
                t_f = math.atan2(f[1] - h[1], f[0] - h[0])
                t_l = math.atan2(leaf[1] - h[1], leaf[0] - h[0])
                d = (t_l - t_f + math.pi) % (2 * math.pi) - math.pi
                sh.arc(h, door, min(t_f, t_f + d), max(t_f, t_f + d), thin, "door")
            if len(openings) >= 2:
                break
        _wall(sh, a, b, pen, openings, "wall")
    # A stair in the largest room and a hatched shaft in another.
    rooms.sort(key=lambda r: -(r[2] - r[0]) * (r[3] - r[1]))
    for n, r in enumerate(rooms):
        rx0, ry0, rx1, ry1 = r
        cx, cy = (rx0 + rx1) / 2, (ry0 + ry1) / 2
        if n == 0 and rx1 - rx0 > 30 and ry1 - ry0 > 24:
            sx0, sy0 = rx0 + 4.0, ry0 + 4.0
            sx1, sy1 = sx0 + 10.0, sy0 + 18.0
            sh.rect(sx0, sy0, sx1, sy1, inner * 0.5, "stair")
            y = sy0 + 2.5
            while y < sy1 - 1.0:
                sh.line((sx0, y), (sx1, y), thin, "stair")
                y += 2.5
            cy = (sy1 + ry1) / 2
        elif n == 1 and rx1 - rx0 > 20 and ry1 - ry0 > 20:
            hx0, hy0 = rx1 - 10.0, ry0 + 3.0
            sh.rect(hx0, hy0, hx0 + 7.0, hy0 + 7.0, inner * 0.5, "shaft")
            sh.hatch([(hx0, hy0), (hx0 + 7.0, hy0), (hx0 + 7.0, hy0 + 7.0), (hx0, hy0 + 7.0)],
                     45.0, 1.5, thin)
        elif n == 2:
            sh.circle((rx0 + 5.0, ry1 - 5.0), 1.5, inner * 0.5, "column")
        name = ["LIVING", "KITCHEN", "BED 1", "BED 2", "BATH", "HALL", "STORE", "WC", "OFFICE"][n % 9]
        if rx1 - rx0 > 22 and ry1 - ry0 > 14:
            tw = sh.text_extent(name, 3.0)
            sh.label(name, (cx - tw / 2, cy), 3.0)
            area = "%.1f m2" % ((rx1 - rx0) * (ry1 - ry0) / 100.0)
            tw = sh.text_extent(area, 2.5)
            sh.label(area, (cx - tw / 2, cy + 5.0), 2.5)
    # Dimension chains along the top and the left side.
    xs = sorted({bx0, bx1} | {w[0][0] for w in walls if abs(w[0][0] - w[1][0]) < 1e-9 and abs(w[0][1] - by0) < 1e-9})
    _chain(sh, [(x, by0) for x in xs], 9.0, thin)
    ys = sorted({by0, by1} | {w[0][1] for w in walls if abs(w[0][1] - w[1][1]) < 1e-9 and abs(w[0][0] - bx0) < 1e-9})
    _chain(sh, [(bx0, y) for y in reversed(ys)], 9.0, thin)


def _chain(sh, pts, offset, pen):
    """A chain of dimensions between successive points, sharing extension
    lines; spans under 14 mm are merged into the next."""
    keep = [pts[0]]
    for p in pts[1:-1]:
        if math.hypot(p[0] - keep[-1][0], p[1] - keep[-1][1]) > 14:
            keep.append(p)
    keep.append(pts[-1])
    for k, (p, q) in enumerate(zip(keep, keep[1:])):
        sh.dimension(p, q, offset, pen, "%d" % round(math.hypot(q[0] - p[0], q[1] - p[1]) * 10),
                     first_ext=(k == 0))


def architectural(sh):
    area = frame_and_title(sh, 0.5, 0.25)
    for c in cells(*area, 135.0, 95.0):
        floor_plan(sh, c)


# -- electrical ----------------------------------------------------------

def _resistor(sh, x, ya, yb, pen):
    """Zigzag resistor between (x, ya) and (x, yb)."""
    n = 6
    pts = [(x, ya)]
    for i in range(n):
        y = ya + (yb - ya) * (i + 0.5) / n
        pts.append((x + (1.5 if i % 2 == 0 else -1.5), y))
    pts.append((x, yb))
    sh.polyline(pts, pen, group="resistor")


def _resistor_box(sh, x, ya, yb, pen):
    sh.rect(x - 1.5, ya, x + 1.5, yb, pen, "resistor")


def _capacitor(sh, x, ya, yb, pen):
    m = (ya + yb) / 2
    sh.line((x - 3.0, m - 0.8), (x + 3.0, m - 0.8), pen, "capacitor")
    sh.line((x - 3.0, m + 0.8), (x + 3.0, m + 0.8), pen, "capacitor")
    return (m - 0.8, m + 0.8)


def _inductor(sh, x, ya, yb, pen):
    n = 4
    r = (yb - ya) / (2 * n)
    for i in range(n):
        cy = ya + r * (2 * i + 1)
        sh.arc((x, cy), r, -math.pi / 2, math.pi / 2, pen, "inductor")


def _diode(sh, x, ya, yb, pen):
    m = (ya + yb) / 2
    top, bot = m - 1.5, m + 1.5
    sh.polyline([(x - 2.0, top), (x + 2.0, top), (x, bot)], pen, closed=True, group="diode")
    sh.line((x - 2.0, bot), (x + 2.0, bot), pen, "diode")
    return (top, bot)


def _lamp(sh, x, ya, yb, pen):
    m = (ya + yb) / 2
    r = (yb - ya) / 2
    sh.circle((x, m), r, pen, "lamp")
    d = r / math.sqrt(2)
    sh.line((x - d, m - d), (x + d, m + d), pen, "lamp")
    sh.line((x + d, m - d), (x - d, m + d), pen, "lamp")


def _ground(sh, x, y, pen):
    """Earth symbol hanging from (x, y): a 2 mm stub onto three bars."""
    sh.line((x, y), (x, y + 2.0), pen, "ground")
    for i, w in enumerate((3.0, 2.0, 1.0)):
        sh.line((x - w, y + 2.0 + i * 1.0), (x + w, y + 2.0 + i * 1.0), pen, "ground")


def circuit(sh, box, labels):
    rng = sh.rng
    x0, y0, x1, y1 = box
    wire = 0.3
    top, bot = y0 + 10.0, y1 - 12.0
    nb = max(2, int((x1 - x0 - 20) // 22))
    xs = [x0 + 14.0 + i * (x1 - x0 - 28.0) / (nb - 1) for i in range(nb)]
    # Rails: the branches end on them (T junctions), dots on some.
    sh.line((x0 + 4.0, top), (x1 - 4.0, top), wire, "wire")
    sh.line((x0 + 4.0, bot), (xs[-1], bot), wire, "wire")
    sh.circle((x0 + 4.0 - 1.0, top), 1.0, wire, "terminal")
    sh.label("VCC", (x0 + 1.0, top - 2.5), 2.5, labels)
    _ground(sh, xs[-1], bot, wire)
    mid_y = (top + bot) / 2
    for i, x in enumerate(xs):
        kinds = ["res", "resbox", "cap", "ind", "diode", "lamp"]
        k1 = kinds[rng.integers(len(kinds))]
        k2 = kinds[rng.integers(len(kinds))]
        spans = [(top + 6.0, top + 16.0), (mid_y + 4.0, mid_y + 14.0)]
        y = top
        for n, (kind, (ya, yb)) in enumerate(zip((k1, k2), spans)):
            if kind == "cap":
                a, b = _capacitor(sh, x, ya, yb, wire)
            elif kind == "diode":
                a, b = _diode(sh, x, ya, yb, wire)
            else:
                a, b = ya, yb
                {"res": _resistor, "resbox": _resistor_box, "ind": _inductor,
                 "lamp": _lamp}[kind](sh, x, ya, yb, wire)
            sh.line((x, y), (x, a), wire, "wire")
            name = {"res": "R", "resbox": "R", "cap": "C", "ind": "L", "diode": "D", "lamp": "LP"}[kind]
            sh.label("%s%d" % (name, i * 2 + n + 1), (x + 4.0, (ya + yb) / 2 + 1.2), 2.5, labels)
            if kind in ("res", "resbox"):
                val = ["4K7", "10K", "220", "1M", "47"][rng.integers(5)]
                sh.label(val, (x + 4.0, (ya + yb) / 2 + 5.0), 2.0, labels)
            y = b
        sh.line((x, y), (x, bot), wire, "wire")
        if 0 < i < nb - 1 and rng.random() < 0.5:
            sh.dot((x, top), 0.8)
    # Cross wires between neighbouring branches, ending on them (Ts).
    for i in range(nb - 1):
        if rng.random() < 0.6:
            y = mid_y - 2.0 + rng.uniform(-1.0, 1.0)
            sh.line((xs[i], y), (xs[i + 1], y), wire, "wire")


def electrical(sh):
    area = frame_and_title(sh, 0.35, 0.18)
    for c in cells(*area, 120.0, 85.0):
        circuit(sh, c, "iso")


# -- mechanical ----------------------------------------------------------

def rounded_rect(sh, x0, y0, x1, y1, r, pen, group="outline"):
    """Rectangle with tangent fillets of radius r at its corners."""
    sh.line((x0 + r, y0), (x1 - r, y0), pen, group)
    sh.line((x1, y0 + r), (x1, y1 - r), pen, group)
    sh.line((x1 - r, y1), (x0 + r, y1), pen, group)
    sh.line((x0, y1 - r), (x0, y0 + r), pen, group)
    sh.arc((x1 - r, y0 + r), r, -math.pi / 2, 0, pen, group)
    sh.arc((x1 - r, y1 - r), r, 0, math.pi / 2, pen, group)
    sh.arc((x0 + r, y1 - r), r, math.pi / 2, math.pi, pen, group)
    sh.arc((x0 + r, y0 + r), r, math.pi, 1.5 * math.pi, pen, group)


def centre_mark(sh, c, r, pen):
    pat = [(6.0, 1.0), (0.6, 1.0)]
    e = r + 2.0
    sh.dashed((c[0] - e, c[1]), (c[0] + e, c[1]), pen, pat, "centre")
    sh.dashed((c[0], c[1] - e), (c[0], c[1] + e), pen, pat, "centre")


def part(sh, box):
    rng = sh.rng
    x0, y0, x1, y1 = box
    thick, thin = 0.6, 0.25
    # Front view: a filleted plate with holes and a slot.
    w = (x1 - x0) * 0.52
    h = (y1 - y0) * 0.55
    px0, py0 = x0 + 14.0, y0 + 14.0
    px1, py1 = px0 + w, py0 + h
    rounded_rect(sh, px0, py0, px1, py1, rng.uniform(3.0, 6.0), thick)
    for cx in (px0 + 9.0, px1 - 9.0):
        r = rng.uniform(2.0, 3.5)
        sh.circle((cx, py0 + 9.0), r, thick, "hole")
        centre_mark(sh, (cx, py0 + 9.0), r, thin)
    cr = rng.uniform(5.0, 8.0)
    cc = ((px0 + px1) / 2, (py0 + py1) / 2 + 2.0)
    sh.circle(cc, cr, thick, "hole")
    sh.circle(cc, cr + 2.0, thin, "thread")
    centre_mark(sh, cc, cr + 2.0, thin)
    # Slot: two lines and two half circles.
    sy = py1 - 7.0
    sr = 2.0
    sx0, sx1 = px0 + 8.0, px0 + 8.0 + w * 0.3
    sh.line((sx0, sy - sr), (sx1, sy - sr), thick, "slot")
    sh.line((sx0, sy + sr), (sx1, sy + sr), thick, "slot")
    sh.arc((sx1, sy), sr, -math.pi / 2, math.pi / 2, thick, "slot")
    sh.arc((sx0, sy), sr, math.pi / 2, 1.5 * math.pi, thick, "slot")
    # Hidden pocket: dashed rectangle.
    hx0, hx1 = px1 - w * 0.35, px1 - 6.0
    hy0, hy1 = py1 - 14.0, py1 - 5.0
    pat = [(3.0, 1.0)]
    for a, b in (((hx0, hy0), (hx1, hy0)), ((hx1, hy0), (hx1, hy1)),
                 ((hx1, hy1), (hx0, hy1)), ((hx0, hy1), (hx0, hy0))):
        sh.dashed(a, b, thin, pat, "hidden")
    # Section view beside it: chamfered block, hatched.
    qx0, qx1 = px1 + 12.0, min(x1 - 8.0, px1 + 12.0 + w * 0.35)
    qy0, qy1 = py0, py1
    ch = 2.5
    poly = [(qx0 + ch, qy0), (qx1, qy0), (qx1, qy1), (qx0, qy1), (qx0, qy0 + ch)]
    sh.polyline(poly, thick, closed=True, group="section")
    sh.hatch(poly, 45.0, 2.0, thin)
    # Dimensions: overall width and height, and the section's width.
    sh.dimension((px0, py1), (px1, py1), -8.0, thin, "%.0f" % (w * 2))
    sh.dimension((px0, py1), (px0, py0), 8.0, thin, "%.0f" % (h * 2))
    sh.dimension((qx0, qy0), (qx1, qy0), 6.0, thin, "%.0f" % ((qx1 - qx0) * 2))
    sh.label("D%.0f" % (cr * 4), (cc[0] + cr + 3.0, cc[1] - cr - 2.0), 2.5)


def mechanical(sh):
    area = frame_and_title(sh, 0.6, 0.25)
    for c in cells(*area, 140.0, 95.0):
        part(sh, c)


# -- CNC profile ---------------------------------------------------------

def filleted_polygon(sh, pts, radii, pen, group="profile"):
    """Closed polygon (counter-clockwise on screen or not) whose vertex i is
    rounded by a tangent arc of radius radii[i] (0 keeps it sharp)."""
    n = len(pts)
    tp = []  # (point entering vertex, point leaving vertex, arc or None)
    for i in range(n):
        p, v, q = pts[i - 1], pts[i], pts[(i + 1) % n]
        r = radii[i]
        d1 = (p[0] - v[0], p[1] - v[1])
        d2 = (q[0] - v[0], q[1] - v[1])
        l1, l2 = math.hypot(*d1), math.hypot(*d2)
        u1 = (d1[0] / l1, d1[1] / l1)
        u2 = (d2[0] / l2, d2[1] / l2)
        cosang = max(-1.0, min(1.0, u1[0] * u2[0] + u1[1] * u2[1]))
        ang = math.acos(cosang)  # interior angle at v
        if r <= 0 or ang > math.radians(175):
            tp.append((v, v, None))
            continue
        t = r / math.tan(ang / 2)
        t = min(t, 0.45 * l1, 0.45 * l2)
        r = t * math.tan(ang / 2)
        a = (v[0] + u1[0] * t, v[1] + u1[1] * t)
        b = (v[0] + u2[0] * t, v[1] + u2[1] * t)
        bis = (u1[0] + u2[0], u1[1] + u2[1])
        bl = math.hypot(*bis)
        dc = r / math.sin(ang / 2)
        c = (v[0] + bis[0] / bl * dc, v[1] + bis[1] / bl * dc)
        ta = math.atan2(a[1] - c[1], a[0] - c[0])
        tb = math.atan2(b[1] - c[1], b[0] - c[0])
        d = (tb - ta + math.pi) % (2 * math.pi) - math.pi
        tp.append((a, b, (c, r, min(ta, ta + d), max(ta, ta + d))))
    for i in range(n):
        a, b, arc = tp[i]
        if arc is not None:
            c, r, t0, t1 = arc
            sh.arc(c, r, t0, t1, pen, group)
            # Make the arc's ends the exact points the lines use.
        nxt = tp[(i + 1) % n][0]
        sh.line(b, nxt, pen, group)
    _snap_arc_ends(sh)


def _snap_arc_ends(sh):
    """Lines next to a fillet end where the arc's own end point is computed
    (cos/sin of its angles); re-set the line ends to those points so that
    the corner is exact to rounding."""
    arcs = [p for p in sh.prims if p["kind"] == "arc" and p.get("snap") is None]
    lines = [p for p in sh.prims if p["kind"] == "line"]
    for p in arcs:
        p["snap"] = True
        c, r = p["c"], p["r"]
        for t in (p["t0"], p["t1"]):
            e = (c[0] + r * math.cos(t), c[1] + r * math.sin(t))
            for q in lines:
                for key in ("a", "b"):
                    if math.hypot(q[key][0] - e[0], q[key][1] - e[1]) < 1e-6:
                        q[key] = e


def profile(sh, box):
    rng = sh.rng
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    rx, ry = (x1 - x0) * 0.42, (y1 - y0) * 0.42
    n = int(rng.integers(5, 9))
    # Vertices spread round the centre so that no edge gets too short.
    angs = [2 * math.pi * i / n + rng.uniform(-0.25, 0.25) * 2 * math.pi / n for i in range(n)]
    pts = [(cx + rx * rng.uniform(0.7, 1.0) * math.cos(a), cy + ry * rng.uniform(0.7, 1.0) * math.sin(a))
           for a in angs]
    radii = [0.0 if rng.random() < 0.3 else rng.uniform(2.0, 8.0) for _ in range(n)]
    pen = 0.4
    filleted_polygon(sh, pts, radii, pen)
    # Inner features: a bore, two small holes and a rounded slot.
    sh.circle((cx, cy), min(rx, ry) * 0.22, pen, "bore")
    for k in (-1, 1):
        sh.circle((cx + k * rx * 0.45, cy + ry * 0.05), 1.6, pen, "hole")
    sw, sr = rx * 0.35, 2.2
    sx0, sy = cx - sw / 2, cy - ry * 0.45
    sh.line((sx0, sy - sr), (sx0 + sw, sy - sr), pen, "slot")
    sh.line((sx0 + sw, sy + sr), (sx0, sy + sr), pen, "slot")
    sh.arc((sx0 + sw, sy), sr, -math.pi / 2, math.pi / 2, pen, "slot")
    sh.arc((sx0, sy), sr, math.pi / 2, 1.5 * math.pi, pen, "slot")
    _snap_arc_ends(sh)


def cnc(sh):
    x0, y0 = MARGIN, MARGIN
    x1, y1 = sh.wmm - MARGIN, sh.hmm - MARGIN
    for c in cells(x0, y0, x1, y1, 95.0, 90.0):
        profile(sh, c)


# -- map -----------------------------------------------------------------

def _polyline_path(rng, start, heading, seg, n, turn):
    pts = [start]
    h = heading
    for _ in range(n):
        h += math.radians(rng.uniform(-turn, turn))
        p = pts[-1]
        L = seg * rng.uniform(0.7, 1.3)
        pts.append((p[0] + L * math.cos(h), p[1] + L * math.sin(h)))
    return pts


def _clip_path(pts, box):
    x0, y0, x1, y1 = box
    out = []
    for p in pts:
        if x0 <= p[0] <= x1 and y0 <= p[1] <= y1:
            out.append(p)
        elif out:
            break
    return out


def map_patch(sh, box, font):
    rng = sh.rng
    x0, y0, x1, y1 = box
    thin, mid = 0.18, 0.35
    # Parcels: a jittered grid of vertices, some edges dropped.
    nx, ny = 5, 3
    gx0, gy0 = x0 + 5.0, y0 + 5.0
    cw, chh = (x1 - x0) * 0.55 / nx, (y1 - y0) * 0.55 / ny
    P = [[(gx0 + i * cw + (rng.uniform(-0.25, 0.25) * cw if 0 < i < nx else 0),
           gy0 + j * chh + (rng.uniform(-0.25, 0.25) * chh if 0 < j < ny else 0))
          for i in range(nx + 1)] for j in range(ny + 1)]
    for j in range(ny + 1):
        for i in range(nx):
            if j in (0, ny) or rng.random() < 0.85:
                sh.line(P[j][i], P[j][i + 1], thin, "parcel")
    for j in range(ny):
        for i in range(nx + 1):
            if i in (0, nx) or rng.random() < 0.85:
                sh.line(P[j][i], P[j + 1][i], thin, "parcel")
    for j in range(ny):
        for i in range(nx):
            if rng.random() < 0.4:
                c = ((P[j][i][0] + P[j + 1][i + 1][0]) / 2, (P[j][i][1] + P[j + 1][i + 1][1]) / 2)
                num = "%d" % rng.integers(10, 999)
                sh.label(num, (c[0] - sh.text_extent(num, 2.0, font) / 2, c[1] + 1.0), 2.0, font)
    # A river: a long polyline with gentle turns, and a road (thicker).
    rb = (x0 + 2.0, y0 + 2.0, x1 - 2.0, y1 - 2.0)
    river = _clip_path(_polyline_path(rng, (x0 + 3.0, y1 - 8.0), math.radians(rng.uniform(-20, -5)),
                                      5.0, 60, 18.0), rb)
    if len(river) >= 2:
        sh.polyline(river, mid, group="river")
    road = _clip_path(_polyline_path(rng, (x1 - 30.0, y0 + 3.0), math.radians(rng.uniform(80, 100)),
                                     8.0, 30, 8.0), rb)
    if len(road) >= 2:
        sh.polyline(road, 0.5, group="road")
    # Contours: closed polygons around a hill, many short sides.
    hx, hy = x1 - (x1 - x0) * 0.22, y0 + (y1 - y0) * 0.7
    for k in range(3):
        r = 4.0 + 4.0 * k
        n = 14 + 6 * k
        ph = rng.uniform(0, 2 * math.pi, 3)
        pts = []
        for i in range(n):
            a = 2 * math.pi * i / n
            rr = r * (1 + 0.12 * math.sin(2 * a + ph[0]) + 0.08 * math.sin(3 * a + ph[1]))
            pts.append((hx + rr * math.cos(a) * 1.3, hy + rr * math.sin(a)))
        sh.polyline(pts, thin, closed=True, group="contour")
    sh.label("%d" % (100 + 10 * rng.integers(1, 20)), (hx - 3.0, hy + 1.0), 2.0, font)
    # A dashed boundary along the bottom.
    sh.dashed((x0 + 3.0, y1 - 2.0), (x1 - 3.0, y1 - 2.0), thin, [(4.0, 1.5)], "boundary")
    # Wells: small circles; place names.
    for _ in range(2):
        c = (rng.uniform(x0 + 0.6 * (x1 - x0), x1 - 10.0), rng.uniform(y0 + 8.0, y0 + 0.35 * (y1 - y0)))
        sh.circle(c, 1.0, thin, "well")
    name = ["MILL FARM", "NORTH WOOD", "LOW GREEN", "KINGS HILL", "RIVERSIDE"][rng.integers(5)]
    sh.label(name, (x0 + (x1 - x0) * 0.6, y0 + (y1 - y0) * 0.45), 3.5, font)


def map_drawing(sh):
    x0, y0 = MARGIN, MARGIN
    x1, y1 = sh.wmm - MARGIN, sh.hmm - MARGIN
    sh.rect(x0, y0, x1, y1, 0.35, "frame")
    for c in cells(x0 + 2.0, y0 + 2.0, x1 - 2.0, y1 - 2.0, 135.0, 95.0):
        map_patch(sh, c, "sans")


# -- sketch --------------------------------------------------------------

def sketch_shape(sh, box, n):
    rng = sh.rng
    x0, y0, x1, y1 = box
    pen = rng.uniform(0.8, 1.2)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    w, h = (x1 - x0) * 0.7, (y1 - y0) * 0.7
    kind = n % 6
    tilt = math.radians(rng.uniform(-3, 3))

    def T(p):  # freehand: a slight tilt about the shape's centre
        x, y = p[0] - cx, p[1] - cy
        return (cx + x * math.cos(tilt) - y * math.sin(tilt), cy + x * math.sin(tilt) + y * math.cos(tilt))

    if kind == 0:  # box, one corner overshooting
        pts = [T((cx - w / 2, cy - h / 2)), T((cx + w / 2, cy - h / 2)),
               T((cx + w / 2, cy + h / 2)), T((cx - w / 2, cy + h / 2))]
        sh.polyline(pts[:3] + [pts[3]], pen, group="sketch")
        a, b = pts[3], pts[0]
        over = rng.uniform(1.5, 3.0) / math.hypot(b[0] - a[0], b[1] - a[1])
        sh.line(a, (b[0] + (b[0] - a[0]) * over, b[1] + (b[1] - a[1]) * over), pen, "sketch")
    elif kind == 1:  # house: square and roof
        b0 = [T((cx - w / 3, cy)), T((cx + w / 3, cy)), T((cx + w / 3, cy + h / 2)), T((cx - w / 3, cy + h / 2))]
        sh.polyline(b0, pen, closed=True, group="sketch")
        sh.polyline([b0[0], T((cx, cy - h / 2)), b0[1]], pen, group="sketch")
    elif kind == 2:  # circle with a cross through it
        r = min(w, h) / 2
        sh.circle((cx, cy), r, pen, "sketch")
        sh.line(T((cx - r - 3, cy)), T((cx + r + 3, cy)), pen, "sketch")
    elif kind == 3:  # arrow
        a, b = T((cx - w / 2, cy + h / 4)), T((cx + w / 2, cy - h / 4))
        sh.line(a, b, pen, "sketch")
        ang = math.atan2(b[1] - a[1], b[0] - a[0])
        for s in (-1, 1):
            t = ang + math.pi + s * math.radians(30)
            sh.line(b, (b[0] + 6.0 * math.cos(t), b[1] + 6.0 * math.sin(t)), pen, "sketch")
    elif kind == 4:  # smile: an arc under two short strokes
        r = min(w, h) / 2
        sh.arc((cx, cy - r * 0.3), r, math.radians(20), math.radians(160), pen, "sketch")
        sh.line((cx - r / 3, cy - r * 0.6), (cx - r / 3, cy - r * 0.2), pen, "sketch")
        sh.line((cx + r / 3, cy - r * 0.6), (cx + r / 3, cy - r * 0.2), pen, "sketch")
    else:  # zigzag / lightning polyline
        pts = [T((cx - w / 2 + w * i / 5, cy + (h / 3 if i % 2 else -h / 3))) for i in range(6)]
        sh.polyline(pts, pen, group="sketch")
    if n % 4 == 1:
        word = ["IDEA", "DOOR", "NOTE", "TODO", "OK"][rng.integers(5)]
        sh.label(word, (x0 + 2.0, y1 - 2.0), 4.0)


def sketch(sh):
    sh.wobble = 0.6 * sh.s / (300 / 25.4)  # px; about 0.05 mm of pen wander
    x0, y0 = MARGIN, MARGIN
    x1, y1 = sh.wmm - MARGIN, sh.hmm - MARGIN
    first = int(sh.rng.integers(6))
    for n, c in enumerate(cells(x0, y0, x1, y1, 65.0, 55.0)):
        sketch_shape(sh, c, first + n)


COMPOSERS = {
    "architectural": architectural,
    "electrical": electrical,
    "mechanical": mechanical,
    "cnc": cnc,
    "map": map_drawing,
    "sketch": sketch,
}

#!/usr/bin/python3
"""clean_vectors_e2e.py: end-to-end quality check of arcs, circles, corners
and polylines through drawmill-cli, read back with ezdxf.

Draws synthetic sheets with known geometry, converts them and compares:
  circles  radius 15 .. 400, stroke widths 1 .. 7: one CIRCLE each, centre
           and radius within 2 pixels;
  arcs     quarter, half and three-quarter arcs, same radii and widths: one
           ARC each, centre and radius within 2 pixels, start and end angle
           within 5 degrees;
  corners  rectangles with the Architectural preset: the lines meeting at
           each corner share exactly one end point there;
  poly     --poly on the rectangles: POLYLINE entities for the chains;
  presets  the Outline and ScanLine presets run to the end.
A result counts as "one X" when exactly one entity of that kind matches and
no other entity lies on the figure's stroke (lines or arcs left over).

Usage: bench/clean_vectors_e2e.py path/to/drawmill-cli [workdir]
Needs python3-ezdxf and netpbm (ppmtobmp). Prints the figures; exit status
0 when every target is met.
"""
import math
import os
import subprocess
import sys

import ezdxf

RADII = [15, 20, 30, 45, 60, 80, 100, 150, 200, 300, 400]
WIDTHS = [1, 2, 3, 4, 5, 6, 7]
ARC_SPANS = [90, 180, 270]
MARGIN = 30


class Sheet:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rows = [bytearray(w) for _ in range(h)]  # 1 = ink

    def ring(self, cx, cy, r, width, a0=0.0, a1=360.0):
        """Ink the pixels within width/2 of the circle, between angles a0
        and a1 (degrees, y downwards, clockwise on the screen)."""
        half = width / 2.0
        for y in range(max(0, int(cy - r - width - 1)), min(self.h, int(cy + r + width + 2))):
            row = self.rows[y]
            for x in range(max(0, int(cx - r - width - 1)), min(self.w, int(cx + r + width + 2))):
                d = math.hypot(x - cx, y - cy)
                if d < r - half or d >= r + half:
                    continue
                if a1 - a0 < 360:
                    a = math.degrees(math.atan2(y - cy, x - cx)) % 360
                    if not angle_within(a, a0, a1):
                        continue
                row[x] = 1

    def box(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.rows[y][x] = 1

    def write_bmp(self, path):
        pbm = path + ".pbm"
        with open(pbm, "wb") as f:
            f.write(b"P4\n%d %d\n" % (self.w, self.h))
            for row in self.rows:
                out = bytearray((self.w + 7) // 8)
                for x, v in enumerate(row):
                    if v:
                        out[x >> 3] |= 0x80 >> (x & 7)
                f.write(out)
        with open(path, "wb") as f:
            subprocess.run(["ppmtobmp", "-bpp", "1", pbm], stdout=f, stderr=subprocess.DEVNULL,
                           check=True)
        os.remove(pbm)


def angle_within(a, a0, a1):
    span = (a1 - a0) % 360
    return (a - a0) % 360 <= span + 1e-9


def angle_diff(a, b):
    d = abs(a - b) % 360
    return min(d, 360 - d)


def convert(cli, bmp, dxf, *options):
    cmd = [cli, "convert", "--quiet", "--force", *options, bmp, dxf]
    r = subprocess.run(cmd, capture_output=True, text=True)
    return r.returncode, r.stderr


def entities(dxf, height):
    """Entities in pixel coordinates (y downwards)."""
    doc = ezdxf.readfile(dxf)
    out = []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            s, f = e.dxf.start, e.dxf.end
            out.append(("LINE", (s.x, height - s.y), (f.x, height - f.y)))
        elif t == "CIRCLE":
            c = e.dxf.center
            out.append(("CIRCLE", (c.x, height - c.y), e.dxf.radius))
        elif t == "ARC":
            c = e.dxf.center
            # y-up counter-clockwise from start to end = y-down clockwise
            # from -end to -start.
            out.append(("ARC", (c.x, height - c.y), e.dxf.radius,
                        (-e.dxf.end_angle) % 360, (-e.dxf.start_angle) % 360))
        elif t == "POLYLINE":
            pts = [(v.dxf.location.x, height - v.dxf.location.y) for v in e.vertices]
            out.append(("POLYLINE", pts))
        elif t == "POINT":
            p = e.dxf.location
            out.append(("POINT", (p.x, height - p.y)))
    return out


def on_stroke(ent, cx, cy, r, width, a0=0.0, a1=360.0):
    """Whether an entity lies on the figure's stroke (within its width plus
    3 pixels): used to find what was left over beside the match."""
    tol = width / 2.0 + 3

    def near(p):
        d = math.hypot(p[0] - cx, p[1] - cy)
        if abs(d - r) > tol:
            return False
        if a1 - a0 >= 360:
            return True
        a = math.degrees(math.atan2(p[1] - cy, p[0] - cx)) % 360
        return angle_within(a, a0 - 3, a1 + 3)

    kind = ent[0]
    if kind == "LINE":
        mid = ((ent[1][0] + ent[2][0]) / 2, (ent[1][1] + ent[2][1]) / 2)
        return near(ent[1]) and near(ent[2]) and near(mid)
    if kind in ("CIRCLE", "ARC"):
        return math.hypot(ent[1][0] - cx, ent[1][1] - cy) < tol and abs(ent[2] - r) < tol
    if kind == "POINT":
        return near(ent[1])
    return False


def circle_sheet(width):
    figures = []
    x, y, row_h = MARGIN, MARGIN, 0
    sheet_w = 2 * 400 + 2 * MARGIN + 1800
    for r in RADII:
        size = 2 * r + width + 2 * MARGIN
        if x + size > sheet_w:
            x, y, row_h = MARGIN, y + row_h, 0
        figures.append(("circle", x + size / 2 + 0.3, y + size / 2 + 0.4, r, 0, 360))
        x += size
        row_h = max(row_h, size)
    y += row_h
    x, row_h = MARGIN, 0
    start = 20
    for span in ARC_SPANS:
        for r in RADII:
            size = 2 * r + width + 2 * MARGIN
            if x + size > sheet_w:
                x, y, row_h = MARGIN, y + row_h, 0
            a0 = start % 360
            figures.append(("arc", x + size / 2 + 0.3, y + size / 2 + 0.4, r, a0, a0 + span))
            start += 67
            x += size
            row_h = max(row_h, size)
    height = y + row_h + MARGIN
    sheet = Sheet(sheet_w, height)
    for kind, cx, cy, r, a0, a1 in figures:
        sheet.ring(cx, cy, r, width, a0, a1)
    return sheet, figures


def score_circles(cli, work):
    good = {"circle": 0, "arc": 0}
    total = {"circle": 0, "arc": 0}
    loose = {"circle": 0, "arc": 0}
    errors = []
    for width in WIDTHS:
        sheet, figures = circle_sheet(width)
        bmp = os.path.join(work, "circles_w%d.bmp" % width)
        dxf = os.path.join(work, "circles_w%d.dxf" % width)
        sheet.write_bmp(bmp)
        rc, err = convert(cli, bmp, dxf)
        if rc != 0:
            print("convert failed:", err)
            return None
        ents = entities(dxf, sheet.h)
        for kind, cx, cy, r, a0, a1 in figures:
            total[kind] += 1
            mine = [e for e in ents if on_stroke(e, cx, cy, r, width, a0, a1)]
            want = "CIRCLE" if kind == "circle" else "ARC"
            matches = []
            for e in mine:
                if e[0] != want:
                    continue
                if math.hypot(e[1][0] - cx, e[1][1] - cy) > 2 or abs(e[2] - r) > 2:
                    continue
                if kind == "arc" and (angle_diff(e[3], a0) > 5 or angle_diff(e[4], a1 % 360) > 5):
                    continue
                matches.append(e)
            if len(matches) == 1:
                loose[kind] += 1
                if len(mine) == 1:
                    good[kind] += 1
                    continue
            errors.append((width, kind, r, a1 - a0, len(matches),
                           sorted({e[0] for e in mine}), len(mine)))
    return good, loose, total, errors


def rectangles(cli, work):
    sheet = Sheet(900, 700)
    rects = [(40, 40, 300, 200, 3), (360, 60, 820, 300, 5), (80, 340, 400, 640, 2),
             (480, 380, 860, 660, 7)]
    for x0, y0, x1, y1, t in rects:
        sheet.box(x0, y0, x1, y0 + t - 1)
        sheet.box(x0, y1 - t + 1, x1, y1)
        sheet.box(x0, y0, x0 + t - 1, y1)
        sheet.box(x1 - t + 1, y0, x1, y1)
    bmp = os.path.join(work, "rects.bmp")
    sheet.write_bmp(bmp)
    dxf = os.path.join(work, "rects.dxf")
    rc, err = convert(cli, bmp, dxf, "--preset", "arch")
    if rc != 0:
        print("convert failed:", err)
        return None
    ents = [e for e in entities(dxf, sheet.h) if e[0] == "LINE"]
    corners_ok = 0
    corners = 0
    for x0, y0, x1, y1, t in rects:
        for cx, cy in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
            corners += 1
            ends = []
            for e in ents:
                for p in (e[1], e[2]):
                    if abs(p[0] - cx) <= t + 4 and abs(p[1] - cy) <= t + 4:
                        ends.append((round(p[0], 6), round(p[1], 6)))
            if len(ends) == 2 and ends[0] == ends[1]:
                corners_ok += 1
    polydxf = os.path.join(work, "rects_poly.dxf")
    rc, err = convert(cli, bmp, polydxf, "--preset", "arch", "--poly")
    polys = [e for e in entities(polydxf, sheet.h) if e[0] == "POLYLINE"] if rc == 0 else []
    lines_left = [e for e in entities(polydxf, sheet.h) if e[0] == "LINE"] if rc == 0 else []
    return corners_ok, corners, len(ents), len(polys), len(lines_left), [len(p[1]) for p in polys]


def presets_run(cli, work):
    sheet, _ = circle_sheet(3)
    bmp = os.path.join(work, "presets.bmp")
    sheet.write_bmp(bmp)
    out = {}
    for preset in ("outline", "scanline"):
        dxf = os.path.join(work, "presets_%s.dxf" % preset)
        rc, err = convert(cli, bmp, dxf, "--preset", preset)
        kinds = {}
        if rc == 0:
            for e in entities(dxf, sheet.h):
                kinds[e[0]] = kinds.get(e[0], 0) + 1
        out[preset] = (rc, kinds, err.strip()[:200])
    return out


def main():
    cli = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else "/tmp/clean_vectors_e2e"
    os.makedirs(work, exist_ok=True)
    ok = True
    res = score_circles(cli, work)
    if res is None:
        return 1
    good, loose, total, errors = res
    for kind in ("circle", "arc"):
        share = 100.0 * good[kind] / total[kind]
        print("%-7s one entity, nothing left over: %3d of %3d (%.1f %%); one matching entity: %d"
              % (kind, good[kind], total[kind], share, loose[kind]))
        ok = ok and share >= 95
    for e in errors[:40]:
        print("  miss: width %d %s r %d span %d: %d matching, on the stroke %s (%d entities)" % e)
    rect = rectangles(cli, work)
    if rect is None:
        return 1
    corners_ok, corners, nlines, npolys, lines_left, sizes = rect
    print("corners sharing one exact point: %d of %d (%d lines)" % (corners_ok, corners, nlines))
    print("--poly: %d POLYLINE entities (vertices %s), %d LINE entities left" %
          (npolys, sizes, lines_left))
    ok = ok and corners_ok == corners and npolys >= 1
    for preset, (rc, kinds, err) in presets_run(cli, work).items():
        print("preset %-8s exit %d, entities %s %s" % (preset, rc, kinds, err))
        ok = ok and rc == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""An independent DXF writer and checker for the reader's tests (ezdxf).

  ezdxf_r12.py make OUT.dxf [--version R2000] [--undefined] [--extras]
      writes a drawing (R12 unless told) with one LINE, CIRCLE, ARC,
      POLYLINE, POINT and TEXT (fractional coordinates, $EXTMAX 640 x 480;
      with --undefined the extents are left as ezdxf leaves them, -1e20);
      --extras adds what the program reads differently or not at all: a
      closed LWPOLYLINE (R2000), a block INSERT, and a SPLINE and a HATCH
      (R2000) or a SOLID (R12)
  ezdxf_r12.py compare A.dxf [A2.dxf ...] B.dxf [--extmax W,H]
      checks that B holds the geometry of A (then of A2 ...: B is their
      merge) within TOLERANCE drawing units, and that B's $EXTMAX is W x H
      (default 640 x 480)

B is A after a read and a write by the program, so B's coordinates are A's
truncated to whole pixels, each arc's end points are rounded to whole
pixels and each polyline's first vertex is doubled: consecutive equal
vertices are merged before comparing, and arcs are compared by centre,
radius and the positions of their end points. An LWPOLYLINE comes back as
a POLYLINE (closed: its first vertex again at the end); the kinds the
program does not hold are not looked for. Exit status 0 when all match;
the differences are printed otherwise.
"""
import math
import sys

import ezdxf

TOLERANCE = 1.0


def make(path, version="R12", undefined=False, extras=False):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    msp.add_line((10.4, 20.7), (300.2, 400.9))
    msp.add_circle((100.5, 100.25), 25.5)
    msp.add_arc((200.3, 150.6), 40.2, 30, 160)
    msp.add_polyline2d([(10.5, 10.5), (50.25, 10.75), (50.5, 60.5), (120.9, 61.1)])
    msp.add_point((77.7, 88.2))
    msp.add_text("Hello " + version, dxfattribs={"height": 12, "rotation": 30,
                                                 "insert": (40.6, 300.3)})
    if extras:
        block = doc.blocks.new("MARK")
        block.add_line((0, 0), (5, 5))
        if version != "R12":
            msp.add_lwpolyline([(300.5, 20.5), (350.2, 20.5), (350.2, 80.7)], close=True)
        msp.add_blockref("MARK", (30, 30))
        if version != "R12":
            msp.add_spline(fit_points=[(0, 0), (10, 10), (20, 0)])
            hatch = msp.add_hatch()
            hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)])
        else:
            msp.add_solid([(0, 0), (10, 0), (0, 10)])
    if not undefined:
        msp.dxf.extmax = (640, 480, 0)
    doc.saveas(path)


UNHELD = ("INSERT", "SPLINE", "HATCH", "SOLID")


def near(a, b):
    return abs(a - b) <= TOLERANCE


def point_near(p, q):
    return math.hypot(p[0] - q[0], p[1] - q[1]) <= TOLERANCE


def arc_ends(e):
    c, r = e.dxf.center, e.dxf.radius
    out = []
    for a in (e.dxf.start_angle, e.dxf.end_angle):
        t = math.radians(a)
        out.append((c.x + r * math.cos(t), c.y + r * math.sin(t)))
    return out


def vertices(e):
    pts = []
    for p in e.points():
        q = (p[0], p[1])
        if not pts or pts[-1] != q:
            pts.append(q)
    return pts


def describe(e):
    t = e.dxftype()
    if t == "LINE":
        return [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]
    if t == "CIRCLE":
        return [(e.dxf.center.x, e.dxf.center.y), (e.dxf.radius, 0)]
    if t == "ARC":
        return [(e.dxf.center.x, e.dxf.center.y), (e.dxf.radius, 0)] + arc_ends(e)
    if t == "POLYLINE":
        return vertices(e)
    if t == "LWPOLYLINE":
        pts = [(p[0], p[1]) for p in e.get_points("xy")]
        return pts + pts[:1] if e.closed else pts
    if t == "POINT":
        return [(e.dxf.location.x, e.dxf.location.y)]
    if t == "TEXT":
        return [(e.dxf.insert.x, e.dxf.insert.y), (e.dxf.height, 0)]
    return []


def compare(a_paths, b_path, extmax=(640, 480)):
    a = [e for path in a_paths for e in ezdxf.readfile(path).modelspace()
         if e.dxftype() not in UNHELD]
    b_doc = ezdxf.readfile(b_path)
    b = list(b_doc.modelspace())
    problems = []
    if b_doc.audit().has_errors:
        problems.append("the program's file has audit errors")
    by_type = {}
    for e in b:
        by_type.setdefault(e.dxftype(), []).append(e)
    for e in a:
        t = e.dxftype()
        held = "POLYLINE" if t == "LWPOLYLINE" else t
        if not by_type.get(held):
            problems.append("%s missing" % t)
            continue
        f = by_type[held].pop(0)
        pa, pb = describe(e), describe(f)
        if len(pa) != len(pb) or not all(point_near(p, q) for p, q in zip(pa, pb)):
            problems.append("%s differs: %s against %s" % (t, pa, pb))
        if t == "TEXT":
            if e.dxf.text != f.dxf.text:
                problems.append("TEXT reads %r against %r" % (f.dxf.text, e.dxf.text))
            if not near(e.dxf.rotation, f.dxf.rotation):
                problems.append("TEXT rotation %g against %g" % (f.dxf.rotation, e.dxf.rotation))
    for t, rest in by_type.items():
        for e in rest:
            problems.append("extra %s" % t)
    ext = b_doc.header.get("$EXTMAX", (0, 0))
    if (ext[0], ext[1]) != tuple(extmax):
        problems.append("$EXTMAX %s against %s" % (ext, extmax))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[0] == "make":
        version = args[args.index("--version") + 1] if "--version" in args else "R12"
        make(args[1], version, "--undefined" in args, "--extras" in args)
        sys.exit(0)
    extmax = (640, 480)
    if "--extmax" in args:
        at = args.index("--extmax")
        extmax = tuple(float(v) for v in args[at + 1].split(","))
        del args[at:at + 2]
    sys.exit(compare(args[1:-1], args[-1], extmax))

#!/usr/bin/python3
"""An independent DXF writer and checker for the reader's tests (ezdxf).

  ezdxf_r12.py make OUT.dxf        writes an R12 drawing with one LINE,
                                   CIRCLE, ARC, POLYLINE, POINT and TEXT
                                   (fractional coordinates, $EXTMAX 640 x 480)
  ezdxf_r12.py compare A.dxf B.dxf checks that B holds the geometry of A
                                   within TOLERANCE drawing units

B is A after a read and a write by the program, so B's coordinates are A's
truncated to whole pixels, each arc's end points are rounded to whole
pixels and each polyline's first vertex is doubled: consecutive equal
vertices are merged before comparing, and arcs are compared by centre,
radius and the positions of their end points. Exit status 0 when all
match; the differences are printed otherwise.
"""
import math
import sys

import ezdxf

TOLERANCE = 1.0


def make(path):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((10.4, 20.7), (300.2, 400.9))
    msp.add_circle((100.5, 100.25), 25.5)
    msp.add_arc((200.3, 150.6), 40.2, 30, 160)
    msp.add_polyline2d([(10.5, 10.5), (50.25, 10.75), (50.5, 60.5), (120.9, 61.1)])
    msp.add_point((77.7, 88.2))
    msp.add_text("Hello R12", dxfattribs={"height": 12, "rotation": 30, "insert": (40.6, 300.3)})
    msp.dxf.extmax = (640, 480, 0)
    doc.saveas(path)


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
    if t == "POINT":
        return [(e.dxf.location.x, e.dxf.location.y)]
    if t == "TEXT":
        return [(e.dxf.insert.x, e.dxf.insert.y), (e.dxf.height, 0)]
    return []


def compare(a_path, b_path):
    a = list(ezdxf.readfile(a_path).modelspace())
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
        if not by_type.get(t):
            problems.append("%s missing" % t)
            continue
        f = by_type[t].pop(0)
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
    if (ext[0], ext[1]) != (640, 480):
        problems.append("$EXTMAX %s" % (ext,))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
        sys.exit(0)
    sys.exit(compare(sys.argv[2], sys.argv[3]))

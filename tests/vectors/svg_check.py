#!/usr/bin/python3
"""Checks an SVG of the program against the DXF it was made from.

Usage: svg_check.py DRAWING.dxf DRAWING.svg
The DXF is read with ezdxf, the SVG with Python's XML reader; every entity
must come back in order as its SVG element with the same coordinates,
y turned down by $EXTMAX y (within 0.001), and the SVG's size must be
$EXTMAX. Prints the differences; exit status 0 when there are none.
"""
import math
import sys
import xml.etree.ElementTree as ET

import ezdxf

NS = "{http://www.w3.org/2000/svg}"


def near(a, b):
    return abs(a - b) <= 1e-3


def numbers(text):
    return [float(v) for v in text.replace(",", " ").split()]


def main(dxf_path, svg_path):
    doc = ezdxf.readfile(dxf_path)
    ext = doc.header["$EXTMAX"]
    h = ext[1]
    root = ET.parse(svg_path).getroot()
    problems = []
    if not (near(float(root.get("width")), ext[0]) and near(float(root.get("height")), h)):
        problems.append("size %s x %s against $EXTMAX %s" % (root.get("width"), root.get("height"), ext))
    shapes = [e for e in root.iter() if e.tag in (NS + t for t in
                                                  ("line", "circle", "path", "polyline", "text"))]
    entities = list(doc.modelspace())
    if len(shapes) != len(entities):
        problems.append("%d SVG shapes for %d DXF entities" % (len(shapes), len(entities)))
    for e, s in zip(entities, shapes):
        t, tag = e.dxftype(), s.tag[len(NS):]
        want, got = None, None
        if t == "LINE" and tag == "line":
            want = [e.dxf.start.x, h - e.dxf.start.y, e.dxf.end.x, h - e.dxf.end.y]
            got = [float(s.get(k)) for k in ("x1", "y1", "x2", "y2")]
        elif t == "CIRCLE" and tag == "circle":
            want = [e.dxf.center.x, h - e.dxf.center.y, e.dxf.radius]
            got = [float(s.get(k)) for k in ("cx", "cy", "r")]
        elif t == "POINT" and tag == "circle":
            want = [e.dxf.location.x, h - e.dxf.location.y]
            got = [float(s.get(k)) for k in ("cx", "cy")]
        elif t == "ARC" and tag == "path":
            c, r = e.dxf.center, e.dxf.radius
            ends = []
            for a in (e.dxf.start_angle, e.dxf.end_angle):
                ends += [c.x + r * math.cos(math.radians(a)), h - (c.y + r * math.sin(math.radians(a)))]
            sweep = (e.dxf.end_angle - e.dxf.start_angle) % 360 or 360
            want = ends[:2] + [r, r, 0, 1 if sweep > 180 else 0, 0] + ends[2:]
            got = numbers(s.get("d").replace("M", " ").replace("A", " "))
        elif t == "POLYLINE" and tag == "polyline":
            want = [v for p in e.points() for v in (p[0], h - p[1])]
            got = numbers(s.get("points"))
        elif t == "TEXT" and tag == "text":
            want = [e.dxf.insert.x, h - e.dxf.insert.y, e.dxf.height]
            got = [float(s.get("x")), float(s.get("y")), float(s.get("font-size"))]
            if s.text != e.dxf.text:
                problems.append("TEXT %r against %r" % (s.text, e.dxf.text))
        else:
            problems.append("%s came out as <%s>" % (t, tag))
            continue
        if len(want) != len(got) or not all(near(a, b) for a, b in zip(want, got)):
            problems.append("%s: %s against %s" % (t, got, want))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

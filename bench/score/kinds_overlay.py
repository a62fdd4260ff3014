#!/usr/bin/python3
"""kinds_overlay.py: a DXF's entities drawn over the raster they came from,
one colour per entity type, for looking at a conversion as a drafter would.

    kinds_overlay.py IMAGE IN.dxf OUT.png [--size PX]

The raster is light grey; LINE red, ARC and CIRCLE blue, POLYLINE green,
anything else orange; line and polyline ends as small dots. The picture is
scaled to at most PX pixels on its longer side (2000). DXF y grows upwards,
pixel (col, row) is at (col, height - row) as drawmill-cli writes it.
"""
import argparse
import math

COLOURS = {"LINE": (220, 0, 0), "ARC": (0, 60, 230), "CIRCLE": (0, 60, 230),
           "POLYLINE": (0, 150, 0), "LWPOLYLINE": (0, 150, 0)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("image")
    ap.add_argument("dxf")
    ap.add_argument("png")
    ap.add_argument("--size", type=int, default=2000)
    a = ap.parse_args()
    import ezdxf
    from ezdxf import recover
    import numpy as np
    from PIL import Image, ImageDraw
    im = Image.open(a.image).convert("L")
    W, H = im.size
    s = min(1.0, a.size / max(W, H))
    small = im.resize((max(1, int(W * s)), max(1, int(H * s))), Image.BOX)
    g = np.asarray(small).astype(np.float32)
    g = 255 - (255 - g) * 0.35  # ink as light grey
    pic = Image.fromarray(g.astype(np.uint8)).convert("RGB")
    d = ImageDraw.Draw(pic)
    try:
        doc = ezdxf.readfile(a.dxf)
    except Exception:
        doc, _ = recover.readfile(a.dxf)

    def P(x, y):
        return (x * s, (H - y) * s)

    def dot(p, c):
        d.ellipse([p[0] - 1.5, p[1] - 1.5, p[0] + 1.5, p[1] + 1.5], outline=c)

    for e in doc.modelspace():
        t = e.dxftype()
        c = COLOURS.get(t, (255, 140, 0))
        if t == "LINE":
            p, q = P(e.dxf.start.x, e.dxf.start.y), P(e.dxf.end.x, e.dxf.end.y)
            d.line([p, q], fill=c, width=1)
            dot(p, c)
            dot(q, c)
        elif t in ("ARC", "CIRCLE"):
            cx, cy, r = e.dxf.center.x, e.dxf.center.y, e.dxf.radius
            a0, a1 = (0.0, 360.0) if t == "CIRCLE" else (e.dxf.start_angle, e.dxf.end_angle)
            if a1 < a0:
                a1 += 360
            n = max(8, int(math.radians(a1 - a0) * r * s / 2))
            pts = [P(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                     cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
            d.line(pts, fill=c, width=1)
        elif t in ("POLYLINE", "LWPOLYLINE"):
            pts = [P(p[0], p[1]) for p in e.points()]
            if len(pts) > 1:
                d.line(pts, fill=c, width=1)
                dot(pts[0], c)
                dot(pts[-1], c)
        elif t == "POINT":
            dot(P(e.dxf.location.x, e.dxf.location.y), c)
    pic.save(a.png)


if __name__ == "__main__":
    main()

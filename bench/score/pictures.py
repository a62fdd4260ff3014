#!/usr/bin/python3
"""Pictures of results: a DXF rendered to PNG, and overlays for looking
at where a tool and the truth part.

    pictures.py dxf IN.dxf OUT.png [--size PX]
        the DXF as CAD shows it (ezdxf drawing add-on, matplotlib), black
        on white, at most PX pixels on the longer side
    pictures.py overlay IMAGE IN.dxf OUT.png [--truth T.json] [--frame F]
                      [--box X0 Y0 X1 Y1] [--zoom Z]
        the raster in grey, the truth in green, the output in red with its
        end points as dots, cropped to a pixel box and magnified
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def dxf_to_png(dxf, png, size=2000):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf import recover
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    try:
        doc = ezdxf.readfile(dxf)
    except Exception:
        doc, _ = recover.readfile(dxf)
    msp = doc.modelspace()
    fig = plt.figure()
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    # Black on white whatever the layer colours, like a plot.
    for layer in ctx.layers.values():
        layer.color = "#000000"
    lp = LayoutProperties.from_layout(msp)
    lp.set_colors("#ffffff", "#000000")
    out = MatplotlibBackend(ax)
    Frontend(ctx, out).draw_layout(msp, finalize=True, layout_properties=lp)
    x0, x1 = ax.get_xlim()
    y0, y1 = ax.get_ylim()
    aspect = (y1 - y0) / (x1 - x0) if x1 > x0 else 1.0
    w = size / 100.0 if aspect <= 1 else size / 100.0 / aspect
    fig.set_size_inches(w, w * aspect)
    fig.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(fig)


def overlay(image, dxf, png, truth=None, frame="centre", box=None, zoom=4):
    from PIL import Image, ImageDraw
    import numpy as np
    import score
    im = Image.open(image).convert("L")
    H = im.size[1]
    if box is None:
        box = (0, 0, im.size[0] - 1, im.size[1] - 1)
    x0, y0, x1, y1 = box
    crop = im.crop((x0, y0, x1 + 1, y1 + 1))
    a = np.asarray(crop)
    a = np.where(a < 128, 170, 255).astype(np.uint8)
    big = Image.fromarray(a).resize(((x1 - x0 + 1) * zoom, (y1 - y0 + 1) * zoom), Image.NEAREST).convert("RGB")
    d = ImageDraw.Draw(big)

    def P(p):  # pixel centre (col, row) -> picture coordinates
        return ((p[0] - x0 + 0.5) * zoom, (p[1] - y0 + 0.5) * zoom)

    def draw(vecs, colour, dots):
        for v in vecs:
            if v["kind"] == "line":
                d.line([P(v["a"]), P(v["b"])], fill=colour, width=1)
            elif v["kind"] in ("arc", "circle"):
                n = max(8, int((v["t1"] - v["t0"]) * v["r"] / 2))
                pts = [P((v["c"][0] + v["r"] * math.cos(v["t0"] + (v["t1"] - v["t0"]) * i / n),
                          v["c"][1] + v["r"] * math.sin(v["t0"] + (v["t1"] - v["t0"]) * i / n)))
                       for i in range(n + 1)]
                d.line(pts, fill=colour, width=1)
            if dots:
                for e in score.ends(v):
                    q = P(e)
                    d.ellipse([q[0] - 2, q[1] - 2, q[0] + 2, q[1] + 2], outline=colour)

    if truth:
        with open(truth) as f:
            t = json.load(f)
        draw(score.truth_vectors(t), (0, 160, 0), False)
        for c in t.get("corners", []):
            q = P(c["p"])
            d.rectangle([q[0] - 3, q[1] - 3, q[0] + 3, q[1] + 3], outline=(0, 120, 255))
    vecs, _, _ = score.read_dxf(dxf, H, frame)
    draw([v for v in vecs if v["kind"] != "point"], (220, 0, 0), True)
    big.save(png)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("dxf")
    p.add_argument("dxf")
    p.add_argument("png")
    p.add_argument("--size", type=int, default=2000)
    p = sub.add_parser("overlay")
    p.add_argument("image")
    p.add_argument("dxf")
    p.add_argument("png")
    p.add_argument("--truth")
    p.add_argument("--frame", default="centre", choices=("centre", "corner"))
    p.add_argument("--box", type=int, nargs=4)
    p.add_argument("--zoom", type=int, default=4)
    a = ap.parse_args()
    if a.cmd == "dxf":
        dxf_to_png(a.dxf, a.png, a.size)
    else:
        overlay(a.image, a.dxf, a.png, a.truth, a.frame, a.box, a.zoom)


if __name__ == "__main__":
    main()

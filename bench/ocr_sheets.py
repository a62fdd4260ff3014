#!/usr/bin/python3
"""ocr_sheets.py: false strings and the time OCR adds, per engine.

Draws two A4 sheets at 300 dpi (2480 x 3508) that hold line work only:
a frame, a grid, dash-dot centre lines, circles with crosshairs, hatching
and arrow heads. Each is converted by `drawmill-cli convert --preset mech`
without and with `--ocr` (each engine, and --classic); every TEXT entity
on them is a false string. The floor plan of the test data (walls only) is
read the same way with the arch preset. The mechanical test drawing
(2250 x 3250, about A4 at 300 dpi) gives the time OCR adds to a real sheet.

usage: ocr_sheets.py DRAWMILL_CLI WORK_DIR
"""
import math
import os
import random
import subprocess
import sys
import time

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "shared", "testdata")
W, H = 2480, 3508


class Sheet:
    def __init__(self):
        self.ink = bytearray(W * H)

    def dot(self, x, y, r):
        for yy in range(int(y - r), int(y + r) + 1):
            for xx in range(int(x - r), int(x + r) + 1):
                if 0 <= xx < W and 0 <= yy < H and (xx - x) ** 2 + (yy - y) ** 2 <= r * r:
                    self.ink[yy * W + xx] = 1

    def line(self, x0, y0, x1, y1, width=3, dash=None):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n):
            if dash and (i % sum(dash)) >= dash[0]:
                continue
            t = i / max(n - 1, 1)
            self.dot(x0 + t * (x1 - x0), y0 + t * (y1 - y0), width / 2)

    def circle(self, cx, cy, r, width=3):
        n = int(2 * math.pi * r) + 1
        for i in range(n):
            a = 2 * math.pi * i / n
            self.dot(cx + r * math.cos(a), cy + r * math.sin(a), width / 2)

    def arrow(self, x, y, dx, dy, size=30):
        # a filled arrow head pointing along (dx, dy)
        l = math.hypot(dx, dy)
        ux, uy = dx / l, dy / l
        for i in range(size):
            half = i * 0.3
            bx, by = x - ux * i, y - uy * i
            self.line(bx - uy * half, by + ux * half, bx + uy * half, by - ux * half, 2)

    def write_pbm(self, path):
        with open(path, "wb") as f:
            f.write(b"P4\n%d %d\n" % (W, H))
            row = (W + 7) // 8
            for y in range(H):
                out = bytearray(row)
                base = y * W
                for x in range(W):
                    if self.ink[base + x]:
                        out[x >> 3] |= 0x80 >> (x & 7)
                f.write(out)


def line_sheet(seed):
    rng = random.Random(seed)
    s = Sheet()
    for m in (60, 70):
        s.line(m, m, W - m, m, 5)
        s.line(W - m, m, W - m, H - m, 5)
        s.line(W - m, H - m, m, H - m, 5)
        s.line(m, H - m, m, m, 5)
    for _ in range(12):
        x = rng.randint(200, W - 200)
        s.line(x, 150, x, H - 150, rng.choice([2, 3, 4]))
        y = rng.randint(200, H - 200)
        s.line(150, y, W - 150, y, rng.choice([2, 3, 4]))
    for _ in range(8):  # dash-dot centre lines
        y = rng.randint(300, H - 300)
        s.line(200, y, W - 200, y, 2, dash=(40, 12))
        x = rng.randint(300, W - 300)
        s.line(x, 200, x, H - 200, 2, dash=(40, 12))
    for _ in range(14):  # holes with crosshairs
        cx, cy, r = rng.randint(300, W - 300), rng.randint(300, H - 300), rng.randint(20, 120)
        s.circle(cx, cy, r, 3)
        s.line(cx - r * 0.4, cy, cx + r * 0.4, cy, 2)
        s.line(cx, cy - r * 0.4, cx, cy + r * 0.4, 2)
    for _ in range(4):  # hatching
        x0, y0 = rng.randint(300, W - 700), rng.randint(300, H - 700)
        for k in range(0, 400, 24):
            s.line(x0 + k, y0, x0, y0 + k, 2)
    for _ in range(16):  # dimension lines with arrow heads
        x0, y = rng.randint(300, W - 900), rng.randint(300, H - 300)
        x1 = x0 + rng.randint(200, 600)
        s.line(x0, y, x1, y, 2)
        s.arrow(x0, y, -1, 0)
        s.arrow(x1, y, 1, 0)
    return s


def run(cli, args):
    t = time.monotonic()
    subprocess.run([cli] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - t


def texts(dxf):
    return [e.dxf.text for e in ezdxf.readfile(dxf).modelspace().query("TEXT")]


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    sheets = []
    for seed in (1, 2):
        pbm = os.path.join(work, "lines%d.pbm" % seed)
        tif = os.path.join(work, "lines%d.tif" % seed)
        line_sheet(seed).write_pbm(pbm)
        with open(tif, "wb") as f:
            subprocess.run(["pnmtotiff", "-g4", pbm], stdout=f, stderr=subprocess.DEVNULL, check=True)
        sheets.append(("line sheet %d" % seed, tif, "mech"))
    sheets.append(("floor plan", os.path.join(DATA, "floorplans", "mlstructfp_2cb0cff6_1bit.tif"), "arch"))
    sheets.append(("mechanical drawing", os.path.join(DATA, "mechanical", "edocr2_halter_1bit.tif"), "mech"))
    modes = [("classic", ["--classic"]), ("nets", ["--ocr-engine", "nets"]),
             ("tesseract", ["--ocr-engine", "tesseract"])]
    print("| sheet | mode | seconds without OCR | with OCR | OCR adds | TEXT entities | examples |")
    print("|---|---|---|---|---|---|---|")
    for name, tif, preset in sheets:
        for mode, extra in modes:
            out = os.path.join(work, "out.dxf")
            base = run(cli, ["convert", "--preset", preset, "--force"] +
                       (["--classic"] if mode == "classic" else []) + [tif, out])
            with_ocr = run(cli, ["convert", "--preset", preset, "--ocr", "--force"] + extra + [tif, out])
            t = texts(out)
            print("| %s | %s | %.2f | %.2f | %.2f | %d | %s |" % (
                name, mode, base, with_ocr, with_ocr - base, len(t),
                " ".join("'%s'" % x for x in t[:8]).replace("|", "/")))


if __name__ == "__main__":
    main()

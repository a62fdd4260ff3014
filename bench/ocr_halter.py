#!/usr/bin/python3
"""ocr_halter.py: end-to-end text recognition on a real mechanical drawing.

Runs `drawmill-cli convert --ocr --preset mech` on
shared/testdata/mechanical/edocr2_halter_1bit.tif, reads the TEXT entities
of the DXF with ezdxf and compares them with the transcriptions of
edocr2_halter.csv (a box and the text of each dimension, in pixels).

A transcription counts as read exactly when the TEXT entities whose
insertion point lies in its box (widened by one text height), in reading
order and joined by spaces, equal it. Characters the networks have no
class for (the diameter and degree signs) are also scored with those
characters left out of the transcription.

usage: ocr_halter.py DRAWMILL_CLI [WORK_DIR]
"""
import csv
import os
import subprocess
import sys
import tempfile

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "shared", "testdata", "mechanical")
UNSUPPORTED = "⌀Ø°±"


def levenshtein(a, b):
    d = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        prev, d[0] = d[0], i
        for j in range(1, len(b) + 1):
            cur = d[j]
            d[j] = min(d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] != b[j - 1]))
            prev = cur
    return d[len(b)]


def main():
    cli = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp()
    tif = os.path.join(DATA, "edocr2_halter_1bit.tif")
    dxf = os.path.join(work, "halter.dxf")
    subprocess.run([cli, "convert", "--ocr", "--preset", "mech", "--force", "--quiet", tif, dxf],
                   check=True)
    height = 3250
    doc = ezdxf.readfile(dxf)
    texts = []
    for e in doc.modelspace().query("TEXT"):
        x, y = e.dxf.insert.x, height - e.dxf.insert.y
        texts.append((e.dxf.text, x, y, e.dxf.height, e.dxf.rotation))
    print(f"{len(texts)} TEXT entities")
    rows = [r for r in csv.reader(open(os.path.join(DATA, "edocr2_halter.csv"), encoding="utf-8"))]
    exact = exact_supported = 0
    chars = errors = chars_s = errors_s = 0
    judged = 0
    for r in rows:
        truth = ",".join(r[8:])
        if truth == "other_info":
            continue
        judged += 1
        xs = [float(v) for v in r[0:8:2]]
        ys = [float(v) for v in r[1:8:2]]
        x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
        found = [t for t in texts
                 if x0 - t[3] <= t[1] <= x1 + t[3] and y0 - t[3] <= t[2] <= y1 + t[3]]
        found.sort(key=lambda t: (round(t[2] / 20), t[1]))
        read = " ".join(t[0] for t in found)
        supported = "".join(c for c in truth if c not in UNSUPPORTED)
        exact += read == truth
        exact_supported += read == supported
        chars += len(truth)
        errors += min(levenshtein(read, truth), len(truth))
        chars_s += len(supported)
        errors_s += min(levenshtein(read, supported), len(supported))
        print(f"  {truth!r:28} -> {read!r}")
    print(f"dimension texts: {judged}; read exactly: {exact}; "
          f"exactly without the unsupported signs: {exact_supported}")
    print(f"character accuracy: {100.0 * (chars - errors) / chars:.1f} %; "
          f"without the unsupported signs: {100.0 * (chars_s - errors_s) / chars_s:.1f} %")


if __name__ == "__main__":
    main()

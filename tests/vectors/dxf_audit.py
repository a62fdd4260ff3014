#!/usr/bin/python3
"""Reads a DXF file with ezdxf, audits it and lists what it holds, then
has GDAL's ogrinfo (Debian's gdal-bin) read it too, and LibreCAD print it
(`librecad dxf2pdf`).

Usage: dxf_audit.py FILE.dxf
Prints one line per header extent and entity, in file order, with numbers
as "%g"; exits 1 when ezdxf cannot read the file or its audit finds errors,
or when ogrinfo cannot read it or counts other than ezdxf's number of
entities (a line "ogrinfo: ..." says so), or when LibreCAD cannot print it
or draws fewer paths than there are entities besides texts (a line
"librecad: ...").
"""
import os
import re
import subprocess
import sys
import tempfile
import zlib

import ezdxf


def g(v):
    return "%g" % v


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # noqa: BLE001 - any read failure fails the check
        print("read failed: %s" % e)
        return 1
    auditor = doc.audit()
    for error in auditor.errors:
        print("audit error: %s" % error.message)
    ext = doc.header.get("$EXTMAX", (0, 0))
    print("EXTMAX %s %s" % (g(ext[0]), g(ext[1])))
    for e in doc.modelspace():
        t = e.dxftype()
        layer = e.dxf.layer
        if t == "LINE":
            s, f = e.dxf.start, e.dxf.end
            print("LINE %s %s %s %s %s" % (layer, g(s.x), g(s.y), g(f.x), g(f.y)))
        elif t == "CIRCLE":
            c = e.dxf.center
            print("CIRCLE %s %s %s %s" % (layer, g(c.x), g(c.y), g(e.dxf.radius)))
        elif t == "ARC":
            c = e.dxf.center
            print("ARC %s %s %s %s %s %s" % (layer, g(c.x), g(c.y), g(e.dxf.radius),
                                             g(e.dxf.start_angle), g(e.dxf.end_angle)))
        elif t == "POLYLINE":
            pts = " ".join("%s,%s" % (g(p[0]), g(p[1])) for p in e.points())
            print("POLYLINE %s %s" % (layer, pts))
        elif t == "POINT":
            p = e.dxf.location
            print("POINT %s %s %s" % (layer, g(p.x), g(p.y)))
        elif t == "TEXT":
            p = e.dxf.insert
            print("TEXT %s %s %s %s h=%s rot=%s" % (layer, e.dxf.text, g(p.x), g(p.y),
                                                   g(e.dxf.height), g(e.dxf.rotation)))
        else:
            print("OTHER %s" % t)
    if auditor.has_errors:
        return 1
    entities = list(doc.modelspace())
    if ogr_check(path, len(entities), any(e.dxftype() in ("INSERT", "HATCH") for e in entities)):
        return 1
    return librecad_check(path, sum(1 for e in entities if e.dxftype() not in ("TEXT", "MTEXT")))


def librecad_check(path, drawn):
    """LibreCAD as a third reader: it prints the drawing to PDF (offscreen);
    each entity it drew starts at least one path ("m" in the page's
    content), so a file it misread shows as too few paths. A file it cannot
    read makes it wait on a dialog: 120 s end that."""
    with tempfile.TemporaryDirectory() as tmp:
        # LibreCAD writes NAME.pdf beside NAME.dxf: it is given a copy.
        copy = os.path.join(tmp, "drawing.dxf")
        pdf = os.path.join(tmp, "drawing.pdf")
        with open(path, "rb") as f, open(copy, "wb") as g:
            g.write(f.read())
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=tmp)
        try:
            run = subprocess.run(["librecad", "dxf2pdf", "-a", copy], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                 env=env, cwd=tmp, timeout=120, check=False)
        except FileNotFoundError:
            print("librecad: not installed")
            return 1
        except subprocess.TimeoutExpired:
            print("librecad: did not finish printing the file")
            return 1
        if run.returncode != 0 or not os.path.exists(pdf):
            print("librecad: cannot print the file: %s" % run.stderr.strip())
            return 1
        with open(pdf, "rb") as f:
            data = f.read()
    moves = 0
    for m in re.finditer(rb"stream\r?\n(.*?)endstream", data, re.S):
        try:
            moves += zlib.decompress(m.group(1)).count(b" m\n")
        except zlib.error:
            pass
    if moves < drawn:
        print("librecad: %d paths drawn for %d entities" % (moves, drawn))
        return 1
    return 0


def ogr_check(path, entities, has_blocks):
    """GDAL's DXF reader as a second, independent one: it must open the
    file and, where no block is expanded into pieces, find as many
    features as ezdxf found entities."""
    try:
        run = subprocess.run(["ogrinfo", "-ro", "-al", "-so", path], capture_output=True,
                             text=True, check=False)
    except FileNotFoundError:
        print("ogrinfo: not installed (gdal-bin)")
        return 1
    counts = [int(n) for n in re.findall(r"^Feature Count: (\d+)", run.stdout, re.M)]
    if run.returncode != 0 or not counts:
        print("ogrinfo: cannot read the file: %s" % (run.stderr.strip() or run.stdout.strip()))
        return 1
    if not has_blocks and sum(counts) != entities:
        print("ogrinfo: %d features, ezdxf: %d entities" % (sum(counts), entities))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

#!/usr/bin/python3
"""The quality and speed benchmark behind `bench/run`.

Regenerates the synthetic drawings (tools/synth), runs drawmill-cli, potrace
and the centre-line baseline (bench/baseline) on the same inputs one after
the other, timing each run and its peak memory with /usr/bin/time -v,
scores every DXF against the ground truth (score.py), runs the real
drawings of ../shared/testdata, and prints one markdown table per drawing
type, then the speed comparison on the A1 300 dpi sheet, the targets and
the real drawings.

Runs are sequential so that their times can be compared; only the
generation and the scoring, which time nothing, run in parallel.
"""
import argparse
import datetime
import json
import math
import os
import platform
import re
import shutil
import socket
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
TESTDATA = os.path.abspath(os.path.join(ROOT, "..", "shared", "testdata"))
PY = "/usr/bin/python3"
sys.path.insert(0, HERE)

TOOLS = ("drawmill-cli", "potrace", "baseline")
TYPE_TITLES = [("architectural", "Architectural", "arch"), ("electrical", "Electrical", "elec"),
               ("mechanical", "Mechanical", "mech"), ("cnc", "CNC profile", "cnc"),
               ("map", "Map", "map"), ("sketch", "Sketch", "sketch")]
SET_TITLES = {"clean": "clean", "scanned": "scanned", "a1": "A1 300 dpi"}

# Targets for drawmill-cli on the clean synthetic sets.
TARGETS = [("f1", ">=", 0.97, "centre-line F1 at 1.5 px"),
           ("typed_vri", ">=", 0.85, "typed VRI"),
           ("entities_per_prim", "<=", 1.3, "entities per primitive"),
           ("corners_closed", ">=", 0.95, "corners closed exactly")]


# -- running -----------------------------------------------------------------

def timed(cmd, log, stdin=None):
    """Runs cmd under /usr/bin/time -v; returns (exit code, wall s, peak kB)."""
    tfile = log + ".time"
    with open(log, "w") as out:
        rc = subprocess.call(["/usr/bin/time", "-v", "-o", tfile] + cmd, stdout=out,
                             stderr=subprocess.STDOUT, stdin=stdin)
    wall, rss = float("nan"), float("nan")
    with open(tfile) as f:
        for line in f:
            if "Elapsed (wall clock)" in line:
                v = line.rsplit(" ", 1)[1].strip().split(":")
                wall = sum(float(x) * 60 ** i for i, x in enumerate(reversed(v)))
            elif "Maximum resident set size" in line:
                rss = float(line.rsplit(" ", 1)[1])
    return rc, wall, rss


CLASSIC = []  # ["--classic"] with bench/run --classic
RUN_OCR = True  # the second drawmill-cli run with --ocr


def tool_cmd(tool, cli, preset, settings_dir, inp, out, ocr=False):
    if tool == "drawmill-cli":
        s = os.path.join(settings_dir, preset + ".set")
        cmd = [cli, "convert", "--quiet", "--preset", preset, "--settings", s, "--force"] + CLASSIC
        return cmd + (["--ocr"] if ocr else []) + [inp, out]
    if tool == "potrace":
        return ["potrace", "-b", "dxf", inp, "-o", out]
    return [PY, os.path.join(ROOT, "bench", "baseline", "centreline.py"), inp, out]


def frame_of(tool):
    return "corner" if tool == "potrace" else "centre"


def run_all(work, cli, settings_dir, drawings, real, repeat, log):
    """Runs every tool on every drawing; returns {(tool, name): run record}."""
    runs = {}
    for tool in TOOLS:
        os.makedirs(os.path.join(work, "out", tool), exist_ok=True)
    os.makedirs(os.path.join(work, "out", "drawmill-ocr"), exist_ok=True)
    os.makedirs(os.path.join(work, "out", "drawmill-tif"), exist_ok=True)
    # (name, preset, input of drawmill-cli and the baseline, input of
    # potrace, the same drawing in the other format or None)
    items = [(d["name"], d["preset"], os.path.join(work, "inputs", d["name"] + ".bmp"),
              os.path.join(work, "inputs", d["name"] + ".bmp"),
              os.path.join(work, "inputs", d["name"] + ".tif")) for d in drawings]
    items += [(r["name"], r["preset"], r["tif"], r["pbm"], None) for r in real]
    for k, (name, preset, main_in, potrace_in, other_in) in enumerate(items):
        log("[%2d/%d] %s" % (k + 1, len(items), name))
        n = repeat if name == "arch-a1-300-clean" else 1
        for tool in TOOLS:
            inp = potrace_in if tool == "potrace" else main_in
            out = os.path.join(work, "out", tool, name + ".dxf")
            best = None
            for _ in range(n):
                rc, wall, rss = timed(tool_cmd(tool, cli, preset, settings_dir, inp, out),
                                      os.path.join(work, "out", tool, name + ".log"))
                if best is None or wall < best[1]:
                    best = (rc, wall, rss)
            runs[(tool, name)] = {"rc": best[0], "time": best[1], "rss": best[2], "dxf": out,
                                  "frame": frame_of(tool), "repeats": n}
        if not RUN_OCR:
            continue
        # Text recognition: drawmill-cli again with --ocr (timed on its own).
        out = os.path.join(work, "out", "drawmill-ocr", name + ".dxf")
        rc, wall, rss = timed(tool_cmd("drawmill-cli", cli, preset, settings_dir, main_in, out, ocr=True),
                              os.path.join(work, "out", "drawmill-ocr", name + ".log"))
        runs[("drawmill-ocr", name)] = {"rc": rc, "time": wall, "rss": rss, "dxf": out, "frame": "centre"}
        # The same drawing from its TIFF G4 must give the same DXF.
        if other_in:
            out2 = os.path.join(work, "out", "drawmill-tif", name + ".dxf")
            timed(tool_cmd("drawmill-cli", cli, preset, settings_dir, other_in, out2),
                  os.path.join(work, "out", "drawmill-tif", name + ".log"))
            runs[("drawmill-cli", name)]["same_from_tif"] = _same_file(out2, runs[("drawmill-cli", name)]["dxf"])
    return runs


def _same_file(a, b):
    try:
        with open(a, "rb") as f, open(b, "rb") as g:
            return f.read() == g.read()
    except OSError:
        return False


# -- scoring -----------------------------------------------------------------

def _score_job(args):
    truth_path, dxf, frame = args
    import score
    with open(truth_path) as f:
        truth = json.load(f)
    if not os.path.exists(dxf) or os.path.getsize(dxf) == 0:
        return None
    try:
        return score.score(truth, dxf, frame)
    except Exception as e:  # a DXF the reader cannot take scores as missing
        return {"error": str(e)}


def score_all(work, runs, truths, jobs):
    keys = [k for k in runs if k[1] in truths]
    args = [(truths[k[1]], runs[k]["dxf"], runs[k]["frame"]) for k in keys]
    with ProcessPoolExecutor(max_workers=jobs) as ex:
        for k, r in zip(keys, ex.map(_score_job, args)):
            runs[k]["score"] = r


# -- real drawings -----------------------------------------------------------

def prepare_real(work):
    """Inputs of the real drawings: the TIFF for drawmill-cli and the
    baseline, a PBM (netpbm) for potrace, which reads no TIFF."""
    out = []
    d = os.path.join(work, "real")
    os.makedirs(d, exist_ok=True)
    drawings = [("floorplan", "arch", os.path.join(TESTDATA, "floorplans", "mlstructfp_2cb0cff6_1bit.tif")),
            ("schematic", "elec", os.path.join(TESTDATA, "fax_ccitt", "CCITT_2.TIF")),
            ("mechanical", "mech", os.path.join(TESTDATA, "mechanical", "edocr2_halter_1bit.tif"))]
    for name, preset, tif in drawings:
        if not os.path.exists(tif):
            continue
        pbm = os.path.join(d, name + ".pbm")
        with open(pbm, "wb") as f:
            subprocess.check_call(["tifftopnm", tif], stdout=f, stderr=subprocess.DEVNULL)
        out.append({"name": name, "preset": preset, "tif": tif, "pbm": pbm})
    return out


def floorplan_truth(work, real):
    import floorplan
    for r in real:
        if r["name"] == "floorplan":
            t = floorplan.floor_truth(os.path.join(TESTDATA, "floorplans", "mlstructfp_fp.json"), 1058, r["tif"])
            p = os.path.join(work, "real", "floorplan.json")
            with open(p, "w") as f:
                json.dump(t, f)
            return p
    return None


def entity_counts(dxf):
    """DXF entities by type, polylines also by their segments."""
    import score
    counts = {}
    try:
        with open(dxf, "rt", errors="replace") as f:
            prev = None
            in_ent = False
            for line in f:
                s = line.strip()
                if prev == "2" and s == "ENTITIES":
                    in_ent = True
                if in_ent and prev == "0" and s in ("LINE", "ARC", "CIRCLE", "POLYLINE", "LWPOLYLINE",
                                                     "POINT", "TEXT", "MTEXT"):
                    counts[s] = counts.get(s, 0) + 1
                if in_ent and prev == "0" and s == "ENDSEC":
                    break
                prev = s
        vecs, _, _ = score.read_dxf(dxf, 0)
    except OSError:
        return {}
    counts["segments"] = sum(1 for v in vecs if v["kind"] != "point")
    return counts


# -- tables ------------------------------------------------------------------

def fmt(v, kind="f3"):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return "–"
    if kind == "pct":
        return "%.1f %%" % (100 * v)
    if kind == "f2":
        return "%.2f" % v
    if kind == "x":
        return "%.2f×" % v
    if kind == "s":
        return "%.2f" % v if v < 100 else "%.0f" % v
    return "%.3f" % v


def set_metrics(runs, tool, names, text_tool="drawmill-ocr"):
    import score
    raws = [runs[(tool, n)].get("score") for n in names if (tool, n) in runs]
    ok = [r for r in raws if r and "error" not in r]
    m = score.pool(ok) if ok else {}
    m["failed"] = len(names) - len(ok)
    m["time"] = sum(runs[(tool, n)]["time"] for n in names if (tool, n) in runs)
    m["rss"] = max((runs[(tool, n)]["rss"] for n in names if (tool, n) in runs), default=float("nan"))
    if tool == "drawmill-cli":
        tr = [runs[(text_tool, n)].get("score") for n in names if (text_tool, n) in runs]
        tr = [r for r in tr if r and "error" not in r]
        m["text_acc"] = score.pool(tr)["text_acc"] if tr else float("nan")
        m["ocr_time"] = sum(runs[(text_tool, n)]["time"] for n in names if (text_tool, n) in runs)
    else:
        m["text_acc"] = float("nan")
    return m


HEAD = ("| set | tool | F1 | P | R | VRI typed | VRI untyped | Dv / Fv typed | entities / primitive (as written) "
        "| corners closed (line corners) | junctions closed | curves found | centre err px (median) | radius err px (median) | text "
        "| time s | time × | peak MB | memory × |")
RULE = "|" + "---|" * 19


def type_table(runs, drawings, typ, title, preset):
    lines = ["### %s (preset %s)" % (title, preset), "", HEAD, RULE]
    for set_name in ("clean", "scanned", "a1"):
        names = [d["name"] for d in drawings if d["type"] == typ and d["set"] == set_name]
        if not names:
            continue
        base = set_metrics(runs, "drawmill-cli", names)
        for tool in TOOLS:
            m = set_metrics(runs, tool, names)
            label = "%s (%d)" % (SET_TITLES[set_name], len(names))
            tx = m["time"] / base["time"] if base["time"] else float("nan")
            mx = m["rss"] / base["rss"] if base["rss"] else float("nan")
            fail = " (%d failed)" % m["failed"] if m["failed"] else ""
            lines.append("| %s | %s%s | %s | %s | %s | %s | %s | %s / %s | %s (%s) | %s (%s) | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                label, tool, fail, fmt(m.get("f1")), fmt(m.get("precision")), fmt(m.get("recall")),
                fmt(m.get("typed_vri")), fmt(m.get("untyped_vri")), fmt(m.get("typed_dv"), "f2"),
                fmt(m.get("typed_fv"), "f2"), fmt(m.get("entities_per_prim"), "f2"),
                fmt(m.get("written_per_prim"), "f2"), fmt(m.get("corners_closed"), "pct"),
                fmt(m.get("line_corners_closed"), "pct"), fmt(m.get("junctions_closed"), "pct"),
                fmt(m.get("curves_found"), "pct"), fmt(m.get("centre_err"), "f2"),
                fmt(m.get("radius_err"), "f2"), fmt(m.get("text_acc"), "pct"),
                fmt(m["time"], "s"), fmt(tx, "x"), fmt(m["rss"] / 1024.0, "s"), fmt(mx, "x")))
    n_prims = {}
    for d in drawings:
        if d["type"] == typ:
            n_prims[d["set"]] = n_prims.get(d["set"], 0) + d.get("prims", 0)
    lines.append("")
    lines.append("Sheets: " + "; ".join(
        "%s: %s" % (SET_TITLES[s], ", ".join(d["name"] for d in drawings if d["type"] == typ and d["set"] == s))
        for s in ("clean", "scanned", "a1") if any(d["type"] == typ and d["set"] == s for d in drawings)) + ".")
    return lines


def speed_table(runs):
    name = "arch-a1-300-clean"
    if ("drawmill-cli", name) not in runs:
        return []
    b = runs[("drawmill-cli", name)]
    lines = ["### Speed on the A1 300 dpi sheet (%s, 9933 x 7016, best of %d)" % (name, b["repeats"]), "",
             "| tool | time s | × drawmill-cli | peak MB | × drawmill-cli |", "|---|---|---|---|---|"]
    for tool in TOOLS:
        r = runs[(tool, name)]
        lines.append("| %s | %s | %s | %s | %s |" % (tool, fmt(r["time"], "s"), fmt(r["time"] / b["time"], "x"),
                                                      fmt(r["rss"] / 1024, "s"), fmt(r["rss"] / b["rss"], "x")))
    return lines


def target_table(runs, drawings):
    lines = ["### Targets for drawmill-cli (clean synthetic sets)", "",
             "| drawing type | " + " | ".join("%s %s %s" % (t[3], t[1], t[2]) for t in TARGETS) + " |",
             "|---|" + "---|" * len(TARGETS)]
    for typ, title, _ in TYPE_TITLES:
        names = [d["name"] for d in drawings if d["type"] == typ and d["set"] == "clean"]
        if not names:
            continue
        m = set_metrics(runs, "drawmill-cli", names)
        cells = []
        for key, op, goal, _ in TARGETS:
            v = m.get(key, float("nan"))
            ok = (v >= goal) if op == ">=" else (v <= goal)
            cells.append("%s %s" % (fmt(v, "pct" if key == "corners_closed" else "f3"), "met" if ok else "**missed**"))
        lines.append("| %s | %s |" % (title, " | ".join(cells)))
    name = "arch-a1-300-clean"
    if ("drawmill-cli", name) in runs and ("potrace", name) in runs:
        a, b = runs[("drawmill-cli", name)]["time"], runs[("potrace", name)]["time"]
        lines.append("")
        lines.append("Conversion time on the A1 300 dpi sheet: drawmill-cli %.2f s, potrace %.2f s: %s."
                     % (a, b, "met" if a <= b else "**missed** (%.2f× potrace)" % (a / b)))
    return lines


def real_tables(runs, real, work):
    lines = []
    if not real:
        return lines
    if ("drawmill-cli", "floorplan") in runs and runs[("drawmill-cli", "floorplan")].get("score"):
        lines += ["### Floor plan against its wall geometry (mlstructfp_2cb0cff6_1bit.tif, floor 1058)", "",
                  "| tool | F1 | P | R | VRI typed | entities / primitive | corners closed | time s | time × | peak MB | memory × |",
                  "|---|---|---|---|---|---|---|---|---|---|---|"]
        base = set_metrics(runs, "drawmill-cli", ["floorplan"])
        for tool in TOOLS:
            m = set_metrics(runs, tool, ["floorplan"])
            lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                tool, fmt(m.get("f1")), fmt(m.get("precision")), fmt(m.get("recall")), fmt(m.get("typed_vri")),
                fmt(m.get("entities_per_prim"), "f2"), fmt(m.get("corners_closed"), "pct"), fmt(m["time"], "s"),
                fmt(m["time"] / base["time"], "x"), fmt(m["rss"] / 1024, "s"), fmt(m["rss"] / base["rss"], "x")))
        lines.append("")
    for r in real:
        run = runs.get(("drawmill-cli", r["name"]))
        if r["name"] == "mechanical" and run and run["rc"] == 0:
            import short_ends
            n = short_ends.count(r["tif"], run["dxf"])
            lines += ["Mechanical drawing (edocr2_halter_1bit.tif): %d line ends stop 1.5 to 6 px short of a "
                      "neighbour across solid ink (bench/score/short_ends.py)." % n, ""]
    lines += ["### Real drawings by entity counts", "",
              "| drawing | tool | LINE | ARC | CIRCLE | POLYLINE | TEXT | segments | time s | time × | peak MB | rendered |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in real:
        base = runs[("drawmill-cli", r["name"])]
        for tool in TOOLS + ("drawmill-ocr",):
            run = runs.get((tool, r["name"]))
            if not run:
                continue
            c = entity_counts(run["dxf"]) if run["rc"] == 0 else {}
            png = os.path.join("render", "%s-%s.png" % (r["name"], tool))
            poly = c.get("POLYLINE", 0) + c.get("LWPOLYLINE", 0)
            lines.append("| %s | %s | %d | %d | %d | %d | %d | %d | %s | %s | %s | %s |" % (
                r["name"], tool if tool != "drawmill-ocr" else "drawmill-cli --ocr", c.get("LINE", 0),
                c.get("ARC", 0), c.get("CIRCLE", 0), poly, c.get("TEXT", 0), c.get("segments", 0),
                fmt(run["time"], "s"), fmt(run["time"] / base["time"], "x"), fmt(run["rss"] / 1024, "s"),
                png if os.path.exists(os.path.join(work, png)) else "–"))
    return lines


def render_real(work, runs, real):
    d = os.path.join(work, "render")
    os.makedirs(d, exist_ok=True)
    jobs = []
    for r in real:
        for tool in TOOLS + ("drawmill-ocr",):
            run = runs.get((tool, r["name"]))
            if run and run["rc"] == 0:
                jobs.append((run["dxf"], os.path.join(d, "%s-%s.png" % (r["name"], tool))))
    with ProcessPoolExecutor(max_workers=6) as ex:
        list(ex.map(_render_job, jobs))


def _render_job(a):
    import pictures
    try:
        pictures.dxf_to_png(a[0], a[1], 1600)
    except Exception as e:  # a picture that cannot be drawn is left out
        sys.stderr.write("render %s: %s\n" % (a[0], e))


# -- machine -----------------------------------------------------------------

def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = "%.0f GB" % (kb / 1024 / 1024)
    except (OSError, ValueError, IndexError):
        pass
    osname = platform.platform()
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    osname = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    try:
        commit = subprocess.check_output(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], text=True).strip()
        dirty = subprocess.call(["git", "-C", ROOT, "diff", "--quiet", "HEAD"]) != 0
        commit += " (with uncommitted changes)" if dirty else ""
    except (OSError, subprocess.CalledProcessError):
        commit = "unknown"
    pv = subprocess.run(["potrace", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    import skimage
    return ["Machine: %s, `nproc` %d, %s RAM, %s; host %s." % (cpu, os.cpu_count(), mem, osname, socket.gethostname()),
            "Source: commit %s. Peers: %s; baseline with scikit-image %s, Python %s." % (
                commit, pv.strip(), skimage.__version__, platform.python_version())]


# -- main --------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench"), help="scratch folder")
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "bin", "drawmill-cli"))
    ap.add_argument("--settings-dir", default=os.path.join(ROOT, "data"),
                    help="folder of the preset .set files given to drawmill-cli")
    ap.add_argument("--only", nargs="*", help="drawings whose names contain one of these")
    ap.add_argument("--repeat", type=int, default=3, help="runs of each tool on the A1 sheet (best taken)")
    ap.add_argument("--jobs", type=int, default=6, help="parallel generation and scoring")
    ap.add_argument("--no-real", action="store_true", help="leave out the real drawings")
    ap.add_argument("--save", help="also write the report to this markdown file")
    ap.add_argument("--rescore", action="store_true",
                    help="score the outputs of the last run in --work again, running nothing")
    ap.add_argument("--tools", nargs="*", help="run only these of drawmill-cli, potrace, baseline, drawmill-ocr")
    ap.add_argument("--classic", action="store_true", help="drawmill-cli with refinement off")
    a = ap.parse_args()
    global TOOLS, RUN_OCR
    if a.tools:
        RUN_OCR = "drawmill-ocr" in a.tools
        TOOLS = tuple(t for t in a.tools if t in TOOLS)
    if a.classic:
        CLASSIC.append("--classic")

    def log(msg):
        sys.stderr.write(msg + "\n")
        sys.stderr.flush()

    work = os.path.abspath(a.work)
    inputs = os.path.join(work, "inputs")
    if not a.rescore:
        if os.path.isdir(inputs):
            shutil.rmtree(inputs)
        cmd = [PY, os.path.join(ROOT, "tools", "synth", "synth.py"), "--out", inputs, "--jobs", str(a.jobs)]
        if a.only:
            cmd += ["--only"] + a.only
        log("generating the synthetic drawings ..")
        subprocess.check_call(cmd, stdout=subprocess.DEVNULL)
    with open(os.path.join(inputs, "manifest.json")) as f:
        drawings = json.load(f)
    truths = {d["name"]: os.path.join(inputs, d["name"] + ".json") for d in drawings}
    for d in drawings:
        with open(truths[d["name"]]) as f:
            d["prims"] = len(json.load(f)["primitives"])
    real = [] if a.no_real else prepare_real(work)
    if real:
        fp = floorplan_truth(work, real)
        if fp:
            truths["floorplan"] = fp
    if a.rescore:
        with open(os.path.join(work, "runs.json")) as f:
            runs = {tuple(k.split("|", 1)): v for k, v in json.load(f).items()}
        real = [r for r in real if ("drawmill-cli", r["name"]) in runs]
    else:
        log("running the tools ..")
        runs = run_all(work, a.cli, a.settings_dir, drawings, real, a.repeat, log)
    log("scoring ..")
    score_all(work, runs, truths, a.jobs)
    if real and not a.rescore:
        log("rendering the real drawings ..")
        render_real(work, runs, real)

    out = ["# Drawmill quality and speed benchmark", "",
           "Run %s by `bench/run`%s." % (datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
                                         " (outputs of the last run scored again)" if a.rescore else "")]
    out += machine()
    out += ["", "Measures (bench/score/score.py): centre-line F1, precision and recall at 1.5 px; "
            "vector recovery index (typed: lines match lines, arcs and circles match curves); "
            "entities (polylines by segment) per true primitive, and as written; corners whose ends "
            "are equal to 0.01 px (in brackets: corners where only lines meet); curves found (one "
            "output curve covers half of a true arc or circle) with their median centre and radius "
            "errors; text from a second drawmill-cli run with `--ocr`. "
            "Times are wall-clock seconds summed over the set's sheets, peak memory is the largest "
            "resident set of one run; × is the ratio to drawmill-cli.", ""]
    same = [runs[k]["same_from_tif"] for k in runs if k[0] == "drawmill-cli" and "same_from_tif" in runs[k]]
    if same:
        out.append("drawmill-cli read the TIFF G4 and the BMP of each sheet to the same DXF: %d of %d sheets."
                   % (sum(1 for s in same if s), len(same)))
        out.append("")
    for typ, title, preset in TYPE_TITLES:
        if any(d["type"] == typ for d in drawings):
            out += type_table(runs, drawings, typ, title, preset) + [""]
    out += speed_table(runs) + [""]
    out += target_table(runs, drawings) + [""]
    out += real_tables(runs, real, work)
    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    if a.save:
        with open(a.save, "w") as f:
            f.write(text)
    with open(os.path.join(work, "runs.json"), "w") as f:
        json.dump({"%s|%s" % k: v for k, v in runs.items()}, f, indent=1, default=str)


if __name__ == "__main__":
    main()

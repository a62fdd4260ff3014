#!/usr/bin/python3
"""The speed comparison of drawmill-cli with potrace, in one run.

    speed.py --cli CLI [--before OLD_CLI] [--bench VECTORISE_BENCH]
             [--bench-before OLD_BENCH] [--runs N] [--work DIR] [--save FILE]

Draws the dense A1 sheet (bench/heavy_sheet.py: 9933 x 7016, about 15 %
ink, 5-pixel strokes) and the same kind of drawing with four times the
pixels, takes the A1 sheet of the quality benchmark (tools/synth
arch-a1-300-clean), and then, with all tools in the same run and their runs
interleaved (N of each, the median reported):

  - the whole conversion (drawmill-cli with its default refinement, and
    --classic) against `potrace -b dxf`, on every core and under
    `taskset -c 0`;
  - the time growth from the A1 sheet to the one with four times the pixels;
  - peak resident memory against four times the 1-bit image plus the
    vectors work file (36 bytes a record; the records are counted from
    the entities of the DXF, so deleted records are left out and the
    bound is lower than the true one);
  - per-stage seconds and megapixels per second (bench/stage_times.py),
    for --before as well when given;
  - vectorise_bench (thinning, right-angle passes, tracking, fitting and
    scikit-image's skeletonize on the same picture) when --bench is given.

Writes the report as markdown to stdout and to --save.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PY = "/usr/bin/python3"


def timed(cmd, cwd=ROOT):
    """(wall seconds, peak kB) of one run under /usr/bin/time."""
    out = subprocess.run(["/usr/bin/time", "-f", "@@ %e %M"] + cmd, cwd=cwd, capture_output=True,
                         text=True)
    if out.returncode != 0:
        sys.exit("speed.py: %s failed:\n%s" % (" ".join(cmd), out.stderr[-2000:]))
    m = re.findall(r"@@ ([0-9.]+) ([0-9]+)", out.stderr)[-1]
    return float(m[0]), int(m[1])


def bmp_size(path):
    import struct
    with open(path, "rb") as f:
        head = f.read(26)
    w, h = struct.unpack("<ii", head[18:26])
    return abs(w), abs(h)


def entity_records(dxf):
    """Records behind the entities of a DXF written by drawmill-cli: one a
    line, circle or point, two an arc, one a polyline vertex plus one."""
    n = 0
    with open(dxf, "rb") as f:
        lines = f.read().split(b"\r\n")
    for i in range(0, len(lines) - 1):
        if lines[i] == b"  0" or lines[i] == b" 0":
            k = lines[i + 1]
            n += {b"LINE": 1, b"CIRCLE": 1, b"POINT": 1, b"ARC": 2, b"VERTEX": 1,
                  b"POLYLINE": 1}.get(k, 0)
    return n


def median(xs):
    return statistics.median(xs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--before")
    ap.add_argument("--bench")
    ap.add_argument("--bench-before")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "speed"))
    ap.add_argument("--save")
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    W = lambda n: os.path.join(a.work, n)
    log = lambda s: print(s, file=sys.stderr, flush=True)

    log("speed.py: drawing the sheets")
    if not os.path.exists(W("heavy-a1.bmp")):
        subprocess.run([PY, os.path.join(ROOT, "bench", "heavy_sheet.py"), W("heavy-a1.bmp")], check=True)
    if not os.path.exists(W("heavy-a1-x4.bmp")):
        subprocess.run([PY, os.path.join(ROOT, "bench", "heavy_sheet.py"), W("heavy-a1-x4.bmp"),
                        "--scale", "2"], check=True)
    if not os.path.exists(W("arch-a1-300-clean.bmp")):
        subprocess.run([PY, os.path.join(ROOT, "tools", "synth", "synth.py"), "--out", a.work,
                        "--only", "arch-a1-300-clean"], check=True, stdout=subprocess.DEVNULL)

    tools = [("drawmill-cli", lambda i, o: [a.cli, "convert", "--quiet", "--force", i, o]),
             ("drawmill-cli --classic",
              lambda i, o: [a.cli, "convert", "--quiet", "--force", "--classic", i, o])]
    if a.before:
        tools.append(("before: drawmill-cli",
                      lambda i, o: [a.before, "convert", "--quiet", "--force", i, o]))
    tools.append(("potrace -b dxf", lambda i, o: ["potrace", "-b", "dxf", i, "-o", o]))

    def compare(sheet, pin):
        res = {}
        for r in range(a.runs):
            for name, cmd in tools:
                c = cmd(W(sheet), W("out-%d.dxf" % tools.index((name, cmd))))
                if pin:
                    c = ["taskset", "-c", "0"] + c
                t, kb = timed(c)
                res.setdefault(name, []).append((t, kb))
        return res

    rep = []
    load0 = os.getloadavg()
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip()
    pv = subprocess.run(["potrace", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    rep.append("# Speed: drawmill-cli against potrace")
    rep.append("")
    rep.append("Run %s by `bench/speed.py`, commit %s. Machine: %s, `nproc` %d, shared with other "
               "builds and tests (load average %.1f / %.1f / %.1f at the start). %s. "
               "Every figure is the median of %d runs; the tools' runs are interleaved." %
               (time.strftime("%Y-%m-%d %H:%M"), commit, cpu, os.cpu_count(), *load0, pv, a.runs))
    rep.append("")

    results = {}
    for sheet in ("heavy-a1.bmp", "arch-a1-300-clean.bmp"):
        for pin in (False, True):
            log("speed.py: %s%s" % (sheet, " (taskset -c 0)" if pin else ""))
            results[(sheet, pin)] = compare(sheet, pin)

    rep.append("## Whole conversion")
    rep.append("")
    rep.append("| sheet | cores | tool | wall s | × potrace | peak MB |")
    rep.append("|---|---|---|---:|---:|---:|")
    for (sheet, pin), res in results.items():
        pot = median(t for t, _ in res["potrace -b dxf"])
        for name, _ in tools:
            t = median(x for x, _ in res[name])
            kb = median(k for _, k in res[name])
            rep.append("| %s | %s | %s | %.3f | %.2f× | %.1f |" %
                       (sheet, "1 (taskset -c 0)" if pin else "all", name, t, t / pot, kb / 1024))
    rep.append("")

    # Time growth.
    log("speed.py: time growth")
    grow = {}
    for r in range(a.runs):
        for sheet in ("heavy-a1.bmp", "heavy-a1-x4.bmp"):
            for name, cmd in (tools[0], tools[-1]):
                t, kb = timed(cmd(W(sheet), W("grow.dxf")))
                grow.setdefault((sheet, name), []).append((t, kb))
    w1, h1 = bmp_size(W("heavy-a1.bmp"))
    w4, h4 = bmp_size(W("heavy-a1-x4.bmp"))
    rep.append("## Time growth: four times the pixels")
    rep.append("")
    rep.append("| tool | %d x %d s | %d x %d s | growth |" % (w1, h1, w4, h4))
    rep.append("|---|---:|---:|---:|")
    for name in (tools[0][0], tools[-1][0]):
        t1 = median(t for t, _ in grow[("heavy-a1.bmp", name)])
        t4 = median(t for t, _ in grow[("heavy-a1-x4.bmp", name)])
        rep.append("| %s | %.3f | %.3f | %.2f× |" % (name, t1, t4, t4 / t1))
    rep.append("")

    # Peak memory against the bound.
    rep.append("## Peak memory")
    rep.append("")
    rep.append("| sheet | peak MB | 1-bit image MB | work file MB (at least) | bound: 4 x image + work file MB |")
    rep.append("|---|---:|---:|---:|---:|")
    for sheet in ("heavy-a1.bmp", "arch-a1-300-clean.bmp", "heavy-a1-x4.bmp"):
        subprocess.run(tools[0][1](W(sheet), W("mem.dxf")), cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        w, h = bmp_size(W(sheet))
        image = (w + 31) // 32 * 4 * h
        work = entity_records(W("mem.dxf")) * 36
        if sheet == "heavy-a1-x4.bmp":
            peak = median(k for _, k in grow[(sheet, tools[0][0])]) * 1024
        else:
            peak = median(k for _, k in results[(sheet, False)][tools[0][0]]) * 1024
        mb = 1024 * 1024
        rep.append("| %s | %.1f | %.1f | %.1f | %.1f |" %
                   (sheet, peak / mb, image / mb, work / mb, (4 * image + work) / mb))
    rep.append("")

    # Per-stage figures.
    rep.append("## Stages (dense A1 sheet, from the status lines)")
    rep.append("")
    for label, cli in (("before", a.before), ("after", a.cli)):
        if not cli:
            continue
        for pin in (False, True):
            log("speed.py: stages %s%s" % (label, " (taskset -c 0)" if pin else ""))
            cmd = [PY, os.path.join(ROOT, "bench", "stage_times.py"), "--runs", str(a.runs)]
            if pin:
                cmd += ["--taskset", "0"]
            out = subprocess.run(cmd + [cli, W("heavy-a1.bmp"), W("stages.dxf")], cwd=ROOT,
                                 capture_output=True, text=True, check=True).stdout
            rep.append("%s, %s:" % (label.capitalize(), "one core (taskset -c 0)" if pin else "all cores"))
            rep.append("")
            rep.append(out.rstrip())
            rep.append("")

    for label, b in (("before", a.bench_before), ("after", a.bench)):
        if not b:
            continue
        log("speed.py: vectorise_bench %s" % label)
        out = subprocess.run([b], capture_output=True, text=True, check=True).stdout
        rep.append("## vectorise_bench, %s" % label)
        rep.append("")
        rep.append("```")
        rep.append(out.rstrip())
        rep.append("```")
        rep.append("")
    text = "\n".join(rep) + "\n"
    sys.stdout.write(text)
    if a.save:
        with open(a.save, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

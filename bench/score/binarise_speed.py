#!/usr/bin/python3
"""Speed and peak memory of reading and binarising a grey A1 scan at
300 dpi: drawmill-cli against ImageMagick's `convert -threshold`, in the
same run, on the same files.

    binarise_speed.py --cli PATH [--work DIR] [--save FILE] [--repeat N]

The sheet is synth.py's arch-a1-300-clean (9933 x 7016 pixels) made grey
by tools/synth/grey.py (strong light), written as 8-bit grey PNG, TIFF
(LZW) and JPEG, and as progressive JPEG and interlaced PNG, the two
layouts whose libraries hold the whole picture before the first row
comes out. Each tool reads it, binarises it and writes a 1-bit TIFF
(CCITT Group 4):
    drawmill-cli raster --threshold T IN OUT.tif          (T: 127, otsu, sauvola)
    convert IN -threshold 50% -compress Group4 OUT.tif
(the fastest of the ImageMagick forms tried: adding `-type bilevel` takes
16.9 s instead of 3.2 s, writing a PBM 12.5 s, on the PNG below)
Wall-clock seconds and the peak resident set (/usr/bin/time -v), best of
N runs. Debian's ImageMagick policy allows 256 MiB of pixel memory and
1 GiB of disk cache, too little for the sheet (it refuses to read it), so
ImageMagick runs with a policy (MAGICK_CONFIGURE_PATH) raising memory to
8 GiB; it uses all its threads. The limits: drawmill-cli within 2 x ImageMagick's time, and a peak
of at most 2 x the 8-bit image (width x height bytes).
"""
import argparse
import os
import platform
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
PY = "/usr/bin/python3"


POLICY = """<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
"""
ENV = dict(os.environ)


def timed(cmd):
    tfile = "/tmp/binarise_speed.time"
    rc = subprocess.call(["/usr/bin/time", "-v", "-o", tfile] + cmd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=ENV)
    wall = rss = float("nan")
    with open(tfile) as f:
        for line in f:
            if "Elapsed (wall clock)" in line:
                v = line.rsplit(" ", 1)[1].strip().split(":")
                wall = sum(float(x) * 60 ** i for i, x in enumerate(reversed(v)))
            elif "Maximum resident set size" in line:
                rss = float(line.rsplit(" ", 1)[1]) / 1024
    return rc, wall, rss


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench-grey-speed"))
    ap.add_argument("--save")
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    policy = os.path.join(a.work, "magick")
    os.makedirs(policy, exist_ok=True)
    with open(os.path.join(policy, "policy.xml"), "w") as f:
        f.write(POLICY)
    ENV["MAGICK_CONFIGURE_PATH"] = policy
    bmp = os.path.join(a.work, "arch-a1-300-clean.bmp")
    if not os.path.exists(bmp):
        subprocess.check_call([PY, os.path.join(ROOT, "tools", "synth", "synth.py"), "--out", a.work,
                               "--only", "arch-a1-300-clean"], stdout=subprocess.DEVNULL)
    png = os.path.join(a.work, "a1-grey.png")
    if not os.path.exists(png):
        subprocess.check_call([PY, os.path.join(ROOT, "tools", "synth", "grey.py"), bmp, png,
                               "--light", "strong", "--seed", "7", "--dpi", "300"])
    inputs = {"PNG": png}
    for kind, args, ext in (("TIFF LZW", ["-compress", "LZW"], "tif"), ("JPEG q90", ["-quality", "90"], "jpg"),
                            ("JPEG q90 progressive", ["-quality", "90", "-interlace", "JPEG"], "prog.jpg"),
                            ("PNG interlaced", ["-interlace", "PNG"], "adam7.png")):
        path = os.path.join(a.work, "a1-grey." + ext)
        if not os.path.exists(path):
            subprocess.check_call(["convert", png] + args + [path], env=ENV)
        inputs[kind] = path
    size = subprocess.check_output(["identify", "-format", "%w %h", png], env=ENV).decode().split()
    w, h = int(size[0]), int(size[1])
    limit = 2 * w * h / 2 ** 20
    im_version = subprocess.check_output(["convert", "-version"]).decode().splitlines()[0]
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break

    rows = []
    for kind, path in inputs.items():
        out = os.path.join(a.work, "out.tif")
        runs = [("ImageMagick convert -threshold 50%",
                 ["convert", path, "-threshold", "50%", "-compress", "Group4", out])]
        for t in ("127", "otsu", "sauvola"):
            runs.append(("drawmill-cli --threshold " + t,
                         [a.cli, "raster", "--quiet", "--force", "--threshold", t, path, out]))
        best = {}
        for _ in range(a.repeat):  # interleaved, so that load on the machine falls on all alike
            for name, cmd in runs:
                rc, wall, rss = timed(cmd)
                if rc != 0:
                    print("%s failed on %s" % (name, path), file=sys.stderr)
                    continue
                if name not in best or wall < best[name][0]:
                    best[name] = (wall, rss if name not in best else min(rss, best[name][1]))
        im = best.get(runs[0][0], (float("nan"), float("nan")))
        for name, _ in runs:
            if name not in best:
                continue
            wall, rss = best[name]
            rows.append("| %s | %s | %.2f | %.2f× | %.0f | %.2f× |" % (
                kind, name, wall, wall / im[0], rss, rss / (w * h / 2 ** 20)))

    lines = ["# Reading and binarising a grey A1 scan at 300 dpi", "",
             "Made by `bench/score/binarise_speed.py`. Sheet: %d x %d pixels, 8-bit grey "
             "(%.0f MB as 8 bits; the memory limit is %.0f MB, 2 × that). Best of %d runs each, "
             "interleaved. Machine: %s, `nproc` %d, %s. %s." % (
                 w, h, w * h / 2 ** 20, limit, a.repeat, cpu, os.cpu_count(), platform.platform(),
                 im_version), "",
             "Time × is against ImageMagick on the same file; memory × is the peak resident set "
             "against the 8-bit image.", "",
             "| input | tool | time s | time × | peak MB | memory × 8-bit image |",
             "|---|---|---|---|---|---|"] + rows
    text = "\n".join(lines) + "\n"
    print(text)
    if a.save:
        with open(a.save, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Tunes one preset on the synthetic sheets of its drawing type.

    tune.py --type TYPE [--work DIR] [--cli PATH] [--start FILE.set]
            [--rounds N] [--jobs N] [--only SUBSTRING ...] [--fields F ...]

Uses the sheets a `bench/run` left in WORK/inputs (regenerating them when
missing). Starting from the given settings (default data/PRESET.set), it
changes one setting at a time over a list of candidate values, keeps the
value that scores best, and goes round all settings `--rounds` times
(coordinate search). `--type all` tunes the User preset on the sheets of
every type. Each candidate is converted by drawmill-cli on the
type's clean and scanned sheets and scored as in the benchmark; results are
cached in WORK/tune, so a second run only converts what is new.

The objective weighs the measures the targets name, on the clean sheets
most, on the scanned ones too:
    0.2 F1 + 0.2 typed VRI + 0.15 min(1, 1.3 / entities per primitive)
    + 0.15 corners closed + 0.1 junctions closed            (clean)
    + 0.1 F1 + 0.1 typed VRI                                 (scanned)
(a measure a type has no instance of, such as junctions on CNC profiles,
counts as met). Prints every candidate tried and the best settings.
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import score  # noqa: E402

FIELDS = ["RasterLineWidth", "LineDeviation", "ArcDeviation", "HVSnap", "CornerSnap",
          "PassThroSnap", "Orthogonality", "OcrOn", "PolyOn"]
CANDIDATES = {
    "RasterLineWidth": [4, 6, 8, 10, 12, 14, 16, 18],
    "LineDeviation": [0, 1, 10, 20, 30, 50, 80],
    "ArcDeviation": [0, 50, 60, 70, 75, 80, 85, 90, 95],
    "HVSnap": [0, 1, 2, 3, 4, 6, 8],
    "CornerSnap": [0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 25, 30, 40],
    "PassThroSnap": [0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16],
    "Orthogonality": [0, 1],
    "PolyOn": [0, 1],
}
PRESET = {"architectural": "arch", "electrical": "elec", "mechanical": "mech", "cnc": "cnc",
          "map": "map", "sketch": "sketch", "all": "user"}


def objective(clean, scanned):
    def g(m, k, default=1.0):
        v = m.get(k)
        return default if v is None or v != v else v
    ent = g(clean, "entities_per_prim", 99.0)
    return (0.2 * g(clean, "f1", 0) + 0.2 * g(clean, "typed_vri", 0) + 0.15 * min(1.0, 1.3 / ent)
            + 0.15 * g(clean, "corners_closed") + 0.1 * g(clean, "junctions_closed")
            + 0.1 * g(scanned, "f1", 0) + 0.1 * g(scanned, "typed_vri", 0))


def _convert_and_score(args):
    cli, preset, tdir, work, key, setfile, name = args
    out = os.path.join(tdir, "%s-%s.dxf" % (key, name))
    inp = os.path.join(work, "inputs", name + ".bmp")
    rc = subprocess.call([cli, "convert", "--quiet", "--preset", preset, "--settings", setfile,
                          "--force", inp, out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "inputs", name + ".json")) as f:
        truth = json.load(f)
    r = score.score(truth, out, "centre") if rc == 0 else None
    if os.path.exists(out):
        os.remove(out)
    return r


class Evaluator:
    def __init__(self, work, cli, preset, sheets, jobs):
        self.work, self.cli, self.preset, self.sheets, self.jobs = work, cli, preset, sheets, jobs
        self.dir = os.path.join(work, "tune", preset)
        os.makedirs(self.dir, exist_ok=True)
        self.cache_path = os.path.join(self.dir, "cache.json")
        self.cache = {}
        if os.path.exists(self.cache_path):
            with open(self.cache_path) as f:
                self.cache = json.load(f)

    def __call__(self, values):
        key = hashlib.sha1(" ".join(map(str, values)).encode()).hexdigest()[:12]
        setfile = os.path.join(self.dir, key + ".set")
        with open(setfile, "w") as f:
            f.write("".join("%d\n" % v for v in values))
        todo = [d for d in self.sheets if key + "|" + d["name"] not in self.cache]
        with ProcessPoolExecutor(max_workers=self.jobs) as ex:
            new = list(ex.map(_convert_and_score, [(self.cli, self.preset, self.dir, self.work, key,
                                                    setfile, d["name"]) for d in todo]))
        for d, r in zip(todo, new):
            self.cache[key + "|" + d["name"]] = r
        raws = [self.cache[key + "|" + d["name"]] for d in self.sheets]
        with open(self.cache_path, "w") as f:
            json.dump(self.cache, f)
        by_set = {}
        for d, r in zip(self.sheets, raws):
            if r:
                by_set.setdefault(d["set"], []).append(r)
        clean = score.pool(by_set["clean"]) if "clean" in by_set else {}
        scanned = score.pool(by_set["scanned"]) if "scanned" in by_set else {}
        return objective(clean, scanned), clean, scanned


def show(values, obj, clean, scanned):
    return ("%-28s obj %.4f | clean F1 %.3f VRI %.3f ent %.2f corners %.3f junctions %s | scanned F1 %.3f VRI %.3f"
            % (" ".join(map(str, values)), obj, clean.get("f1", 0), clean.get("typed_vri", 0),
               clean.get("entities_per_prim", 0), clean.get("corners_closed", 0),
               "%.3f" % clean["junctions_closed"] if clean.get("junctions_closed") == clean.get("junctions_closed") else "–",
               scanned.get("f1", 0), scanned.get("typed_vri", 0)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--type", required=True, choices=sorted(PRESET))
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench"))
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "bin", "drawmill-cli"))
    ap.add_argument("--start")
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--fields", nargs="*", default=[f for f in FIELDS if f in CANDIDATES])
    ap.add_argument("--only", nargs="*", help="sheets whose names contain one of these")
    a = ap.parse_args()
    preset = PRESET[a.type]
    inputs = os.path.join(a.work, "inputs")
    if not os.path.exists(os.path.join(inputs, "manifest.json")):
        subprocess.check_call(["/usr/bin/python3", os.path.join(ROOT, "tools", "synth", "synth.py"),
                               "--out", inputs], stdout=subprocess.DEVNULL)
    with open(os.path.join(inputs, "manifest.json")) as f:
        sheets = [d for d in json.load(f) if a.type in ("all", d["type"]) and d["set"] in ("clean", "scanned")]
    if a.only:
        sheets = [d for d in sheets if any(s in d["name"] for s in a.only)]
    start = a.start or os.path.join(ROOT, "data", preset + ".set")
    with open(start) as f:
        values = [int(v) for v in f.read().split()[:9]]
    ev = Evaluator(a.work, a.cli, preset, sheets, a.jobs)
    best = ev(values)
    print("start  " + show(values, *best), flush=True)
    for rnd in range(a.rounds):
        changed = False
        for field in a.fields:
            i = FIELDS.index(field)
            for v in CANDIDATES[field]:
                if v == values[i]:
                    continue
                cand = list(values)
                cand[i] = v
                res = ev(cand)
                print("  %-16s %s" % (field, show(cand, *res)), flush=True)
                if res[0] > best[0] + 1e-4:
                    best, values, changed = res, cand, True
            print("round %d %-16s best %s" % (rnd + 1, field, show(values, *best)), flush=True)
        if not changed:
            break
    print("best   " + show(values, *best))
    print("values " + " ".join(map(str, values)))


if __name__ == "__main__":
    main()

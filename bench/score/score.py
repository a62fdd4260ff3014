#!/usr/bin/python3
"""Scores a DXF against the ground truth of a drawing.

    score.py TRUTH.json OUT.dxf [--frame centre|corner] [--json]

Measures, in the pixel frame of the truth (pixel centres at whole
coordinates, y down):
  - centre-line precision, recall and F1: the share of the output's length
    within `TOL` (1.5 px) of a true centre line, and of the truth's length
    within 1.5 px of the output;
  - the vector recovery index of the graphics-recognition contests:
    each true primitive g and each output vector k (a LINE or ARC or
    CIRCLE; a polyline counts segment by segment) overlap where a sample of
    one lies within max(1.5 px, half the stroke width) of the other and
    runs within 30 degrees of its direction. With d(g,k) the overlap length,
      Qv(g) = (sum_k d(g,k) / len g) * sqrt(sum_k d(g,k)^2) / sum_k d(g,k)
    (coverage times the fragmentation quality, 1 for one piece, 1/sqrt(n)
    for n equal pieces) and Qv(k) the same from the output's side
    (consolidation), the detection rate Dv = sum len(g) Qv(g) / sum len(g),
    the false-alarm rate Fv = sum len(k) (1 - Qv(k)) / sum len(k), and
    VRI = sqrt(Dv (1 - Fv)). Typed: a true line only overlaps output
    lines, a true arc or circle only output arcs and circles; untyped:
    any with any;
  - entities per true primitive: output segments (polylines exploded)
    outside the ignored areas; also the entities as written (a polyline
    is one, text excluded, ignored areas included);
  - corners closed: the share of true corners (ends of two or more
    primitives meeting; two lines continuing each other straight are no
    corner) at which as many output end points as meet there, each of an
    output vector overlapping one of the meeting primitives, are equal to
    within 0.01 px, within max(3 px, the stroke width) of the corner and
    within max(2 px, a quarter of the stroke width plus 1 px) of the line
    or circle of each meeting primitive (thinning pulls the skeleton's vertex back from an
    acute corner by a pixel or two, along the corner's bisector, and a
    tool may write whole pixels; an outline's vertex lies half a stroke
    width off the centre lines and counts only on strokes of 4 px or
    less, where it is within 2 px of them);
    also the same share over the corners where only lines meet (an arc's
    ends in DXF follow from its centre, radius and angles, so they equal
    a line's end only when the tool put that end on the circle);
    junctions (an end on another primitive) count as closed when output
    ends are equal there or an output end lies on another output vector;
  - centre and radius error (medians) of the true circles and arcs that
    one output arc or circle covers for at least half their length;
  - text accuracy: 1 - edit distance / length over the labels, comparing
    each label with the TEXT entities whose insertion point lies in it.
Areas listed in the truth as `ignore` (text, arrowheads, dots) are left
out of every measure except the text accuracy.

`--frame` says where the tool puts pixel (col, row): `centre` at
(col, height - row) (drawmill-cli, the baseline), `corner` for tools that
give pixel corners, pixel (col, row) spanning (col..col+1,
height-row-1..height-row) (potrace).
"""
import argparse
import json
import math
import sys

import numpy as np
from scipy.spatial import cKDTree

TOL = 1.5          # px, centre-line tolerance
SPACING = 0.5      # px between samples along a vector
ANGLE = math.cos(math.radians(30))
EQUAL = 0.01       # px, end points closer than this are one point
K = 16             # nearest samples examined per query


# -- reading -----------------------------------------------------------------

def _bulge_arc(p, q, bulge):
    """Centre, radius and counter-clockwise start/end angles (radians, y up)
    of a polyline segment p->q with the given bulge."""
    th = 4.0 * math.atan(bulge)
    dx, dy = q[0] - p[0], q[1] - p[1]
    c = math.hypot(dx, dy)
    r = abs(c / (2.0 * math.sin(th / 2.0)))
    d = (c / 2.0) / math.tan(th / 2.0)
    cx = (p[0] + q[0]) / 2.0 - dy / c * d
    cy = (p[1] + q[1]) / 2.0 + dx / c * d
    a0 = math.atan2(p[1] - cy, p[0] - cx)
    a1 = math.atan2(q[1] - cy, q[0] - cx)
    if bulge < 0:
        a0, a1 = a1, a0
    return (cx, cy), r, a0, a1


def read_dxf(path, height, frame="centre"):
    """Returns (vectors, texts, entity count as written). A vector is a dict
    with kind 'line' (a, b), 'arc' or 'circle' (c, r, t0, t1: radians in the
    image frame, t1 > t0) or 'point' (a). Polylines are exploded into their
    segments, bulges into arcs.

    The file is read with ezdxf's tag loader and the entities assembled
    here: loading a document with ezdxf takes a minute for an outline
    tracer's A1 sheet, the tags a few seconds."""
    from ezdxf.lldxf.tagger import ascii_tags_loader
    off = 0.0 if frame == "centre" else 0.5

    def P(x, y):
        return (x - off, height - y - off)

    vectors, texts = [], []
    written = 0

    def add_line(p, q):
        a, b = P(*p), P(*q)
        if a != b:
            vectors.append({"kind": "line", "a": a, "b": b})

    def add_arc(c, r, s_up, e_up, circle=False):
        """s_up, e_up: counter-clockwise angles in the y-up frame, radians."""
        if r <= 0:
            return
        if circle:
            vectors.append({"kind": "circle", "c": P(*c), "r": r, "t0": 0.0, "t1": 2 * math.pi})
            return
        while e_up <= s_up:
            e_up += 2 * math.pi
        # Counter-clockwise with y up is clockwise with y down: negate.
        vectors.append({"kind": "arc", "c": P(*c), "r": r, "t0": -e_up, "t1": -s_up})

    def add_poly(verts, closed):
        n = len(verts)
        for i in range(n if closed else n - 1):
            (x0, y0, b), (x1, y1, _) = verts[i], verts[(i + 1) % n]
            if (x0, y0) == (x1, y1):
                continue
            if abs(b) > 1e-12:
                c, r, a0, a1 = _bulge_arc((x0, y0), (x1, y1), b)
                add_arc(c, r, a0, a1)
            else:
                add_line((x0, y0), (x1, y1))

    with open(path, "rt", errors="replace") as f:
        tags = [(t.code, t.value) for t in ascii_tags_loader(f)]
    # Entities of the ENTITIES section: lists of (code, value) tags.
    ents, cur, in_ent = [], None, False
    for i, (code, value) in enumerate(tags):
        if code == 0:
            if value == "SECTION" and i + 1 < len(tags) and tags[i + 1] == (2, "ENTITIES"):
                in_ent = True
                continue
            if value == "ENDSEC":
                if in_ent and cur:
                    ents.append(cur)
                in_ent, cur = False, None
                continue
            if in_ent:
                if cur:
                    ents.append(cur)
                cur = [value]
                continue
        if in_ent and cur is not None:
            cur.append((code, value))

    def num(e, code, default=0.0):
        for c, v in e[1:]:
            if c == code:
                return float(v)
        return default

    poly = None  # (vertices, closed) of an open POLYLINE
    for e in ents:
        t = e[0]
        if poly is not None and t != "VERTEX":
            add_poly(*poly)
            poly = None
        if t == "LINE":
            written += 1
            add_line((num(e, 10), num(e, 20)), (num(e, 11), num(e, 21)))
        elif t == "CIRCLE":
            written += 1
            add_arc((num(e, 10), num(e, 20)), num(e, 40), 0, 0, circle=True)
        elif t == "ARC":
            written += 1
            add_arc((num(e, 10), num(e, 20)), num(e, 40),
                    math.radians(num(e, 50)), math.radians(num(e, 51)))
        elif t == "POINT":
            written += 1
            vectors.append({"kind": "point", "a": P(num(e, 10), num(e, 20))})
        elif t == "POLYLINE":
            written += 1
            poly = ([], int(num(e, 70)) & 1 == 1)
        elif t == "VERTEX" and poly is not None:
            poly[0].append((num(e, 10), num(e, 20), num(e, 42)))
        elif t == "LWPOLYLINE":
            written += 1
            verts = []
            for c, v in e[1:]:
                if c == 10:
                    verts.append([float(v), 0.0, 0.0])
                elif c == 20 and verts:
                    verts[-1][1] = float(v)
                elif c == 42 and verts:
                    verts[-1][2] = float(v)
            add_poly([tuple(v) for v in verts], int(num(e, 70)) & 1 == 1)
        elif t in ("TEXT", "MTEXT"):
            txt = "".join(v for c, v in e[1:] if c in (1, 3))
            texts.append({"text": txt, "p": P(num(e, 10), num(e, 20))})
    if poly is not None:
        add_poly(*poly)
    return vectors, texts, written


# -- sampling ----------------------------------------------------------------

def sample_all(vecs, spacing=SPACING):
    """Samples every `spacing` px along the vectors: points, unit tangents,
    the length each sample stands for and the vector it belongs to."""
    li = [i for i, v in enumerate(vecs) if v["kind"] == "line"]
    ai = [i for i, v in enumerate(vecs) if v["kind"] in ("arc", "circle")]
    P, T, W, I = [], [], [], []
    if li:
        A = np.array([vecs[i]["a"] for i in li], dtype=np.float64)
        B = np.array([vecs[i]["b"] for i in li], dtype=np.float64)
        D = B - A
        L = np.hypot(D[:, 0], D[:, 1])
        n = np.maximum(1, np.ceil(L / spacing)).astype(np.int64)
        rep = np.repeat(np.arange(len(li)), n)
        j = np.arange(n.sum()) - np.repeat(np.cumsum(n) - n, n)
        t = (j + 0.5) / n[rep]
        P.append(A[rep] + D[rep] * t[:, None])
        T.append((D / L[:, None])[rep])
        W.append((L / n)[rep])
        I.append(np.array(li, dtype=np.int64)[rep])
    if ai:
        C = np.array([vecs[i]["c"] for i in ai], dtype=np.float64)
        R = np.array([vecs[i]["r"] for i in ai], dtype=np.float64)
        T0 = np.array([vecs[i]["t0"] for i in ai], dtype=np.float64)
        T1 = np.array([vecs[i]["t1"] for i in ai], dtype=np.float64)
        L = R * (T1 - T0)
        n = np.maximum(1, np.ceil(L / spacing)).astype(np.int64)
        rep = np.repeat(np.arange(len(ai)), n)
        j = np.arange(n.sum()) - np.repeat(np.cumsum(n) - n, n)
        t = T0[rep] + (T1 - T0)[rep] * (j + 0.5) / n[rep]
        P.append(np.stack([C[rep, 0] + R[rep] * np.cos(t), C[rep, 1] + R[rep] * np.sin(t)], 1))
        T.append(np.stack([-np.sin(t), np.cos(t)], 1))
        W.append((L / n)[rep])
        I.append(np.array(ai, dtype=np.int64)[rep])
    if not P:
        return np.zeros((0, 2)), np.zeros((0, 2)), np.zeros(0), np.zeros(0, dtype=np.int64)
    return np.concatenate(P), np.concatenate(T), np.concatenate(W), np.concatenate(I)


def truth_vectors(truth):
    out = []
    for p in truth["primitives"]:
        if p["kind"] == "line":
            out.append({"kind": "line", "a": tuple(p["a"]), "b": tuple(p["b"]), "width": p["width"]})
        else:
            t0 = math.radians(p.get("start", 0.0))
            t1 = math.radians(p.get("end", 360.0))
            out.append({"kind": p["kind"], "c": tuple(p["c"]), "r": p["r"], "t0": t0, "t1": t1,
                        "width": p["width"]})
    return out


def ends(v):
    if v["kind"] == "line":
        return [v["a"], v["b"]]
    if v["kind"] == "arc":
        c, r = v["c"], v["r"]
        return [(c[0] + r * math.cos(v["t0"]), c[1] + r * math.sin(v["t0"])),
                (c[0] + r * math.cos(v["t1"]), c[1] + r * math.sin(v["t1"]))]
    return []


class Ignore:
    """The truth's ignored boxes as a pixel mask."""

    def __init__(self, truth):
        self.h, self.w = truth["height"], truth["width"]
        self.m = np.zeros((self.h + 2, self.w + 2), dtype=bool)
        for b in truth.get("ignore", []):
            x0, y0 = max(0, int(math.floor(b[0]))), max(0, int(math.floor(b[1])))
            x1, y1 = min(self.w + 1, int(math.ceil(b[2]))), min(self.h + 1, int(math.ceil(b[3])))
            if x0 <= x1 and y0 <= y1:
                self.m[y0:y1 + 1, x0:x1 + 1] = True

    def __call__(self, pts):
        if len(pts) == 0:
            return np.zeros(0, dtype=bool)
        x = np.clip(np.rint(pts[:, 0]).astype(np.int64), 0, self.w + 1)
        y = np.clip(np.rint(pts[:, 1]).astype(np.int64), 0, self.h + 1)
        return self.m[y, x]


# -- matching ----------------------------------------------------------------

def _match(qP, qT, qkind, tree, tT, tkind, typed, qtol=None, ttol=None):
    """For each query sample, the index of the nearest target sample that
    lies within the tolerance (the query's own, `qtol`, or the target's,
    `ttol`) and runs in a compatible direction (and, when `typed`, belongs
    to a vector of the same kind); -1 if none."""
    n = len(qP)
    out = np.full(n, -1, dtype=np.int64)
    if n == 0 or tree is None:
        return out
    if qtol is not None:
        # Query each tolerance on its own: most samples are of thin strokes
        # and need not look as far as the thickest stroke's tolerance.
        for tv in np.unique(qtol):
            sel = np.nonzero(qtol == tv)[0]
            out[sel] = _match_group(qP[sel], qT[sel], qkind[sel], tree, tT, tkind, typed,
                                    np.full(len(sel), tv), None, float(tv))
        return out
    return _match_group(qP, qT, qkind, tree, tT, tkind, typed, None, ttol, float(ttol.max()))


def _match_group(qP, qT, qkind, tree, tT, tkind, typed, qtol, ttol, tmax):
    n = len(qP)
    out = np.full(n, -1, dtype=np.int64)
    k = min(K, tree.n)
    for s in range(0, n, 100000):
        e = min(n, s + 100000)
        d, idx = tree.query(qP[s:e], k=k, distance_upper_bound=tmax + 1e-9, workers=4)
        if k == 1:
            d, idx = d[:, None], idx[:, None]
        valid = idx < tree.n
        safe = np.where(valid, idx, 0)
        tol = qtol[s:e, None] if qtol is not None else ttol[safe]
        ok = valid & (d <= tol)
        dot = np.abs(qT[s:e, None, 0] * tT[safe, 0] + qT[s:e, None, 1] * tT[safe, 1])
        ok &= dot >= ANGLE
        if typed:
            ok &= tkind[safe] == qkind[s:e, None]
        first = np.argmax(ok, axis=1)
        hit = ok[np.arange(e - s), first]
        out[s:e] = np.where(hit, idx[np.arange(e - s), first], -1)
    return out


def _quality(owner_w, owner_id, partner_id, n_owner):
    """Qv per owner vector from the overlap of its samples with partners:
    coverage times sqrt(sum d^2) / sum d. Returns (Qv, length) arrays."""
    length = np.bincount(owner_id, weights=owner_w, minlength=n_owner)
    m = partner_id >= 0
    q = np.zeros(n_owner)
    if m.any():
        key = owner_id[m] * (partner_id.max() + 1) + partner_id[m]
        uk, inv = np.unique(key, return_inverse=True)
        d = np.bincount(inv, weights=owner_w[m])
        own = uk // (partner_id.max() + 1)
        s1 = np.bincount(own, weights=d, minlength=n_owner)
        s2 = np.bincount(own, weights=d * d, minlength=n_owner)
        with np.errstate(invalid="ignore", divide="ignore"):
            cov = np.where(length > 0, np.minimum(1.0, s1 / length), 0.0)
            frag = np.where(s1 > 0, np.sqrt(s2) / s1, 0.0)
        q = cov * frag
    return q, length


def _lev(a, b):
    if len(a) < len(b):
        a, b = b, a
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def score(truth, dxf_path, frame="centre", details=False):
    """Raw sums for one drawing (pool them with `pool`). With `details`,
    also the lists of open corners and junctions (not poolable)."""
    H = truth["height"]
    gv = truth_vectors(truth)
    ov_all, texts, written = read_dxf(dxf_path, H, frame)
    ign = Ignore(truth)
    ov = [v for v in ov_all if v["kind"] != "point"]
    n_points = sum(1 for v in ov_all if v["kind"] == "point"
                   and not ign(np.array([v["a"]]))[0])

    gP, gT, gW, gI = sample_all(gv)
    keep = ~ign(gP)
    gP, gT, gW, gI = gP[keep], gT[keep], gW[keep], gI[keep]
    oP, oT, oW, oI = sample_all(ov)
    keep = ~ign(oP)
    oP, oT, oW, oI = oP[keep], oT[keep], oW[keep], oI[keep]
    gkind = np.array([0 if v["kind"] == "line" else 1 for v in gv], dtype=np.int64)
    okind = np.array([0 if v["kind"] == "line" else 1 for v in ov], dtype=np.int64)
    gwidth = np.array([v["width"] for v in gv], dtype=np.float64)
    g_tol = np.maximum(TOL, gwidth / 2.0)

    r = {"gt_len": float(gW.sum()), "out_len": float(oW.sum())}
    gtree = cKDTree(gP) if len(gP) else None
    otree = cKDTree(oP) if len(oP) else None
    # Centre-line precision and recall.
    if otree is not None and len(gP):
        d, _ = otree.query(gP, k=1, distance_upper_bound=TOL + 1e-9, workers=4)
        r["gt_hit"] = float(gW[d <= TOL].sum())
    else:
        r["gt_hit"] = 0.0
    if gtree is not None and len(oP):
        d, _ = gtree.query(oP, k=1, distance_upper_bound=TOL + 1e-9, workers=4)
        r["out_hit"] = float(oW[d <= TOL].sum())
    else:
        r["out_hit"] = 0.0

    # Vector recovery, typed and untyped.
    n_g, n_o = len(gv), len(ov)
    best_curve = {}
    gk = gkind[gI] if n_g else np.zeros(0, dtype=np.int64)
    ok_ = okind[oI] if n_o else np.zeros(0, dtype=np.int64)
    gs_tol = g_tol[gI] if n_g else np.zeros(0)
    for typed in (True, False):
        qg = _match(gP, gT, gk, otree, oT, ok_, typed, qtol=gs_tol)
        partner_o = np.where(qg >= 0, oI[np.maximum(qg, 0)] if len(oI) else -1, -1)
        qo = _match(oP, oT, ok_, gtree, gT, gk, typed, ttol=gs_tol)
        partner_g = np.where(qo >= 0, gI[np.maximum(qo, 0)] if len(gI) else -1, -1)
        Qg, Lg = _quality(gW, gI, partner_o, n_g)
        Qo, Lo = _quality(oW, oI, partner_g, n_o)
        tag = "typed" if typed else "untyped"
        r[tag + "_dv_num"] = float((Lg * Qg).sum())
        r[tag + "_dv_den"] = float(Lg.sum())
        r[tag + "_fv_num"] = float((Lo * (1 - Qo)).sum())
        r[tag + "_fv_den"] = float(Lo.sum())
        if not typed:
            # Which true primitives each output vector overlaps.
            m = partner_g >= 0
            pairs = set(zip(oI[m].tolist(), partner_g[m].tolist()))
            m = partner_o >= 0
            pairs |= set(zip(partner_o[m].tolist(), gI[m].tolist()))
            overlaps = {}
            for o, g in pairs:
                overlaps.setdefault(o, set()).add(g)
        if typed and len(gI):
            # Which single output curve covers each true curve most.
            m = (partner_o >= 0) & (gkind[gI] == 1)
            if m.any():
                key = gI[m] * (n_o + 1) + partner_o[m]
                uk, inv = np.unique(key, return_inverse=True)
                d = np.bincount(inv, weights=gW[m])
                for k_, dk in zip(uk, d):
                    g, o = divmod(int(k_), n_o + 1)
                    if dk > best_curve.get(g, (0, -1))[0]:
                        best_curve[g] = (dk, o)

    # Curves: centre and radius error where one output curve covers half.
    glen = np.bincount(gI, weights=gW, minlength=n_g) if n_g else np.zeros(0)
    r["curves"] = int(sum(1 for g in range(n_g) if gkind[g] == 1 and glen[g] > 0))
    errs = []
    for g, (dk, o) in best_curve.items():
        if glen[g] > 0 and dk >= 0.5 * glen[g]:
            c0, c1 = gv[g]["c"], ov[o]["c"]
            errs.append((math.hypot(c0[0] - c1[0], c0[1] - c1[1]), abs(gv[g]["r"] - ov[o]["r"])))
    r["curve_found"] = len(errs)
    r["centre_errs"] = [round(e[0], 4) for e in errs]
    r["radius_errs"] = [round(e[1], 4) for e in errs]

    # Entity counts (outside ignored areas).
    olen = np.bincount(oI, weights=oW, minlength=n_o) if n_o else np.zeros(0)
    r["out_entities"] = int((olen > 0).sum()) + n_points
    r["written"] = written
    r["gt_prims"] = int((glen > 0).sum())

    # Corners and junctions.
    e_pts, e_own = [], []
    for i, v in enumerate(ov):
        for p in ends(v):
            e_pts.append(p)
            e_own.append(i)
    e_pts = np.array(e_pts) if e_pts else np.zeros((0, 2))
    etree = cKDTree(e_pts) if len(e_pts) else None
    seg_tree = otree

    def closed(p, width, need, ids):
        """`need` ends of distinct output vectors, each overlapping one of
        the primitives that meet at p, are equal within max(3, w) of p, at
        a point within max(2, w/4 + 1) of the line or circle of each."""
        if etree is None:
            return False
        rc = max(3.0, width)
        on = max(2.0, width / 4.0 + 1.0)
        near = [j for j in etree.query_ball_point(p, rc)
                if overlaps.get(e_own[j], set()) & ids
                and all(_off_centre(gv[g], e_pts[j]) <= on for g in ids)]
        if len(near) < need:
            return False
        pts = e_pts[near]
        own = np.array([e_own[j] for j in near])
        for q in pts:
            same = np.hypot(*(pts - q).T) <= EQUAL
            if len(set(own[same].tolist())) >= need:
                return True
        return False

    def on_other(p, width, ids):
        """An output end near p, on every primitive meeting there, lying on
        another output vector."""
        if etree is None:
            return False
        rc = max(3.0, width)
        on = max(2.0, width / 4.0 + 1.0)
        for j in etree.query_ball_point(p, rc):
            q = e_pts[j]
            if not all(_off_centre(gv[g], q) <= on for g in ids):
                continue
            for i in _vectors_near(q):
                if i != e_own[j] and _dist_to(ov[i], q) <= EQUAL:
                    return True
        return False

    def _vectors_near(q):
        if seg_tree is None:
            return []
        return set(oI[seg_tree.query_ball_point(q, SPACING + 0.1)].tolist())

    cs = [closed(c["p"], c["width"], c["degree"], set(c["ids"])) for c in truth.get("corners", [])]
    js = [closed(j["p"], j["width"], 2, set(j["ids"])) or on_other(j["p"], j["width"], set(j["ids"]))
          for j in truth.get("junctions", [])]
    r["corners"], r["corners_closed"] = len(cs), sum(cs)
    ll = [all(gv[i]["kind"] == "line" for i in c["ids"]) for c in truth.get("corners", [])]
    r["corners_ll"] = sum(ll)
    r["corners_ll_closed"] = sum(1 for ok, l in zip(cs, ll) if ok and l)
    r["junctions"], r["junctions_closed"] = len(js), sum(js)
    if details:
        r["open_corners"] = [c["p"] for c, ok in zip(truth.get("corners", []), cs) if not ok]
        r["open_junctions"] = [j["p"] for j, ok in zip(truth.get("junctions", []), js) if not ok]

    # Text.
    tot, good = 0, 0.0
    for lab in truth.get("labels", []):
        gt = lab["text"].replace(" ", "")
        if not gt:
            continue
        x0, y0, x1, y1 = lab["box"]
        m = max(3.0, 0.5 * lab["height"])
        hits = [t for t in texts if x0 - m <= t["p"][0] <= x1 + m and y0 - m <= t["p"][1] <= y1 + m]
        vertical = abs(((lab.get("angle", 0) + 45) % 180) - 45) > 45
        hits.sort(key=lambda t: -t["p"][1] if vertical else t["p"][0])
        got = "".join(t["text"] for t in hits).replace(" ", "")
        tot += len(gt)
        good += max(0, len(gt) - _lev(gt, got))
    r["text_chars"] = tot
    r["text_good"] = good
    r["texts_out"] = len(texts)
    return r


def _off_centre(v, q):
    """Distance of q from the line (unbounded) or circle a vector lies on."""
    if v["kind"] == "line":
        a, b = v["a"], v["b"]
        dx, dy = b[0] - a[0], b[1] - a[1]
        return abs((q[0] - a[0]) * dy - (q[1] - a[1]) * dx) / math.hypot(dx, dy)
    return abs(math.hypot(q[0] - v["c"][0], q[1] - v["c"][1]) - v["r"])


def _dist_to(v, q):
    if v["kind"] == "line":
        a, b = v["a"], v["b"]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ll = dx * dx + dy * dy
        t = max(0.0, min(1.0, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / ll))
        return math.hypot(a[0] + t * dx - q[0], a[1] + t * dy - q[1])
    c, r = v["c"], v["r"]
    d = abs(math.hypot(q[0] - c[0], q[1] - c[1]) - r)
    if v["kind"] == "circle":
        return d
    ang = math.atan2(q[1] - c[1], q[0] - c[0])
    rel = (ang - v["t0"]) % (2 * math.pi)
    if rel <= v["t1"] - v["t0"]:
        return d
    return min(math.hypot(q[0] - e[0], q[1] - e[1]) for e in ends(v))


# -- pooling -----------------------------------------------------------------

def _div(a, b):
    return a / b if b else float("nan")


def pool(raws):
    """Metrics over several drawings, every sum pooled before dividing."""
    S = {}
    for r in raws:
        for k, v in r.items():
            S[k] = S.get(k, [] if isinstance(v, list) else 0) + v
    m = {}
    p = _div(S.get("out_hit", 0), S.get("out_len", 0))
    rc = _div(S.get("gt_hit", 0), S.get("gt_len", 0))
    m["precision"], m["recall"] = p, rc
    m["f1"] = 2 * p * rc / (p + rc) if p + rc > 0 else 0.0
    for tag in ("typed", "untyped"):
        dv = _div(S[tag + "_dv_num"], S[tag + "_dv_den"])
        fv = _div(S[tag + "_fv_num"], S[tag + "_fv_den"]) if S[tag + "_fv_den"] else 0.0
        m[tag + "_dv"], m[tag + "_fv"] = dv, fv
        m[tag + "_vri"] = math.sqrt(max(0.0, dv * (1 - fv)))
    m["entities_per_prim"] = _div(S["out_entities"], S["gt_prims"])
    m["written_per_prim"] = _div(S["written"], S["gt_prims"])
    m["written"] = S["written"]
    m["out_entities"] = S["out_entities"]
    m["gt_prims"] = S["gt_prims"]
    m["corners_closed"] = _div(S["corners_closed"], S["corners"])
    m["line_corners_closed"] = _div(S["corners_ll_closed"], S["corners_ll"])
    m["junctions_closed"] = _div(S["junctions_closed"], S["junctions"])
    m["curves_found"] = _div(S["curve_found"], S["curves"])
    # Medians: one arc fitted across a fillet and its edge has a centre far
    # away, and a mean would show that one rather than the typical error.
    ce, re_ = S.get("centre_errs", []), S.get("radius_errs", [])
    m["centre_err"] = float(np.median(ce)) if ce else float("nan")
    m["radius_err"] = float(np.median(re_)) if re_ else float("nan")
    m["text_acc"] = _div(S["text_good"], S["text_chars"])
    return m


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("truth")
    ap.add_argument("dxf")
    ap.add_argument("--frame", choices=("centre", "corner"), default="centre")
    ap.add_argument("--json", action="store_true", help="print the raw sums as JSON")
    ap.add_argument("--open", action="store_true", help="list the corners and junctions left open")
    a = ap.parse_args()
    with open(a.truth) as f:
        truth = json.load(f)
    raw = score(truth, a.dxf, a.frame, details=a.open)
    if a.open:
        for k in ("open_corners", "open_junctions"):
            print(k, " ".join("%.0f,%.0f" % tuple(p) for p in raw.pop(k)))
    if a.json:
        json.dump(raw, sys.stdout)
        print()
        return
    for k, v in pool([raw]).items():
        print("%-18s %s" % (k, ("%.4f" % v) if isinstance(v, float) else v))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A simple open centre-line vectoriser: the floor any centre-line tool
must beat.

    centreline.py IN.(bmp|tif|pbm|png) OUT.dxf

Steps, each the textbook one:
  1. specks and pin holes under 6 pixels are removed;
  2. the ink is skeletonised (scikit-image, Zhang's thinning, run tile
     by tile for speed);
  3. the skeleton becomes a graph: pixels with one neighbour are ends,
     clusters of touching pixels with three or more are junctions (one
     node at the cluster's centre); the paths between nodes are traced;
     a junction that turns out to join only two paths (a staircase bump of
     the thinning) is dissolved, and end spurs shorter than the local
     stroke half-width (plus a pixel) are cut off;
  4. each path becomes a circle or arc when a least-squares circle fits
     all its pixels within 1.2 px (0.5 px rms) over at least 45 degrees,
     otherwise Douglas-Peucker lines at 1 px tolerance;
  5. the DXF (R12, ezdxf) has pixel centres at (col, height - row), so
     paths that share a node share the exact end point.
"""
import math
import sys

import numpy as np
from PIL import Image
from scipy import ndimage
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components
from skimage import measure, morphology

OFFS = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)]


def load_ink(path):
    im = Image.open(path)
    if im.mode != "1":
        im = im.convert("L").point(lambda v: 255 if v >= 128 else 0).convert("1")
    return ~np.asarray(im)


TILE, MARGIN = 512, 48


def skeletonize_tiled(ink):
    """Zhang's thinning tile by tile, each tile with a 48-pixel margin.
    Each sub-pass looks at 3 x 3 neighbourhoods only, so a tile's inside
    mostly comes out as it would from the whole sheet; where a two-pixel
    stroke peels off step by step along its length (a wave that can travel
    past any margin) the tile may keep the other of the two pixel rows,
    an equally thin skeleton (on mech-a4-600: 2 % more lines, VRI 0.91
    against 0.92). Tiles without ink are skipped and each tile stops when
    its own strokes are thin: about ten times faster than thinning the
    whole sheet at once (8 s against 78 s on a 35 Mpx sheet)."""
    H, W = ink.shape
    out = np.zeros_like(ink)
    for y0 in range(0, H, TILE):
        for x0 in range(0, W, TILE):
            y1, x1 = min(H, y0 + TILE), min(W, x0 + TILE)
            a0, b0 = max(0, y0 - MARGIN), max(0, x0 - MARGIN)
            a1, b1 = min(H, y1 + MARGIN), min(W, x1 + MARGIN)
            if not ink[y0:y1, x0:x1].any():
                continue
            sk = morphology.skeletonize(ink[a0:a1, b0:b1])
            out[y0:y1, x0:x1] = sk[y0 - a0:y1 - a0, x0 - b0:x1 - b0]
    return out


def skeleton_graph(ink):
    """Returns (node positions, edges as (node a, node b, pixel rows, cols))."""
    H, W = ink.shape
    sk = skeletonize_tiled(ink)
    ys, xs = np.nonzero(sk)
    flat = ys.astype(np.int64) * W + xs
    n = len(flat)
    nb = np.full((n, 8), -1, dtype=np.int64)
    for k, (dy, dx) in enumerate(OFFS):
        yy, xx = ys + dy, xs + dx
        inside = (yy >= 0) & (yy < H) & (xx >= 0) & (xx < W)
        f = yy.astype(np.int64) * W + xx
        pos = np.searchsorted(flat, f)
        pos = np.minimum(pos, n - 1)
        hit = inside & (flat[pos] == f)
        nb[hit, k] = pos[hit]
    deg = (nb >= 0).sum(1)
    junc = deg >= 3
    # Clusters of touching junction pixels become one node each.
    ji = np.nonzero(junc)[0]
    jmap = np.full(n, -1, dtype=np.int64)
    jmap[ji] = np.arange(len(ji))
    rows, cols = [], []
    for k in range(8):
        m = junc & (nb[:, k] >= 0)
        m[m] &= junc[nb[m, k]]
        rows.append(jmap[np.nonzero(m)[0]])
        cols.append(jmap[nb[m, k]])
    rows, cols = np.concatenate(rows), np.concatenate(cols)
    nj = len(ji)
    if nj:
        g = coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(nj, nj))
        ncl, lab = connected_components(g, directed=False)
    else:
        ncl, lab = 0, np.zeros(0, dtype=np.int64)
    node_of = np.full(n, -1, dtype=np.int64)
    node_of[ji] = lab
    endi = np.nonzero(deg == 1)[0]
    node_of[endi] = ncl + np.arange(len(endi))
    nn = ncl + len(endi)
    nx = np.zeros(nn)
    ny = np.zeros(nn)
    if nj:
        cnt = np.bincount(lab, minlength=ncl)
        nx[:ncl] = np.bincount(lab, weights=xs[ji], minlength=ncl) / cnt
        ny[:ncl] = np.bincount(lab, weights=ys[ji], minlength=ncl) / cnt
    nx[ncl:] = xs[endi]
    ny[ncl:] = ys[endi]

    nbl = nb.tolist()
    node_l = node_of.tolist()
    visited = bytearray(n)
    edges = []

    def walk(start, first):
        path = [start, first]
        prev, cur = start, first
        while node_l[cur] < 0:
            visited[cur] = 1
            nxt = -1
            for q in nbl[cur]:
                if q >= 0 and q != prev and (not visited[q] or node_l[q] >= 0) and q not in path[-3:]:
                    nxt = q
                    break
            if nxt < 0:
                return path, -1
            path.append(nxt)
            prev, cur = cur, nxt
        return path, node_l[cur]

    node_pixels = np.nonzero(node_of >= 0)[0].tolist()
    for p in node_pixels:
        a = node_l[p]
        for q in nbl[p]:
            if q < 0 or node_l[q] == a:
                continue
            if node_l[q] >= 0:
                if p < q:  # two nodes side by side
                    edges.append([a, node_l[q], [p, q]])
                continue
            if visited[q]:
                continue
            path, b = walk(p, q)
            if b >= 0:
                edges.append([a, b, path])
    # Loops without nodes (a circle drawn on its own).
    for s in range(n):
        if visited[s] or node_l[s] >= 0 or deg[s] != 2:
            continue
        visited[s] = 1
        path = [s]
        prev, cur = -1, s
        while True:
            nxt = -1
            for q in nbl[cur]:
                if q >= 0 and q != prev and not visited[q]:
                    nxt = q
                    break
            if nxt < 0:
                break
            visited[nxt] = 1
            path.append(nxt)
            prev, cur = cur, nxt
        if len(path) > 8:
            path.append(s)
            edges.append([-1, -1, path])
    out = []
    for a, b, path in edges:
        out.append([a, b, ys[path].astype(float), xs[path].astype(float)])
    return (nx, ny), out


def simplify_graph(nodes, edges, ink):
    """Cuts short end spurs and dissolves nodes that join two paths."""
    nx, ny = nodes
    deg = {}
    for a, b, _, _ in edges:
        for v in (a, b):
            if v >= 0:
                deg[v] = deg.get(v, 0) + 1
    # Spur threshold: local stroke half-width from a small distance map.
    H, W = ink.shape

    def half_width(v):
        x, y = int(round(nx[v])), int(round(ny[v]))
        r = 16
        y0, y1, x0, x1 = max(0, y - r), min(H, y + r + 1), max(0, x - r), min(W, x + r + 1)
        d = ndimage.distance_transform_edt(ink[y0:y1, x0:x1])
        return float(d[y - y0, x - x0])

    keep = []
    hw = {}
    for e in edges:
        a, b, ys, xs = e
        L = float(np.hypot(np.diff(xs), np.diff(ys)).sum())
        spur_end = None
        if a >= 0 and b >= 0:
            if deg.get(a, 0) == 1 and deg.get(b, 0) >= 3:
                spur_end = b
            elif deg.get(b, 0) == 1 and deg.get(a, 0) >= 3:
                spur_end = a
        if spur_end is not None:
            if spur_end not in hw:
                hw[spur_end] = half_width(spur_end)
            if L < hw[spur_end] + 1.0:
                continue
        keep.append(e)
    edges = keep
    # Merge paths through nodes that join exactly two path ends.
    inc = {}
    for i, (a, b, _, _) in enumerate(edges):
        for side, v in ((0, a), (1, b)):
            if v >= 0:
                inc.setdefault(v, []).append((i, side))
    through = {v for v, l in inc.items() if len(l) == 2 and l[0][0] != l[1][0]}
    used = [False] * len(edges)

    def oriented(i, start_node):
        a, b, ys, xs = edges[i]
        return (a, b, ys, xs) if a == start_node else (b, a, ys[::-1], xs[::-1])

    def chain(i, start_node):
        """Concatenates edges from edge i leaving start_node across through
        nodes; returns the merged edge."""
        a, b, ys, xs = oriented(i, start_node)
        used[i] = True
        parts_y, parts_x = [ys], [xs]
        cur = b
        while cur in through:
            nxt = [j for j, _ in inc[cur] if not used[j]]
            if not nxt:
                break
            j = nxt[0]
            used[j] = True
            _, b2, ys2, xs2 = oriented(j, cur)
            parts_y.append(ys2[1:])
            parts_x.append(xs2[1:])
            cur = b2
        return [a, cur, np.concatenate(parts_y), np.concatenate(parts_x)]

    out = []
    for i, (a, b, _, _) in enumerate(edges):
        if used[i]:
            continue
        if a not in through:
            out.append(chain(i, a))
        elif b not in through:
            out.append(chain(i, b))
    for i, (a, b, _, _) in enumerate(edges):  # rings of through nodes
        if not used[i]:
            e = chain(i, a)
            e[0] = e[1] = -1
            out.append(e)
    return out


def fit_circle(xs, ys):
    A = np.stack([xs, ys, np.ones_like(xs)], 1)
    rhs = xs * xs + ys * ys
    sol, *_ = np.linalg.lstsq(A, rhs, rcond=None)
    cx, cy = sol[0] / 2, sol[1] / 2
    r2 = sol[2] + cx * cx + cy * cy
    if r2 <= 0:
        return None
    r = math.sqrt(r2)
    res = np.hypot(xs - cx, ys - cy) - r
    return cx, cy, r, float(np.sqrt((res * res).mean())), float(np.abs(res).max())


def vectorise(path_in, path_out):
    import ezdxf
    ink = load_ink(path_in)
    H = ink.shape[0]
    ink = morphology.remove_small_objects(ink, 6, connectivity=2)
    ink = morphology.remove_small_holes(ink, 6)
    nodes, edges = skeleton_graph(ink)
    edges = simplify_graph(nodes, edges, ink)
    nx, ny = nodes
    doc = ezdxf.new("R12")
    msp = doc.modelspace()

    def Y(y):
        return H - y

    for a, b, ys, xs in edges:
        xs, ys = xs.copy(), ys.copy()
        if a >= 0:
            xs[0], ys[0] = nx[a], ny[a]
        if b >= 0:
            xs[-1], ys[-1] = nx[b], ny[b]
        closed = a < 0 or (a == b)
        L = float(np.hypot(np.diff(xs), np.diff(ys)).sum())
        if L < 1.0:
            continue
        poly = measure.approximate_polygon(np.stack([xs, ys], 1), tolerance=1.0)
        if len(poly) > 2 and L >= 12:
            fc = fit_circle(xs, ys)
            if fc is not None:
                cx, cy, r, rms, mx = fc
                ang = np.unwrap(np.arctan2(ys - cy, xs - cx))
                sweep = float(ang[-1] - ang[0])
                if rms <= 0.5 and mx <= 1.2 and r < 5000 and abs(sweep) >= math.radians(45):
                    if closed and abs(sweep) > math.radians(300):
                        msp.add_circle((cx, Y(cy)), r)
                        continue
                    # Angles in the y-up frame: negate; counter-clockwise there
                    # from start to end.
                    s, e = -math.degrees(ang[0]), -math.degrees(ang[-1])
                    if sweep > 0:  # clockwise in y-up: swap
                        s, e = e, s
                    msp.add_arc((cx, Y(cy)), r, s, e)
                    continue
        for p, q in zip(poly, poly[1:]):
            if p[0] != q[0] or p[1] != q[1]:
                msp.add_line((p[0], Y(p[1])), (q[0], Y(q[1])))
    doc.saveas(path_out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    vectorise(sys.argv[1], sys.argv[2])

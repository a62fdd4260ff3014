// stroke_merge.cpp: groups the pieces of one straight stroke into one LINE
// (see stroke_merge.h).
#include "refine/stroke_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "raster/raster_image.h"
#include "vectorise/line_fitting.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace refine {

namespace {

using vectors::VectorRecord;

struct P {
  double x = 0, y = 0;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double Len(P a) { return std::hypot(a.x, a.y); }
P Round(P p) { return {std::round(p.x) + 0.0, std::round(p.y) + 0.0}; }

struct Piece {
  int32_t record = 0;
  P e[2];
  bool live = true;
  bool changed = false;
  int32_t group = -1;
  double Length() const { return Len(e[1] - e[0]); }
};

// A straight line: a point on it and its unit direction.
struct Axis {
  P c, u{1, 0};
  double Off(P p) const { return std::fabs((p.x - c.x) * u.y - (p.y - c.y) * u.x); }
  double Along(P p) const { return Dot(p - c, u); }
  P At(double t) const { return {c.x + u.x * t, c.y + u.y * t}; }
};

// Cells of `kCell` pixels keyed by (x, y); a line is entered in every cell
// its length passes through, an end in its own cell.
constexpr double kCell = 32;
// Lines shorter than this ending on a stroke are tips of thinning (beside a
// corner, off a ragged edge), not the stem of a T-junction.
constexpr double kMinStem = 10;
int64_t CellKey(double x, double y) {
  return (int64_t(std::floor(x / kCell)) << 32) ^ (int64_t(std::floor(y / kCell)) & 0xffffffff);
}
using CellMap = std::unordered_map<int64_t, std::vector<int32_t>>;

class Merger {
 public:
  void Run() {
    const int32_t from = std::max<int32_t>(0, vectorise::gRunState.VectorUndoMark);
    records_.Load(from);
    for (int32_t i = from; i < records_.End(); ++i) {
      VectorRecord r;
      if (!records_.Read(i, r)) break;
      if (r.Kind == vectors::kArc && r.Link != 1) {
        // An arc's second record holds its ends; a line end joined to one
        // stays where it is.
        for (const P& q : {P{r.X1, r.Y1}, P{r.X2, r.Y2}}) {
          arcEnds_[CellKey(q.x, q.y)].push_back(int32_t(arcPts_.size()));
          arcPts_.push_back(q);
        }
        continue;
      }
      if (r.Kind != vectors::kLine || r.Link != 1) continue;
      Piece p;
      p.record = i;
      p.e[0] = {r.X1, r.Y1};
      p.e[1] = {r.X2, r.Y2};
      if (p.Length() > 0) pieces_.push_back(p);
    }
    if (pieces_.size() < 2) return;
    for (int32_t i = 0; i < int32_t(pieces_.size()); ++i) {
      AddLine(i);
      for (int k = 0; k < 2; ++k) ends_[CellKey(pieces_[size_t(i)].e[k].x, pieces_[size_t(i)].e[k].y)].push_back(i * 2 + k);
    }
    std::vector<int32_t> order(pieces_.size());
    for (int32_t i = 0; i < int32_t(order.size()); ++i) order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return pieces_[size_t(a)].Length() > pieces_[size_t(b)].Length();
    });
    for (int32_t seed : order) Grow(seed);
    Write();
  }

 private:
  void AddLine(int32_t i) {
    const Piece& p = pieces_[size_t(i)];
    const int n = std::max(1, int(std::ceil(p.Length() / (kCell / 2))));
    int64_t last = INT64_MIN;
    for (int s = 0; s <= n; ++s) {
      const double t = double(s) / n;
      const int64_t k = CellKey(p.e[0].x + (p.e[1].x - p.e[0].x) * t, p.e[0].y + (p.e[1].y - p.e[0].y) * t);
      if (k == last) continue;
      last = k;
      auto& c = lines_[k];
      if (c.empty() || c.back() != i) c.push_back(i);
    }
  }
  // Every value of `map` in the cells meeting the square of half-side r
  // about p.
  template <class F>
  static void Near(const CellMap& map, P p, double r, F&& f) {
    const int64_t x0 = int64_t(std::floor((p.x - r) / kCell)), x1 = int64_t(std::floor((p.x + r) / kCell));
    const int64_t y0 = int64_t(std::floor((p.y - r) / kCell)), y1 = int64_t(std::floor((p.y + r) / kCell));
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        auto it = map.find((x << 32) ^ (y & 0xffffffff));
        if (it == map.end()) continue;
        for (int32_t v : it->second) f(v);
      }
  }

  // The ink's width across the piece at its middle and quarters, on the
  // raster the run started from (median of the three; 0 when unknown).
  double WidthAcross(const Piece& p) const {
    const auto& start = raster::gRasterBuffers.UndoCopy;
    if (start.empty()) return 0;
    const vectorise::RasterRef ref = vectorise::RunRaster(start);
    const double len = p.Length();
    const P n{-(p.e[1].y - p.e[0].y) / len, (p.e[1].x - p.e[0].x) / len};
    double w[3];
    for (int q = 0; q < 3; ++q) {
      const double t = (q + 1) / 4.0;
      const P m{p.e[0].x + (p.e[1].x - p.e[0].x) * t, p.e[0].y + (p.e[1].y - p.e[0].y) * t};
      auto black = [&](int d) {
        return vectorise::RefIsBlack(ref, int32_t(std::lround(m.x + n.x * d)), int32_t(std::lround(m.y + n.y * d)));
      };
      // Start from the ink nearest the centre line (it may miss by a pixel).
      int c = 0;
      if (!black(0)) c = black(1) ? 1 : black(-1) ? -1 : 99;
      if (c == 99) {
        w[q] = 0;
        continue;
      }
      int run = 1;
      for (int d = c + 1; d < c + 40 && black(d); ++d) ++run;
      for (int d = c - 1; d > c - 40 && black(d); --d) ++run;
      w[q] = run;
    }
    std::sort(w, w + 3);
    return w[1];
  }

  // Total least squares line of the group's pieces, each taken as the
  // pixels spread evenly along it (mean at its middle, spread len²/12
  // along it).
  Axis Fit(const std::vector<int32_t>& group) const {
    const P o = pieces_[size_t(group[0])].e[0];  // relative, so large coordinates do not cancel
    double sw = 0, sx = 0, sy = 0;
    for (int32_t i : group) {
      const Piece& p = pieces_[size_t(i)];
      const double w = p.Length();
      sw += w;
      sx += w * ((p.e[0].x + p.e[1].x) / 2 - o.x);
      sy += w * ((p.e[0].y + p.e[1].y) / 2 - o.y);
    }
    const double mx = sx / sw, my = sy / sw;
    double cxx = 0, cyy = 0, cxy = 0;
    for (int32_t i : group) {
      const Piece& p = pieces_[size_t(i)];
      const double w = p.Length();
      const P d = p.e[1] - p.e[0];
      const double ax = (p.e[0].x + p.e[1].x) / 2 - o.x - mx, ay = (p.e[0].y + p.e[1].y) / 2 - o.y - my;
      cxx += w * (ax * ax + d.x * d.x / 12);
      cyy += w * (ay * ay + d.y * d.y / 12);
      cxy += w * (ax * ay + d.x * d.y / 12);
    }
    const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    return {{o.x + mx, o.y + my}, {std::cos(angle), std::sin(angle)}};
  }

  bool AllWithin(const std::vector<int32_t>& group, const Axis& a, double tol) const {
    for (int32_t i : group)
      for (const P& q : pieces_[size_t(i)].e)
        if (a.Off(q) > tol) return false;
    return true;
  }

  void Grow(int32_t seed) {
    Piece& s = pieces_[size_t(seed)];
    if (!s.live || s.group >= 0) return;
    const double width = WidthAcross(s);
    const double tol = std::min(kStrokeOffset, std::max(1.0, kStrokeOffsetWidths * width));
    if (s.Length() < 4 * tol) return;  // too short to set a direction
    const double gap = std::max(3.0, kStrokeGapStrokes * width);
    std::vector<int32_t> group{seed};
    s.group = seed;
    Axis axis{s.e[0], {(s.e[1].x - s.e[0].x) / s.Length(), (s.e[1].y - s.e[0].y) / s.Length()}};
    double lo = 0, hi = s.Length();
    bool grew = true;
    while (grew) {
      grew = false;
      for (double t : {lo, hi}) {
        std::vector<int32_t> cands;
        Near(lines_, axis.At(t), gap + tol, [&](int32_t j) {
          const Piece& p = pieces_[size_t(j)];
          if (!p.live || p.group >= 0) return;
          if (std::find(cands.begin(), cands.end(), j) == cands.end()) cands.push_back(j);
        });
        for (int32_t j : cands) {
          const Piece& p = pieces_[size_t(j)];
          if (p.group >= 0 || axis.Off(p.e[0]) > tol || axis.Off(p.e[1]) > tol) continue;
          const double a = std::min(axis.Along(p.e[0]), axis.Along(p.e[1]));
          const double b = std::max(axis.Along(p.e[0]), axis.Along(p.e[1]));
          if (a > hi + gap || b < lo - gap) continue;
          group.push_back(j);
          const Axis fit = Fit(group);
          if (!AllWithin(group, fit, tol)) {
            group.pop_back();
            continue;
          }
          pieces_[size_t(j)].group = seed;
          // Keep the seed's sense so the extent's ends keep their meaning.
          axis = fit;
          if (Dot(axis.u, s.e[1] - s.e[0]) < 0) axis.u = {-axis.u.x, -axis.u.y};
          lo = 1e300;
          hi = -1e300;
          for (int32_t g : group)
            for (const P& q : pieces_[size_t(g)].e) {
              lo = std::min(lo, axis.Along(q));
              hi = std::max(hi, axis.Along(q));
            }
          grew = true;
        }
      }
    }
    if (group.size() < 2) return;
    Commit(group, axis, tol);
  }

  // Whether an arc or another line than the group's ends at p, or a line
  // passes through it.
  bool Touched(P p, int32_t groupId) const {
    bool touched = false;
    Near(arcEnds_, p, 1, [&](int32_t a) { touched = touched || Len(arcPts_[size_t(a)] - p) <= 0.5; });
    Near(lines_, p, 1, [&](int32_t j) {
      const Piece& q = pieces_[size_t(j)];
      if (touched || !q.live || q.group == groupId) return;
      for (const P& e : q.e)
        if (Len(e - p) <= 0.5) touched = true;
      const double len = q.Length();
      const P u{(q.e[1].x - q.e[0].x) / len, (q.e[1].y - q.e[0].y) / len};
      const double along = Dot(p - q.e[0], u);
      if (along > 0 && along < len && std::fabs((p.x - q.e[0].x) * u.y - (p.y - q.e[0].y) * u.x) <= 0.5)
        touched = true;
    });
    return touched;
  }

  // A joint of the group where other lines end at a clear angle: a
  // T-junction (all of them on one side) or a crossing.
  struct Joint {
    double t;
    P at;
    bool tee;
  };
  std::vector<Joint> Joints(const std::vector<int32_t>& group, const Axis& axis, const P ext[2]) const {
    const int32_t id = group[0];
    // Where the joints may be: the pieces' ends, and the ends of other
    // lines lying on a piece's body (a T-junction's stem, whose end then
    // stays exact).
    std::vector<P> at;
    for (int32_t g : group) {
      const Piece& p = pieces_[size_t(g)];
      for (const P& q : p.e) at.push_back(q);
      const double plen = p.Length();
      const P pu{(p.e[1].x - p.e[0].x) / plen, (p.e[1].y - p.e[0].y) / plen};
      for (double t = 0;; t += kCell / 2) {
        const P m{p.e[0].x + pu.x * std::min(t, plen), p.e[0].y + pu.y * std::min(t, plen)};
        Near(ends_, m, 1, [&](int32_t v) {
          const Piece& o = pieces_[size_t(v / 2)];
          if (!o.live || o.group == id) return;
          const P e = o.e[v % 2];
          const double along = Dot(e - p.e[0], pu);
          if (along > 0 && along < plen && std::fabs((e.x - p.e[0].x) * pu.y - (e.y - p.e[0].y) * pu.x) <= 0.75)
            at.push_back(e);
        });
        if (t >= plen) break;
      }
    }
    std::vector<Joint> out;
    for (const P& q : at) {
        if (Len(q - ext[0]) < 0.01 || Len(q - ext[1]) < 0.01) continue;
        bool seen = false;
        for (const Joint& j : out) seen = seen || Len(j.at - q) < 0.01;
        if (seen) continue;
        int left = 0, right = 0;
        std::vector<int32_t> found;
        Near(ends_, q, 1, [&](int32_t v) {
          const Piece& o = pieces_[size_t(v / 2)];
          if (!o.live || o.group == id || Len(o.e[v % 2] - q) > 0.01) return;
          if (std::find(found.begin(), found.end(), v) != found.end()) return;
          found.push_back(v);
          if (o.Length() < kMinStem) return;  // a tip of thinning, no stem
          const P away = o.e[1 - v % 2] - q;
          const double cross = (axis.u.x * away.y - axis.u.y * away.x) / std::max(1e-9, Len(away));
          if (cross > 0.2) ++left;
          if (cross < -0.2) ++right;
        });
        if (left + right > 0) out.push_back({axis.Along(q), q, left == 0 || right == 0});
      }
    std::sort(out.begin(), out.end(), [](const Joint& x, const Joint& y) { return x.t < y.t; });
    return out;
  }

  void Commit(const std::vector<int32_t>& group, const Axis& axis, double tol) {
    const int32_t id = group[0];
    // The extreme ends along the fitted line.
    P ext[2];
    double lo = 1e300, hi = -1e300;
    for (int32_t g : group)
      for (const P& q : pieces_[size_t(g)].e) {
        const double t = axis.Along(q);
        if (t < lo) lo = t, ext[0] = q;
        if (t > hi) hi = t, ext[1] = q;
      }
    const double reach = std::max(3.0, 2 * tol);
    bool touched[2];
    P end[2];
    for (int k = 0; k < 2; ++k) {
      touched[k] = Touched(ext[k], id);
      end[k] = touched[k] ? ext[k] : Round(axis.At(axis.Along(ext[k])));
    }
    // The line runs through at T-junctions, whose point stays exact (the
    // stem's end and the ends of the two parts are one point): it is cut
    // there. A free end a little past the last junction is the overshoot
    // of a corner's stroke: the line ends at the junction.
    std::vector<P> cuts{end[0]};
    const std::vector<Joint> joints = Joints(group, axis, ext);
    for (const Joint& j : joints)
      if (j.tee && Len(j.at - cuts.back()) >= 1 && Len(j.at - end[0]) >= reach && Len(j.at - end[1]) >= reach)
        cuts.push_back(j.at);
    cuts.push_back(end[1]);
    if (cuts.size() > 2 && !touched[0] && Len(cuts[1] - cuts[0]) < reach) cuts.erase(cuts.begin());
    if (cuts.size() > 2 && !touched[1] && Len(cuts[cuts.size() - 1] - cuts[cuts.size() - 2]) < reach)
      cuts.pop_back();
    if (Len(cuts.back() - cuts[cuts.size() - 2]) < 1) cuts.erase(cuts.end() - 2);
    if (cuts.size() < 2 || cuts.size() - 1 > group.size()) return;
    const P first = cuts.front(), last = cuts.back();
    const double length = Len(last - first);
    if (length < 1) return;
    const Axis line{first, {(last.x - first.x) / length, (last.y - first.y) / length}};
    // The ends of other lines that met the pieces inside the extent, but
    // not at a cut: onto the new line.
    struct Move {
      int32_t v;
      P to;
    };
    std::vector<Move> moves;
    for (int32_t g : group) {
      const Piece& p = pieces_[size_t(g)];
      const double plen = p.Length();
      const P pu{(p.e[1].x - p.e[0].x) / plen, (p.e[1].y - p.e[0].y) / plen};
      for (double t = 0;; t += kCell / 2) {
        const P at{p.e[0].x + pu.x * std::min(t, plen), p.e[0].y + pu.y * std::min(t, plen)};
        Near(ends_, at, 1, [&](int32_t v) {
          const Piece& q = pieces_[size_t(v / 2)];
          if (!q.live || q.group == id) return;
          const P e = q.e[v % 2];
          for (const P& c : cuts)
            if (Len(e - c) < 0.01) return;
          // It met the piece: at an end, or on its body.
          const double along = Dot(e - p.e[0], pu);
          const double off = std::fabs((e.x - p.e[0].x) * pu.y - (e.y - p.e[0].y) * pu.x);
          if (along < -0.5 || along > plen + 0.5 || off > 0.75) return;
          const double qlen = q.Length();
          const P qu{(q.e[1].x - q.e[0].x) / qlen, (q.e[1].y - q.e[0].y) / qlen};
          const double sin = qu.x * line.u.y - qu.y * line.u.x;
          if (std::fabs(sin) < 0.2) return;  // along the stroke: not a crossing
          // Where q's line meets the new line.
          const double s = ((e.x - line.c.x) * qu.y - (e.y - line.c.y) * qu.x) / sin;
          if (s < 0 || s > length) return;
          P x = Round(line.At(s));
          // Next to the line's end it is that end's corner: the same point.
          for (const P& c : {first, last})
            if (Len(x - c) <= reach) x = c;
          if (Len(x - e) > reach || Len(x - q.e[1 - v % 2]) < 1) return;
          for (const Move& m : moves)
            if (m.v == v) return;
          moves.push_back({v, x});
        });
        if (t >= plen) break;
      }
    }
    for (const Move& m : moves) {
      Piece& q = pieces_[size_t(m.v / 2)];
      q.e[m.v % 2] = m.to;
      q.changed = true;
      ends_[CellKey(m.to.x, m.to.y)].push_back(m.v);
    }
    // The parts, in the group's records (longest first); the rest go.
    for (size_t g = 0; g < group.size(); ++g) {
      Piece& p = pieces_[size_t(group[g])];
      if (g + 1 >= cuts.size()) {
        p.live = false;
        continue;
      }
      p.e[0] = cuts[g];
      p.e[1] = cuts[g + 1];
      p.changed = true;
      AddLine(group[g]);
      for (int k = 0; k < 2; ++k) ends_[CellKey(p.e[k].x, p.e[k].y)].push_back(group[g] * 2 + k);
    }
  }

  void Write() {
    for (const Piece& p : pieces_) {
      if (!p.live) records_.Delete(p.record);
      else if (p.changed) records_.MoveEnds(p.record, p.e[0].x, p.e[0].y, p.e[1].x, p.e[1].y);
    }
    vectors::Flush();
  }

  vectorise::RecordCache records_;
  std::vector<Piece> pieces_;
  CellMap lines_, ends_;  // lines by the cells they pass, ends (line * 2 + k) by cell
  CellMap arcEnds_;       // arcs' ends (numbers in arcPts_) by cell
  std::vector<P> arcPts_;
};

}  // namespace

void MergeStrokes() {
  Merger m;
  m.Run();
}

}  // namespace refine

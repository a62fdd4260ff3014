// line_joins.cpp: merges, corners, T-junctions and line-arc joins (see
// line_joins.h).
#include "refine/line_joins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/parallel.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "vectorise/line_fitting.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace refine {

namespace {

using vectors::VectorRecord;

struct Pt {
  double x = 0, y = 0;
};
double Dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }
// The DXF writer drops a line end's fraction; a joined end is put on the
// nearest whole pixel instead, so that every end meeting there is written
// the same and no end is pulled half a pixel one way.
Pt WholePoint(Pt p) { return {std::round(p.x) + 0.0, std::round(p.y) + 0.0}; }

// One live line of the pass: its record number and ends.
struct Seg {
  int32_t record = 0;
  Pt e[2];
  bool live = true;
  double Length() const { return Dist(e[0], e[1]); }
};

// A uniform grid of cells `cell` pixels wide holding small integers (end
// or line numbers). Entries may go stale when ends move; readers check
// what they find against the current geometry.
class Grid {
 public:
  explicit Grid(double cell) : cell_(cell) {}
  void Add(Pt p, int32_t v) { cells_[Key(Cx(p.x), Cx(p.y))].push_back(v); }
  // Every value in the cells meeting the square of half-side `r` about p.
  template <class F>
  void Near(Pt p, double r, F&& f) const {
    const int64_t x0 = Cx(p.x - r), x1 = Cx(p.x + r), y0 = Cx(p.y - r), y1 = Cx(p.y + r);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        auto it = cells_.find(Key(x, y));
        if (it == cells_.end()) continue;
        for (int32_t v : it->second) f(v);
      }
  }
  // Adds v to every cell the segment a-b passes (sampled at half a cell).
  void AddSegment(Pt a, Pt b, int32_t v) {
    const double len = Dist(a, b);
    const int n = std::max(1, int(std::ceil(len / (cell_ / 2))));
    int64_t lastKey = INT64_MIN;
    for (int i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      const int64_t k = Key(Cx(a.x + (b.x - a.x) * t), Cx(a.y + (b.y - a.y) * t));
      if (k == lastKey) continue;
      lastKey = k;
      auto& c = cells_[k];
      if (c.empty() || c.back() != v) c.push_back(v);
    }
  }

 private:
  int64_t Cx(double v) const { return int64_t(std::floor(v / cell_)); }
  static int64_t Key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  double cell_;
  std::unordered_map<int64_t, std::vector<int32_t>> cells_;
};

// The stroke width on the raster the run started from: the median run of
// ink across the middles of lines of 8 pixels or more.
double MeasureStrokeWidth(const std::vector<Seg>& segs) {
  const auto& start = raster::gRasterBuffers.UndoCopy;
  const double fallback = std::max(1, settings::gVectorSettings.RasterLineWidth);
  if (start.empty()) return fallback;
  const vectorise::RasterRef ref = vectorise::RunRaster(start);
  std::vector<int> runs;
  const size_t stride = std::max<size_t>(1, segs.size() / 2000);  // a sample is enough
  for (size_t i = 0; i < segs.size(); i += stride) {
    const Seg& s = segs[i];
    const double len = s.Length();
    if (len < 8) continue;
    const double nx = -(s.e[1].y - s.e[0].y) / len, ny = (s.e[1].x - s.e[0].x) / len;
    const double mx = (s.e[0].x + s.e[1].x) / 2, my = (s.e[0].y + s.e[1].y) / 2;
    auto black = [&](double d) {
      return vectorise::RefIsBlack(ref, int32_t(std::lround(mx + nx * d)),
                                   int32_t(std::lround(my + ny * d)));
    };
    if (!black(0)) continue;
    int run = 1;
    for (int d = 1; d < 64 && black(d); ++d) ++run;
    for (int d = 1; d < 64 && black(-d); ++d) ++run;
    runs.push_back(run);
  }
  if (runs.size() < 5) return fallback;
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return std::max<double>(runs[runs.size() / 2], 1.0);
}

// Direction of a segment as a unit vector.
Pt Unit(const Seg& s) {
  const double len = s.Length();
  if (!(len > 0)) return {1, 0};
  return {(s.e[1].x - s.e[0].x) / len, (s.e[1].y - s.e[0].y) / len};
}
double OffLine(const Seg& s, Pt p) {
  const Pt u = Unit(s);
  return std::fabs((p.x - s.e[0].x) * u.y - (p.y - s.e[0].y) * u.x);
}
// Sine of the angle between two segments' lines (0: parallel).
double SinBetween(const Seg& a, const Seg& b) {
  const Pt u = Unit(a), v = Unit(b);
  return std::fabs(u.x * v.y - u.y * v.x);
}

// The line through both segments (length-weighted), from the one extreme
// point of the four ends along it to the other.
Seg Merged(const Seg& a, const Seg& b) {
  Pt u = Unit(a), v = Unit(b);
  if (u.x * v.x + u.y * v.y < 0) v = {-v.x, -v.y};
  const double la = a.Length(), lb = b.Length();
  Pt d{u.x * la + v.x * lb, u.y * la + v.y * lb};
  const double dl = std::hypot(d.x, d.y);
  d = {d.x / dl, d.y / dl};
  const Pt c{((a.e[0].x + a.e[1].x) * la + (b.e[0].x + b.e[1].x) * lb) / (2 * (la + lb)),
             ((a.e[0].y + a.e[1].y) * la + (b.e[0].y + b.e[1].y) * lb) / (2 * (la + lb))};
  double lo = 1e300, hi = -1e300;
  for (const Pt& p : {a.e[0], a.e[1], b.e[0], b.e[1]}) {
    const double t = (p.x - c.x) * d.x + (p.y - c.y) * d.y;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  Seg m = a;
  // Keep the first one's sense, so a line's order of ends is stable.
  const bool flip = (a.e[1].x - a.e[0].x) * d.x + (a.e[1].y - a.e[0].y) * d.y < 0;
  const Pt p0{c.x + d.x * lo, c.y + d.y * lo}, p1{c.x + d.x * hi, c.y + d.y * hi};
  m.e[0] = flip ? p1 : p0;
  m.e[1] = flip ? p0 : p1;
  return m;
}

// Whether b continues a across a gap of at most `gap` at their facing ends.
bool OneStroke(const Seg& a, const Seg& b, double gap, double sinLimit, double offset) {
  if (SinBetween(a, b) > sinLimit) return false;
  double best = 1e300;
  for (const Pt& p : a.e)
    for (const Pt& q : b.e) best = std::min(best, Dist(p, q));
  if (best > gap) return false;
  for (const Pt& q : b.e)
    if (OffLine(a, q) > offset) return false;
  for (const Pt& p : a.e)
    if (OffLine(b, p) > offset) return false;
  // No overlap beyond the gap: the merged line is no longer than the two
  // laid end to end (two parallel strokes side by side are not one).
  const Seg m = Merged(a, b);
  return m.Length() >= a.Length() + b.Length() - gap;
}

// The point nearest (least squares) the lines of the given segments;
// false when they are (nearly) parallel.
bool NearestPoint(const std::vector<const Seg*>& lines, Pt& out) {
  double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
  for (const Seg* s : lines) {
    const Pt u = Unit(*s);
    const double nx = -u.y, ny = u.x;  // normal
    const double c = nx * s->e[0].x + ny * s->e[0].y;
    a11 += nx * nx;
    a12 += nx * ny;
    a22 += ny * ny;
    b1 += nx * c;
    b2 += ny * c;
  }
  const double det = a11 * a22 - a12 * a12;
  if (!(det > 1e-3)) return false;  // all within a couple of degrees of parallel
  out = {(b1 * a22 - b2 * a12) / det, (a11 * b2 - a12 * b1) / det};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// Moving end `k` of s to p cuts s back by how much (negative: lengthens).
double CutBack(const Seg& s, int k, Pt p) {
  const Pt far = s.e[1 - k];
  return Dist(far, s.e[k]) - ((p.x - far.x) * (s.e[k].x - far.x) + (p.y - far.y) * (s.e[k].y - far.y)) /
                                 std::max(1e-9, s.Length());
}

// Lines meeting at less than this sine (about 8 degrees) make no corner.
constexpr double kCornerSin = 0.14;

// Cell of the grids of lines, pixels: a line is entered in every cell it
// passes, so coarse cells keep the grid small on a sheet of long lines;
// a query then sees a few more candidates, each checked exactly.
constexpr double kLineCell = 64;

struct EndRef {
  int32_t seg;
  int k;
};

// An arc of this run (two records): its circle and ends.
struct ArcInfo {
  int32_t first = 0;
  double cx = 0, cy = 0, r = 0;
  Pt e[2];  // start, end (the second record's two points)
  bool changed = false;
  bool joined[2] = {false, false};
};

class Pass {
 public:
  void Run() {
    const int32_t from = std::max<int32_t>(0, vectorise::gRunState.VectorUndoMark);
    records_.Load(from);
    for (int32_t i = from; i < records_.End(); ++i) {
      VectorRecord r;
      if (!records_.Read(i, r)) break;
      if (r.Kind == vectors::kLine && r.Link == 1) {
        Seg s;
        s.record = i;
        s.e[0] = {r.X1, r.Y1};
        s.e[1] = {r.X2, r.Y2};
        if (s.Length() > 0) segs_.push_back(s);
      } else if (r.Kind == vectors::kArc && r.Link == 1) {
        VectorRecord second;
        if (records_.Read(i + 1, second) && second.Kind == vectors::kArc && second.Link != 1 &&
            r.X2 > 0) {
          arcs_.push_back({i, r.X1, r.Y1, r.X2, {{second.X1, second.Y1}, {second.X2, second.Y2}}, false, {false, false}});
          ++i;
        }
      }
    }
    if (segs_.empty()) return;
    stroke_ = MeasureStrokeWidth(segs_);
    PruneSpurs();
    MergeCollinear();
    if (DropCovered()) MergeCollinear();
    RefitToSkeleton();
    // Refitted, the pieces of a skewed stroke line up: merge once more.
    MergeCollinear();
    PruneRungs();
    DropShortLinks();
    CloseCorners();
    SnapTJunctions();
    JoinArcs();
    Write();
  }

 private:
  // The other live lines with an end within kTouch of p.
  static constexpr double kTouch = 0.5;
  std::vector<EndRef> EndsAt(const Grid& ends, Pt p, int32_t except) const {
    std::vector<EndRef> out;
    ends.Near(p, kTouch, [&](int32_t v) {
      const int32_t j = v / 2;
      if (j == except || !segs_[size_t(j)].live || Dist(segs_[size_t(j)].e[v % 2], p) > kTouch) return;
      for (const EndRef& o : out)
        if (o.seg == j && o.k == v % 2) return;
      out.push_back({j, v % 2});
    });
    return out;
  }
  Grid EndGrid() const {
    Grid ends(8.0);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live)
        for (int k = 0; k < 2; ++k) ends.Add(segs_[size_t(i)].e[k], i * 2 + k);
    return ends;
  }

  // 0. Spurs: a line with one end free and the other on the ends of two
  // or more lines, reaching less than a stroke width out of the stroke's
  // edge (half a width lies inside), is a tip of thinning (a bump of the
  // edge, the corner of a thick stroke), not drawn. A longer stub stays.
  void PruneSpurs() {
    const double limit = std::max(2.0, 1.5 * stroke_);
    const Grid ends = EndGrid();
    Grid lines(kLineCell);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live && segs_[size_t(i)].Length() > limit)
        lines.AddSegment(segs_[size_t(i)].e[0], segs_[size_t(i)].e[1], i);
    // Whether p lies on the body of a line other than `except`.
    auto onLine = [&](Pt p, int32_t except) {
      bool on = false;
      lines.Near(p, 1, [&](int32_t j) {
        const Seg& t = segs_[size_t(j)];
        if (on || j == except || !t.live) return;
        const Pt u = Unit(t);
        const double along = (p.x - t.e[0].x) * u.x + (p.y - t.e[0].y) * u.y;
        on = along > 0 && along < t.Length() && OffLine(t, p) <= 1;
      });
      return on;
    };
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      Seg& s = segs_[size_t(i)];
      if (!s.live || s.Length() > limit) continue;
      for (int k = 0; k < 2; ++k) {
        const bool attached = EndsAt(ends, s.e[k], i).size() >= 2 || onLine(s.e[k], i);
        const bool free = EndsAt(ends, s.e[1 - k], i).empty() && !onLine(s.e[1 - k], i);
        if (attached && free) s.live = false;
      }
    }
  }

  // 1a. Each line refitted to the skeleton (the raster during this pass):
  // the skeleton pixels in a band about the line, fitted by total least
  // squares, give its direction and offset, and its ends are projected
  // onto the fitted line. Fitting snaps nearly horizontal and vertical
  // paths onto one row or column, which on a skewed scan puts a long
  // line's ends pixels off its stroke. The band narrows on the second
  // round so that crossing strokes weigh little; a fit that turns the line
  // by more than kRefitDegrees or rests on too few pixels is not taken.
  static constexpr double kRefitDegrees = 3.0;
  void RefitToSkeleton() {
    const auto& img = raster::gRasterImage;
    const auto& w = raster::gWorkWindow;
    const double wide = std::max(3.0, stroke_);
    const double maxSin = std::sin(kRefitDegrees * 3.14159265358979 / 180);
    // Each line is refitted on its own (reading the raster, changing only
    // that line), so pieces of kRefitPiece lines run on all worker threads.
    const int32_t count = int32_t(segs_.size());
    common::RunPieces((count + kRefitPiece - 1) / kRefitPiece, [&](int32_t piece) {
      const int32_t end = std::min(count, (piece + 1) * kRefitPiece);
      for (int32_t i = piece * kRefitPiece; i < end; ++i) RefitOne(segs_[size_t(i)], img, w, wide, maxSin);
    });
  }
  static constexpr int32_t kRefitPiece = 256;
  static void RefitOne(Seg& s, const raster::RasterImage& img, const raster::WorkWindow& w, double wide,
                       double maxSin) {
    {
      if (!s.live) return;
      const double len = s.Length();
      if (len < 4 * wide) return;  // short lines have too few pixels to say
      Seg fit = s;
      bool ok = true;
      for (double band : {wide, 1.5}) {
        const Pt u = Unit(fit), n{-u.y, u.x};
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, cnt = 0;
        const int steps = int(fit.Length());
        // Every fourth pixel along the line in the wide round, which only
        // finds the stroke, every second in the narrow one: a long line has
        // plenty, and the step was most of the pass's time on an A1 sheet.
        const int along = band > 1.5 ? 4 : 2;
        for (int i = 0; i <= steps; i += along) {
          const double bx = fit.e[0].x + u.x * i, by = fit.e[0].y + u.y * i;
          for (double d = -band; d <= band; d += 1) {
            const int32_t x = int32_t(std::lround(bx + n.x * d)), y = int32_t(std::lround(by + n.y * d));
            if (!raster::PixelIsBlackInWindow(img, w, x, y)) continue;
            // Relative to the line's first end, so large coordinates do
            // not cancel.
            const double px = x - s.e[0].x, py = y - s.e[0].y;
            sx += px;
            sy += py;
            sxx += px * px;
            syy += py * py;
            sxy += px * py;
            cnt += 1;
          }
        }
        if (cnt < 0.6 * steps / along) {
          ok = false;
          break;
        }
        const double mx = sx / cnt, my = sy / cnt;
        const double cxx = sxx / cnt - mx * mx, cyy = syy / cnt - my * my, cxy = sxy / cnt - mx * my;
        const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
        Pt d{std::cos(angle), std::sin(angle)};
        if (d.x * u.x + d.y * u.y < 0) d = {-d.x, -d.y};
        if (std::fabs(d.x * u.y - d.y * u.x) > maxSin) {
          ok = false;
          break;
        }
        const Pt c{s.e[0].x + mx, s.e[0].y + my};
        for (int k = 0; k < 2; ++k) {
          const double t = (s.e[k].x - c.x) * d.x + (s.e[k].y - c.y) * d.y;
          fit.e[k] = {c.x + d.x * t, c.y + d.y * t};
        }
      }
      // Whole pixels, as the DXF writes them (rounded rather than cut):
      // a T-junction's end, also a whole pixel, then lies exactly on a
      // horizontal or vertical line.
      if (ok && Dist(WholePoint(fit.e[0]), WholePoint(fit.e[1])) > 0) {
        s.e[0] = WholePoint(fit.e[0]);
        s.e[1] = WholePoint(fit.e[1]);
      }
    }
  }

  // 1d. A short line lying along a longer one, both ends within
  // kMergeOffset of its body (the step thinning leaves where a skewed
  // stroke moves over by a pixel), adds nothing: it goes, and the pieces
  // on either side can merge. Returns whether any went.
  bool DropCovered() {
    const double limit = std::max(3.0, 2 * stroke_);
    Grid lines(kLineCell);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live && segs_[size_t(i)].Length() > limit)
        lines.AddSegment(segs_[size_t(i)].e[0], segs_[size_t(i)].e[1], i);
    bool any = false;
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      Seg& s = segs_[size_t(i)];
      if (!s.live || s.Length() > limit) continue;
      bool covered = false;
      lines.Near(s.e[0], 2, [&](int32_t j) {
        const Seg& t = segs_[size_t(j)];
        if (covered || j == i || !t.live) return;
        const Pt u = Unit(t);
        bool both = true;
        for (const Pt& p : s.e) {
          const double along = (p.x - t.e[0].x) * u.x + (p.y - t.e[0].y) * u.y;
          both = both && along >= -kMergeOffset && along <= t.Length() + kMergeOffset &&
                 OffLine(t, p) <= kMergeOffset;
        }
        covered = both;
      });
      if (covered) {
        s.live = false;
        any = true;
      }
    }
    return any;
  }

  // 1c. Rungs: on a thick stroke (kThickStroke pixels or more), ragged
  // edges and pin holes leave short lines across the stroke's centre line,
  // ending at its edges. A line with both ends free, no longer than 1.5
  // times the ink's width across the line it crosses (measured there on
  // the raster the run started from) plus a pixel, crossing it at more
  // than 30 degrees away from its ends, goes.
  void PruneRungs() {
    const auto& start = raster::gRasterBuffers.UndoCopy;
    if (start.empty()) return;
    const vectorise::RasterRef ref = vectorise::RunRaster(start);
    constexpr double kMaxRung = 40;
    constexpr int kThickStroke = 5;  // thinner strokes leave no rungs
    Grid lines(kLineCell);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live && segs_[size_t(i)].Length() > kMaxRung / 2)
        lines.AddSegment(segs_[size_t(i)].e[0], segs_[size_t(i)].e[1], i);
    const Grid ends = EndGrid();
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      Seg& s = segs_[size_t(i)];
      const double len = s.Length();
      if (!s.live || len > kMaxRung) continue;
      const Pt mid{(s.e[0].x + s.e[1].x) / 2, (s.e[0].y + s.e[1].y) / 2};
      bool rung = false;
      lines.Near(mid, len / 2 + 1, [&](int32_t j) {
        if (rung || j == i || !segs_[size_t(j)].live) return;
        const Seg& t = segs_[size_t(j)];
        if (t.Length() < 2 * len || SinBetween(s, t) < 0.5) return;
        std::vector<const Seg*> two{&s, &t};
        Pt x;
        if (!NearestPoint(two, x)) return;
        const Pt u = Unit(s), v = Unit(t);
        const double alongS = (x.x - s.e[0].x) * u.x + (x.y - s.e[0].y) * u.y;
        const double alongT = (x.x - t.e[0].x) * v.x + (x.y - t.e[0].y) * v.y;
        // It crosses t away from t's ends (a short line at a corner is no
        // rung).
        if (alongS < 1 || alongS > len - 1 || alongT < 3 || alongT > t.Length() - 3) return;
        // The ink's width across t at x.
        auto black = [&](double d) {
          return vectorise::RefIsBlack(ref, int32_t(std::lround(x.x - v.y * d)),
                                       int32_t(std::lround(x.y + v.x * d)));
        };
        int width = black(0) ? 1 : 0;
        for (int d = 1; d < 64 && black(d); ++d) ++width;
        for (int d = 1; d < 64 && black(-d); ++d) ++width;
        if (width < kThickStroke || len > 1.5 * width + 1) return;
        for (int k = 0; k < 2; ++k)
          if (!EndsAt(ends, s.e[k], i).empty()) return;
        rung = true;
      });
      if (rung) s.live = false;
    }
  }

  // 1b. A short line between the ends of two lines that meet at a clear
  // angle is the rounding thinning leaves in a corner: it goes, and the
  // corner step joins the two.
  void DropShortLinks() {
    const double limit = std::max(3.0, 1.5 * stroke_);
    const double reach = std::max(3.0, kCloseStrokes * stroke_);
    const Grid ends = EndGrid();
    linkReach_.assign(segs_.size() * 2, 0);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      Seg& s = segs_[size_t(i)];
      if (!s.live || s.Length() > limit) continue;
      const auto a = EndsAt(ends, s.e[0], i), b = EndsAt(ends, s.e[1], i);
      if (a.size() != 1 || b.size() != 1 || a[0].seg == b[0].seg) continue;
      const Seg& p = segs_[size_t(a[0].seg)];
      const Seg& q = segs_[size_t(b[0].seg)];
      if (p.Length() < 2 * limit || q.Length() < 2 * limit || SinBetween(p, q) < kCornerSin) continue;
      std::vector<const Seg*> two{&p, &q};
      Pt x;
      // The link's own length is ink the corner already spans.
      const double r = reach + s.Length();
      if (!NearestPoint(two, x) || Dist(x, p.e[a[0].k]) > r || Dist(x, q.e[b[0].k]) > r) continue;
      s.live = false;
      linkReach_[size_t(a[0].seg) * 2 + size_t(a[0].k)] = r;
      linkReach_[size_t(b[0].seg) * 2 + size_t(b[0].k)] = r;
    }
  }

  // 1. Merges pieces of one stroke, until none is left to merge.
  void MergeCollinear() {
    const double gap = std::max(3.0, kMergeGapStrokes * stroke_);
    // A freehand stroke wobbles: on a sketch, pieces of one stroke may
    // turn by kSketchMergeAngleDegrees and lie a quarter of the stroke
    // width off each other's line.
    const bool sketch = settings::gPresets.SketchType == 1;
    const double sinLimit =
        std::sin((sketch ? kSketchMergeAngleDegrees : kMergeAngleDegrees) * 3.14159265358979 / 180);
    const double offset = sketch ? std::max(kMergeOffset, stroke_ / 4) : kMergeOffset;
    Grid ends(std::max(8.0, 2 * gap));
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      for (const Pt& p : segs_[size_t(i)].e) ends.Add(p, i);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      bool grew = true;
      while (grew && segs_[size_t(i)].live) {
        grew = false;
        for (int k = 0; k < 2 && !grew; ++k) {
          const Pt p = segs_[size_t(i)].e[k];
          int32_t found = -1;
          ends.Near(p, gap, [&](int32_t j) {
            if (found >= 0 || j == i || !segs_[size_t(j)].live) return;
            if (OneStroke(segs_[size_t(i)], segs_[size_t(j)], gap, sinLimit, offset)) found = j;
          });
          if (found < 0) continue;
          segs_[size_t(i)] = Merged(segs_[size_t(i)], segs_[size_t(found)]);
          segs_[size_t(found)].live = false;
          for (const Pt& q : segs_[size_t(i)].e) ends.Add(q, i);
          grew = true;
        }
      }
    }
  }

  // 2. Closes corners and junctions where two or more ends meet.
  void CloseCorners() {
    const double base = std::max(3.0, kCloseStrokes * stroke_);
    double widest = base;
    for (double r : linkReach_) widest = std::max(widest, r);
    Grid ends(std::max(8.0, base));
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live)
        for (int k = 0; k < 2; ++k) ends.Add(segs_[size_t(i)].e[k], i * 2 + k);
    done_.assign(segs_.size() * 2, 0);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      if (!segs_[size_t(i)].live) continue;
      for (int k = 0; k < 2; ++k) {
        if (done_[size_t(i * 2 + k)]) continue;
        const Pt p = segs_[size_t(i)].e[k];
        const double reach = std::max(base, linkReach_[size_t(i * 2 + k)]);
        std::vector<EndRef> group{{i, k}};
        ends.Near(p, widest, [&](int32_t v) {
          const int32_t j = v / 2;
          const int kk = v % 2;
          if (j == i || !segs_[size_t(j)].live || done_[size_t(v)]) return;
          if (Dist(segs_[size_t(j)].e[kk], p) > std::max(reach, linkReach_[size_t(v)])) return;
          for (const EndRef& g : group)
            if (g.seg == j) return;  // one end of a line per corner
          group.push_back({j, kk});
        });
        if (group.size() < 2) continue;
        // The corner is where the two longest lines that cross at a clear
        // angle meet; of three or more ends, those whose lines miss that
        // point (a hatch line ending beside a corner) are left for the
        // T-junction step.
        std::sort(group.begin(), group.end(), [&](const EndRef& a, const EndRef& b) {
          return segs_[size_t(a.seg)].Length() > segs_[size_t(b.seg)].Length();
        });
        size_t second = 0;
        for (size_t g = 1; g < group.size() && !second; ++g)
          if (SinBetween(segs_[size_t(group[0].seg)], segs_[size_t(group[g].seg)]) > kCornerSin)
            second = g;
        if (!second) continue;
        std::vector<const Seg*> lines{&segs_[size_t(group[0].seg)], &segs_[size_t(group[second].seg)]};
        Pt x;
        if (!NearestPoint(lines, x)) continue;
        x = WholePoint(x);
        std::vector<EndRef> moved;
        for (size_t g = 0; g < group.size(); ++g)
          if (g == 0 || g == second || OffLine(segs_[size_t(group[g].seg)], x) <= kMergeOffset)
            moved.push_back(group[g]);
        group = moved;
        bool ok = true;
        for (const EndRef& g : group) {
          const Seg& s = segs_[size_t(g.seg)];
          if (Dist(s.e[g.k], x) > reach || CutBack(s, g.k, x) > reach ||
              CutBack(s, g.k, x) > s.Length() / 2 || Dist(s.e[1 - g.k], x) < 1)
            ok = false;
        }
        if (!ok) continue;
        for (const EndRef& g : group) {
          segs_[size_t(g.seg)].e[g.k] = x;
          done_[size_t(g.seg * 2 + g.k)] = 1;
        }
      }
    }
  }

  // 3. A free end near the middle of another line goes onto that line.
  void SnapTJunctions() {
    const double reach = std::max(3.0, kCloseStrokes * stroke_);
    const double minSin = std::sin(15 * 3.14159265358979 / 180);
    Grid lines(std::max(kLineCell, 2 * reach));
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live) lines.AddSegment(segs_[size_t(i)].e[0], segs_[size_t(i)].e[1], i);
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i) {
      if (!segs_[size_t(i)].live) continue;
      for (int k = 0; k < 2; ++k) {
        if (done_[size_t(i * 2 + k)]) continue;
        Seg& s = segs_[size_t(i)];
        const Pt p = s.e[k];
        double bestMove = 1e300;
        Pt best;
        lines.Near(p, reach, [&](int32_t j) {
          if (j == i || !segs_[size_t(j)].live) return;
          const Seg& t = segs_[size_t(j)];
          if (SinBetween(s, t) < minSin || OffLine(t, p) > reach) return;
          // Where s's line meets t's line.
          std::vector<const Seg*> two{&s, &t};
          Pt x;
          if (!NearestPoint(two, x)) return;
          const Pt u = Unit(t);
          const double along = (x.x - t.e[0].x) * u.x + (x.y - t.e[0].y) * u.y;
          if (along < -0.01 || along > t.Length() + 0.01) return;
          x = WholePoint(x);
          const double move = Dist(x, p);
          if (move > reach || CutBack(s, k, x) > s.Length() / 2 || move >= bestMove ||
              Dist(s.e[1 - k], x) < 1)
            return;
          bestMove = move;
          best = x;
        });
        if (bestMove < 1e300) {
          s.e[k] = best;
          done_[size_t(i * 2 + k)] = 1;
        }
      }
    }
  }

  // 4. A free line end at an arc's end: both go to the arc's circle.
  void JoinArcs() {
    if (arcs_.empty()) return;
    const double reach = std::max(3.0, kCloseStrokes * stroke_);
    Grid ends(std::max(8.0, reach));
    for (int32_t i = 0; i < int32_t(segs_.size()); ++i)
      if (segs_[size_t(i)].live)
        for (int k = 0; k < 2; ++k) ends.Add(segs_[size_t(i)].e[k], i * 2 + k);
    for (ArcInfo& a : arcs_) {
      for (Pt& ae : a.e) {
        int32_t bestEnd = -1;
        double bestD = reach;
        ends.Near(ae, reach, [&](int32_t v) {
          const Seg& s = segs_[size_t(v / 2)];
          if (!s.live) return;
          const double d = Dist(s.e[v % 2], ae);
          if (d <= bestD) {
            bestD = d;
            bestEnd = v;
          }
        });
        if (bestEnd < 0) continue;
        // The line's end, put on the arc's circle, is where both end;
        // ends of other lines closed at the same point go with it.
        const Pt q = segs_[size_t(bestEnd / 2)].e[bestEnd % 2];
        const double d = std::hypot(q.x - a.cx, q.y - a.cy);
        if (!(d > 0)) continue;
        const Pt on =
            WholePoint({a.cx + (q.x - a.cx) * a.r / d, a.cy + (q.y - a.cy) * a.r / d});
        std::vector<int32_t> same;
        bool ok = true;
        ends.Near(q, 1, [&](int32_t v) {
          const Seg& s = segs_[size_t(v / 2)];
          if (!s.live || s.e[v % 2].x != q.x || s.e[v % 2].y != q.y) return;
          if (std::find(same.begin(), same.end(), v) != same.end()) return;
          if (Dist(s.e[1 - v % 2], on) < 1) ok = false;
          same.push_back(v);
        });
        if (!ok || same.empty()) continue;
        ae = on;
        a.joined[&ae - a.e] = true;
        for (int32_t v : same) {
          segs_[size_t(v / 2)].e[v % 2] = on;
          done_[size_t(v)] = 1;
        }
        a.changed = true;
      }
      if (a.changed) PassThroughEnds(a);
    }
  }

  // The arc's circle moved so that its joined ends (whole pixels) lie on
  // it, for its DXF ends, which follow from centre, radius and angles, to
  // be the lines' ends: with both joined, the centre goes to the nearest
  // point of the two ends' bisector; with one, the centre moves towards
  // that end by the radius error.
  static void PassThroughEnds(ArcInfo& a) {
    if (a.joined[0] && a.joined[1]) {
      const Pt m{(a.e[0].x + a.e[1].x) / 2, (a.e[0].y + a.e[1].y) / 2};
      const double dx = a.e[1].x - a.e[0].x, dy = a.e[1].y - a.e[0].y, len = std::hypot(dx, dy);
      if (!(len > 0)) return;
      const Pt n{-dy / len, dx / len};
      const double t = (a.cx - m.x) * n.x + (a.cy - m.y) * n.y;
      a.cx = m.x + n.x * t;
      a.cy = m.y + n.y * t;
      a.r = Dist({a.cx, a.cy}, a.e[0]);
      return;
    }
    const Pt& e = a.joined[0] ? a.e[0] : a.e[1];
    const double d = Dist({a.cx, a.cy}, e);
    if (!(d > 0)) return;
    a.cx = e.x - (e.x - a.cx) * a.r / d;
    a.cy = e.y - (e.y - a.cy) * a.r / d;
  }

  void Write() {
    for (const Seg& s : segs_) {
      if (!s.live) records_.Delete(s.record);
      else records_.MoveEnds(s.record, s.e[0].x, s.e[0].y, s.e[1].x, s.e[1].y);
    }
    for (const ArcInfo& a : arcs_) {
      if (!a.changed) continue;
      VectorRecord r;
      if (!records_.Read(a.first, r)) continue;
      r.X1 = a.cx;
      r.Y1 = a.cy;
      r.X2 = a.r;
      records_.Write(a.first, r);
      if (!records_.Read(a.first + 1, r)) continue;
      r.X1 = a.e[0].x;
      r.Y1 = a.e[0].y;
      r.X2 = a.e[1].x;
      r.Y2 = a.e[1].y;
      records_.Write(a.first + 1, r);
    }
    vectors::Flush();
  }

  vectorise::RecordCache records_;
  std::vector<Seg> segs_;
  std::vector<ArcInfo> arcs_;
  std::vector<uint8_t> done_;
  std::vector<double> linkReach_;  // per end: the reach of a dropped link, or 0
  double stroke_ = 1;
};

}  // namespace

void JoinLines() {
  Pass pass;
  pass.Run();
}

}  // namespace refine

// arc_refit.cpp: curves found by least squares (see arc_refit.h).
//
// The refined run's arc pass, in place of the classic three-point walk.
// The walk keeps the previous record P as a copy. While a chain grows, P
// is the chord from the chain's start to its current end. A step takes the
// next line N when it starts where P ends, the chain's start, the joint
// and N's end are not nearly collinear, and the circle fitted by least
// squares through all the chain's line ends so far (exact for the first
// three) has a radius in range and covers the skeleton between the
// chain's ends; a rough circle gets a second chance refitted to the
// skeleton. Unlike the bisector construction of the classic pass, which
// cannot place a centre when the joint and the chain's start share a pixel
// row or column, the fit has no blind spot at horizontal or vertical
// chords, and it does not rest on three whole-pixel points of short lines,
// which give a radius off by many pixels.
//
// Growing stops at the first step that does not fit. The finished arc's
// circle is refitted to the skeleton pixels along it (least squares of
// their distances), lines of the same stroke next to the chain are taken
// in, and an arc of the same circle just written that it continues is
// joined with it (tracking starts a path at its topmost pixel, so an arc
// over the top of its circle comes as two paths). It is written as a
// circle when the rest of its circle is in the raster too, else as an arc
// whose free ends reach the ends of the drawn stroke.
#include "refine/arc_refit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "vectorise/arc_geometry.h"
#include "vectorise/arcs.h"
#include "vectorise/line_fitting.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace refine {

using vectorise::ArcCoverage;
using vectorise::kMaxCircleRadius;
using vectorise::PixelPoint;
using vectorise::RasterRef;
using vectorise::RecordCache;
using vectorise::RefIsBlack;
using vectorise::RunRaster;

namespace {

using namespace vectorise::arc_geometry;
using vectors::VectorRecord;

// The records of the pass, from `VectorUndoMark` on (see record_cache.h).
RecordCache gRecords;

// The records of the pass by where their first point lies, for the
// leftover sweep of each circle found: a cell list of record numbers over
// the window, in kIndexCell-pixel cells, and the records whose first point
// lies outside it (or is no number) in a list of their own. A record is
// listed again whenever the pass writes it, so entries may be stale
// (several, or at a point the record left): readers check the record
// itself. A record is only ever deleted as a leftover when its first
// point lies within kLeftoverBand of the circle, so the cells about the
// circle's square hold every record the sweep could take.
constexpr int32_t kIndexCell = 64;
struct RecordIndex {
  int32_t left = 0, top = 0, columns = 0, rows = 0;
  std::vector<std::vector<int32_t>> cells;
  std::vector<int32_t> outside;
  void Reset() {
    const auto& w = raster::gWorkWindow;
    left = w.Left;
    top = w.Top;
    columns = std::max(0, (w.Right - w.Left) / kIndexCell + 1);
    rows = std::max(0, (w.Bottom - w.Top) / kIndexCell + 1);
    cells.assign(size_t(columns) * size_t(rows), {});
    outside.clear();
  }
  void Add(int32_t index, const VectorRecord& r) {
    const double cx = (r.X1 - left) / kIndexCell, cy = (r.Y1 - top) / kIndexCell;
    if (!(cx >= 0 && cx < columns && cy >= 0 && cy < rows)) {
      outside.push_back(index);
      return;
    }
    std::vector<int32_t>& cell = cells[size_t(int32_t(cy)) * size_t(columns) + size_t(int32_t(cx))];
    if (cell.empty() || cell.back() != index) cell.push_back(index);
  }
  // The record numbers in `from` .. `to` - 1 listed in the cells meeting
  // the box, and those outside, ascending and each once.
  void Candidates(double x0, double y0, double x1, double y1, int32_t from, int32_t to,
                  std::vector<int32_t>& out) const {
    out.clear();
    for (int32_t i : outside)
      if (i >= from && i < to) out.push_back(i);
    auto cellOf = [](double v, int32_t origin, int32_t count) {
      const double c = std::floor((v - origin) / kIndexCell);
      return int32_t(std::clamp(c, -1.0, double(count)));
    };
    const int32_t cx0 = std::max(0, cellOf(x0, left, columns)), cx1 = std::min(columns - 1, cellOf(x1, left, columns));
    const int32_t cy0 = std::max(0, cellOf(y0, top, rows)), cy1 = std::min(rows - 1, cellOf(y1, top, rows));
    for (int32_t cy = cy0; cy <= cy1; ++cy)
      for (int32_t cx = cx0; cx <= cx1; ++cx)
        for (int32_t i : cells[size_t(cy) * size_t(columns) + size_t(cx)])
          if (i >= from && i < to) out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
};
RecordIndex gIndex;

// Writes or appends (`at` < 0) record r through the cache, listing it in
// the index; returns its number.
int32_t Put(int32_t at, const VectorRecord& r) {
  if (at < 0)
    at = gRecords.Append(r);
  else
    gRecords.Write(at, r);
  gIndex.Add(at, r);
  return at;
}



// How far a chain's line end may lie off its circle, pixels (whole-pixel
// ends of a true arc lie within about 0.7).
constexpr double kChainBand = 1.5;

// The pass's arc tolerance and chain band. A sketch's settings turn arcs
// off (`ArcDeviation` 0), but a freehand circle is still a circle to the
// user: the refined pass takes kSketchArcDeviation and, for the wobble of
// a hand-drawn stroke, a quarter of the stroke width as the band.
constexpr double kSketchArcDeviation = 75;
double gArcDeviation = 0, gChainBand = kChainBand;





// Sums of an algebraic circle fit (least squares of x^2 + y^2 + D x + E y
// + F over the points), taken relative to the first point so that large
// coordinates do not cancel.
struct CircleSums {
  bool started = false;
  double ox = 0, oy = 0;
  double n = 0, su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
  double suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  void Add(double x, double y) {
    if (!started) {
      started = true;
      ox = x;
      oy = y;
    }
    const double u = x - ox, v = y - oy;
    n += 1;
    su += u;
    sv += v;
    suu += u * u;
    svv += v * v;
    suv += u * v;
    suuu += u * u * u;
    svvv += v * v * v;
    suvv += u * v * v;
    svuu += v * u * u;
  }
  // False for fewer than three points or points on one line.
  bool Fit(double& cx, double& cy, double& r) const {
    if (n < 3) return false;
    // [suu suv su][D]   [-(suuu + suvv)]
    // [suv svv sv][E] = [-(svuu + svvv)]
    // [su  sv  n ][F]   [-(suu + svv)]
    const double a[3][3] = {{suu, suv, su}, {suv, svv, sv}, {su, sv, n}};
    const double b[3] = {-(suuu + suvv), -(svuu + svvv), -(suu + svv)};
    double d, e, f;
    if (!Solve3(a, b, d, e, f)) return false;
    const double r2 = d * d / 4 + e * e / 4 - f;
    if (!(r2 > 0)) return false;
    cx = ox - d / 2;
    cy = oy - e / 2;
    r = std::sqrt(r2);
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r);
  }
  // Cramer's rule; false when the system is (nearly) singular.
  static bool Solve3(const double a[3][3], const double b[3], double& x, double& y, double& z) {
    auto det = [](const double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double dd = det(a);
    double scale = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scale = std::max(scale, std::fabs(a[i][j]));
    if (!(std::fabs(dd) > 1e-12 * scale * scale * scale)) return false;
    double m[3][3];
    double out[3];
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
      out[c] = det(m) / dd;
    }
    x = out[0];
    y = out[1];
    z = out[2];
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
  }
};

// The arc's circle refitted to the skeleton: the black pixels within 3
// pixels of the circle over the arc's angles (from `from`, `span` degrees
// on, increasing) are fitted by least squares of their distances to the
// circle; then once more with the pixels within 2 of the first fit's
// circle. The circle is kept when too few pixels are found or the fit
// fails.
void RefineOnSkeleton(double& cx, double& cy, double& r, double from, double span) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  std::vector<std::pair<int32_t, int32_t>> pts;
  for (int pass = 0; pass < 2; ++pass) {
    if (!(r > 0) || r > kMaxCircleRadius) return;
    const int band = pass == 0 ? 3 : 2;
    pts.clear();
    // Packed keys, sorted and made unique afterwards: a hash set per call
    // took most of the pass's time on a large sheet. The buffer is kept
    // from call to call.
    static std::vector<uint64_t> keys;
    keys.clear();
    // A circle too far out to be drawn has no pixels to find.
    if (!(std::fabs(cx) + std::fabs(r) + band < kFarAway) || !(std::fabs(cy) + std::fabs(r) + band < kFarAway))
      return;
    // A pixel's step along the circle: the band's rows across it still
    // meet every skeleton pixel of a stroke, at half the cost of half
    // steps.
    const double step = 1.0 / r * kDegreesPerRadian;
    // The direction turns by the step at each point: one rotation instead
    // of a sine and cosine per point (a sheet's arcs took most of the
    // pass's time in them); it is put back on the exact angle every 64
    // points so rounding cannot build up.
    const double stepCos = std::cos(step * kRadiansPerDegree), stepSin = std::sin(step * kRadiansPerDegree);
    double c = 0, s = 0;
    int64_t k = 0;
    for (double t = 0; t <= span; t += step, ++k) {
      if (k % 64 == 0) {
        const double a = (from + t) * kRadiansPerDegree;
        c = std::cos(a);
        s = std::sin(a);
      } else {
        const double nc = c * stepCos - s * stepSin;
        s = s * stepCos + c * stepSin;
        c = nc;
      }
      for (int d = -band; d <= band; ++d) {
        const double px = cx + (r + d) * c, py = cy + (r + d) * s;
        const int32_t x = int32_t(std::floor(px + 0.5)), y = int32_t(std::floor(py + 0.5));
        if (!raster::PixelIsBlackInWindow(img, w, x, y)) continue;
        keys.push_back((uint64_t(uint32_t(x)) << 32) | uint32_t(y));
      }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (uint64_t k : keys) pts.push_back({int32_t(uint32_t(k >> 32)), int32_t(uint32_t(k))});
    if (pts.size() < 8) return;
    double ncx = cx, ncy = cy, nr = r;
    for (int iteration = 0; iteration < 8; ++iteration) {
      // Gauss-Newton on the distances; pixels more than 1.5 off the
      // current circle (crossing strokes) are left out after the first
      // step.
      double jtj[3][3] = {}, jtr[3] = {};
      int used = 0;
      for (const auto& p : pts) {
        const double dx = p.first - ncx, dy = p.second - ncy, d = std::sqrt(dx * dx + dy * dy);
        if (d == 0) continue;
        const double res = d - nr;
        if (iteration > 0 && std::fabs(res) > 1.5) continue;
        const double j[3] = {-dx / d, -dy / d, -1};
        for (int a = 0; a < 3; ++a) {
          jtr[a] += j[a] * res;
          for (int b = 0; b < 3; ++b) jtj[a][b] += j[a] * j[b];
        }
        ++used;
      }
      double delta[3];
      if (used < 8 || !CircleSums::Solve3(jtj, jtr, delta[0], delta[1], delta[2])) break;
      ncx -= delta[0];
      ncy -= delta[1];
      nr -= delta[2];
      if (!std::isfinite(ncx) || !std::isfinite(ncy) || !(nr > 0)) return;
    }
    if (std::hypot(ncx - cx, ncy - cy) > r / 2 + 3) return;  // ran away: keep the chain's circle
    cx = ncx;
    cy = ncy;
    r = nr;
  }
}

struct PendingArc {
  double cx = 0, cy = 0, r = 0;
  int sense = 1;
  PixelPoint start, end;  // the arc covers the angles from `end` up to `start`
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // bounding square
  CircleSums vertices;    // the chain's line ends
  std::vector<PixelPoint> points;  // the same ends, for their distances
  std::vector<int32_t> taken;      // the line records deleted into it
  int32_t firstRecord = 0;  // the chain's first line
  // The chain's first and last point: on the arc's end (sense +1) or start.
  PixelPoint& ChainStart() { return sense == 1 ? end : start; }
  PixelPoint& ChainEnd() { return sense == 1 ? start : end; }
  void Square() {
    left = RoundHalfUp(cx) - RoundHalfUp(r);
    top = RoundHalfUp(cy) - RoundHalfUp(r);
    right = RoundHalfUp(cx) + RoundHalfUp(r);
    bottom = RoundHalfUp(cy) + RoundHalfUp(r);
  }
};

// Deletes the leftovers of circle `c` among records `from` .. `to` - 1:
// lines, and arcs by their second record (with the first), that lie in
// the circle's square and follow the circle at both ends and in the
// middle.
void SweepLeftovers(const PendingArc& c, int32_t from, int32_t to) {
  // Only records whose first point lies within the band of the circle can
  // go, so only those listed about the circle's square are looked at, in
  // record order. A record's predecessor is read as it stands: the sweep
  // changes a record only on reaching it or the one after it, and an arc's
  // first record, the only predecessor that matters, is never changed.
  static std::vector<int32_t> candidates;
  const double pad = kLeftoverBand + 2;
  gIndex.Candidates(c.left - pad, c.top - pad, c.right + pad, c.bottom + pad, from, to, candidates);
  for (int32_t i : candidates) {
    VectorRecord r;
    if (!gRecords.Read(i, r)) break;
    const bool line = r.Kind == vectors::kLine;
    const bool arcSecond = r.Kind == vectors::kArc && r.Link > 1;
    if ((line || arcSecond) && InSquare(r, c) && InBand(r.X1, r.Y1, c) &&
        InBand(r.X2, r.Y2, c)) {
      double mx = (r.X1 + r.X2) / 2, my = (r.Y1 + r.Y2) / 2;
      VectorRecord previous;
      const bool whole = !arcSecond || (i > from && gRecords.Read(i - 1, previous) &&
                                        previous.Kind == vectors::kArc && previous.Link == 1);
      if (arcSecond && whole) ArcMiddle(previous, r, mx, my);
      if (whole && InBand(mx, my, c)) {
        gRecords.Delete(i);
        if (arcSecond) gRecords.Delete(i - 1);
      }
    }
  }
}

// The angles an arc covers: from its end point's, `span` degrees on.
void ArcRange(const PendingArc& a, double& from, double& span) {
  from = Degrees0To360(a.end.y - a.cy, a.end.x - a.cx);
  span = Degrees0To360(a.start.y - a.cy, a.start.x - a.cx) - from;
  if (span <= 0) span += 360;
}

// A line of this run following the arc's circle: both its ends and its
// middle within 4 pixels of it (the circle sweep's rule, so a line crossing
// the circle is never taken).
constexpr double kOnCircle = 4;
bool FollowsCircle(const VectorRecord& r, const PendingArc& a) {
  if (r.Kind != vectors::kLine) return false;
  auto on = [&](double x, double y) { return std::fabs(std::hypot(x - a.cx, y - a.cy) - a.r) <= kOnCircle; };
  return on(r.X1, r.Y1) && on(r.X2, r.Y2) && on((r.X1 + r.X2) / 2, (r.Y1 + r.Y2) / 2);
}

// Whether the point lies within the arc's angles.
bool WithinArc(const PendingArc& a, PixelPoint p) {
  double from, span;
  ArcRange(a, from, span);
  double t = Degrees0To360(p.y - a.cy, p.x - a.cx) - from;
  if (t < 0) t += 360;
  return t <= span;
}

// Takes line record `index` into the arc when it lies on the circle and
// one of its ends is one of the chain's ends: the line is deleted, and
// that end of the arc moves to the line's other end (unless the line lies
// within the arc already).
bool Absorb(int32_t index, PendingArc& a) {
  VectorRecord r;
  if (!gRecords.Read(index, r) || !FollowsCircle(r, a)) return false;
  const PixelPoint p = Pixel(r.X1, r.Y1), q = Pixel(r.X2, r.Y2);
  for (PixelPoint* tip : {&a.ChainStart(), &a.ChainEnd()}) {
    const bool atP = p.x == tip->x && p.y == tip->y, atQ = q.x == tip->x && q.y == tip->y;
    if (!atP && !atQ) continue;
    const PixelPoint other = atP ? q : p;
    if (!WithinArc(a, other)) *tip = other;
    gRecords.Delete(index);
    a.taken.push_back(index);
    return true;
  }
  return false;
}

// Lines of the same stroke that the chain did not take (a path too short
// to make an arc of its own, a first line whose three-point circle was too
// rough): among the kLookAround records before the chain's first line and
// from `next` (the record after the chain) on, every line that follows the
// circle and touches an end of the arc, until none is left. The walk later
// steps over them, deleted.
// Returns whether any was taken.
constexpr int32_t kLookAround = 16;
bool AbsorbNeighbours(PendingArc& a, int32_t lowest, int32_t next, int32_t stop) {
  bool any = false, taken = true;
  while (taken) {
    taken = false;
    for (int32_t i = a.firstRecord - 1; i >= std::max(lowest, a.firstRecord - kLookAround); --i)
      if (Absorb(i, a)) taken = true;
    for (int32_t i = next; i < std::min(stop, next + kLookAround); ++i)
      if (Absorb(i, a)) taken = true;
    any = any || taken;
  }
  return any;
}

// Where the skeleton ends freely at an arc's tip, the drawn stroke goes on
// for about half its width (thinning eats ends): the tip moves along the
// circle over the raster as loaded while it stays black, at most half the
// stroke's width there (measured across the tip) plus 1, and at most
// `reach` pixels. The skeleton counts as going on, and the tip stays,
// when it runs on along the circle for 3 pixels or more (a fitted line may
// stop a pixel short of the skeleton's end).
void ExtendFreeEnd(const PendingArc& a, PixelPoint& tip, double direction, int32_t reach) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  const RasterRef loaded = RunRaster(raster::gRasterBuffers.UndoCopy);
  const double t0 = Degrees0To360(tip.y - a.cy, tip.x - a.cx);
  const double step = 0.5 / a.r * kDegreesPerRadian * direction;  // half a pixel
  auto at = [&](double t, double d) {
    const double rad = t * kRadiansPerDegree;
    return PixelPoint{int32_t(std::lround(a.cx + (a.r + d) * std::cos(rad))),
                      int32_t(std::lround(a.cy + (a.r + d) * std::sin(rad)))};
  };
  auto blackNear = [&](double t, bool skeleton) {
    for (int d = -1; d <= 1; ++d) {
      const PixelPoint p = at(t, d);
      if (skeleton ? raster::PixelIsBlackInWindow(img, w, p.x, p.y) : RefIsBlack(loaded, p.x, p.y))
        return true;
    }
    return false;
  };
  int32_t runs = 0;
  while (runs < 6 && blackNear(t0 + (runs + 1) * step, true)) ++runs;
  if (runs >= 6) return;
  // The stroke's width across the tip, on the raster as loaded.
  int32_t across = 1;
  for (double sign : {-1.0, 1.0})
    for (int d = 1; d <= 20 && [&] {
           const PixelPoint p = at(t0, sign * d);
           return RefIsBlack(loaded, p.x, p.y);
         }();
         ++d)
      ++across;
  const int32_t limit = std::min(reach, across / 2 + 1);
  double t = t0;
  for (int k = 1; k <= 2 * limit && blackNear(t0 + k * step, false); ++k) t = t0 + k * step;
  if (t != t0) tip = at(t, 0);
}

// The arc last written by this pass, for joining: where its two records
// are, and its circle and ends.
struct WrittenArc {
  bool valid = false;
  int32_t first = 0;  // record number of its first record
  PendingArc arc;
};

// Two arcs of about one circle (radii within a tenth, centres within a
// tenth of the radius and at least 3 pixels) of which one begins where the
// other ends: within 4 pixels after it, or overlapping it by at most 12
// pixels and half the shorter arc. Tracking starts a path at its topmost
// pixel, so an arc over its circle's top comes as two paths, and as two
// arcs meeting there; a chain broken by a rough step gives two as well.
// `bFirst` says whether b's range comes before a's.
bool Continues(const PendingArc& a, const PendingArc& b, bool& bFirst) {
  if (!(std::fabs(a.r - b.r) <= 0.1 * std::max(a.r, b.r)) ||
      !(std::hypot(a.cx - b.cx, a.cy - b.cy) <= std::max(3.0, 0.1 * std::max(a.r, b.r))))
    return false;
  double fa, sa, fb, sb;
  ArcRange(a, fa, sa);
  ArcRange(b, fb, sb);
  const double perPixel = kDegreesPerRadian / a.r;
  const double overlap = std::min(12 * perPixel, std::min(sa, sb) / 2);
  auto meets = [&](double fromEnd, double toStart) {  // signed gap, degrees
    double g = std::fmod(toStart - fromEnd + 540.0, 360.0) - 180.0;
    return g <= 4 * perPixel && g >= -overlap;
  };
  if (meets(fa + sa, fb)) {  // b after a
    bFirst = false;
    return true;
  }
  if (meets(fb + sb, fa)) {
    bFirst = true;
    return true;
  }
  return false;
}

// One arc over both: from the end of the one that comes first to the start
// of the other, its circle refitted over the whole. False when the whole
// is not black by more than `ArcDeviation` per cent on that circle.
bool Joined(const PendingArc& a, const PendingArc& b, bool bFirst, PendingArc& j) {
  j = a.r >= b.r ? a : b;  // start from the longer-radius fit, either is close
  j.sense = b.sense;
  if (bFirst) {
    j.start = a.start;
    j.end = b.end;
  } else {
    j.start = b.start;
    j.end = a.end;
  }
  double from, span;
  ArcRange(j, from, span);
  RefineOnSkeleton(j.cx, j.cy, j.r, from, span);
  j.Square();
  return ArcCoverage(j.cx, j.cy, j.r, j.start, j.end, 1).Percent() >
         gArcDeviation;
}

void WriteArcRecords(const PendingArc& a, int32_t at) {
  const VectorRecord first{vectors::kArc, a.cx, a.cy, a.r, 0, 1};
  const VectorRecord second{vectors::kArc, double(a.start.x), double(a.start.y),
                            double(a.end.x), double(a.end.y), int16_t(a.sense == 1 ? 4 : 3)};
  if (at < 0) {
    (void)Put(-1, first);
    (void)Put(-1, second);
  } else {
    (void)Put(at, first);
    (void)Put(at + 1, second);
  }
}



// An arc of less than kMinSpan degrees, or of less than half its circle
// whose middle lies less than kMinSagitta pixels off its chord.
constexpr double kMinSagitta = 2.0, kMinSpan = 15;
bool Flat(const PendingArc& a) {
  double from, span;
  ArcRange(a, from, span);
  if (span >= 180) return false;
  return span < kMinSpan || a.r * (1 - std::cos(span / 2 * kRadiansPerDegree)) < kMinSagitta;
}

// The largest distance of the chain's line ends from the circle.
double Deviation(const std::vector<PixelPoint>& pts, double cx, double cy, double r) {
  double worst = 0;
  for (const PixelPoint& p : pts) worst = std::max(worst, std::fabs(std::hypot(p.x - cx, p.y - cy) - r));
  return worst;
}

// Writes a finished arc. Its circle is first refitted to the
// skeleton along it; lines of the stroke beside the chain are taken in; an
// arc of the same circle written just before that it continues is joined
// with it. Then a circle (and its leftovers deleted) when the square lies
// in the window and the rest of the circle is black enough, else the two
// arc records (in place of the joined arc's), with free ends carried to
// the ends of the drawn stroke.
void FinishArc(PendingArc a, int32_t sweepFrom, int32_t next, int32_t stop, WrittenArc& last) {
  const auto& w = raster::gWorkWindow;
  const double needed = gArcDeviation;
  double from, span;
  // Each line taken lengthens the arc, and a longer arc fits its circle
  // better, which may let the next line in.
  for (int round = 0; round < 4; ++round) {
    ArcRange(a, from, span);
    RefineOnSkeleton(a.cx, a.cy, a.r, from, span);
    if (!AbsorbNeighbours(a, sweepFrom, next, stop)) break;
  }
  bool joined = false;
  if (last.valid) {
    VectorRecord r;
    PendingArc j;
    bool newFirst = false;
    if (gRecords.Read(last.first + 1, r) && r.Kind == vectors::kArc &&
        Continues(last.arc, a, newFirst) && Joined(last.arc, a, newFirst, j)) {
      j.firstRecord = a.firstRecord;
      a = j;
      joined = true;
    }
  }
  ArcRange(a, from, span);
  RefineOnSkeleton(a.cx, a.cy, a.r, from, span);
  a.Square();
  const bool inside = a.left >= w.Left && a.top >= w.Top && a.right <= w.Right && a.bottom <= w.Bottom;
  if (inside && ArcCoverage(a.cx, a.cy, a.r, a.end, a.start, 1).Percent() > needed) {
    RefineOnSkeleton(a.cx, a.cy, a.r, 0, 360);
    a.Square();
    if (joined) {
      gRecords.Delete(last.first);
      gRecords.Delete(last.first + 1);
    }
    last.valid = false;
    const int32_t circle = Put(-1, 
        {vectors::kCircle, double(a.left), double(a.top), double(a.right), double(a.bottom), 1});
    SweepLeftovers(a, sweepFrom, circle);
  } else if (!joined && Flat(a)) {
    // A chain that hardly bends is a straight stroke running into a
    // curve, not an arc: its lines come back.
    for (int32_t i : a.taken) {
      VectorRecord r;
      if (gRecords.Read(i, r) && r.Kind < 0) {
        r.Kind = int16_t(-r.Kind);
        gRecords.Write(i, r);
      }
    }
  } else {
    const int32_t reach = std::max(2, (settings::gVectorSettings.RasterLineWidth + 1) / 2 + 1);
    ExtendFreeEnd(a, a.start, 1, reach);
    ExtendFreeEnd(a, a.end, -1, reach);
    const int32_t at = joined ? last.first : gRecords.End();
    WriteArcRecords(a, joined ? last.first : -1);
    last.valid = true;
    last.first = at;
    last.arc = a;
  }
}

// The angle at p2 between the directions to p1 and p3, both in 0 .. 360,
// and their difference m.
struct Turn {
  double a1, a3, m;
};
Turn TurnAt(PixelPoint p1, PixelPoint p2, PixelPoint p3) {
  Turn t;
  t.a1 = Degrees0To360(double(p1.y) - p2.y, double(p1.x) - p2.x);
  t.a3 = Degrees0To360(double(p3.y) - p2.y, double(p3.x) - p2.x);
  t.m = std::fabs(t.a1 - t.a3);
  return t;
}
// Within 1 degree of doubling back, or within half a degree of straight.
bool NearlyCollinear(PixelPoint p1, PixelPoint p2, PixelPoint p3) {
  const double m = TurnAt(p1, p2, p3).m;
  return m <= 1 || (m >= 179.5 && m <= 180.5);
}

}  // namespace

void RefitArcs() {
  const bool sketch = settings::gPresets.SketchType == 1;
  gArcDeviation = settings::gVectorSettings.ArcDeviation;
  gChainBand = kChainBand;
  if (sketch) {
    if (gArcDeviation <= 0) gArcDeviation = kSketchArcDeviation;
    gChainBand = std::max(kChainBand, settings::gVectorSettings.RasterLineWidth / 4.0);
  }
  const auto& vs = settings::gVectorSettings;
  const auto& presets = settings::gPresets;
  const auto& run = vectorise::gRunState;
  const auto& file = vectors::gVectorsWorkFile;
  if (presets.ScanLineType == 1 || file.RecordCount == 1 ||
      (vs.LineDeviation <= 0 && gArcDeviation <= 0))
    return;

  platform::StatusLine(gArcDeviation >= 2 ? "Identifying Arcs and Circles .."
                                            : "Optimising Lines .. ");
  const int32_t step = std::max<int32_t>(1, (run.ArcStartMark - run.VectorUndoMark + 10) / 10);
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  const double radiusLimit = presets.ArchType == 1 ? 1000 : 10000;
  const int32_t first = std::max<int32_t>(0, run.VectorUndoMark);
  const int32_t stop = std::min(run.ArcStartMark, file.RecordCount);
  VectorRecord p;
  int32_t pIndex = first;
  PendingArc arc;
  bool pending = false;
  WrittenArc written;
  gRecords.Load(first);
  gIndex.Reset();
  for (int32_t i = first; i < gRecords.End(); ++i) {
    VectorRecord r;
    if (gRecords.Read(i, r)) gIndex.Add(i, r);
  }
  if (first < stop && gRecords.Read(first, p)) {
    for (int32_t k = first + 1; k < stop; ++k) {
      if ((k - first) % step == 0) platform::ProgressBar(1);
      VectorRecord n;
      if (!gRecords.Read(k, n)) break;
      bool extended = false;
      if (n.X1 == p.X2 && n.Y1 == p.Y2 && p.Kind == vectors::kLine &&
          n.Kind == vectors::kLine && gArcDeviation > 0) {
        const PixelPoint p1 = Pixel(n.X2, n.Y2), p2 = Pixel(n.X1, n.Y1), p3 = Pixel(p.X1, p.Y1);
        double cx, cy, r;
        int sense;
        (void)CircleFrom3Points(p1, p2, p3, true, cx, cy, r, sense);
        CircleSums sums = pending ? arc.vertices : CircleSums{};
        if (!pending) {
          sums.Add(p3.x, p3.y);
          sums.Add(p2.x, p2.y);
        }
        sums.Add(p1.x, p1.y);
        std::vector<PixelPoint> points = pending ? arc.points : std::vector<PixelPoint>{p3, p2};
        points.push_back(p1);
        if (!NearlyCollinear(p1, p2, p3) && sums.Fit(cx, cy, r) && r > 10 && r < radiusLimit &&
            r <= kMaxCircleRadius) {
          const PixelPoint q1 = sense == 1 ? p1 : p3, q2 = sense == 1 ? p3 : p1;
          const double covered = ArcCoverage(cx, cy, r, q1, q2, 1).Percent();
          bool fits = covered > gArcDeviation;
          if (!fits && covered > gArcDeviation / 2.0) {
            // The line ends are whole pixels, so a chain of a few short
            // lines gives a rough circle: when it still covers half of
            // what is needed, try once more with the circle refitted to
            // the skeleton between the chain's ends.
            PendingArc trial;
            trial.cx = cx;
            trial.cy = cy;
            trial.r = r;
            trial.start = q1;
            trial.end = q2;
            double from, span;
            ArcRange(trial, from, span);
            RefineOnSkeleton(cx, cy, r, from, span);
            fits = r > 10 && r < radiusLimit &&
                   ArcCoverage(cx, cy, r, q1, q2, 1).Percent() > gArcDeviation;
          }
          // Every line end of the chain on the circle: a line running on
          // from a fillet leaves it by its square over the diameter.
          fits = fits && Deviation(points, cx, cy, r) <= gChainBand;
          if (fits) {
            if (!pending) {
              gRecords.Delete(pIndex);
              arc.firstRecord = pIndex;
              arc.taken.assign(1, pIndex);
            }
            gRecords.Delete(k);
            arc.taken.push_back(k);
            arc.cx = cx;
            arc.cy = cy;
            arc.r = r;
            arc.sense = sense;
            arc.start = q1;
            arc.end = q2;
            arc.vertices = sums;
            arc.points = std::move(points);
            arc.Square();
            p.X2 = n.X2;  // P becomes the chord of the pending arc
            p.Y2 = n.Y2;
            pending = extended = true;
          }
        }
      }
      if (extended) continue;
      if (pending) {
        pending = false;
        FinishArc(arc, first, k, stop, written);
      }
      if (!gRecords.Read(k, p)) break;  // as it now stands
      pIndex = k;
    }
    if (pending) FinishArc(arc, first, stop, stop, written);
  }
  gRecords = RecordCache{};
  gIndex = RecordIndex{};
  vectors::Flush();
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

}  // namespace refine

// arcs.cpp: arc and circle identification (see arcs.h).
//
// The walk keeps the previous record P as a copy. While a chain grows, P
// is the chord from the chain's start to its current end, so every step
// fits the circle through three points: the new end, the joint and the
// chain's start. Growing stops at the first step that does not fit; the
// pending arc is then written as an arc, or as a circle when the rest of
// its circle is in the raster too.
//
// The bisector construction of `CircleFrom3Points` cannot place a centre
// when the joint and the chain's start share a pixel row or column, so a
// horizontal or vertical line never begins an arc, and a chain stops at
// the step whose chord would come out horizontal or vertical. That is
// intended: horizontal and vertical strokes stay lines.
#include "vectorise/arcs.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "vectorise/arc_geometry.h"
#include "vectorise/record_cache.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace vectorise {

namespace {

using namespace arc_geometry;
using vectors::VectorRecord;

// The records of the pass, from `VectorUndoMark` on, read once; every
// change is written through to the file (see record_cache.h).
RecordCache gRecords;

constexpr double kTwoPi = 6.2831853071794;

// A chain's radius must lie above kMinArcRadius and below the limit.
constexpr double kMinArcRadius = 10;
constexpr double kArchRadiusLimit = 1000, kRadiusLimit = 10000;




// Coverage rounding: a coordinate below the centre's is rounded (0.5
// added, then truncated), one at or above it truncated.
int32_t CoverageCoordinate(double v, double centre) {
  return v < centre ? WholePixel(v + 0.5) : WholePixel(v);
}

bool BlackAt(double cx, double cy, double r, double t) {
  const double a = t * kRadiansPerDegree;
  const int32_t x = CoverageCoordinate(cx + r * std::cos(a), cx);
  const int32_t y = CoverageCoordinate(cy + r * std::sin(a), cy);
  return raster::PixelIsBlackInWindow(raster::gRasterImage, raster::gWorkWindow, x, y);
}

// One point of the walk: the point at angle t, and when it is no hit and
// h > 0, the points at radius r - h and r + h at angle `tolerant`.
void Probe(Coverage& c, double cx, double cy, double r, int32_t h, double t, double tolerant) {
  c.count += 1;
  if (BlackAt(cx, cy, r, t) ||
      (h > 0 && (BlackAt(cx, cy, r - h, tolerant) || BlackAt(cx, cy, r + h, tolerant))))
    c.hits += 1;
}



struct PendingArc {
  double cx = 0, cy = 0, r = 0;
  int sense = 1;
  PixelPoint start, end;  // the arc covers the angles from `end` up to `start`
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // bounding square
};

// Deletes the leftovers of circle `c` among records `from` .. `to` - 1:
// lines, and arcs by their second record (with the first), that lie in
// the circle's square with both ends within kLeftoverBand of the circle.
// Their middle (the line's midpoint, the arc's point halfway along) must
// lie in that band too: a line or arc from one point of the circle to
// another through its inside (a diameter, a side of an inscribed polygon)
// is a figure of its own, not a piece of the circle traced twice.
//
// Only records that can be leftovers are looked at: lines and second arc
// records whose first point lies between the square's left side and the
// band's right edge, found in `gLeftoverIndex` by that coordinate. Each
// decision reads only record i and the one before it, neither of which an
// earlier decision of the same sweep can have changed in a way that
// matters (see `Leftover`), so visiting the candidates in record order
// deletes what a walk over every record would.
struct LeftoverIndex {
  std::vector<std::pair<double, int32_t>> byX;  // (X1, record), sorted
  std::vector<int32_t> later;                   // appended since, in order
  int32_t end = -1;                             // records indexed: .. end - 1
  void Clear() { *this = LeftoverIndex{}; }
};
LeftoverIndex gLeftoverIndex;

bool MayBeLeftover(const VectorRecord& r) {
  return r.Kind == vectors::kLine || (r.Kind == vectors::kArc && r.Link > 1);
}

// Brings the index up to record `to` - 1 (the first call takes `from` on).
// A first point that is not finite is in no square, so it is left out.
void IndexLeftovers(int32_t from, int32_t to) {
  auto& ix = gLeftoverIndex;
  VectorRecord r;
  if (ix.end < 0) {
    for (int32_t i = from; i < to && gRecords.Read(i, r); ++i)
      if (MayBeLeftover(r) && std::isfinite(r.X1)) ix.byX.push_back({r.X1, i});
    std::sort(ix.byX.begin(), ix.byX.end());
    ix.end = to;
    return;
  }
  for (int32_t i = ix.end; i < to && gRecords.Read(i, r); ++i)
    if (MayBeLeftover(r)) ix.later.push_back(i);
  ix.end = std::max(ix.end, to);
}

// Whether record i (`r`, with `previous` the record before it when
// `havePrevious`) is a leftover of `c`; the deletions it calls for.
void Leftover(const PendingArc& c, int32_t i, const VectorRecord& r, const VectorRecord* previous) {
  const bool line = r.Kind == vectors::kLine;
  const bool arcSecond = r.Kind == vectors::kArc && r.Link > 1;
  if (!(line || arcSecond) || !InSquare(r, c) || !InBand(r.X1, r.Y1, c) || !InBand(r.X2, r.Y2, c))
    return;
  double mx = (r.X1 + r.X2) / 2, my = (r.Y1 + r.Y2) / 2;
  // The pass appends an arc's two records together, so the first record
  // stands right before the second. (A first record, Link 1, is never a
  // leftover itself, so no decision of this sweep has changed it.)
  const bool whole = !arcSecond || (previous != nullptr && previous->Kind == vectors::kArc &&
                                    previous->Link == 1);
  if (arcSecond && whole) ArcMiddle(*previous, r, mx, my);
  if (whole && InBand(mx, my, c)) {
    gRecords.Delete(i);
    if (arcSecond) gRecords.Delete(i - 1);
  }
}

void SweepLeftovers(const PendingArc& c, int32_t from, int32_t to) {
  IndexLeftovers(from, to);
  const auto& ix = gLeftoverIndex;
  // A leftover's first point is in the square (X1 >= left - margin) and
  // in the band (X1 <= cx + r + band); one pixel more either way.
  const double lo = c.left - kLeftoverMargin - 1, hi = c.cx + c.r + kLeftoverBand + 1;
  std::vector<int32_t> candidates;
  for (auto it = std::lower_bound(ix.byX.begin(), ix.byX.end(), std::pair<double, int32_t>{lo, -1});
       it != ix.byX.end() && it->first <= hi; ++it)
    if (it->second >= from && it->second < to) candidates.push_back(it->second);
  for (int32_t i : ix.later)
    if (i >= from && i < to) candidates.push_back(i);
  std::sort(candidates.begin(), candidates.end());
  for (int32_t i : candidates) {
    VectorRecord r, previous;
    if (!gRecords.Read(i, r)) break;
    const bool havePrevious = i > from && gRecords.Read(i - 1, previous);
    Leftover(c, i, r, havePrevious ? &previous : nullptr);
  }
}

// Writes a finished arc: a circle (and its leftovers deleted) when its
// square lies in the window and the rest of its circle is black enough,
// else the two arc records.
void FinishArc(const PendingArc& a, int32_t sweepFrom) {
  const auto& w = raster::gWorkWindow;
  const double needed = settings::gVectorSettings.ArcDeviation;
  const bool inside =
      a.left >= w.Left && a.top >= w.Top && a.right <= w.Right && a.bottom <= w.Bottom;
  // The rest of the circle: the same walk with the two ends exchanged.
  if (inside && ArcCoverage(a.cx, a.cy, a.r, a.end, a.start, 1).Percent() > needed) {
    const int32_t circle = gRecords.Append(
        {vectors::kCircle, double(a.left), double(a.top), double(a.right), double(a.bottom), 1});
    SweepLeftovers(a, sweepFrom, circle);
  } else {
    gRecords.Append({vectors::kArc, a.cx, a.cy, a.r, 0, 1});
    gRecords.Append({vectors::kArc, double(a.start.x), double(a.start.y), double(a.end.x),
                     double(a.end.y), int16_t(a.sense == 1 ? 4 : 3)});
  }
}

}  // namespace

int CircleFrom3Points(PixelPoint p1, PixelPoint p2, PixelPoint p3, bool onlySense, double& cx,
                      double& cy, double& r, int& sense) {
  cx = cy = r = 0;
  const double a1 = Degrees0To360(double(p1.y) - p2.y, double(p1.x) - p2.x);
  const double a3 = Degrees0To360(double(p3.y) - p2.y, double(p3.x) - p2.x);
  const double m = std::fabs(a1 - a3);
  if (m <= 180 && a1 <= a3)
    sense = 1;
  else
    sense = (a1 <= 180 || a3 > a1 - 180) ? -1 : 1;
  if (onlySense) return kCircleFound;
  if (m <= 1 || (m >= 179.5 && m <= 180.5)) return kNoCircle;

  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  // Intersection of the perpendicular bisectors of p1p2 and p2p3. When p2
  // and p3 share a row, u is infinite (or NaN) and so cx is NaN; when they
  // share a column, e is, and so cy. r is then NaN, and NaN fails every
  // comparison, here and in the caller. This relies on IEEE arithmetic
  // without traps (the build never uses -ffast-math).
  const double u = (2 * (y2 - y1)) / (2 * (y3 - y2));
  const double e = (2 * (x2 - x1)) / (2 * (x3 - x2));
  const double a = x3 * x3 + y3 * y3 - x2 * x2 - y2 * y2;
  const double v = x2 * x2 + y2 * y2 - x1 * x1 - y1 * y1;
  cx = (u * a - v) / (u * 2 * (x3 - x2) - 2 * (x2 - x1));
  cy = (a * e - v) / (2 * (y3 - y2) * e - 2 * (y2 - y1));
  r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
  return (r >= kMinCircleRadius && r <= kMaxCircleRadius) ? kCircleFound : kNoCircle;
}

Coverage ArcCoverage(double cx, double cy, double r, PixelPoint q1, PixelPoint q2, int32_t h) {
  Coverage c;
  // A radius of 0 has no points. A negative or non-finite one, or a
  // non-finite centre, would make a walk that never ends (a step that is
  // negative or NaN), and a larger radius takes millions of steps.
  if (!(r > 0) || !(r <= kMaxCircleRadius) || !std::isfinite(cx) || !std::isfinite(cy)) return c;
  const double step = 360 / (kTwoPi * r);
  const double start = Degrees0To360(q2.y - cy, q2.x - cx);
  const double end = Degrees0To360(q1.y - cy, q1.x - cx);
  if (start <= end) {
    for (double t = start; t <= end; t += step) Probe(c, cx, cy, r, h, t, t);
    return c;
  }
  double last = start;  // start < 360, so the first part has a point
  for (double t = start; t <= 360; t += step) {
    Probe(c, cx, cy, r, h, t, t);
    last = t;
  }
  // The last point before the wrap once more, its tolerance points one
  // step further on; then on from one step past 0.
  Probe(c, cx, cy, r, h, last, last + step);
  for (double t = step; t <= end; t += step) Probe(c, cx, cy, r, h, t, t);
  return c;
}

void IdentifyArcs() {
  const auto& vs = settings::gVectorSettings;
  const auto& presets = settings::gPresets;
  const auto& run = gRunState;
  const auto& file = vectors::gVectorsWorkFile;
  if (presets.ScanLineType == 1 || file.RecordCount == 1 ||
      (vs.LineDeviation <= 0 && vs.ArcDeviation <= 0))
    return;

  platform::StatusLine(vs.ArcDeviation >= 2 ? "Identifying Arcs and Circles .."
                                            : "Optimising Lines .. ");
  const int32_t step = std::max<int32_t>(1, (run.ArcStartMark - run.VectorUndoMark + 10) / 10);
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  const double radiusLimit = presets.ArchType == 1 ? kArchRadiusLimit : kRadiusLimit;
  const int32_t first = std::max<int32_t>(0, run.VectorUndoMark);
  const int32_t stop = std::min(run.ArcStartMark, file.RecordCount);
  VectorRecord p;
  int32_t pIndex = first;  // the record P came from
  PendingArc arc;
  bool pending = false;
  gRecords.Load(first);
  gLeftoverIndex.Clear();
  if (first < stop && gRecords.Read(first, p)) {
    for (int32_t k = first + 1; k < stop; ++k) {
      if ((k - first) % step == 0) platform::ProgressBar(1);
      VectorRecord n;
      if (!gRecords.Read(k, n)) break;
      bool extended = false;
      if (n.X1 == p.X2 && n.Y1 == p.Y2 && p.Kind == vectors::kLine && n.Kind == vectors::kLine &&
          vs.ArcDeviation > 0) {
        const PixelPoint p1 = Pixel(n.X2, n.Y2), p2 = Pixel(n.X1, n.Y1), p3 = Pixel(p.X1, p.Y1);
        double cx, cy, r;
        int sense;
        if (CircleFrom3Points(p1, p2, p3, false, cx, cy, r, sense) == kCircleFound &&
            r > kMinArcRadius && r < radiusLimit) {
          // From P's start to N's end in the sense of the turn.
          const PixelPoint q1 = sense == 1 ? p1 : p3, q2 = sense == 1 ? p3 : p1;
          if (ArcCoverage(cx, cy, r, q1, q2, 1).Percent() > vs.ArcDeviation) {
            if (!pending) gRecords.Delete(pIndex);
            gRecords.Delete(k);
            arc.cx = cx;
            arc.cy = cy;
            arc.r = r;
            arc.sense = sense;
            arc.start = q1;
            arc.end = q2;
            arc.left = RoundHalfUp(cx) - RoundHalfUp(r);
            arc.top = RoundHalfUp(cy) - RoundHalfUp(r);
            arc.right = RoundHalfUp(cx) + RoundHalfUp(r);
            arc.bottom = RoundHalfUp(cy) + RoundHalfUp(r);
            p.X2 = n.X2;  // P becomes the chord of the pending arc
            p.Y2 = n.Y2;
            pending = extended = true;
          }
        }
      }
      if (extended) continue;  // P stays the chord
      if (pending) {
        FinishArc(arc, first);
        pending = false;
      }
      // N as it now stands: the circle sweep may just have deleted it.
      if (!gRecords.Read(k, p)) break;
      pIndex = k;
    }
    if (pending) FinishArc(arc, first);
  }
  gRecords = RecordCache{};
  gLeftoverIndex.Clear();
  vectors::Flush();
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

}  // namespace vectorise

// arcs.h: arc and circle identification among the lines a run appended.
//
// After fitting, `IdentifyArcs` walks this run's line records in file
// order (records `VectorUndoMark` .. `ArcStartMark` - 1 of `gRunState`)
// and replaces each chain of connected lines that follows a circle by one
// arc (two records), or by one circle when the rest of the circle is
// black in the raster too. The raster then holds the run's skeleton. The
// lines taken into an arc or circle are deleted in place (their `Kind`
// negated, never twice: a second negation would restore them); arcs and
// circles are appended at the end of the file and are not walked again.
// Records before `VectorUndoMark` are never read or changed.
//
// Coordinates are pixels, y growing downwards; angles are degrees in
// 0 .. 360, growing clockwise on the screen. An arc record pair is
// (`Kind` 3, `Link` 1: centre x, centre y, radius, 0) and (`Kind` 3,
// `Link` 4 for sense +1, else 3: start point, end point); the arc covers
// the angles from its end point's up to its start point's. A circle is
// one record (`Kind` 2, `Link` 1: left, top, right, bottom of its
// bounding square).
#pragma once
#include <cstdint>

namespace vectorise {

inline constexpr int kCircleFound = 0;
inline constexpr int kNoCircle = -1;

// Radii `CircleFrom3Points` accepts, pixels. `ArcCoverage` walks no
// circle larger than kMaxCircleRadius.
inline constexpr double kMinCircleRadius = 1, kMaxCircleRadius = 16383;

struct PixelPoint {
  int32_t x = 0, y = 0;
};

// The circle through p1, p2, p3 and the sense in which p1 -> p2 -> p3
// turns (+1 or -1). cx, cy and r start at 0; with `onlySense` only the
// sense is computed (result kCircleFound). kNoCircle when the angle at p2
// between p1 and p3 is 1 degree or less or within half a degree of 180
// (nearly collinear: centre and radius stay 0), or when r is not within
// kMinCircleRadius .. kMaxCircleRadius; centre and radius are handed back
// all the same. The centre comes from the perpendicular bisectors in a
// form that divides by y3 - y2 and by x3 - x2: when p2 and p3 share a
// pixel row or column the centre and r are not finite (r is NaN) and the
// result is kNoCircle, as is every later comparison of r with a bound.
[[nodiscard]] int CircleFrom3Points(PixelPoint p1, PixelPoint p2, PixelPoint p3, bool onlySense,
                                    double& cx, double& cy, double& r, int& sense);

struct Coverage {
  int64_t hits = 0, count = 0;
  // hits x 100 / count; 0 when nothing was counted.
  double Percent() const { return count > 0 ? double(hits) * 100.0 / double(count) : 0.0; }
};

// Walks the arc of the circle (cx, cy, r) from the angle of q2 up to the
// angle of q1, one step of 360 / (2 pi r) degrees (about a pixel) at a
// time, and counts the points that are black in `gRasterImage` inside
// `gWorkWindow`; with h > 0 a point that is not black also hits when the
// point at radius r - h or r + h at its angle is. A walk that passes 360
// degrees counts the last point before the wrap twice (its tolerance
// points taken one step further on) and goes on from one step past 0.
// Gives 0 of 0 when r is 0 or less, above kMaxCircleRadius or not finite,
// or the centre is not finite (such a walk would never end).
Coverage ArcCoverage(double cx, double cy, double r, PixelPoint q1, PixelPoint q2, int32_t h);

// The pass over this run's records (see the file comment). Does nothing
// for a scanline drawing, for a file of exactly one record, and when both
// `LineDeviation` and `ArcDeviation` are 0 or below; with `ArcDeviation`
// 0 or below it only walks. The walk keeps the previous record P; the
// next line N extends a chain when it starts where P ends, the circle
// through N's end, N's start and P's start (`CircleFrom3Points`) is found
// with a radius above 10 and below the limit (1000 pixels for
// architectural drawings, else 10000), and more than `ArcDeviation` per
// cent of the arc from P's start to N's end is black (`ArcCoverage`,
// tolerance 1). While a chain grows P is its chord. A finished chain
// becomes a circle when the circle's bounding square lies in the window
// and the rest of the circle is black by more than `ArcDeviation` per
// cent; the lines and arcs of this run lying on that circle are then
// deleted as its leftovers: those in its square whose ends and middle lie
// within 4 pixels of it. A line or arc whose ends lie on the circle but
// whose middle does not (a diameter, the side of an inscribed polygon)
// stays. Any other chain becomes an arc.
void IdentifyArcs();

}  // namespace vectorise

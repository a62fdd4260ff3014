// arc_geometry.h: the small geometry both arc passes share, the classic
// three-point pass (arcs.cpp) and the refined least-squares one
// (refine/arc_refit.cpp): angles, whole pixels of record coordinates, the
// band and square in which a circle's leftover lines lie, the halfway
// point of an arc. One copy, so
// the two passes cannot drift apart where they must agree.
#pragma once
#include <cmath>
#include <cstdint>

#include "vectorise/arcs.h"
#include "vectors/vectors_file.h"

namespace vectorise::arc_geometry {

inline constexpr double kDegreesPerRadian = 57.29577951308402;
inline constexpr double kRadiansPerDegree = 0.01745329251994278;

// Band around a circle in which the circle's leftover lines lie, pixels;
// and the margin of the circle's bounding square they must lie in.
inline constexpr double kLeftoverBand = 4;
inline constexpr double kLeftoverMargin = 3;

// An angle in degrees moved into 0 .. 360.
inline double Degrees0To360(double dy, double dx) {
  double a = std::atan2(dy, dx) * kDegreesPerRadian;
  return a < 0 ? a + 360 : a;
}

// Whole pixels of a record coordinate, truncated towards zero; values
// that are not finite or lie far outside any image give a point no window
// holds (converting them to an integer would be undefined).
inline constexpr double kFarAway = 1e9;
inline int32_t WholePixel(double v) {
  if (!(std::fabs(v) < kFarAway)) return int32_t(-kFarAway);
  return int32_t(v);
}
inline PixelPoint Pixel(double x, double y) { return {WholePixel(x), WholePixel(y)}; }

// Rounds as the bounding square does: add 0.5, truncate.
inline int32_t RoundHalfUp(double v) { return WholePixel(v + 0.5); }

// Whether (x, y) lies in the leftover band of the circle `c` (any record
// of a pending arc: centre cx, cy and radius r).
template <class Circle>
bool InBand(double x, double y, const Circle& c) {
  const double d = std::hypot(x - c.cx, y - c.cy);
  return d >= c.r - kLeftoverBand && d <= c.r + kLeftoverBand;
}

// Whether record `r` lies in the bounding square of `c` (left, top,
// right, bottom), widened by the margin.
template <class Circle>
bool InSquare(const vectors::VectorRecord& r, const Circle& c) {
  return r.X1 >= c.left - kLeftoverMargin && r.X2 <= c.right + kLeftoverMargin &&
         r.Y1 >= c.top - kLeftoverMargin && r.Y2 <= c.bottom + kLeftoverMargin;
}

// The point halfway along the arc whose second record is `second` and
// whose first record (centre, radius) is `first`.
inline void ArcMiddle(const vectors::VectorRecord& first, const vectors::VectorRecord& second,
                      double& x, double& y) {
  const double a1 = Degrees0To360(second.Y1 - first.Y1, second.X1 - first.X1);
  const double a2 = Degrees0To360(second.Y2 - first.Y1, second.X2 - first.X1);
  double span = a1 - a2;
  if (span < 0) span += 360;
  const double mid = (a2 + span / 2) * kRadiansPerDegree;
  x = first.X1 + first.X2 * std::cos(mid);
  y = first.Y1 + first.X2 * std::sin(mid);
}


}  // namespace vectorise::arc_geometry

// arcs.h: arc and circle identification among the lines a run appended.
//
// After fitting, `IdentifyArcs` walks this run's line records in file
// order (records `VectorUndoMark` .. `ArcStartMark` - 1 of `gRunState`)
// and replaces each chain of connected lines that follows a circle by one
// arc (two records), or by one circle when the rest of the circle is
// black in the raster too. The raster then holds the run's skeleton and
// the run's start copy (`gRasterBuffers.UndoCopy`) the raster as loaded.
// The lines taken into an arc or circle are deleted in place (their
// `Kind` negated, never twice); arcs and circles are appended at the end
// of the file (an arc joined with the one written just before takes that
// one's two records). Records before `VectorUndoMark` are never read or
// changed.
//
// Coordinates are pixels, y growing downwards; angles are degrees in
// 0 .. 360, growing clockwise on the screen. An arc record pair is
// (`Kind` 3, `Link` 1: centre x, centre y, radius, 0) and (`Kind` 3,
// `Link` 4 for sense +1, else 3: start point, end point); the arc covers
// the angles from its end point's up to its start point's.
#pragma once
#include <cstdint>

namespace vectorise {

inline constexpr int kCircleFound = 0;
inline constexpr int kNoCircle = -1;

// Radii `CircleFrom3Points` accepts, pixels.
inline constexpr double kMinCircleRadius = 1, kMaxCircleRadius = 16383;

struct PixelPoint {
  int32_t x = 0, y = 0;
};

// The circle through p1, p2, p3 and the sense in which p1 -> p2 -> p3
// turns (+1 or -1). cx, cy and r start at 0; with `onlySense` only the
// sense is computed (result kCircleFound). kNoCircle when the angle at p2
// is within 1 degree of 0 or within 0.5 of 180 (nearly collinear: centre
// and radius stay 0), when the centre is not finite (p2 and p3 in one
// pixel row or column make the bisector construction degenerate), or when
// r lies outside kMinCircleRadius .. kMaxCircleRadius; centre and radius
// are handed back all the same.
[[nodiscard]] int CircleFrom3Points(PixelPoint p1, PixelPoint p2, PixelPoint p3, bool onlySense,
                                    double& cx, double& cy, double& r, int& sense);

struct Coverage {
  int64_t hits = 0, count = 0;
  // hits x 100 / count; 0 when nothing was counted.
  double Percent() const { return count > 0 ? double(hits) * 100.0 / double(count) : 0.0; }
};

// Walks the arc of the circle (cx, cy, r) from the angle of q2 up to the
// angle of q1, about one pixel per step, and counts the points that are
// black in `gRasterImage` inside `gWorkWindow`; with h > 0 a point also
// hits when the point h pixels inside or outside it is black. An arc that
// passes 360 degrees counts the point at its wrap twice. Radii that are
// not above 0 or above kMaxCircleRadius give 0 of 0.
Coverage ArcCoverage(double cx, double cy, double r, PixelPoint q1, PixelPoint q2, int32_t h);

// The pass over this run's records (see the file comment). Does nothing
// for a scanline drawing, for a file of exactly one record, and when both
// `LineDeviation` and `ArcDeviation` are 0 or below; with `ArcDeviation`
// 0 or below it only walks. A chain step is taken when the next line
// starts where the previous one ends, the chain's start, the joint and the
// new end are not nearly collinear (within 1 degree of doubling back or
// half a degree of straight), the circle fitted through the chain's line
// ends has a radius above 10 and below the limit (1000 pixels for
// architectural drawings, else 10000), and more than `ArcDeviation` per
// cent of the arc between the chain's ends is black (with the fitted
// circle, or, when that circle covers at least half of what is needed,
// with it refitted to the skeleton). A finished
// arc's circle is refitted to the skeleton along it; lines of this run
// that follow that circle and touch the arc's ends (within 16 records
// before the chain and after it) are taken into it, and the arc written
// just before is joined with it when both lie on about one circle and one
// begins where the other ends. An arc whose bounding square lies in the
// window and whose remaining circle is black by more than `ArcDeviation`
// per cent becomes a circle; the lines and arcs of this run lying on that
// circle are then deleted as leftovers of it. A leftover follows the
// circle: both its ends and its middle lie within 4 pixels of it; a line
// whose ends lie on the circle but that crosses it (a diameter, the side
// of an inscribed polygon) stays. Other arcs are written with their free
// ends (where the skeleton stops) carried along the raster as loaded to
// the end of the drawn stroke, at most half its width plus 1.
void IdentifyArcs();

}  // namespace vectorise

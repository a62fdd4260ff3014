// freehand.h: the refined run's freehand pass.
//
// After the joins, `MakeFreehandPolylines` finds the chains of this run's
// lines (on a sketch: lines and arcs; from `VectorUndoMark` on) that meet
// end to end, within `kLinkPixels`, where no other entity ends (degree
// two), and that turn smoothly there. A chain of lines that is neither one
// straight line nor one arc, or on a sketch a chain with an arc that bends
// both ways, is a freehand stroke: its entities are deleted in place (an
// arc drawn along its circle) and the stroke is
// appended as one polyline in the work file's polyline layout (see
// vectorise/polylines.h: `Kind` 4, the first segment `Link` 1, the others
// `Link` 2, each starting where the previous one ends), its vertices thinned
// where dropping one moves the stroke by at most `kSimplifyPixels`.
//
// A corner stays a corner: a chain ends at a turn of more than the limit,
// also where the turn is spread over a short link (a chamfer the thinning
// left). On the Sketch type every smooth chain of two or more lines is
// taken; on the other types only chains of at least `kMinSegments` lines
// with no turn over `kMaxTurnDegrees`, so that a CAD drawing keeps its
// lines.
#pragma once

namespace refine {

inline constexpr double kSketchMaxTurnDegrees = 40.0;  // per vertex, on a sketch
inline constexpr double kMaxTurnDegrees = 20.0;        // per vertex, other types
inline constexpr int kMinSegments = 6;                 // chain length, other types
inline constexpr double kStraightPixels = 1.0;   // every vertex this near the chord: one line
inline constexpr double kArcPixels = 1.0;        // every vertex this near one circle: an arc
inline constexpr double kSimplifyPixels = 0.75;  // a dropped vertex lies this near the polyline
inline constexpr double kLinkPixels = 2.5;  // two ends this near meet
inline constexpr double kCornerLinkPixels = 6.0;  // a link this short may spread a corner

// Does nothing when the run wrote fewer than two lines.
void MakeFreehandPolylines();

}  // namespace refine

// line_joins.h: the refined run's pass over the lines a run wrote.
//
// After the arc pass, `JoinLines` walks the live LINE records of this run
// (from `VectorUndoMark` on) and
//   1. merges the pieces of one straight stroke that crossings, junctions
//      or a short gap split: two lines whose facing ends lie within
//      `kMergeGapStrokes` stroke widths, whose directions differ by at
//      most `kMergeAngleDegrees` and each of whose ends lies within
//      `kMergeOffset` pixels of the other's line become one line fitted
//      to both (length-weighted), written in the first one's place, the
//      other deleted in place;
//   2. closes corners and junctions at any angle: the ends of two or more
//      lines that lie within `kCloseStrokes` stroke widths of one another
//      all move to the point nearest every one of their lines (least
//      squares; the intersection for two), when it is that near each end
//      and no line is cut back by more than the same distance;
//   3. snaps a free end that stops short of, or runs past, the middle of
//      another line (a T-junction) onto that line, along its own direction.
//   4. puts a line's end that meets an arc's end onto the arc's circle,
//      and moves the arc's end there too.
// The stroke width is measured on the raster the run started from (median
// run of ink across the lines' middles), never below `RasterLineWidth`'s
// half. Searches go through a uniform grid of the ends and of the lines,
// so the pass is linear in the number of lines on a drawing of spread-out
// strokes.
#pragma once

namespace refine {

inline constexpr double kMergeGapStrokes = 1.5;   // gap bridged, stroke widths (at least 3 px)
inline constexpr double kMergeAngleDegrees = 3.0;  // directions of one stroke
inline constexpr double kMergeOffset = 1.5;        // pixels off the other's line
inline constexpr double kSketchMergeAngleDegrees = 8.0;  // on a sketch
inline constexpr double kCloseStrokes = 2.0;       // corner reach, stroke widths (at least 3 px)

// Does nothing when the run wrote no lines.
void JoinLines();

}  // namespace refine

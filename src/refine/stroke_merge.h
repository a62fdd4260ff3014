// stroke_merge.h: one LINE per straight stroke of a scan.
//
// On a skewed, ragged scan thinning leaves a straight stroke as a chain of
// short pieces, each a pixel or so off the next; the exact collinear
// merge of `JoinLines` misses them. After the joins, `MergeStrokes` walks
// the live LINE records of this run (from `VectorUndoMark` on), longest
// first, and grows a group about each: a piece joins when both its ends
// lie within `kStrokeOffset` pixels (more on a thick stroke) of the
// group's line and it reaches to within a gap of the group's ends. The
// group's line is the total least squares fit of its pieces (each piece
// weighted as the pixels along it), refitted as the group grows; every
// piece must stay within the offset of it. A group of two or more becomes
// one line, written in the longest piece's place, the others deleted in
// place:
//   - an end that met another line's end or body (a corner or T-junction
//     closed by `JoinLines`) stays exactly where it was, so the join stays
//     closed; a free end goes to its projection on the fitted line;
//   - the ends of crossing and junction lines that met the pieces inside
//     the group's extent move onto the new line (the intersection, a
//     whole pixel, as `JoinLines` puts them).
// Searches go through a uniform grid of the lines and of their ends.
#pragma once

namespace refine {

inline constexpr double kStrokeOffset = 1.5;        // pixels off the group's line
inline constexpr double kStrokeOffsetWidths = 0.3;  // on a thick stroke: of its width
inline constexpr double kStrokeGapStrokes = 1.5;    // gap between pieces, widths (at least 3 px)

// Does nothing when the run wrote fewer than two lines.
void MergeStrokes();

}  // namespace refine

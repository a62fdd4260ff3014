// arc_refit.h: the refined run's arc and circle pass.
//
// `RefitArcs` takes the classic arc pass's place when refinement is on.
// It walks the same records (`VectorUndoMark` .. `ArcStartMark` - 1 of
// `vectorise::gRunState`), on the same skeleton raster, and writes arcs
// and circles in the same record layout (see vectorise/arcs.h); lines
// taken in are deleted in place, never twice. What differs is how a chain
// is judged: the circle is fitted by least squares to all the chain's line
// ends and then to the skeleton pixels along it, so chains through
// horizontal or vertical chords grow on, short lines of the stroke beside
// a chain are taken in, and two arcs of one circle that meet are joined.
#pragma once

namespace refine {

// Does nothing for a scanline drawing, for a file of exactly one record,
// and when both `LineDeviation` and `ArcDeviation` are 0 or below.
void RefitArcs();

}  // namespace refine

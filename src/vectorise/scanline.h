// scanline.h: the scanline route of the conversion run, which turns every
// horizontal run of black pixels of the `WorkWindow` into one entity.
//
// No thinning, tracking, fitting or optimisation takes place: the records
// are appended directly to the vectors work file, so the black areas come
// back as a stack of horizontal strokes one pixel high.
#pragma once

namespace vectorise {

// Scans the rows of `gWorkWindow` from top to bottom and appends, for each
// run of black pixels of `gRasterImage`, a line (`Kind` 1) from its first
// to its last pixel, or a point (`Kind` 5) for a run of one pixel, in
// absolute pixel coordinates. A run is cut at the window's next-to-last
// column; when the last column is black too, the run found there reaches
// back over the cut run (down to the window's second column), so a row
// black from edge to edge gives two overlapping lines. The caller records
// `VectorUndoMark` first.
void TrackScanlines();

}  // namespace vectorise

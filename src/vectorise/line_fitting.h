// line_fitting.h: turns the pixel steps of one skeleton path into a few
// straight lines and collects them in the line batch (line_batch.h).
//
// Tracking hands every one-pixel step to `AppendSegment` and calls
// `ProcessPath` when a path ends. `ProcessPath` straightens zigzags, finds
// runs of equal steps and corners, snaps nearly orthogonal paths onto one
// row or column (with `Orthogonality`), merges steps while the straight
// line between their ends stays on the skeleton, and stores each line with
// `StoreLine`. A full batch, or the final flush, goes through the
// optimisation hook and is appended to the vectors work file as LINE
// entities.
//
// Pixels are read from whole-image buffers laid out like `gRasterImage`
// (its `Stride`), and only inside `gWorkWindow`: outside, a pixel is white.
// The fitting reads the run's `PreparedCopy` and, for the orthogonal fit
// of drawings that are not outlines, the run's start copy (`UndoCopy`).
#pragma once
#include <cstdint>
#include <vector>

#include "raster/raster_image.h"
#include "vectorise/line_batch.h"

namespace vectorise {

// A whole-image buffer (`gRasterImage.Bits`, `PreparedCopy`, the run's start
// copy) with the row stride and the window its pixels are read through.
// Pixels outside `Window`, or past the end of `Bits`, read as white.
struct RasterRef {
  const std::vector<uint8_t>* Bits = nullptr;
  int32_t Stride = 0;
  raster::WorkWindow Window;
};
// `bits` shaped like `gRasterImage`, read through `gWorkWindow`.
inline RasterRef RunRaster(const std::vector<uint8_t>& bits) {
  return {&bits, raster::gRasterImage.Stride, raster::gWorkWindow};
}
bool RefIsBlack(const RasterRef& r, int32_t x, int32_t y);

// `AppendSegment` results.
inline constexpr int kSegmentAdded = 0;
inline constexpr int kSegmentsFitted = -1;  // the list was full: fitted and emptied

// Number of points of the digital line from (xa, ya) to (xb, yb) that miss
// the black pixels of `raster`.
// The line walks the major axis one pixel at a time with an integer error
// term. With `tolerant` 1 a point also hits when the pixel beside it across
// the major axis (above/below for x-major, left/right for y-major) is
// black. Without `tolerant` the count stops once it exceeds `limit`.
// `maxSteps` > 0 stops after that many points.
int32_t CountMisses(int32_t xa, int32_t ya, int32_t xb, int32_t yb, const RasterRef& raster,
                    int tolerant, int32_t limit, int32_t maxSteps);

// Type 0..4 of the line (see line_batch.h). With `snap` 1 a line whose
// inclusive lengths differ by more than a factor 5 is made horizontal or
// vertical at its middle row or column (ends ordered left to right or top
// to bottom) and both end moves are recorded in `gLineBatch.Moves`.
int16_t ClassifyLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int snap);

// Adds the step (x1, y1) -> (x2, y2) to `gPathSegments`. When the list
// reaches kMaxPathSegments the pending steps are fitted, the list is
// emptied and kSegmentsFitted is returned; otherwise kSegmentAdded.
int AppendSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Fits `gPathSegments` and stores its lines. The caller empties the list.
void ProcessPath();

// Adds one line to the batch, oriented left to right (type 1) or top to
// bottom (types 2..4); flushes a full batch. With `FinalFlush` set it adds
// nothing and flushes. `first` and `last` say where the line lies in its
// path (kept for the callers' sake; the batch does not use them).
void StoreLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t type, int first, int last);

// Writes the batch (after the optimisation hook) to the work file and
// empties it. Counts one snapshot.
void FlushBatch();

// The end of tracking: sets `FinalFlush` and flushes a non-empty batch.
void FinishBatch();

}  // namespace vectorise

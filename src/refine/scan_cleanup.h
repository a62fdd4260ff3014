// scan_cleanup.h: the refined run's clean-up of the raster before thinning.
//
// Scans bring dirt the thinning would turn into vectors: black specks on
// the paper become short lines, white pin holes in the ink become loops
// around them, and both leave spurs. `CleanScan` measures the stroke width
// from the image and then, inside `gWorkWindow` of `gRasterImage`:
//   - removes black components (8-connected) of fewer than
//     max(kMinSpeck, w * w / 2) pixels that fit in a w x w square;
//   - fills white components of at most max(kMinHole, w * w / 4) pixels,
//     and slivers (at most 2 pixels thick on average, 64 long), that do
//     not reach the window's edge. White is 8-connected too: taken
//     4-connected, the white between two strokes a diagonal step apart
//     falls into one-pixel pieces, and filling them welds the strokes
//     (measured: centre-line F1 0.76 instead of 0.92 on a blurred scan).
// Components are found on runs of pixels (one union-find node per run), so
// the cost is linear in the number of runs.
#pragma once
#include <cstdint>

namespace refine {

inline constexpr int32_t kMinSpeck = 4;  // pixels: a 2 x 2 speck always goes
inline constexpr int32_t kMinHole = 2;   // pixels

struct CleanStats {
  double StrokeWidth = 0;  // measured, pixels
  int64_t Specks = 0, Holes = 0;
};

// The stroke width of the ink in the window: the median length of the
// black runs along every 16th row and column (runs across strokes
// outnumber runs along them); `fallback` when there is too little ink.
double MeasureStrokeWidth(double fallback);

CleanStats CleanScan();

}  // namespace refine

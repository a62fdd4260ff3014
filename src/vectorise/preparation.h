// preparation.h: the bitmap preparation passes of the outline route.
//
// Both passes change `gRasterImage` in place inside `gWorkWindow`, in one
// sweep over the rows from top to bottom and, within a row, from left to
// right; pixels a pass sets are seen by the tests that follow them. A
// pixel is set only inside the window, and a pixel tested as black must
// lie inside the window.
//
// Horizontal run at a black pixel p of row y: from p to the left while the
// next pixel is black, not past the window's second column, and to the
// right while the next pixel is black, not past its next-to-last column.
// Rows are scanned from the left and the scan goes on after each run.
#pragma once

namespace vectorise {

// Thickens every stroke to at least three pixels across, so that one
// thinning pass in outline mode leaves a clean centre line: phase 1 widens
// runs narrower than three pixels, phase 2 heightens columns lower than
// three pixels, phase 3 fills the notches where a stroke steps diagonally.
// A one-pixel line becomes three pixels wide; a lone pixel a 3 x 3 block.
void ThickenThinLines();

// After the outline route's thinning: where three arms of a junction meet
// and the fourth side is open in both the thinned raster and the
// run's `PreparedCopy` (the thickened image without its border), moves the
// arm pixel next to the junction one step diagonally into the open corner,
// so the arm no longer touches the crossing stroke. Only pixels that are
// black in `PreparedCopy` are looked at; nothing happens when
// `PreparedCopy` is not the raster's size.
void SeparateEdges();

}  // namespace vectorise

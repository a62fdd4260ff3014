// vector_scale.h: the factor from raster pixels to drawing units, and the
// canvas that stands in for the raster's size when no raster is open.
//
// Owns `gDxfScale`, `gCanvasWidth` and `gCanvasHeight`. Invariants:
//   - `gDxfScale` is finite and greater than 0 (1.0 at start-up): every
//     coordinate, radius, extent and text height a DXF file receives is
//     multiplied by it, and nothing else in the program uses it;
//   - the canvas is 0 x 0 until a DXF file is read with no raster open;
//     while a raster is open its size is the drawing's size and the
//     canvas is not consulted.
#pragma once
#include <cstdint>

namespace vectors {

// Drawing units per pixel.
extern double gDxfScale;

// Size of the drawing when no raster is open, pixels; set by the DXF reader.
extern int32_t gCanvasWidth, gCanvasHeight;

// The size DXF output flips and bounds with: the raster's while one is
// open, else the canvas.
int32_t DrawingWidth();
int32_t DrawingHeight();

// Start-up state: scale 1.0, canvas 0 x 0.
void ResetVectorScale();

}  // namespace vectors

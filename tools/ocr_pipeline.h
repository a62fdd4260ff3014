// ocr_pipeline.h: puts a picture through what a conversion run does
// before recognition (thinning and the right-angle passes) and through the
// recognition's own identification and 12 x 16 rendering, so the training
// set holds exactly what the classifier will see.
#pragma once
#include <cstdint>

#include "glyphs.h"
#include "ocr/networks.h"
#include "ocr/text_tables.h"

namespace pipeline {

// The picture becomes the program's raster, wholly in view (ink = 0 bits).
void LoadRaster(const glyphs::Bitmap& b);
// The run's preparation for a preset of this `RasterLineWidth`:
// `ThinImage((w + 1) / 2, mode 2, 0)`, then both right-angle passes.
void Prepare(int32_t rasterLineWidth);
// On the prepared raster: the largest object's box (by area), found as the
// recognition finds candidates; false when there is none.
bool LargestObject(ocr::CharBox& box);
// One training sample: the glyph picture, turned by `degrees`, prepared and
// rendered with the matching rotation. False when nothing was left.
bool Sample(const glyphs::Bitmap& upright, int degrees, int32_t rasterLineWidth,
            ocr::CharImage& out);

}  // namespace pipeline

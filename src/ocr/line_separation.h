// line_separation.h: refined parting of lettering from the line work it
// touches, and masking that takes the letters only.
//
// Beyond the straight runs from free ends (line_work.h), a refined run
// takes off the scratch copy every horizontal or vertical run of the
// skeleton longer than the widest (tallest) character: frame edges,
// dimension lines and underlines that lettering sits on. The parted copy
// is kept after the recognition, so the masking before tracking whitens
// only a character's own pixels and the lines it touched are traced whole.
#pragma once
#include <cstdint>
#include <vector>

#include "ocr/text_tables.h"
#include "raster/raster_image.h"

namespace ocr {

// Whitens, inside window `w` of `img`, every run of black pixels along the
// rows longer than maxWidth and every run along the columns longer than
// maxHeight; a run may step up to two pixels aside from where it started.
// Returns the number of pixels whitened.
int64_t RemoveLongRuns(raster::RasterImage& img, const raster::WorkWindow& w, int32_t maxWidth,
                       int32_t maxHeight);

// The raster the latest refined recognition identified its characters on
// (the prepared copy with the line work parted); empty when nothing was
// parted or refinement is off.
std::vector<uint8_t>& PartedCopy();

// Masking of character `c` within `box` of `img`: whitens the pixels of
// `c`'s object on the parted copy (the character without the lines it
// touched). False, with nothing changed, when there is no parted copy of
// this raster; the caller then masks as usual.
bool MaskOnPartedCopy(raster::RasterImage& img, const raster::WorkWindow& box, const CharEntry& c);

}  // namespace ocr

// line_work.h: parting lettering from line work that touches it.
//
// On a drawing a leader or a dimension line often runs into the last
// letter of a label. On the thinned raster the letter and the line are
// then one object, too large to be a character, and the letter would be
// lost. Such a line shows on the skeleton as a straight run from a free
// end. A straight run that is wider than the widest character or taller
// than the tallest one cannot be part of any character, so it is taken off
// a scratch copy before the objects are identified, and what it touched is
// identified on its own.
//
// Objects no larger than the limits are never changed (every run inside
// them is within the limits too), so lettering that touches nothing reads
// exactly as before.
#pragma once
#include <cstdint>

#include "raster/raster_image.h"

namespace ocr {

// Whitens, inside window `w` of `img`, every straight run of the skeleton
// that starts at a free end and spans more than maxWidth columns or
// maxHeight rows. The run ends at a junction (which stays) or where the
// path turns away from the straight (the last two pixels before the turn
// stay, so a letter's stroke the line ran into keeps its end). Returns the
// number of pixels whitened.
int64_t RemoveLongStraights(raster::RasterImage& img, const raster::WorkWindow& w, int32_t maxWidth,
                        int32_t maxHeight);

}  // namespace ocr

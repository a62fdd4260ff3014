// thinning_reference.h: the earlier, pixel-by-pixel implementation of
// `raster::ThinImage`, kept for the differential test.
#pragma once
#include <cstdint>

namespace reference {

// Same contract as `raster::ThinImage` (gRasterImage, gWorkWindow, the
// run's PreparedCopy, status and progress calls).
[[nodiscard]] int32_t ReferenceThinImage(int32_t passCount, int mode, int finalFlag);

}  // namespace reference

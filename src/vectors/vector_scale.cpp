// vector_scale.cpp: see vector_scale.h.
#include "vectors/vector_scale.h"

#include "raster/raster_image.h"

namespace vectors {

double gDxfScale = 1.0;
int32_t gCanvasWidth = 0, gCanvasHeight = 0;

int32_t DrawingWidth() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Width : gCanvasWidth;
}

int32_t DrawingHeight() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Height : gCanvasHeight;
}

void ResetVectorScale() {
  gDxfScale = 1.0;
  gCanvasWidth = 0;
  gCanvasHeight = 0;
}

}  // namespace vectors

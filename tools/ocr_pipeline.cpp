// ocr_pipeline.cpp: see ocr_pipeline.h.
#include "ocr_pipeline.h"

#include "ocr/objects.h"
#include "ocr/recognition.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "vectorise/right_angle.h"

namespace pipeline {

void LoadRaster(const glyphs::Bitmap& b) {
  auto& img = raster::gRasterImage;
  img.Width = b.Width;
  img.Height = b.Height;
  (void)raster::AllocateImage();
  img.RasterOpen = true;
  raster::ResetWorkWindow();
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x)
      if (b.At(x, y)) raster::MakeBlack(img, raster::gWorkWindow, x, y);
}

// The halving rounds up: line width 4 gives 2 and width 5 gives 3.
void Prepare(int32_t rasterLineWidth) {
  (void)raster::ThinImage((rasterLineWidth + 1) / 2, raster::kThinThenInterior, 0);
  vectorise::RightAnglePass1();
  vectorise::RightAnglePass2();
}

bool LargestObject(ocr::CharBox& box) {
  auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  // Put back after IdentifyObjects returns, so the caller goes on with the Bits it had.
  const auto bits = img.Bits;
  ocr::gCharTable.LastCharIndex = -1;
  const int32_t n = ocr::IdentifyObjects(w.Left + 1, w.Top + 1, w.Right - 1, w.Bottom - 1,
                                         ocr::kNoSizeLimit, ocr::kNoSizeLimit);
  img.Bits = bits;
  int64_t best = -1;
  for (int32_t i = 0; i < n; ++i) {
    const auto& b = ocr::Chars()[std::size_t(i)].Box;
    // Box limits are inclusive: XMin 3 to XMax 7 is 5 wide. On equal areas the first object stays.
    const int64_t area = int64_t(b.XMax - b.XMin + 1) * (b.YMax - b.YMin + 1);
    if (area > best) {
      best = area;
      box = b;
    }
  }
  ocr::gCharTable.LastCharIndex = -1;
  return best > 0;
}

// Each step works on the one global raster, which LoadRaster overwrites, so samples must run one
// after another and in this order.
bool Sample(const glyphs::Bitmap& upright, int degrees, int32_t rasterLineWidth,
            ocr::CharImage& out) {
  LoadRaster(glyphs::Turn(upright, degrees));
  Prepare(rasterLineWidth);
  ocr::CharBox box;
  if (!LargestObject(box)) return false;
  // The rotation is passed in tenths of a degree, 90 as 900.
  out = ocr::RenderChar(box, degrees * 10);
  int sum = 0;
  for (uint8_t v : out) sum += v;
  // A cell sum of 4 or less counts as nothing left.
  return sum > 4;
}

}  // namespace pipeline

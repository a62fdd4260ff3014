// text_masking.cpp: see text_masking.h.
#include "vectorise/text_masking.h"

#include <algorithm>

#include "ocr/line_separation.h"
#include "ocr/objects.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/settings.h"

namespace vectorise {

void MaskOcrText() {
  auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  platform::StatusLine("Masking OCR Raster Text .. ");
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  const int32_t n = ocr::gCharTable.LastCharIndex;
  if (n >= 0 && !img.Bits.empty()) {
    const int32_t step = std::max(1, (n + 10) / 10);
    const int32_t margin = std::max(1, settings::gVectorSettings.RasterLineWidth);
    auto& chars = ocr::Chars();
    for (int32_t i = 0; i <= n && i < ocr::kMaxChars; ++i) {
      if (i % step == 0 || i == n) platform::ProgressBar(1);
      const ocr::CharEntry& c = chars[std::size_t(i)];
      // The fill is held to the widened box by running it in a window that
      // is that box cut to the work window.
      raster::WorkWindow box;
      box.Left = std::max(w.Left, c.Box.XMin - margin);
      box.Top = std::max(w.Top, c.Box.YMin - margin);
      box.Right = std::min(w.Right, c.Box.XMax + margin);
      box.Bottom = std::min(w.Bottom, c.Box.YMax + margin);
      if (!raster::PixelIsBlackInWindow(img, box, c.SeedX, c.SeedY)) continue;
      // Refined runs take the character only, not the lines it touched.
      if (refine::RefinementOn() && ocr::MaskOnPartedCopy(img, box, c)) continue;
      ocr::CharBox visited;
      (void)ocr::FillObject(img, box, c.SeedX, c.SeedY, visited);
    }
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

}  // namespace vectorise

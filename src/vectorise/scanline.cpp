// scanline.cpp: scanline vectorisation (see scanline.h).
#include "vectorise/scanline.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "raster/raster_image.h"
#include "vectors/vectors_file.h"

namespace vectorise {

namespace {

// True when the eight pixels of the byte holding x are all white and lie
// at or before `right`; x must be the byte's first pixel.
bool WhiteByteAt(const raster::RasterImage& img, int32_t x, int32_t y, int32_t right) {
  // With `right` 20, the byte at 16 would reach 23, so its pixels are tested singly.
  if (x % 8 != 0 || x + 7 > right) return false;
  // A set bit is white. Both factors are widened before the multiplication, so the offset cannot
  // overflow int32_t.
  return img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] == 0xFF;
}

}  // namespace

void TrackScanlines() {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  const int32_t x1 = w.Left, y1 = w.Top, x2 = w.Right, y2 = w.Bottom;
  // About ten progress ticks: 100 rows give (99 + 10) / 10 = 10. The minimum of 1 keeps `y % step`
  // from dividing by zero.
  const int32_t step = std::max<int32_t>(1, (y2 - y1 + 10) / 10);
  platform::StatusLine("Tracking Scanlines in BitMap ..  ");
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  vectors::SeekEnd();

  auto black = [&](int32_t x, int32_t y) { return raster::PixelIsBlackInWindow(img, w, x, y); };
  for (int32_t y = y1; y <= y2; ++y) {
    if (y % step == 0 || y == y2) platform::ProgressBar(1);
    int32_t x = x1;
    while (x <= x2) {
      if (WhiteByteAt(img, x, y, x2)) {
        x += 8;
        continue;
      }
      if (!black(x, y)) {
        ++x;
        continue;
      }
      int32_t start = x, end = x;
      // Steps back only at the last column, after a run cut before it: a black row 0..9 gives
      // 0..8, then 1..9.
      if (x >= x1 + 1)
        while (start - 1 >= x1 + 1 && black(start - 1, y)) --start;
      while (end + 1 <= x2 - 1 && black(end + 1, y)) ++end;
      start = std::max(start, x1);
      end = std::min(end, x2);
      if (start == end)
        vectors::AppendRecord(vectors::kPoint, start, y, start, y, 1);
      else
        vectors::AppendRecord(vectors::kLine, start, y, end, y, 1);
      // `end` is never below `x`, so each pass moves right and the loop ends.
      x = end + 1;
    }
  }
  vectors::Flush();
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

}  // namespace vectorise

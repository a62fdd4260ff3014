// redraw_drawing.h: the raster the desktop benchmarks draw over (the
// redraw, raster-tool and vector-edit frame rates): a 10000 x 14000 image
// open in the store, and the drawing-like picture two of them use.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <random>

#include "raster/raster_image.h"

namespace bench {

inline constexpr int32_t kRedrawWidth = 10000, kRedrawHeight = 14000;

// An all-white image of w x h open in the store, the whole image as the
// window; aborts when it cannot be allocated.
inline void OpenBlankRaster(int32_t w, int32_t h) {
  auto& img = raster::gRasterImage;
  img.Width = w;
  img.Height = h;
  img.Stride = raster::StrideFor(w);
  img.FileRowBytes = img.Stride;
  img.ImageBytes = int64_t(img.Stride) * h;
  img.Planes = img.BitsPerPixel = 1;
  if (raster::AllocateImage() != raster::kOk) std::abort();
  img.RasterOpen = true;
  raster::ResetWorkWindow();
}

inline void BlackPixel(int32_t x, int32_t y) {
  auto& img = raster::gRasterImage;
  img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &=
      uint8_t(~(0x80u >> (x % 8)));
}

// A drawing-like raster of kRedrawWidth x kRedrawHeight: a 3-pixel grid
// every 250 pixels, one-pixel hatching every 40 pixels in some cells, and
// 200000 scattered specks (the same in every run).
inline void OpenRedrawRaster() {
  OpenBlankRaster(kRedrawWidth, kRedrawHeight);
  for (int32_t y = 0; y < kRedrawHeight; ++y)
    for (int32_t x = 0; x < kRedrawWidth; ++x)
      if (x % 250 < 3 || y % 250 < 3 || ((x / 250 + y / 250) % 3 == 0 && (x + y) % 40 == 0))
        BlackPixel(x, y);
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i)
    BlackPixel(int32_t(rng() % kRedrawWidth), int32_t(rng() % kRedrawHeight));
}

}  // namespace bench

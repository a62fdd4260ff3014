// picture.h: tiny rasters drawn in test code, for the clean-up tests.
//
// A picture is a list of rows, '#' for a black pixel and '.' for white.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/raster_image.h"

namespace testpicture {

// Makes an all-white image of w x h open in the store, with the whole
// image as `WorkWindow` and "C:/Scans/Plan.BMP" as its path.
inline void LoadBlank(int32_t w, int32_t h) {
  auto& img = raster::gRasterImage;
  img.Width = w;
  img.Height = h;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.FileRowBytes = (w + 7) / 8;
  img.RasterOpen = true;
  img.RasterChanged = false;
  img.RasterPath = "C:/Scans/Plan.BMP";
  img.RasterFileName = "Plan.BMP";
  raster::ResetWorkWindow();
}

inline void SetBlack(int32_t x, int32_t y) {
  auto& img = raster::gRasterImage;
  img.Bits[std::size_t(y) * img.Stride + std::size_t(x / 8)] &= uint8_t(~(0x80u >> (x % 8)));
}

inline void Load(const std::vector<std::string>& rows) {
  LoadBlank(int32_t(rows.at(0).size()), int32_t(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') SetBlack(int32_t(x), int32_t(y));
}

// The image as rows of '#' and '.'.
inline std::vector<std::string> Rows() {
  const auto& img = raster::gRasterImage;
  std::vector<std::string> out;
  for (int32_t y = 0; y < img.Height; ++y) {
    std::string row;
    for (int32_t x = 0; x < img.Width; ++x) row += raster::PixelIsBlack(img, x, y) ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

inline int64_t BlackCount() {
  const auto& img = raster::gRasterImage;
  int64_t n = 0;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) n += raster::PixelIsBlack(img, x, y);
  return n;
}

}  // namespace testpicture

// ocr_test_support.h: small rasters drawn from text pictures, for the OCR
// tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ocr/networks.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace ocrtest {

// A white image of w x h pixels, open and wholly in view.
inline void BlankImage(int32_t w, int32_t h) {
  auto& img = raster::gRasterImage;
  img.Width = w;
  img.Height = h;
  img.Stride = raster::StrideFor(w);
  img.ImageBytes = int64_t(img.Stride) * h;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.RasterOpen = true;
  img.RasterFileName = "test.bmp";
  raster::ResetWorkWindow();
}

// Draws a picture ('#' black, anything else white) with its top-left at (x, y).
inline void Draw(const std::vector<std::string>& rows, int32_t x, int32_t y) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == '#')
        raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x + int32_t(c), y + int32_t(r));
}

inline void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
}

inline int32_t BlackCount() {
  const auto& img = raster::gRasterImage;
  int32_t n = 0;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) n += raster::PixelIsBlack(img, x, y) ? 1 : 0;
  return n;
}

// A network with one hidden neuron (no weights, so its output is
// sigmoid(-threshold)) and one output per character, each output's
// threshold chosen so that it answers `scores[j]` whatever the image.
inline ocr::CharNet FixedNet(const std::string& chars, const std::vector<float>& scores) {
  ocr::CharNet n;
  n.InputCount = 192;
  n.HiddenCount = 1;
  n.OutputCount = int16_t(chars.size());
  n.Hidden.resize(1);
  n.Outputs.resize(chars.size());
  for (std::size_t j = 0; j < chars.size(); ++j) {
    n.OutputChars[j + 1] = uint8_t(chars[j]);
    n.Outputs[j].Weights = {0.0f};
    n.Outputs[j].Threshold = -std::log(scores[j] / (1 - scores[j]));
  }
  return n;
}

}  // namespace ocrtest

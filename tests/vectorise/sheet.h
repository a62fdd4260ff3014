// sheet.h: small rasters drawn in test code for the skeleton, tracking and
// line-fitting tests, and the lines they leave in the work file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "vectors/vectors_file.h"

namespace sheet {

// An all-white image of w x h open in the store, the whole image as the
// window.
inline void Blank(int32_t w, int32_t h) {
  auto& img = raster::gRasterImage;
  img.Width = w;
  img.Height = h;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.RasterOpen = true;
  img.RasterPath = "C:/Scans/Sheet.BMP";
  img.RasterFileName = "Sheet.BMP";
  raster::ResetWorkWindow();
}

inline void Set(int32_t x, int32_t y, bool black = true) {
  auto& img = raster::gRasterImage;
  uint8_t& b = img.Bits[std::size_t(y) * img.Stride + std::size_t(x / 8)];
  const uint8_t bit = uint8_t(0x80u >> (x % 8));
  b = black ? uint8_t(b & ~bit) : uint8_t(b | bit);
}
inline bool At(int32_t x, int32_t y) { return raster::PixelIsBlack(raster::gRasterImage, x, y); }

inline void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) Set(x, y);
}

// Rows of '#' (black) and '.' (white), drawn at (ox, oy) into a blank
// image of w x h (or the picture's own size when w is 0).
inline void Load(const std::vector<std::string>& rows, int32_t w = 0, int32_t h = 0, int32_t ox = 0,
                 int32_t oy = 0) {
  if (w == 0) w = int32_t(rows.at(0).size()), h = int32_t(rows.size());
  Blank(w, h);
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') Set(ox + int32_t(x), oy + int32_t(y));
}

inline std::vector<std::string> Rows(int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1,
                                     int32_t y1 = -1) {
  const auto& img = raster::gRasterImage;
  if (x1 < 0) x1 = img.Width - 1;
  if (y1 < 0) y1 = img.Height - 1;
  std::vector<std::string> out;
  for (int32_t y = y0; y <= y1; ++y) {
    std::string row;
    for (int32_t x = x0; x <= x1; ++x) row += At(x, y) ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

inline int64_t BlackCount() {
  const auto& img = raster::gRasterImage;
  int64_t n = 0;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) n += At(x, y);
  return n;
}

struct Line {
  double x1, y1, x2, y2;
};
// The live LINE records of the work file, in order.
inline std::vector<Line> Lines() {
  std::vector<Line> out;
  vectors::VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i)
    if (vectors::ReadRecordAt(i, r) && r.Kind == vectors::kLine)
      out.push_back({r.X1, r.Y1, r.X2, r.Y2});
  return out;
}

// True when the line joins (ax, ay) and (bx, by), either way round, with
// each end within `tol` pixels.
inline bool Joins(const Line& l, double ax, double ay, double bx, double by, double tol = 0) {
  auto near = [&](double x, double y, double px, double py) {
    return std::abs(x - px) <= tol && std::abs(y - py) <= tol;
  };
  return (near(l.x1, l.y1, ax, ay) && near(l.x2, l.y2, bx, by)) ||
         (near(l.x1, l.y1, bx, by) && near(l.x2, l.y2, ax, ay));
}

inline std::string Describe(const std::vector<Line>& lines) {
  std::string s;
  for (const auto& l : lines)
    s += "(" + std::to_string(int(l.x1)) + "," + std::to_string(int(l.y1)) + ")-(" +
         std::to_string(int(l.x2)) + "," + std::to_string(int(l.y2)) + ") ";
  return s;
}

}  // namespace sheet

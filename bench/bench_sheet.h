// bench_sheet.h: the synthetic drawing the engine benchmarks share: a
// 10000 x 14000 sheet (A0 at 300 dpi) with a border, a ruled grid of lines
// 3 to 7 pixels thick, diagonals, circles and text-sized strokes (about
// 4 % ink), the same in every run.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/raster_image.h"

namespace bench {

constexpr int32_t kWidth = 10000, kHeight = 14000, kLineWidth = 7;
constexpr double kMegapixels = double(kWidth) * kHeight / 1e6;

struct Lcg {
  uint64_t s = 0x2545F4914F6CDD1Dull;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(s >> 33);
  }
  int32_t In(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }
};

class Sheet {
 public:
  Sheet() : stride_(raster::StrideFor(kWidth)), bits_(std::size_t(stride_) * kHeight, 0xFF) {}
  void Dot(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    bits_[std::size_t(y) * stride_ + std::size_t(x / 8)] &= uint8_t(~(0x80u >> (x % 8)));
  }
  void Disc(double cx, double cy, double r) {
    for (int32_t y = int32_t(cy - r); y <= int32_t(cy + r); ++y)
      for (int32_t x = int32_t(cx - r); x <= int32_t(cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Dot(x, y);
  }
  void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) Dot(x, y);
  }
  // A stroke t pixels thick from (x0, y0) to (x1, y1).
  void Line(double x0, double y0, double x1, double y1, int32_t t) {
    const double n = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    if (x0 == x1 || y0 == y1) {
      Box(int32_t(std::min(x0, x1)), int32_t(std::min(y0, y1)), int32_t(std::max(x0, x1)) + t - 1,
          int32_t(std::max(y0, y1)) + t - 1);
      return;
    }
    for (int32_t i = 0; i <= int32_t(n); ++i) {
      const double f = n > 0 ? i / n : 0;
      Disc(x0 + f * (x1 - x0), y0 + f * (y1 - y0), t / 2.0);
    }
  }
  void Circle(double cx, double cy, double r, int32_t t) {
    const int32_t n = int32_t(2 * M_PI * r);
    for (int32_t i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      Disc(cx + r * std::cos(a), cy + r * std::sin(a), t / 2.0);
    }
  }
  const std::vector<uint8_t>& Bits() const { return bits_; }
  int32_t Stride() const { return stride_; }

 private:
  int32_t stride_;
  std::vector<uint8_t> bits_;
};

Sheet MakeDrawing() {
  Sheet s;
  Lcg rng;
  s.Box(100, 100, kWidth - 101, 106);
  s.Box(100, kHeight - 107, kWidth - 101, kHeight - 101);
  s.Box(100, 100, 106, kHeight - 101);
  s.Box(kWidth - 107, 100, kWidth - 101, kHeight - 101);
  // Ruled grid, lines of 3..7 pixels.
  for (int32_t x = 400; x < kWidth - 300; x += 700) s.Line(x, 300, x, kHeight - 300, rng.In(3, 7));
  for (int32_t y = 400; y < kHeight - 300; y += 700) s.Line(300, y, kWidth - 300, y, rng.In(3, 7));
  // Diagonals and circles in the cells.
  for (int i = 0; i < 400; ++i) {
    const double x = rng.In(500, kWidth - 900), y = rng.In(500, kHeight - 900);
    s.Line(x, y, x + rng.In(-400, 400), y + rng.In(100, 400), rng.In(3, 7));
  }
  for (int i = 0; i < 250; ++i)
    s.Circle(rng.In(600, kWidth - 600), rng.In(600, kHeight - 600), rng.In(20, 250), rng.In(3, 6));
  // Text-sized strokes: short bars and hooks of 2..4 pixels.
  for (int i = 0; i < 60000; ++i) {
    const int32_t x = rng.In(300, kWidth - 300), y = rng.In(300, kHeight - 300);
    const int32_t t = rng.In(2, 4), h = rng.In(12, 30);
    if (rng.Next() % 2)
      s.Line(x, y, x, y + h, t);
    else
      s.Line(x, y, x + h / 2, y + h, t);
  }
  return s;
}

using Clock = std::chrono::steady_clock;

// Wall-clock seconds from a to b.
inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace bench

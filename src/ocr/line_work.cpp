// line_work.cpp: see line_work.h.
#include "ocr/line_work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ocr {

namespace {

struct Pixel {
  int32_t x, y;
};

// The eight neighbours in ring order, clockwise from north.
constexpr std::array<Pixel, 8> kRing = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Bit k set when ring neighbour k of (x, y) is black.
unsigned RingMask(const raster::RasterImage& img, const raster::WorkWindow& w, Pixel p) {
  unsigned m = 0;
  for (std::size_t k = 0; k < kRing.size(); ++k)
    if (raster::PixelIsBlackInWindow(img, w, p.x + kRing[k].x, p.y + kRing[k].y)) m |= 1u << k;
  return m;
}

// Number of separate runs of black neighbours around a pixel: 1 along a
// line or at its end, 2 or more where branches meet.
int Runs(unsigned m) {
  int runs = 0;
  for (int k = 0; k < 8; ++k)
    if ((m >> k & 1u) && !(m >> ((k + 7) % 8) & 1u)) ++runs;
  return runs;
}

// The next pixel of a walk: a black neighbour, side neighbours before
// corner ones, so a staircase is followed pixel by pixel.
bool NextPixel(const raster::RasterImage& img, const raster::WorkWindow& w, Pixel c, Pixel& next) {
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = std::size_t(pass); k < kRing.size(); k += 2) {
      Pixel n{c.x + kRing[k].x, c.y + kRing[k].y};
      if (raster::PixelIsBlackInWindow(img, w, n.x, n.y)) {
        next = n;
        return true;
      }
    }
  return false;
}

// How far a skeleton pixel may lie off the straight line through the free
// end and still belong to it: a thinned stroke wanders by about a pixel.
constexpr double kStraightTolerance = 1.5;
// Pixels of a run kept where the path turns away from it.
constexpr std::size_t kKeptBeforeTurn = 2;

// The directions from a free end for which every pixel so far lies within
// the tolerance of the line in that direction (angles relative to the
// first pixel far enough away to give one).
struct Cone {
  bool started = false;
  double reference = 0, lo = 0, hi = 0;

  // False when no line through the end passes near p as well.
  bool Admit(Pixel e, Pixel p) {
    const double dx = p.x - e.x, dy = p.y - e.y, r = std::hypot(dx, dy);
    if (r <= kStraightTolerance) return true;
    const double half = std::asin(kStraightTolerance / r);
    if (!started) {
      started = true;
      reference = std::atan2(dy, dx);
      lo = -half;
      hi = half;
      return true;
    }
    const double a = std::remainder(std::atan2(dy, dx) - reference, 2 * M_PI);
    lo = std::max(lo, a - half);
    hi = std::min(hi, a + half);
    return lo <= hi;
  }
};

// Walks from the free end e, whitening as it goes, while the path stays
// straight and meets no junction. Keeps the run white when it spans more
// than the limits; otherwise puts it back.
int64_t WalkStraight(raster::RasterImage& img, const raster::WorkWindow& w, Pixel e,
                     int32_t maxWidth, int32_t maxHeight, std::vector<Pixel>& path) {
  path.clear();
  path.push_back(e);
  raster::MakeWhite(img, w, e.x, e.y);
  Cone cone;
  Pixel c = e, n{};
  bool turned = false;
  while (NextPixel(img, w, c, n)) {
    if (Runs(RingMask(img, w, n)) >= 2) break;  // a junction: it stays with what it joins
    if (!cone.Admit(e, n)) {
      turned = true;
      break;
    }
    path.push_back(n);
    raster::MakeWhite(img, w, n.x, n.y);
    c = n;
  }
  if (turned) {
    // The turn's first pixels stay; they may be the end of a letter's stroke.
    for (std::size_t k = 0; k < kKeptBeforeTurn && !path.empty(); ++k) {
      raster::MakeBlack(img, w, path.back().x, path.back().y);
      path.pop_back();
    }
  }
  int32_t x0 = e.x, x1 = e.x, y0 = e.y, y1 = e.y;
  for (const Pixel& p : path) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (x1 - x0 + 1 > maxWidth || y1 - y0 + 1 > maxHeight) return int64_t(path.size());
  for (const Pixel& p : path) raster::MakeBlack(img, w, p.x, p.y);
  return 0;
}

}  // namespace

int64_t RemoveLongStraights(raster::RasterImage& img, const raster::WorkWindow& w, int32_t maxWidth,
                        int32_t maxHeight) {
  if (img.Bits.empty()) return 0;
  int64_t removed = 0;
  std::vector<Pixel> path;
  for (int32_t y = w.Top; y <= w.Bottom; ++y) {
    const uint8_t* row = img.Bits.data() + std::size_t(y) * std::size_t(img.Stride);
    for (int32_t x = w.Left; x <= w.Right; ++x) {
      if (x % 8 == 0 && row[x / 8] == 0xFF) {
        x += 7;  // eight white pixels
        continue;
      }
      if (!raster::PixelIsBlack(img, x, y)) continue;
      const unsigned m = RingMask(img, w, {x, y});
      if (m != 0 && Runs(m) == 1) removed += WalkStraight(img, w, {x, y}, maxWidth, maxHeight, path);
    }
  }
  return removed;
}

}  // namespace ocr

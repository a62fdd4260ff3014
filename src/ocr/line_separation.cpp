// line_separation.cpp: see line_separation.h.
#include "ocr/line_separation.h"

#include <algorithm>

#include "ocr/objects.h"

namespace ocr {

namespace {
std::vector<uint8_t> gParted;
}  // namespace

namespace {

// How far a run may wander off its starting row (column): a thinned line
// steps a pixel aside where a letter joins it, and scans are not quite level.
constexpr int32_t kRunDrift = 2;

// Follows runs along rows (`across` false) or columns (`across` true): from
// every pixel that has no black neighbour behind it, one pixel per step
// forward, straight on when it can, else a pixel to either side, never more
// than kRunDrift off the start. Runs longer than `limit` are whitened in
// `img`; they are followed on `look`, the picture as it was.
int64_t RemoveRuns(raster::RasterImage& img, const raster::RasterImage& look,
                   const raster::WorkWindow& w, int32_t limit, bool across) {
  auto black = [&](int32_t u, int32_t v) {
    return across ? raster::PixelIsBlackInWindow(look, w, v, u)
                  : raster::PixelIsBlackInWindow(look, w, u, v);
  };
  const int32_t u0 = across ? w.Top : w.Left, u1 = across ? w.Bottom : w.Right;
  const int32_t v0 = across ? w.Left : w.Top, v1 = across ? w.Right : w.Bottom;
  int64_t removed = 0;
  std::vector<int32_t> path;  // v of each step from u = start
  for (int32_t v = v0; v <= v1; ++v)
    for (int32_t u = u0; u <= u1; ++u) {
      if (!black(u, v) || black(u - 1, v) || black(u - 1, v - 1) || black(u - 1, v + 1)) continue;
      path.assign(1, v);
      int32_t at = v;
      for (int32_t n = u + 1; n <= u1; ++n) {
        int32_t next = -1;
        if (black(n, at)) next = at;
        else if (at - 1 >= v - kRunDrift && black(n, at - 1)) next = at - 1;
        else if (at + 1 <= v + kRunDrift && black(n, at + 1)) next = at + 1;
        if (next < 0) break;
        at = next;
        path.push_back(at);
      }
      if (int32_t(path.size()) <= limit) continue;
      for (std::size_t k = 0; k < path.size(); ++k) {
        const int32_t x = across ? path[k] : u + int32_t(k), y = across ? u + int32_t(k) : path[k];
        if (raster::PixelIsBlackInWindow(img, w, x, y)) ++removed;
        raster::MakeWhite(img, w, x, y);
      }
    }
  return removed;
}

}  // namespace

int64_t RemoveLongRuns(raster::RasterImage& img, const raster::WorkWindow& w, int32_t maxWidth,
                       int32_t maxHeight) {
  if (img.Bits.empty()) return 0;
  const raster::RasterImage look = img;
  return RemoveRuns(img, look, w, maxWidth, false) + RemoveRuns(img, look, w, maxHeight, true);
}

std::vector<uint8_t>& PartedCopy() { return gParted; }

bool MaskOnPartedCopy(raster::RasterImage& img, const raster::WorkWindow& box, const CharEntry& c) {
  if (gParted.empty() || gParted.size() != img.Bits.size()) return false;
  raster::RasterImage parted;
  parted.Width = img.Width;
  parted.Height = img.Height;
  parted.Stride = img.Stride;
  parted.Bits.swap(gParted);
  struct Back {
    std::vector<uint8_t>& to;
    std::vector<uint8_t>& from;
    ~Back() { to.swap(from); }
  } back{gParted, parted.Bits};
  if (!raster::PixelIsBlackInWindow(parted, box, c.SeedX, c.SeedY)) return false;
  // The box as it is before the fill erases the character from the copy.
  const int32_t bw = box.Right - box.Left + 1, bh = box.Bottom - box.Top + 1;
  if (bw <= 0 || bh <= 0) return false;
  std::vector<uint8_t> was(std::size_t(bw) * std::size_t(bh));
  for (int32_t y = 0; y < bh; ++y)
    for (int32_t x = 0; x < bw; ++x)
      was[std::size_t(y) * std::size_t(bw) + std::size_t(x)] =
          raster::PixelIsBlack(parted, box.Left + x, box.Top + y) ? 1 : 0;
  CharBox visited;
  (void)FillObject(parted, box, c.SeedX, c.SeedY, visited);
  for (int32_t y = 0; y < bh; ++y)
    for (int32_t x = 0; x < bw; ++x)
      if (was[std::size_t(y) * std::size_t(bw) + std::size_t(x)] &&
          !raster::PixelIsBlack(parted, box.Left + x, box.Top + y))
        raster::MakeWhite(img, box, box.Left + x, box.Top + y);
  return true;
}

}  // namespace ocr

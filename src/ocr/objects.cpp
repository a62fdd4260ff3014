// objects.cpp: see objects.h.
#include "ocr/objects.h"

#include <algorithm>
#include <array>

#include "ocr/ocr_settings.h"
#include "platform/platform.h"

namespace ocr {

namespace {

struct Pixel {
  int32_t x, y;
};

// Neighbour order of the fill, clockwise from the upper left.
constexpr std::array<Pixel, 8> kNeighbours = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};

void Widen(CharBox& b, int32_t x, int32_t y) {
  b.XMin = std::min(b.XMin, x);
  b.XMax = std::max(b.XMax, x);
  b.YMin = std::min(b.YMin, y);
  b.YMax = std::max(b.YMax, y);
}

// The fill stack and the batch list, used from position 1 upward.
struct FillLists {
  std::array<Pixel, kFillStackSize + 1> stack;
  std::array<Pixel, kFillStackSize + 1> batch;
};

FillLists& Lists() {
  static FillLists lists;
  return lists;
}

}  // namespace

bool FillObject(raster::RasterImage& img, const raster::WorkWindow& w, int32_t x, int32_t y,
                CharBox& box) {
  auto& L = Lists();
  auto& stack = L.stack;
  int32_t top = 0;
  // False when the stack is full. A batch step leaves at most as many
  // entries as it started with, but the pushes before the next batch step
  // can add up to 7 more each time, so without this bound a long fill
  // would creep past the 4000 entries; such an object is given up.
  auto pushNeighbours = [&](Pixel c) {
    for (const Pixel& d : kNeighbours) {
      int32_t nx = c.x + d.x, ny = c.y + d.y;
      if (raster::PixelIsBlackInWindow(img, w, nx, ny)) {
        if (top >= kFillStackSize) return false;
        stack[std::size_t(++top)] = {nx, ny};
        raster::MakeWhite(img, w, nx, ny);
      }
    }
    return true;
  };

  box = {x, y, x, y};
  stack[std::size_t(++top)] = {x, y};
  raster::MakeWhite(img, w, x, y);
  Pixel current{x, y};
  for (;;) {
    if (!pushNeighbours(current)) return false;
    if (top >= kFillBatchAt) {
      // Batch step: work the stack's contents once more from a copy; an
      // object that still grows past them is too large for the fill.
      const int32_t n = top;
      std::copy(stack.begin() + 1, stack.begin() + 1 + n, L.batch.begin() + 1);
      top = 0;
      for (int32_t k = 1; k <= n; ++k) {
        if (!pushNeighbours(L.batch[std::size_t(k)])) return false;
        Widen(box, L.batch[std::size_t(k)].x, L.batch[std::size_t(k)].y);
        if (top > n) return false;
      }
    }
    if (top >= 1) {
      current = stack[std::size_t(top)];
      Widen(box, current.x, current.y);
    }
    const int32_t held = top;
    if (top > 0) --top;
    if (held < 1) break;
  }
  return true;
}

int32_t IdentifyObjects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t maxWidth,
                        int32_t maxHeight) {
  auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  const bool single = x1 == x2 && y1 == y2;
  int32_t count = 0;
  if (img.Bits.empty()) return 0;
  const int32_t step = std::max(1, (y2 - y1 + 10) / 10);
  platform::StatusLine("Identifying Objects .. ");
  if (!single) {
    platform::ProgressBar(0);
    platform::ProgressBar(1);
  }
  // The scan stays inside the window and the image; outside it the fill
  // would see only white anyway.
  const int32_t sx1 = std::max({x1, w.Left, 0}), sx2 = std::min({x2, w.Right, img.Width - 1});
  const int32_t sy1 = std::max({y1, w.Top, 0}), sy2 = std::min({y2, w.Bottom, img.Height - 1});
  auto& chars = Chars();
  for (int32_t y = y1; y <= y2; ++y) {
    if (!single && (y % step == 0 || y == y2)) platform::ProgressBar(1);
    if (y < sy1 || y > sy2) continue;
    const uint8_t* row = img.Bits.data() + std::size_t(y) * std::size_t(img.Stride);
    for (int32_t x = sx1; x <= sx2; ++x) {
      if (row[x / 8] == 0xFF) {  // eight white pixels: go to the next byte
        x = (x / 8) * 8 + 7;
        continue;
      }
      if (!raster::PixelIsBlack(img, x, y)) continue;
      CharBox box;
      const bool kept = FillObject(img, w, x, y, box);
      if (!kept || box.XMax - box.XMin + 1 > maxWidth || box.YMax - box.YMin + 1 > maxHeight)
        continue;
      if (gCharTable.LastCharIndex >= kMaxChars - 1) {
        platform::MessageBox(
            "The number of Raster objects exceeds 8000.\nIf the drawing contains a large "
            "number of\nSpeckles then they should be removed.",
            "OCR Message", platform::Icon::Warning);
        if (!single) {
          platform::ProgressBar(2);
          platform::ProgressBar(0);
        }
        return count;
      }
      CharEntry& e = chars[std::size_t(++gCharTable.LastCharIndex)];
      e = CharEntry{};
      e.Box = box;
      e.SeedX = x;
      e.SeedY = y;
      e.Class = kClassNone;
      ++count;
    }
  }
  if (!single) {
    platform::ProgressBar(2);
    platform::ProgressBar(0);
  }
  return count;
}

void StartCharSizeTool() {
  platform::StatusLine("Position cursor on char and click left mouse button.");
  platform::CheckMenuItem(kCharSizeCommand, true);
}

int CharSizeClick(int32_t x, int32_t y, CharBox& box) {
  auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  if (img.Bits.empty()) return 0;
  int32_t sx = x, sy = y;
  bool found = raster::PixelIsBlackInWindow(img, w, sx, sy);
  for (int32_t i = 1; i <= 5 && !found; ++i) {
    for (const Pixel& d : kNeighbours) {
      int32_t cx = std::clamp(x + i * d.x, w.Left, w.Right);
      int32_t cy = std::clamp(y + i * d.y, w.Top, w.Bottom);
      if (raster::PixelIsBlackInWindow(img, w, cx, cy)) {
        sx = cx;
        sy = cy;
        found = true;
        break;
      }
    }
  }
  if (!found) return 0;
  // Measured on a copy of the pixels, so the raster and the user's raster
  // undo copy both stay as they were.
  const std::vector<uint8_t> saved = img.Bits;
  const int32_t lastBefore = gCharTable.LastCharIndex;
  const bool kept = FillObject(img, w, sx, sy, box);
  img.Bits = saved;
  gCharTable.LastCharIndex = lastBefore;
  int result = -1;
  if (kept) {
    const int32_t s = std::max(box.XMax - box.XMin + 1, box.YMax - box.YMin + 1);
    const int32_t limit = s + s / 5;
    gOcrSettings.CharSizeMax = limit;
    gOcrSettings.MaxCharWidth = limit;
    gOcrSettings.MaxCharHeight = limit;
    result = 1;
  }
  platform::StatusLine("");
  platform::CheckMenuItem(kCharSizeCommand, false);
  return result;
}

}  // namespace ocr

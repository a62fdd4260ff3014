// raster_tools.cpp: see raster_tools.h.
#include "raster/raster_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/files.h"
#include "platform/platform.h"
#include "raster/raster_image.h"

namespace raster {

// Draws dots, lines, rectangles, filled areas and arcs into the one-bit image and keeps a
// one-level undo of the bytes they touch. The shapes reach the image through PenDot, which clips
// to it and takes pen size and erase mode from gRasterPen. SaveUndo has to run before the first
// dot, because it copies the bytes as they stand; gUndoBlock then records where they came from,
// and RestoreUndo copies them back and lets them go. A failed save does not stop the drawing.
RasterPen gRasterPen;
UndoBlock gUndoBlock;

namespace {

constexpr int kEditRasterUndoItem = 280, kUndoButton = 11;
constexpr double kTwoPi = 6.2831853071794;
constexpr double kDegreesPerRadian = 57.29577951308402;

void ShowUndo(bool held) {
  platform::EnableMenuItem(kEditRasterUndoItem, held);
  platform::DrawToolbarButton(kUndoButton,
                              held ? platform::ButtonState::Released : platform::ButtonState::Disabled);
}

void ReleaseBlock() {
  // Swapping with a temporary frees the memory, which clear() would not have to do. The position
  // fields stay, so UndoRectangle still answers after a restore.
  std::vector<uint8_t>().swap(gRasterBuffers.UndoCopy);
  gUndoBlock.Held = false;
}

// A coordinate of a point on the circle: values below the centre's are
// rounded (half up, then truncated toward zero), the others truncated.
int32_t CirclePixel(double v, int32_t centre) {
  // With centre 10, 7.6 becomes 8.1 and gives 8, while 12.9 gives 12.
  return int32_t(v < centre ? v + 0.5 : v);
}

}  // namespace

void PenDot(int32_t x, int32_t y) {
  auto& img = gRasterImage;
  if (img.Bits.empty()) return;
  const int32_t s = std::clamp(gRasterPen.PenSize, kMinPenSize, kMaxPenSize);
  const int32_t lo = (s - 1) / 2, hi = s / 2;
  // A dot wholly outside leaves the first column or row above the last, so the loops do not run.
  const int32_t x0 = std::max(x - lo, 0), x1 = std::min(x + hi, img.Width - 1);
  const int32_t y0 = std::max(y - lo, 0), y1 = std::min(y + hi, img.Height - 1);
  for (int32_t py = y0; py <= y1; ++py) {
    uint8_t* row = img.Bits.data() + std::size_t(py) * std::size_t(img.Stride);
    for (int32_t px = x0; px <= x1; ++px) {
      // The leftmost pixel is the top bit: px 10 is byte 1, mask 0x20. A set bit is white.
      const uint8_t bit = uint8_t(0x80u >> (px % 8));
      if (gRasterPen.Erase) row[px / 8] |= bit;
      else row[px / 8] &= uint8_t(~bit);
    }
  }
}

void RasterLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool takeUndo) {
  // With the top end first, y only ever steps down by one; sx carries the direction of x.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (takeUndo) (void)SaveUndo(std::min(x1, x2), y1, std::max(x1, x2), y2);
  const int32_t ax = std::abs(x2 - x1), ay = y2 - y1;
  const bool alongX = ax >= ay;
  const int32_t n = std::max(ax, ay), shorter = alongX ? ay : ax;
  const int32_t sx = x2 >= x1 ? 1 : -1;
  int32_t x = x1, y = y1;
  // The error term decides when the shorter axis steps too. From (0, 0) to (4, 2), n is 4 and d
  // starts at 0, giving (0,0), (1,1), (2,1), (3,2), (4,2). Equal ends give one dot.
  int64_t d = 2 * int64_t(shorter) - n;
  for (int32_t i = 0; i <= n; ++i) {
    PenDot(x, y);
    if (alongX) x += sx;
    else ++y;
    if (d >= 0) {
      if (alongX) ++y;
      else x += sx;
      d -= 2 * int64_t(n);
    }
    d += 2 * int64_t(shorter);
  }
}

void RasterRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  (void)SaveUndo(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  // The sides pass false, since a save of their own would replace the copy of the whole rectangle.
  RasterLine(x1, y1, x2, y1, false);
  RasterLine(x2, y1, x2, y2, false);
  RasterLine(x2, y2, x1, y2, false);
  RasterLine(x1, y2, x1, y1, false);
}

void RasterArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t pen = gRasterPen.PenSize;
  // Set before SaveUndo, so that the saved block is not widened by the user's pen either.
  gRasterPen.PenSize = 1;
  (void)SaveUndo(x1, y1, x2, y2);
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) PenDot(x, y);
  gRasterPen.PenSize = pen;
}

void RasterArc(int32_t cx, int32_t cy, int32_t r, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  if (r <= 0) return;
  (void)SaveUndo(cx - r, cy - r, cx + r, cy + r);
  const double step = 360.0 / (kTwoPi * r);
  const bool full = sx == 0 && sy == 0 && ex == 0 && ey == 0;
  double a1 = 360, a2 = step;
  if (!full) {
    // atan2 gives -180 to 180 degrees; negative angles move up by a turn, so -90 becomes 270.
    a1 = std::atan2(double(sy - cy), double(sx - cx)) * kDegreesPerRadian;
    a2 = std::atan2(double(ey - cy), double(ex - cx)) * kDegreesPerRadian;
    if (a1 < 0) a1 += 360;
    if (a2 < 0) a2 += 360;
  }
  int32_t lastX = 0, lastY = 0;
  // From `from` up to `to` with increasing angle (clockwise on the screen,
  // y growing downwards); the last point set is kept.
  auto walk = [&](double from, double to) {
    for (double t = from; t <= to; t += step) {
      const double rad = t / kDegreesPerRadian;
      lastX = CirclePixel(cx + r * std::cos(rad), cx);
      lastY = CirclePixel(cy + r * std::sin(rad), cy);
      PenDot(lastX, lastY);
    }
  };
  // The dot below the end of a range that reaches 360 degrees closes the
  // gap the truncation leaves where the walk wraps.
  if (a2 > a1) {
    // The arc is walked backwards, from its end point to its start, and here it passes angle 0.
    // Start 30 and end 300 give 300 to 360, then one step to 30.
    walk(a2, 360);
    PenDot(lastX, lastY + 1);
    walk(step, a1);
  } else {
    walk(a2, a1);
    if (full) PenDot(lastX, lastY + 1);
  }
}

int SaveUndo(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto& img = gRasterImage;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  ReleaseBlock();
  img.RasterChanged = true;
  // Half the size, rounded down, is the pen's longer reach: size 4 reaches 1 back and 2 forward,
  // and 2 is used on both sides.
  const int32_t h = std::clamp(gRasterPen.PenSize, kMinPenSize, kMaxPenSize) / 2;
  const int32_t y0 = std::max(top - h, 0), y1 = std::min(bottom + h, img.Height - 1);
  const int32_t xl = std::max(left - h, 0), xr = std::min(right + h, img.Width - 1);
  if (img.Bits.empty() || y0 > y1 || xl > xr) {
    ShowUndo(false);  // nothing of the image can change
    return kOk;
  }
  // Columns 10 to 20 give b0 = 1 and b1 = 3, so three bytes; the minimum below stops the block at
  // the end of the row.
  const int32_t b0 = xl / 8, b1 = (xr + 7) / 8;
  const int32_t bytes = std::min(b1 - b0 + 1, img.Stride - b0);
  const int32_t rows = y1 - y0 + 1;
  if (!common::TryAllocate(gRasterBuffers.UndoCopy, std::size_t(rows) * std::size_t(bytes))) {
    ReleaseBlock();
    ShowUndo(false);
    platform::MessageBox("Insufficient Memory to Undo this Edit", "Undo Error",
                         platform::Icon::Warning);
    return kUndoNoMemory;
  }
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(gRasterBuffers.UndoCopy.data() + std::size_t(r) * std::size_t(bytes),
                img.Bits.data() + std::size_t(y0 + r) * std::size_t(img.Stride) + std::size_t(b0),
                std::size_t(bytes));
  // Set only once the bytes are copied, in the field order of UndoBlock. The rows lie packed,
  // Bytes apart rather than Stride.
  gUndoBlock = {y0, rows, b0, bytes, true};
  ShowUndo(true);
  return kOk;
}

// Held alone is not enough: Install in rotate_scale.cpp empties UndoCopy without clearing it. The
// bounds are checked against the present image, as RestoreUndo copies without further checks.
bool UndoHeld() {
  const auto& u = gUndoBlock;
  const auto& img = gRasterImage;
  return u.Held && !gRasterBuffers.UndoCopy.empty() &&
         gRasterBuffers.UndoCopy.size() == std::size_t(u.Rows) * std::size_t(u.Bytes) &&
         u.FirstRow + u.Rows <= img.Height && u.FirstByte + u.Bytes <= img.Stride;
}

int RestoreUndo() {
  if (!UndoHeld()) {
    gUndoBlock.Held = false;
    platform::MessageBox("Undo Buffer is Empty", "Undo Error", platform::Icon::Warning);
    return kUndoEmpty;
  }
  const auto& u = gUndoBlock;
  auto& img = gRasterImage;
  for (int32_t r = 0; r < u.Rows; ++r)
    std::memcpy(img.Bits.data() + std::size_t(u.FirstRow + r) * std::size_t(img.Stride) +
                    std::size_t(u.FirstByte),
                gRasterBuffers.UndoCopy.data() + std::size_t(r) * std::size_t(u.Bytes),
                std::size_t(u.Bytes));
  ReleaseBlock();
  ShowUndo(false);
  return kOk;
}

void UndoRectangle(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  const auto& u = gUndoBlock;
  // Whole bytes are reported: FirstByte 1 and Bytes 3 give columns 8 to 31, cut at the image's
  // last column.
  left = u.FirstByte * 8;
  right = std::min((u.FirstByte + u.Bytes) * 8 - 1, gRasterImage.Width - 1);
  top = u.FirstRow;
  bottom = u.FirstRow + u.Rows - 1;
}

void ResetRasterTools() {
  gRasterPen = RasterPen{};
  gUndoBlock = UndoBlock{};
}

}  // namespace raster

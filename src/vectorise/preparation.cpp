// preparation.cpp: thickening and edge separation (see preparation.h).
#include "vectorise/preparation.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "raster/raster_image.h"

namespace vectorise {

namespace {

using raster::gRasterImage;
using raster::gWorkWindow;

bool Black(int32_t x, int32_t y) {
  return raster::PixelIsBlackInWindow(gRasterImage, gWorkWindow, x, y);
}
void SetBlack(int32_t x, int32_t y) { raster::MakeBlack(gRasterImage, gWorkWindow, x, y); }
void SetWhite(int32_t x, int32_t y) { raster::MakeWhite(gRasterImage, gWorkWindow, x, y); }

// The next black pixel of row y at or after x (up to the window's right
// edge), skipping all-white bytes eight pixels at a time; -1 when none.
int32_t NextBlack(int32_t x, int32_t y) {
  // Black is a clear bit, so a byte of 0xFF holds eight white pixels. It is skipped whole only
  // when x is its first pixel and all eight lie inside the limit: with `Right` 20, a white byte at
  // 8 is skipped, while 16 to 20 are tested singly because that byte runs on to 23.
  const int32_t right = gWorkWindow.Right;
  const auto& img = gRasterImage;
  while (x <= right) {
    if (x % 8 == 0 && x + 7 <= right &&
        img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] == 0xFF) {
      x += 8;
      continue;
    }
    if (Black(x, y)) return x;
    ++x;
  }
  return -1;
}

// First and last column of a run, both inclusive.
struct Run {
  int32_t s, e;
};
// The horizontal run at black pixel p of row y.
Run RunAt(int32_t p, int32_t y) {
  // Growth stops one pixel inside the window's sides, yet p itself may lie on a side. A run that
  // reaches `Right` is therefore returned up to `Right` - 1 first, and found again from its last
  // pixel. As e is never below p, callers that go on from e + 1 always advance.
  Run r{p, p};
  while (r.s - 1 >= gWorkWindow.Left + 1 && Black(r.s - 1, y)) --r.s;
  while (r.e + 1 <= gWorkWindow.Right - 1 && Black(r.e + 1, y)) ++r.e;
  return r;
}

// Advances the bar whenever the row number is a multiple of the step.
struct RowProgress {
  // Used as a divisor, so it must be at least 1; both callers clamp it.
  int32_t step;
  void Row(int32_t y) const {
    if (y % step == 0) platform::ProgressBar(1);
  }
};

// Phase 1: runs narrower than three pixels are widened.
void WidenRuns(const RowProgress& progress) {
  const auto& w = gWorkWindow;
  // Rows are changed in place from top to bottom: the tests on row y - 1 see runs already widened,
  // those on y + 1 still see the row as it was.
  for (int32_t y = w.Top; y <= w.Bottom; ++y) {
    progress.Row(y);
    for (int32_t x = NextBlack(w.Left, y); x >= 0; x = NextBlack(x, y)) {
      Run r = RunAt(x, y);
      const int32_t width = r.e - r.s + 1;
      x = r.e + 1;
      if (width >= 3) continue;
      if (width == 2) {
        // The third pixel goes to the side where a neighbouring row already has black at the
        // diagonal, so that the stroke thickens along its slope; right is the default.
        if (Black(r.s - 1, y - 1) || Black(r.s - 1, y + 1)) {
          SetBlack(r.s - 1, y);
        } else {
          SetBlack(r.e + 1, y);
          x = r.e + 2;
        }
        continue;
      }
      const int32_t e = r.e;
      const bool al = Black(e - 1, y - 1), ar = Black(e + 1, y - 1);
      const bool bl = Black(e - 1, y + 1), br = Black(e + 1, y + 1);
      // A diagonal neighbour on the right with white opposite means the stroke leans right, and
      // both new pixels go there: a pixel at 10 becomes 10 to 12. The scan resumes behind them.
      if ((!al && ar) || (!bl && br)) {
        SetBlack(e + 1, y);
        SetBlack(e + 2, y);
        x = e + 3;
      } else {
        SetBlack(e - 1, y);
        // When e - 2 is black, the pixel just set closes the gap and the run is already three wide
        // (8, 9, 10 for e = 10). Otherwise the right side is filled too, giving 9 to 11.
        if (!Black(e - 2, y)) {
          SetBlack(e + 1, y);
          x = e + 2;
        }
      }
    }
  }
}

// Phase 2: columns lower than three pixels are heightened, pixel by pixel
// along each run, only where the pixel above is white.
void HeightenColumns(const RowProgress& progress) {
  const auto& w = gWorkWindow;
  for (int32_t y = w.Top; y <= w.Bottom; ++y) {
    progress.Row(y);
    for (int32_t x = NextBlack(w.Left, y); x >= 0; x = NextBlack(x, y)) {
      Run r = RunAt(x, y);
      x = r.e + 1;
      for (int32_t n = r.s; n <= r.e; ++n) {
        // Only the top of a column is treated. Pixels added below it have black above them, so
        // they are passed over when the scan reaches their rows.
        if (Black(n, y - 1)) continue;
        const bool below1 = Black(n, y + 1), below2 = Black(n, y + 2);
        // Column of exactly two. With rows 20 and 21 black, row 19 is added if a diagonal
        // neighbour stands there, else row 22. A pixel added above is seen by the next n, so the
        // choice carries along the run and its edge stays even.
        if (below1 && !below2) {
          if (Black(n - 1, y - 1) || Black(n + 1, y - 1))
            SetBlack(n, y - 1);
          else
            SetBlack(n, y + 2);
        } else if (!below1) {
          // Column of one: it grows by two downwards where the stroke descends to a side, else by
          // one each way, the lower one being left out when y - 2 is already black.
          if ((!Black(n - 1, y - 1) && Black(n - 1, y + 1)) ||
              (!Black(n + 1, y - 1) && Black(n + 1, y + 1))) {
            SetBlack(n, y + 1);
            SetBlack(n, y + 2);
          } else {
            SetBlack(n, y - 1);
            if (!Black(n, y - 2)) SetBlack(n, y + 1);
          }
        }
      }
    }
  }
}

// Phase 3: where a run's end continues diagonally upwards, the notch
// between them is filled so the stroke stays three pixels thick.
void JoinDiagonals(const RowProgress& progress) {
  const auto& w = gWorkWindow;
  // Starts two rows down because the tests reach up to row k - 2.
  for (int32_t k = w.Top + 2; k <= w.Bottom; ++k) {
    progress.Row(k);
    for (int32_t x = NextBlack(w.Left, k); x >= 0; x = NextBlack(x, k)) {
      Run r = RunAt(x, k);
      const int32_t s = r.s;
      int32_t e = r.e;
      // The first white pixel decides how much is filled. For s = 10, k = 20 with (9, 19) black
      // and (10, 19) white, (10, 19), (11, 19) and (9, 20) are set. If row k - 1 is already black
      // above s and s + 1, the same test is made one row higher.
      if (s - 1 >= w.Left && Black(s - 1, k - 1)) {
        if (!Black(s, k - 1)) {
          SetBlack(s, k - 1);
          SetBlack(s + 1, k - 1);
          SetBlack(s - 1, k);
        } else if (!Black(s + 1, k - 1)) {
          SetBlack(s + 1, k - 1);
          SetBlack(s - 1, k);
        } else if (Black(s - 1, k - 2)) {
          if (!Black(s, k - 2)) {
            SetBlack(s, k - 2);
            SetBlack(s + 1, k - 2);
            SetBlack(s - 1, k);
          } else if (!Black(s + 1, k - 2)) {
            SetBlack(s + 1, k - 2);
            SetBlack(s - 1, k);
          }
        }
      }
      if (e + 1 <= w.Right && Black(e + 1, k - 1)) {
        bool endSet = false;
        if (!Black(e, k - 1)) {
          SetBlack(e, k - 1);
          SetBlack(e - 1, k - 1);
          SetBlack(e + 1, k);
          endSet = true;
        } else if (!Black(e - 1, k - 1)) {
          SetBlack(e - 1, k - 1);
          SetBlack(e + 1, k);
          endSet = true;
        } else if (Black(e + 1, k - 2)) {
          if (!Black(e, k - 2)) {
            SetBlack(e, k - 2);
            SetBlack(e - 1, k - 2);
            SetBlack(e + 1, k);
            endSet = true;
          } else if (!Black(e - 1, k - 2)) {
            SetBlack(e - 1, k - 2);
            SetBlack(e + 1, k);
            endSet = true;
          }
        }
        // The run has grown by one pixel; counting it in e keeps the scan from taking that pixel
        // as a new run.
        if (endSet) e += 1;
      }
      x = e + 1;
    }
  }
}

}  // namespace

void ThickenThinLines() {
  const auto& w = gWorkWindow;
  if (gRasterImage.Bits.empty()) return;
  platform::StatusLine("Thickening thin lines in BitMap ..  ");
  RowProgress progress{std::max<int32_t>(1, (3 * (w.Bottom - w.Top) + 10) / 10)};
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  // Each phase works on the result of the one before. A lone pixel at (10, 20) becomes 9 to 11 in
  // row 20 here, and the next phase makes that a block of rows 19 to 21.
  WidenRuns(progress);
  HeightenColumns(progress);
  JoinDiagonals(progress);
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

void SeparateEdges() {
  const auto& w = gWorkWindow;
  const auto& img = gRasterImage;
  const auto& prepared = raster::gRasterBuffers.PreparedCopy;
  // One byte offset serves both images, so their sizes must match.
  if (img.Bits.empty() || prepared.size() != img.Bits.size()) return;
  platform::StatusLine("Separating edges in BitMap ");
  const RowProgress progress{std::max<int32_t>(1, (w.Bottom - w.Top + 10) / 10)};
  platform::ProgressBar(0);
  platform::ProgressBar(1);

  auto preparedBlack = [&](int32_t x, int32_t y) {
    if (!raster::InWindow(w, x, y)) return false;
    std::size_t at = std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8);
    return (prepared[at] & (0x80u >> (x % 8))) == 0;
  };
  // A corner is open when it is white in both images.
  auto open = [&](int32_t x, int32_t y) { return !preparedBlack(x, y) && !Black(x, y); };

  // The margin of two keeps the reads at distance two inside the window.
  for (int32_t y = w.Top + 2; y <= w.Bottom - 2; ++y) {
    progress.Row(y);
    const std::size_t row = std::size_t(y) * std::size_t(img.Stride);
    for (int32_t x = w.Left + 2; x <= w.Right - 2; ++x) {
      if (x % 8 == 0 && x + 7 <= w.Right - 2 && prepared[row + std::size_t(x / 8)] == 0xFF) {
        x += 7;  // eight white pixels of the prepared copy
        continue;
      }
      // The prepared copy picks the centres and is not changed here, while the neighbours come
      // from the live image and show earlier moves.
      if (!preparedBlack(x, y)) continue;
      // All neighbours are read before any change, so the four cases below judge the same state
      // even after one of them has moved a pixel.
      const bool u = Black(x, y - 1), d = Black(x, y + 1);
      const bool l = Black(x - 1, y), r = Black(x + 1, y);
      const bool ul = open(x - 1, y - 1), ur = open(x + 1, y - 1);
      const bool dl = open(x - 1, y + 1), dr = open(x + 1, y + 1);
      // A branch of two pixels meets a straight piece. Its inner pixel moves to each open corner:
      // for centre (50, 30) with both open, (49, 29) and (51, 29) turn black and (50, 29) white,
      // and (50, 28) stays connected diagonally. The other three cases are the same, turned.
      if (u && l && r && Black(x, y - 2)) {
        if (ul) {
          SetBlack(x - 1, y - 1);
          SetWhite(x, y - 1);
        }
        if (ur) {
          SetBlack(x + 1, y - 1);
          SetWhite(x, y - 1);
        }
      }
      if (l && u && d && Black(x - 2, y)) {
        if (ul && x - 1 >= w.Left) {
          SetBlack(x - 1, y - 1);
          SetWhite(x - 1, y);
        }
        if (dl && x - 1 >= w.Left) {
          SetBlack(x - 1, y + 1);
          SetWhite(x - 1, y);
        }
      }
      if (d && l && r && Black(x, y + 2)) {
        if (dl) {
          SetBlack(x - 1, y + 1);
          SetWhite(x, y + 1);
        }
        if (dr) {
          SetBlack(x + 1, y + 1);
          SetWhite(x, y + 1);
        }
      }
      if (r && u && d && Black(x + 2, y)) {
        if (dr) {
          SetBlack(x + 1, y + 1);
          SetWhite(x + 1, y);
        }
        if (ur) {
          SetBlack(x + 1, y - 1);
          SetWhite(x + 1, y);
        }
      }
    }
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

}  // namespace vectorise

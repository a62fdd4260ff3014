// right_angle.cpp: right-angle pixel passes (see right_angle.h).
#include "vectorise/right_angle.h"

#include <cstdint>

#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"

namespace vectorise {

namespace {

// A run is long from this many pixels on.
constexpr int32_t kLongRun = 6;

struct Surface {
  raster::RasterImage& img = raster::gRasterImage;
  const raster::WorkWindow win = raster::gWorkWindow;

  bool B(int32_t x, int32_t y) const { return raster::PixelIsBlackInWindow(img, win, x, y); }
  void Black(int32_t x, int32_t y) { raster::MakeBlack(img, win, x, y); }
  void White(int32_t x, int32_t y) { raster::MakeWhite(img, win, x, y); }

  // Horizontal run through (a, b): left over black pixels from (a, b)
  // itself, not past Left + 1; right from (a + 1, b), not past Right - 1.
  // Its length is 0 when neither (a, b) nor (a + 1, b) is black.
  struct Run {
    int32_t first, last, length;
  };
  Run Horizontal(int32_t a, int32_t b) const {
    int32_t x = a;
    while (x >= win.Left + 1 && B(x, b)) --x;
    const int32_t first = x + 1;
    x = a + 1;
    while (x <= win.Right - 1 && B(x, b)) ++x;
    return {first, x - 1, x - 1 - first + 1};
  }
  int32_t HorizontalLength(int32_t a, int32_t b) const { return Horizontal(a, b).length; }
  int32_t VerticalLength(int32_t a, int32_t b) const {
    int32_t y = b;
    while (y >= win.Top + 1 && B(a, y)) --y;
    const int32_t first = y + 1;
    y = b + 1;
    while (y <= win.Bottom - 1 && B(a, y)) ++y;
    return y - 1 - first + 1;
  }
};

// The scan of both passes: rows and columns four pixels in from the
// window's sides, all-white bytes skipped; `visit` returns the column to go
// on at. Progress as the passes show it.
template <typename Visit>
void ScanSkeleton(const char* status, Visit visit) {
  const auto& img = raster::gRasterImage;
  const auto& w = raster::gWorkWindow;
  platform::StatusLine(status);
  platform::ProgressBar(0);
  platform::ProgressBar(1);
  const int32_t step = (w.Bottom - w.Top + 10) / 10;
  const int32_t y0 = w.Top + 4, y1 = w.Bottom - 4, x0 = w.Left + 4, x1 = w.Right - 4;
  if (!img.Bits.empty()) {
    for (int32_t y = y0; y <= y1; ++y) {
      if ((step > 0 && y % step == 0) || y == y1) platform::ProgressBar(1);
      const uint8_t* row = img.Bits.data() + std::size_t(y) * img.Stride;
      // A visit can change the row ahead, so each search reads it afresh.
      int32_t x = raster::NextBlackInRow(row, x0, x1);
      while (x >= 0) {
        const int32_t next = visit(x, y);
        x = raster::NextBlackInRow(row, next > x ? next : x + 1, x1);
      }
    }
  }
  platform::ProgressBar(2);
  platform::ProgressBar(0);
}

// Pass 1 at the black pixel c = (x, y).
void Pass1At(Surface& s, int32_t x, int32_t y) {
  auto P = [&](int32_t dx, int32_t dy) { return s.B(x + dx, y + dy); };
  auto black = [&](int32_t dx, int32_t dy) { s.Black(x + dx, y + dy); };
  auto white = [&](int32_t dx, int32_t dy) { s.White(x + dx, y + dy); };
  // Column x + k goes on above / below c; row y + k to the left / right.
  auto up = [&](int32_t k) { return P(k, -2) && P(k, -3); };
  auto down = [&](int32_t k) { return P(k, 2) && P(k, 3); };
  auto left = [&](int32_t k) { return P(-2, k) && P(-3, k); };
  auto right = [&](int32_t k) { return P(2, k) && P(3, k); };

  const bool L = P(-1, 0), R = P(1, 0), U = P(0, -1), D = P(0, 1);
  const bool UL = P(-1, -1), UR = P(1, -1), DL = P(-1, 1), DR = P(1, 1);

  if (L && !U && !D && !R) {
    // c ends a horizontal stroke coming from the left.
    if (P(-2, 0) && ((UR && DR && (up(1) || down(1))) ||
                     (UR && !DR && P(1, -2) && P(2, 0) && P(3, 0) && P(4, 0)) ||
                     (!UR && DR && P(1, 2) && P(2, 0) && P(3, 0) && P(4, 0))))
      black(1, 0);
    return;
  }
  if (R && !L && !U && !D) {
    // c starts a horizontal stroke.
    if (UL && DL && (up(-1) || down(-1)) && P(2, 0)) black(-1, 0);
    return;
  }
  if (D && !L && !R && !U) {
    // c tops a vertical stroke.
    if (UL && UR && (left(-1) || right(-1)) && P(0, 2)) black(0, -1);
    return;
  }
  if (L || R || D) return;

  if (DL && DR) {
    if (left(1) || right(1)) {
      if (U) {
        if (P(0, -2)) black(0, 1);
      } else if (UL && UR) {
        black(0, 1);
      } else if (UL && !UR) {
        if (up(-1) || (down(-1) && right(1))) white(0, 0), black(-1, 0), black(0, 1);
      } else if (UR && !UL) {
        if (up(1) || (down(1) && left(1))) white(0, 0), black(1, 0), black(0, 1);
      } else {
        white(0, 0), black(0, 1);
      }
    } else if (!U && UL && UR) {
      if (left(-1) || right(-1))
        black(0, -1);
      else if (up(-1) || down(-1))
        black(-1, 0);
      else if (up(1) || down(1))
        black(1, 0);
    }
    return;
  }
  if (DL && !DR) {
    if (U) {
      if (P(-2, 1) && P(0, -2) && P(0, 2) && P(0, 3) && P(0, 4)) black(0, 1);
    } else if (UL && UR) {
      if ((left(-1) || right(-1)) && (down(-1) || (up(-1) && right(-1))))
        white(0, 0), black(-1, 0), black(0, -1);
    } else if (UL && !UR) {
      if (up(-1) || down(-1)) white(0, 0), black(-1, 0);
    }
    return;
  }
  if (DR && !DL) {
    if (U) {
      if (P(2, 1) && P(0, -2) && P(0, 2) && P(0, 3) && P(0, 4)) black(0, 1);
    } else if (UL && UR) {
      if ((left(-1) || right(-1)) && (down(1) || (up(1) && left(-1))))
        white(0, 0), black(1, 0), black(0, -1);
    } else if (UR && !UL) {
      if (up(1) || down(1)) white(0, 0), black(1, 0);
    }
    return;
  }
  // L, R, D, DL and DR white.
  if (!U && UL && UR && (left(-1) || right(-1))) white(0, 0), black(0, -1);
}

// The detour rule of pass 2: a stroke coming down to (s, y) steps aside
// through column s + k before going on below (s, y + 3).
void Detour(Surface& s, int32_t sx, int32_t y, int32_t k) {
  auto B = [&](int32_t x, int32_t yy) { return s.B(x, yy); };
  s.Black(sx, y + 1);
  s.Black(sx, y + 2);
  const int32_t a = sx + k, b = sx + 2 * k, c = sx + 3 * k;
  if (!B(b, y) && !B(b, y + 1) && !B(b, y + 2) && !B(b, y + 3)) {
    s.White(a, y + 1);
    s.White(a, y + 2);
    return;
  }
  // Upper end.
  if (B(b, y)) {
    if (B(c, y)) s.Black(a, y), s.White(a, y + 1);
  } else if (B(c, y + 1) || B(c, y)) {
    s.Black(b, y + 1);
  } else {
    s.White(a, y + 1), s.White(b, y + 1);
  }
  // Lower end.
  if (B(b, y + 3)) {
    if (B(c, y + 3)) s.Black(a, y + 3), s.White(a, y + 2);
  } else if (B(c, y + 2) || B(c, y + 3)) {
    if (B(b, y + 1))
      s.White(a, y + 2);
    else
      s.Black(b, y + 2);
  } else {
    s.White(a, y + 2), s.White(b, y + 2);
  }
}

// Pass 2, a single pixel c = (sx, y): a vertical stroke meets it from above
// or starts below it.
void SinglePixel(Surface& s, int32_t sx, int32_t y) {
  auto B = [&](int32_t x, int32_t yy) { return s.B(x, yy); };
  if (B(sx, y + 1)) return;
  const int32_t v1 = s.VerticalLength(sx, y + 2);
  if (v1 < kLongRun) {
    if (s.VerticalLength(sx, y) < kLongRun) return;
    auto rightHand = [&] {
      if (!B(sx + 1, y + 1)) return;
      const int32_t h = s.HorizontalLength(sx + 1, y + 1);
      if (h >= kLongRun && !B(sx - 1, y + 2)) {
        s.Black(sx, y + 1);
      } else if (h == 1 && !B(sx - 1, y + 2) && B(sx + 2, y + 2) &&
                 s.HorizontalLength(sx + 2, y + 2) >= kLongRun && !B(sx - 1, y + 3) &&
                 !B(sx, y + 3)) {
        s.Black(sx, y + 1), s.Black(sx, y + 2), s.Black(sx + 1, y + 2);
        s.White(sx + 1, y + 1);
      }
    };
    if (B(sx - 1, y + 1)) {
      const int32_t h = s.HorizontalLength(sx - 1, y + 1);
      if (h >= kLongRun && !B(sx + 1, y + 2)) {
        s.Black(sx, y + 1);
        return;
      }
      if (h == 1 && !B(sx - 1, y + 2) && B(sx - 2, y + 2) &&
          s.HorizontalLength(sx - 2, y + 2) >= kLongRun && !B(sx + 1, y + 2) && !B(sx + 1, y + 3) &&
          !B(sx, y + 3)) {
        s.Black(sx, y + 1), s.Black(sx, y + 2), s.Black(sx - 1, y + 2);
        s.White(sx - 1, y + 1);
      }
      rightHand();
    } else {
      rightHand();
    }
    return;
  }
  if (B(sx, y + 2)) {
    if (B(sx + 1, y + 1)) {
      s.Black(sx, y + 1);
      if (B(sx + 1, y) || B(sx + 1, y + 2)) s.White(sx + 1, y + 1);
    } else if (B(sx - 1, y + 1)) {
      s.Black(sx, y + 1);
      if (B(sx - 1, y) || B(sx - 1, y + 2)) s.White(sx - 1, y + 1);
    }
  } else if (B(sx, y + 3)) {
    if (B(sx + 1, y + 1) && B(sx + 1, y + 2))
      Detour(s, sx, y, 1);
    else if (B(sx - 1, y + 1) && B(sx - 1, y + 2))
      Detour(s, sx, y, -1);
  }
}

// Pass 2, a long run (sx .. ex, y). Returns the column to go on at.
int32_t LongRun(Surface& s, int32_t x, int32_t sx, int32_t ex, int32_t y) {
  auto B = [&](int32_t xx, int32_t yy) { return s.B(xx, yy); };
  // Start: a vertical stroke ending below-left of the run.
  if (B(sx - 1, y + 1)) {
    const int32_t v = s.VerticalLength(sx - 1, y + 1);
    if (v >= kLongRun && !B(sx - 2, y - 1)) s.Black(sx - 1, y);
    if (v == 1 && !B(sx - 2, y + 1) && B(sx - 2, y + 2) &&
        s.VerticalLength(sx - 2, y + 2) >= kLongRun && !B(sx - 3, y - 1) && !B(sx - 3, y) &&
        !B(sx - 2, y - 1)) {
      s.Black(sx - 1, y), s.Black(sx - 2, y), s.Black(sx - 2, y + 1);
      s.White(sx - 1, y + 1);
    }
  }
  // End, the mirror image.
  if (B(ex + 1, y + 1)) {
    const int32_t v = s.VerticalLength(ex + 1, y + 1);
    if (v >= kLongRun && !B(ex + 2, y - 1)) {
      s.Black(ex + 1, y);
      ex += 1;
    }
    if (v == 1 && !B(ex + 2, y + 1) && B(ex + 2, y + 2) &&
        s.VerticalLength(ex + 2, y + 2) >= kLongRun && !B(ex + 3, y - 1) && !B(ex + 3, y) &&
        !B(ex + 2, y - 1)) {
      s.Black(ex + 1, y), s.Black(ex + 2, y), s.Black(ex + 2, y + 1);
      s.White(ex + 1, y + 1);
    }
  }
  // Gap: a second long run after one or two white pixels.
  const int32_t E = ex, G = E + 2;
  if (s.HorizontalLength(G, y) >= kLongRun) {
    if (B(G, y)) {
      for (int32_t d : {1, -1}) {
        if (!B(E + 1, y + d)) continue;
        s.Black(E + 1, y);
        if (B(E, y + d) || B(G, y + d)) s.White(E + 1, y + d);
        break;
      }
    } else {
      for (int32_t d : {1, -1}) {
        if (!(B(E + 1, y + d) && B(G, y + d))) continue;
        s.Black(E + 1, y), s.Black(G, y);
        if (!B(E, y + 2 * d) && !B(E + 1, y + 2 * d) && !B(G, y + 2 * d) && !B(E + 3, y + 2 * d)) {
          s.White(E + 1, y + d), s.White(G, y + d);
          return x + 1;
        }
        // Left end.
        if (B(E, y + 2 * d)) {
          if (B(E, y + 3 * d)) s.Black(E, y + d), s.White(E + 1, y + d);
        } else if (B(E + 1, y + 3 * d) || B(E, y + 3 * d)) {
          s.Black(E + 1, y + 2 * d);
        } else {
          s.White(E + 1, y + d), s.White(E + 1, y + 2 * d);
        }
        // Right end.
        if (B(E + 3, y + 2 * d)) {
          if (B(E + 3, y + 3 * d)) s.Black(E + 3, y + d), s.White(G, y + d);
        } else if (!B(G, y + 3 * d) && !B(E + 3, y + 3 * d)) {
          s.White(G, y + d), s.White(G, y + 2 * d);
        } else if (!B(E + 1, y + 2 * d)) {
          s.Black(G, y + 2 * d);
        } else {
          s.White(G, y + d);
        }
        break;
      }
    }
  }
  return E + 1;
}

}  // namespace

void RightAnglePass1() {
  Surface s;
  ScanSkeleton("Identify Right Angle Pixels 1", [&](int32_t x, int32_t y) {
    Pass1At(s, x, y);
    return x + 1;
  });
}

void RightAnglePass2() {
  Surface s;
  ScanSkeleton("Identify Right Angle Pixels 2", [&](int32_t x, int32_t y) {
    const auto run = s.Horizontal(x, y);
    if (run.length == 1) {
      SinglePixel(s, run.first, y);
      return run.first + 1;
    }
    if (run.length <= 5) return run.last + 1;
    return LongRun(s, x, run.first, run.last, y);
  });
}

}  // namespace vectorise

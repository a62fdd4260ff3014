// Scan clean-up before thinning: specks go, pin holes fill, and nothing
// that is drawn is changed.
#include "refine/scan_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/sheet.h"

namespace {

class ScanCleanup : public testsupport::ScriptedTest {};

// Five horizontal strokes 5 px wide give a measured width of 5.
void Strokes() {
  sheet::Blank(200, 120);
  for (int k = 0; k < 5; ++k) sheet::Fill(10, 10 + 20 * k, 190, 14 + 20 * k);
}

struct PixelCase {
  const char* why;
  int32_t x0, y0, x1, y1;  // a rectangle painted after the strokes
  bool black;              // painted black (a speck) or white (a hole)
  bool cleaned;            // the clean-up undoes it
};
constexpr PixelCase kPixelCases[] = {
    {"a one-pixel speck on the paper goes", 100, 17, 100, 17, true, true},
    {"a 2 x 2 speck goes", 50, 96, 51, 97, true, true},
    {"a 6 x 6 blob wider than the stroke stays", 60, 100, 65, 105, true, false},
    {"a thin 1 x 12 line is longer than a speck and stays", 20, 106, 31, 106, true, false},
    {"a pin hole in a stroke is filled", 80, 32, 80, 32, false, true},
    {"a 2 x 2 hole is filled", 120, 51, 121, 52, false, true},
    {"a 4 x 3 hole is kept: it is drawn", 140, 71, 143, 73, false, false},
    {"a 1 x 20 slit inside a stroke is filled (a JPEG sliver)", 40, 12, 59, 12, false, true},
    {"a slit running out of the stroke's end is no hole", 180, 52, 199, 52, false, false},
    {"a notch open to the paper is no hole", 160, 90, 160, 90, false, false},
};

TEST_F(ScanCleanup, SpecksGoPinHolesFillDrawnShapesStay) {
  for (const auto& c : kPixelCases) {
    SCOPED_TRACE(c.why);
    Strokes();
    for (int32_t y = c.y0; y <= c.y1; ++y)
      for (int32_t x = c.x0; x <= c.x1; ++x) sheet::Set(x, y, c.black);
    const auto before = sheet::Rows();
    const auto stats = refine::CleanScan();
    EXPECT_DOUBLE_EQ(stats.StrokeWidth, 5);
    for (int32_t y = c.y0; y <= c.y1; ++y)
      for (int32_t x = c.x0; x <= c.x1; ++x) EXPECT_EQ(sheet::At(x, y), c.cleaned ? !c.black : c.black);
    // Nothing else moved.
    const auto after = sheet::Rows();
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        if (x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) continue;
        ASSERT_EQ(after[size_t(y)][size_t(x)], before[size_t(y)][size_t(x)]) << x << "," << y;
      }
  }
}

// The white between two strokes a diagonal step apart is one-pixel pieces
// when taken 4-connected; filling them would weld the strokes.
TEST_F(ScanCleanup, DiagonalChannelBetweenStrokesStaysOpen) {
  sheet::Blank(120, 120);
  for (int i = 10; i < 100; ++i) {
    for (int d = 0; d < 4; ++d) sheet::Set(i + d, i);  // a stroke along the diagonal
    for (int d = 5; d < 9; ++d) sheet::Set(i + d, i);  // another, one pixel beside it
  }
  const auto before = sheet::Rows();
  (void)refine::CleanScan();
  EXPECT_EQ(sheet::Rows(), before);
}

TEST_F(ScanCleanup, TooLittleInkKeepsTheSettingsWidth) {
  sheet::Blank(50, 50);
  settings::gVectorSettings.RasterLineWidth = 7;
  EXPECT_DOUBLE_EQ(refine::MeasureStrokeWidth(7), 7);
  EXPECT_DOUBLE_EQ(refine::CleanScan().StrokeWidth, 7);
}


// A plain pixel-by-pixel model of the clean-up, to check the run-based,
// banded one against: 8-connected components by flood fill over the
// window, the same thresholds, specks first and holes on the result.
struct Model {
  int32_t left, top, right, bottom;
  std::vector<std::vector<char>> black;  // [y][x], whole image
  double MedianRun() const {
    std::vector<int32_t> lengths;
    auto walk = [&](int32_t n, auto&& at) {
      int32_t run = 0;
      for (int32_t i = 0; i <= n; ++i) {
        if (i < n && at(i)) {
          ++run;
        } else if (run > 0) {
          lengths.push_back(run);
          run = 0;
        }
      }
    };
    for (int32_t y = top; y <= bottom; y += 16)
      walk(right - left + 1, [&](int32_t i) { return black[size_t(y)][size_t(left + i)] != 0; });
    for (int32_t x = left; x <= right; x += 16)
      walk(bottom - top + 1, [&](int32_t i) { return black[size_t(top + i)][size_t(x)] != 0; });
    if (lengths.size() < 20) return -1;
    std::sort(lengths.begin(), lengths.end());
    return std::max(1, lengths[lengths.size() / 2]);
  }
  // Calls f(pixels, minX, minY, maxX, maxY) for every component of colour
  // `colour`; returns the components f said to repaint, repainted.
  template <class F>
  int64_t Components(bool colour, F&& f) {
    std::vector<std::vector<char>> seen(black.size(), std::vector<char>(black[0].size(), 0));
    int64_t changed = 0;
    for (int32_t y0 = top; y0 <= bottom; ++y0)
      for (int32_t x0 = left; x0 <= right; ++x0) {
        if ((black[size_t(y0)][size_t(x0)] != 0) != colour || seen[size_t(y0)][size_t(x0)]) continue;
        std::vector<std::pair<int32_t, int32_t>> comp{{x0, y0}}, todo{{x0, y0}};
        seen[size_t(y0)][size_t(x0)] = 1;
        int32_t mx = x0, my = y0, Mx = x0, My = y0;
        while (!todo.empty()) {
          const auto [x, y] = todo.back();
          todo.pop_back();
          for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
              const int32_t nx = x + dx, ny = y + dy;
              if (nx < left || nx > right || ny < top || ny > bottom || seen[size_t(ny)][size_t(nx)] ||
                  (black[size_t(ny)][size_t(nx)] != 0) != colour)
                continue;
              seen[size_t(ny)][size_t(nx)] = 1;
              comp.push_back({nx, ny});
              todo.push_back({nx, ny});
              mx = std::min(mx, nx), my = std::min(my, ny), Mx = std::max(Mx, nx), My = std::max(My, ny);
            }
        }
        if (!f(int64_t(comp.size()), mx, my, Mx, My)) continue;
        ++changed;
        for (const auto& [x, y] : comp) black[size_t(y)][size_t(x)] = colour ? 0 : 1;
      }
    return changed;
  }
};

// Random sheets taller than one band of the parallel run search, with
// random windows: the clean-up must change exactly the pixels the model
// changes and count the same specks and holes.
TEST_F(ScanCleanup, MatchesAPixelModelOnRandomSheets) {
  std::mt19937 rng(2212);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    const int32_t width = 120 + int32_t(rng() % 300), height = 200 + int32_t(rng() % 700);
    sheet::Blank(width, height);
    // Strokes of random width with pin holes and slits, and specks.
    const int32_t stroke = 3 + int32_t(rng() % 6);
    for (int k = 0; k < 40; ++k) {
      const int32_t x = int32_t(rng() % uint32_t(width)), y = int32_t(rng() % uint32_t(height));
      if (rng() % 2)
        sheet::Fill(x, y, std::min(width - 1, x + 20 + int32_t(rng() % 80)), std::min(height - 1, y + stroke - 1));
      else
        sheet::Fill(x, y, std::min(width - 1, x + stroke - 1), std::min(height - 1, y + 20 + int32_t(rng() % 80)));
    }
    for (int k = 0; k < width * height / 60; ++k)
      sheet::Set(int32_t(rng() % uint32_t(width)), int32_t(rng() % uint32_t(height)), rng() % 3 != 0);
    auto& w = raster::gWorkWindow;
    if (trial % 3 != 0) {
      w.Left = int32_t(rng() % 20);
      w.Top = int32_t(rng() % 40);
      w.Right = width - 1 - int32_t(rng() % 20);
      w.Bottom = height - 1 - int32_t(rng() % 40);
    }
    Model m{w.Left, w.Top, w.Right, w.Bottom, {}};
    for (int32_t y = 0; y < height; ++y) {
      m.black.emplace_back(size_t(width), 0);
      for (int32_t x = 0; x < width; ++x) m.black[size_t(y)][size_t(x)] = sheet::At(x, y) ? 1 : 0;
    }
    double sw = m.MedianRun();
    if (sw < 0) sw = std::max(1, settings::gVectorSettings.RasterLineWidth);
    const int64_t speckArea = std::max<int64_t>(refine::kMinSpeck, int64_t(sw * sw / 2));
    const int32_t speckSide = std::max<int32_t>(2, int32_t(sw));
    const int64_t holeArea = std::max<int64_t>(refine::kMinHole, int64_t(sw * sw / 4));
    const int64_t specks = m.Components(true, [&](int64_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      return n <= speckArea && x1 - x0 < speckSide && y1 - y0 < speckSide;
    });
    const int64_t holes = m.Components(false, [&](int64_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      if (x0 <= m.left || x1 >= m.right || y0 <= m.top || y1 >= m.bottom) return false;
      const int64_t length = std::max(x1 - x0, y1 - y0) + 1;
      return n <= holeArea || (length <= 64 && n <= 2 * length);
    });

    const auto stats = refine::CleanScan();
    EXPECT_DOUBLE_EQ(stats.StrokeWidth, sw);
    EXPECT_EQ(stats.Specks, specks);
    EXPECT_EQ(stats.Holes, holes);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        ASSERT_EQ(sheet::At(x, y), m.black[size_t(y)][size_t(x)] != 0) << x << "," << y;
  }
}

}  // namespace

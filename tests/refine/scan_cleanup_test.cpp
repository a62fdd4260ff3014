// Scan clean-up before thinning: specks go, pin holes fill, and nothing
// that is drawn is changed.
#include "refine/scan_cleanup.h"

#include <gtest/gtest.h>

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

}  // namespace

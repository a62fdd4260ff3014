/*
 * Draws black boxes into the global raster, enters some of them in the character table and checks
 * which pixels `MaskOcrText` turns white. `Blank` has to come first in a test, as it allocates the
 * bits that drawing and masking work on. The table is filled before the masking runs and keeps its
 * entries afterwards.
 */
#include "vectorise/text_masking.h"

#include <gtest/gtest.h>

#include "ocr/objects.h"
#include "ocr/text_tables.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"

namespace {

class TextMaskingTest : public testsupport::ScriptedTest {
 protected:
  void Blank(int32_t w, int32_t h) {
    auto& img = raster::gRasterImage;
    img.Width = w;
    img.Height = h;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::ResetWorkWindow();
  }
  void Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
  }
  bool Black(int32_t x, int32_t y) { return raster::PixelIsBlack(raster::gRasterImage, x, y); }
  // Enters a recognised character with this box and its seed at the top left.
  void Char(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The index names the last entry in use, so it is raised before the write: the first character
    // goes into entry 0, and one character leaves the index at 0.
    auto& e = ocr::Chars()[std::size_t(++ocr::gCharTable.LastCharIndex)];
    e = ocr::CharEntry{};
    e.Box = {x0, y0, x1, y1};
    e.SeedX = x0;
    e.SeedY = y0;
    e.Class = 1;
  }
};

TEST_F(TextMaskingTest, EmptyTableLeavesTheRaster) {
  Blank(40, 40);
  Rect(5, 5, 10, 10);
  const auto before = raster::gRasterImage.Bits;
  vectorise::MaskOcrText();
  EXPECT_EQ(raster::gRasterImage.Bits, before);
}

TEST_F(TextMaskingTest, ErasesTheCharacterButNotTheLineItTouches) {
  Blank(200, 60);
  // With a width of 2 the box's right edge at 29 widens to 31, so x = 31 is erased and x = 32 is
  // kept.
  settings::gVectorSettings.RasterLineWidth = 2;
  Rect(20, 10, 29, 29);   // the character
  Rect(30, 20, 190, 21);  // a leader line running off its right side
  Char(20, 10, 29, 29);
  vectorise::MaskOcrText();
  EXPECT_FALSE(Black(20, 10));
  EXPECT_FALSE(Black(29, 29));
  EXPECT_FALSE(Black(31, 20)) << "inside the box widened by the stroke width";
  EXPECT_TRUE(Black(32, 20)) << "the line beyond it stays";
  EXPECT_TRUE(Black(190, 21));
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, 0) << "the table is unchanged";
}

TEST_F(TextMaskingTest, SecondMaskingErasesNothingMore) {
  Blank(60, 60);
  Rect(10, 10, 15, 20);
  Rect(30, 10, 35, 20);
  Char(10, 10, 15, 20);
  vectorise::MaskOcrText();
  const auto once = raster::gRasterImage.Bits;
  EXPECT_TRUE(Black(30, 10)) << "another object stays";
  // The character is still in the table, so this run meets the same box with its seed pixel
  // already white.
  vectorise::MaskOcrText();
  EXPECT_EQ(raster::gRasterImage.Bits, once);
}

}  // namespace

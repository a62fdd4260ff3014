/*
 * Checks the resolution and stride functions with plain values, and the picture store through its
 * global image. A store test sets Width and Height, allocates, and then reads or changes pixels
 * through the work window or looks at the raw bytes. The tile tests need no pixels: they lower the
 * global extent limit, queue the answers to the question and the dialog, and then call ChooseTile,
 * which cuts the image size down to the chosen tile. Image, window and limit are shared globals,
 * so the tile table resets the store before each case.
 */
#include "raster/raster_image.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/scripted_test.h"

namespace {

struct ResolutionCase {
  const char* why;
  int32_t fileX, fileY, dpi;
};

// A value out of range gives 0 and is not converted: 300 dpi is 300 / 0.0254 = 11811 pixels per
// metre, far above 2400.
constexpr ResolutionCase kResolutionCases[] = {
    {"x is taken when set", 300, 0, 300},
    {"y stands in for a zero x", 0, 200, 200},
    {"just below the range", 49, 0, 0},
    {"upper bound is inclusive", 2400, 0, 2400},
    {"just above the range", 2401, 0, 0},
    {"300 dpi stored as pixels per metre", 11811, 0, 0},
    {"both unknown", 0, 0, 0},
};

TEST(PickResolution, BelievesOnlyTheStatedRange) {
  for (const auto& c : kResolutionCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(raster::PickResolution(c.fileX, c.fileY), c.dpi);
  }
}

// Rows are padded to 32-bit words: 33 pixels need 5 bytes, which round up to 8.
TEST(Stride, RowsAreWholeWords) {
  EXPECT_EQ(raster::StrideFor(1), 4);
  EXPECT_EQ(raster::StrideFor(32), 4);
  EXPECT_EQ(raster::StrideFor(33), 8);
}

class RasterStore : public testsupport::ScriptedTest {};

TEST_F(RasterStore, PixelAddressingAndWindowAccessors) {
  auto& img = raster::gRasterImage;
  img.Width = 40;
  img.Height = 3;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  raster::ResetWorkWindow();
  raster::MakeBlack(img, raster::gWorkWindow, 9, 2);
  // A 40-pixel row has a stride of 8, so row 2 starts at byte 16. Column 9 is the second bit of
  // the next byte, hence byte 17 and mask 0x40. Black is a cleared bit.
  EXPECT_EQ(img.Bits[17], 0xFF & ~0x40);
  EXPECT_TRUE(raster::PixelIsBlack(img, 9, 2));
  raster::gWorkWindow = {10, 0, 39, 2};
  EXPECT_FALSE(raster::PixelIsBlackInWindow(9, 2)) << "outside the window reads white";
  raster::MakeWhite(img, raster::gWorkWindow, 9, 2);
  EXPECT_TRUE(raster::PixelIsBlack(img, 9, 2)) << "outside the window nothing changes";
  EXPECT_FALSE(raster::PixelIsBlackInWindow(-1, 0));
  EXPECT_FALSE(raster::PixelIsBlackInWindow(40, 0));
}

TEST_F(RasterStore, NegativeTwiceRestoresEveryByteAndWithoutImageOnlyTicks) {
  raster::ToggleNegativeImage();
  EXPECT_TRUE(platform::MenuItemChecked(106));
  raster::ToggleNegativeImage();
  EXPECT_FALSE(platform::MenuItemChecked(106));

  auto& img = raster::gRasterImage;
  img.Width = 13;
  img.Height = 2;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.RasterOpen = true;
  img.Bits[3] = 0x5A;  // bits past the width
  auto before = img.Bits;
  raster::ToggleNegativeImage();
  // Inversion runs over the whole stride: 13 pixels need two bytes of the 4-byte row, yet byte 3
  // flips too.
  EXPECT_EQ(img.Bits[3], 0xA5);
  raster::ToggleNegativeImage();
  EXPECT_EQ(img.Bits, before);
  EXPECT_FALSE(img.RasterChanged);
}

struct TileCase {
  const char* why;
  int32_t width, height;
  bool askAndYes;
  // Counted from 1. With a limit of 100, a width of 150 gives columns starting at 0 and 100, so
  // column 2 keeps 50 pixels.
  int32_t column, row;  // typed into the dialog
  int32_t expectX0, expectWidth, expectHeight, expectRowsBelow;
};

// Limit lowered to 100 so tiles stay small.
constexpr TileCase kTileCases[] = {
    {"exactly the limit loads whole", 100, 100, false, 0, 0, 0, 100, 100, 0},
    {"column 2 of 2", 150, 80, true, 2, 1, 100, 50, 80, 0},
    {"column 0 becomes the last column", 150, 80, true, 0, 1, 100, 50, 80, 0},
    {"column 9 becomes the last column", 150, 80, true, 9, 1, 100, 50, 80, 0},
    {"row 1 of 2 keeps 20 rows below", 60, 120, true, 1, 1, 0, 60, 100, 20},
};

TEST_F(RasterStore, TileChoice) {
  for (const auto& c : kTileCases) {
    SCOPED_TRACE(c.why);
    raster::ResetRasterStore();
    raster::gDrawingExtentLimit = 100;
    auto& img = raster::gRasterImage;
    img.Width = c.width;
    img.Height = c.height;
    if (c.askAndYes) {
      platform::script::QueueAnswer(true);
      int32_t col = c.column, row = c.row;
      platform::script::QueueDialogAs<raster::TileDialogState>(
          "TILE", [col, row](raster::TileDialogState& s) {
            s.Column = col;
            s.Row = row;
            return true;
          });
    }
    raster::TileRange range;
    ASSERT_EQ(raster::ChooseTile(range), raster::kOk);
    EXPECT_EQ(range.X0, c.expectX0);
    EXPECT_EQ(img.Width, c.expectWidth);
    EXPECT_EQ(img.Height, c.expectHeight);
    EXPECT_EQ(img.TileOffsetX, c.expectX0);
    EXPECT_EQ(img.TileRowsBelow, c.expectRowsBelow);
  }
}

TEST_F(RasterStore, DecliningTheTileQuestionAbandons) {
  raster::gDrawingExtentLimit = 100;
  raster::gRasterImage.Width = 101;
  raster::gRasterImage.Height = 10;
  platform::script::QueueAnswer(false);
  raster::TileRange range;
  EXPECT_EQ(raster::ChooseTile(range), raster::kTileDeclined);
  auto q = platform::script::EventsOf(platform::script::EventKind::Question);
  ASSERT_EQ(q.size(), 1u);
  // At a limit of 100, a width of 101 needs two columns, while 10 rows fit in one.
  EXPECT_EQ(q[0].title, "Raster Image extent limits exceeded");
  EXPECT_EQ(q[0].text,
            "Windows 95/98 has a drawing extent limit of 100\nThis Image has extents of 101 wide by "
            "10 high\nDrawmill can load the Image in tiles of 2 column(s) by 1 row(s)\nDo you wish "
            "to load an Image tile by column and row ?");
}

}  // namespace

// raster_tools_test.cpp: the pen, the raster forms of the tools, and the
// block of bytes the undo copy keeps.
#include "raster/raster_tools.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/files.h"
#include "picture.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace {

class RasterToolsTest : public testsupport::ScriptedTest {};

// The block `SaveUndo` keeps: rows widened by half the pen, whole bytes
// from the byte of the left-most pixel to one past the right-most's,
// never past the row's end.
struct BlockCase {
  const char* why;
  int32_t width, pen, left, top, right, bottom;
  int32_t firstRow, rows, firstByte, bytes;
};
constexpr BlockCase kBlocks[] = {
    {"one pixel at column 17: bytes 2 and 3", 100, 1, 17, 5, 17, 5, 5, 1, 2, 2},
    {"a pixel at a byte's first column stays in its byte", 100, 1, 16, 5, 16, 5, 5, 1, 2, 1},
    {"pen 5 widens by 2 on every side", 100, 5, 17, 5, 17, 5, 3, 5, 1, 3},
    {"pen 4 widens by 2 as well", 100, 4, 20, 10, 30, 12, 8, 7, 2, 3},
    {"clipped at the image's top left", 100, 5, 0, 0, 3, 1, 0, 4, 0, 2},
    {"never past the last byte of a row", 32, 1, 20, 2, 31, 3, 2, 2, 2, 2},
    {"reversed corners", 100, 1, 30, 9, 10, 4, 4, 6, 1, 4},
};

TEST_F(RasterToolsTest, UndoBlockCoversTheRectangleInWholeBytes) {
  for (const auto& c : kBlocks) {
    SCOPED_TRACE(c.why);
    testpicture::LoadBlank(c.width, 40);
    raster::gRasterPen.PenSize = c.pen;
    ASSERT_EQ(raster::SaveUndo(c.left, c.top, c.right, c.bottom), raster::kOk);
    const auto& u = raster::gUndoBlock;
    EXPECT_EQ(u.FirstRow, c.firstRow);
    EXPECT_EQ(u.Rows, c.rows);
    EXPECT_EQ(u.FirstByte, c.firstByte);
    EXPECT_EQ(u.Bytes, c.bytes);
    EXPECT_TRUE(raster::UndoHeld());
    EXPECT_TRUE(platform::MenuItemEnabled(280));
  }
}

TEST_F(RasterToolsTest, RestorePutsBackOnlyTheBlock) {
  testpicture::LoadBlank(64, 20);
  ASSERT_EQ(raster::SaveUndo(20, 5, 30, 8), raster::kOk);  // columns 16..39, rows 5..8
  raster::RasterLine(0, 6, 63, 6, false);  // also outside the block
  ASSERT_EQ(raster::RestoreUndo(), raster::kOk);
  std::string row;
  for (int32_t x = 0; x < 64; ++x) row += raster::PixelIsBlack(raster::gRasterImage, x, 6) ? '#' : '.';
  EXPECT_EQ(row, std::string(16, '#') + std::string(24, '.') + std::string(24, '#'));
  EXPECT_EQ(raster::RestoreUndo(), raster::kUndoEmpty) << "one level only";
  // A block taken on another image does not fit the slot of a new one.
  ASSERT_EQ(raster::SaveUndo(20, 5, 30, 8), raster::kOk);
  testpicture::LoadBlank(64, 20);
  EXPECT_FALSE(raster::UndoHeld());
  EXPECT_EQ(raster::RestoreUndo(), raster::kUndoEmpty);
  EXPECT_EQ(testsupport::Messages(), std::vector<std::string>(2, "Undo Error|Undo Buffer is Empty"));
}

TEST_F(RasterToolsTest, LineStepsPenFootprintsAndTheImageEdge) {
  testpicture::LoadBlank(20, 15);
  raster::RasterLine(13, 11, 10, 10, false);  // given bottom first: the ends are ordered
  std::vector<std::pair<int, int>> set;
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 20; ++x)
      if (raster::PixelIsBlack(raster::gRasterImage, x, y)) set.push_back({x, y});
  EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{10, 10}, {11, 10}, {12, 11}, {13, 11}}));
  // Pen 2 at the corner: four pixels; dots outside the image are dropped.
  testpicture::LoadBlank(20, 15);
  raster::gRasterPen.PenSize = 2;
  raster::PenDot(0, 0);
  raster::PenDot(19, 14);
  raster::PenDot(-5, 40);
  EXPECT_EQ(testpicture::BlackCount(), 5);
  // Outside the work window the dots are set all the same.
  raster::gWorkWindow = {5, 5, 10, 10};
  raster::PenDot(15, 2);
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 16, 3));
}

TEST_F(RasterToolsTest, EraseModeWithPen5ClearsAFiveByFiveSquarePerDot) {
  testpicture::LoadBlank(30, 20);
  raster::InvertImage();
  raster::gRasterPen = {5, true};
  raster::RasterLine(5, 10, 15, 10, false);
  EXPECT_EQ(testpicture::BlackCount(), 30 * 20 - 15 * 5);
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 2, 10));
  EXPECT_FALSE(raster::PixelIsBlack(raster::gRasterImage, 3, 8));
  EXPECT_FALSE(raster::PixelIsBlack(raster::gRasterImage, 17, 12));
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 17, 13));
}

// Arcs: every dot within a pixel of the circle; a full circle closes; an
// arc keeps to its side of the chord between its ends.
TEST_F(RasterToolsTest, ArcsStayOnTheirCircleAndSide) {
  struct ArcCase {
    const char* why;
    int32_t r, sx, sy, ex, ey;
    bool full, onlyAbove;
  };
  const ArcCase cases[] = {
      {"full circle of radius 3", 3, 0, 0, 0, 0, true, false},
      {"full circle of radius 25", 25, 0, 0, 0, 0, true, false},
      {"upper half: from the right counter-clockwise to the left", 20, 60, 40, 20, 40, false, true},
      {"wrapping arc from 10 to 350 degrees through 0", 20, 60, 43, 60, 37, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testpicture::LoadBlank(80, 80);
    raster::RasterArc(40, 40, c.r, c.sx, c.sy, c.ex, c.ey);
    int64_t n = 0, below = 0, leftHalf = 0;
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 80; ++x) {
        if (!raster::PixelIsBlack(raster::gRasterImage, x, y)) continue;
        ++n;
        EXPECT_NEAR(std::hypot(x - 40, y - 40), c.r, 1.5) << x << "," << y;
        below += y > 41;
        leftHalf += x < 30;
      }
    if (c.full) EXPECT_GT(n, 5 * c.r);
    if (c.onlyAbove) {
      EXPECT_EQ(below, 0);
      EXPECT_GT(n, 2 * c.r);
    }
    if (!c.full && !c.onlyAbove) {
      EXPECT_EQ(leftHalf, 0) << "the short way round, on the right only";
      EXPECT_GT(n, 3);
    }
  }
  // Radius 0 draws nothing and takes no copy.
  testpicture::LoadBlank(80, 80);
  raster::RasterArc(40, 40, 0, 0, 0, 0, 0);
  EXPECT_EQ(testpicture::BlackCount(), 0);
  EXPECT_FALSE(raster::UndoHeld());
}

TEST_F(RasterToolsTest, NoMemoryForTheCopyLeavesNothingToUndoButMarksTheEdit) {
  testpicture::LoadBlank(64, 20);
  ASSERT_EQ(raster::SaveUndo(0, 0, 10, 10), raster::kOk);
  common::FailAllocationAfter(1);
  EXPECT_EQ(raster::SaveUndo(20, 5, 30, 8), raster::kUndoNoMemory);
  common::FailAllocationAfter(0);
  EXPECT_FALSE(raster::UndoHeld()) << "the older copy would restore the wrong rectangle";
  EXPECT_FALSE(platform::MenuItemEnabled(280));
  EXPECT_EQ(platform::ToolbarButton(11), platform::ButtonState::Disabled);
  EXPECT_TRUE(raster::gRasterImage.RasterChanged);
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Undo Error|Insufficient Memory to Undo this Edit"});
}

}  // namespace

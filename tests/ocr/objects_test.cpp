/*
 * Draws black shapes into a small white raster, runs the object scan over it and compares the
 * character table, the remaining ink and the messages with what the shapes call for. The scan
 * consumes what it reads: a found object is erased as it is filled, so a test that needs the ink
 * again redraws it or copies the bits first. The character-size tool fills an object in the same
 * way but puts the raster back and adds no table entry. Raster, work window, table and settings
 * are globals, and an image has to be made before it is drawn on.
 */
#include "ocr/objects.h"

#include <gtest/gtest.h>

#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "ocr_test_support.h"
#include "platform/platform.h"

namespace {

using platform::script::EventKind;

class IdentifyObjectsTest : public testsupport::ScriptedTest {};

TEST_F(IdentifyObjectsTest, BlankImageYieldsNothing) {
  ocrtest::BlankImage(40, 30);
  EXPECT_EQ(ocr::IdentifyObjects(1, 1, 38, 28, 48, 48), 0);
  // The table keeps the index of its last entry, not a count, so -1 stands for empty.
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, -1);
}

struct SizeCase {
  const char* why;
  int32_t w, h, maxW, maxH;
  bool entered;
};
constexpr SizeCase kSizeCases[] = {
    {"exactly as wide as the limit is entered", 10, 6, 10, 48, true},
    {"one pixel wider is not entered", 11, 6, 10, 48, false},
    {"exactly as high as the limit is entered", 4, 9, 48, 9, true},
    {"one pixel higher is not entered", 4, 10, 48, 9, false},
};

TEST_F(IdentifyObjectsTest, SizeLimitsAreInclusiveAndLargeObjectsAreErasedAnyway) {
  for (const auto& c : kSizeCases) {
    SCOPED_TRACE(c.why);
    // The scan appends to the table. Without the reset, Chars()[0] would still be the object of an
    // earlier case.
    ocr::ResetTextTables();
    ocrtest::BlankImage(40, 30);
    // Both corners belong to the rectangle, hence the - 1: a width of 10 covers columns 5 to 14.
    ocrtest::FillRect(5, 5, 5 + c.w - 1, 5 + c.h - 1);
    EXPECT_EQ(ocr::IdentifyObjects(1, 1, 38, 28, c.maxW, c.maxH), c.entered ? 1 : 0);
    EXPECT_EQ(ocrtest::BlackCount(), 0) << "every visited object is erased";
    if (c.entered) {
      const auto& e = ocr::Chars()[0];
      EXPECT_EQ(e.Box.XMin, 5);
      EXPECT_EQ(e.Box.XMax, 5 + c.w - 1);
      EXPECT_EQ(e.Box.YMax, 5 + c.h - 1);
      EXPECT_EQ(e.SeedX, 5);
      EXPECT_EQ(e.SeedY, 5);
    }
  }
}

TEST_F(IdentifyObjectsTest, DiagonalNeighboursFormOneObjectAndSeedIsTopLeftmost) {
  ocrtest::BlankImage(30, 20);
  ocrtest::Draw({"....#",
                 "...#.",
                 "..#..",
                 ".#...",
                 "#....",
                 ".#..."},
                3, 4);
  ASSERT_EQ(ocr::IdentifyObjects(1, 1, 28, 18, 48, 48), 1);
  const auto& e = ocr::Chars()[0];
  // The seed is the first black pixel in reading order, so the top row decides before the column
  // does: picture column 4 drawn at x = 3 gives 7, although the box starts at 3.
  EXPECT_EQ(e.SeedX, 7);
  EXPECT_EQ(e.SeedY, 4);
  EXPECT_EQ(e.Box.XMin, 3);
  EXPECT_EQ(e.Box.YMin, 4);
  EXPECT_EQ(e.Box.XMax, 7);
  EXPECT_EQ(e.Box.YMax, 9);
  EXPECT_EQ(e.Class, 0);
}

TEST_F(IdentifyObjectsTest, FillStopsAtTheWorkWindowEdge) {
  ocrtest::BlankImage(40, 30);
  ocrtest::FillRect(2, 10, 30, 11);  // a bar crossing the window's right edge
  // The right edge 20 is itself inside the window. The scan below stops at column 19, yet the fill
  // may run on to 20.
  raster::gWorkWindow = {0, 0, 20, 29};
  ASSERT_EQ(ocr::IdentifyObjects(1, 1, 19, 28, 48, 48), 1);
  EXPECT_EQ(ocr::Chars()[0].Box.XMax, 20) << "followed up to the edge";
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 21, 10)) << "and not beyond";
}

TEST_F(IdentifyObjectsTest, FullTableWarnsOnceAndStopsScanning) {
  ocrtest::BlankImage(40, 30);
  ocrtest::FillRect(3, 3, 5, 5);
  ocrtest::FillRect(3, 20, 5, 22);
  // Puts the last index on the final slot, so the table counts as full without 8000 objects being
  // drawn.
  ocr::gCharTable.LastCharIndex = ocr::kMaxChars - 1;
  EXPECT_EQ(ocr::IdentifyObjects(1, 1, 38, 28, 48, 48), 0);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0],
            "OCR Message|The number of Raster objects exceeds 8000.\nIf the drawing contains a "
            "large number of\nSpeckles then they should be removed.");
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, ocr::kMaxChars - 1);
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 3, 20)) << "the rest is not scanned";
}

TEST_F(IdentifyObjectsTest, SinglePixelCallShowsNoProgress) {
  ocrtest::BlankImage(20, 20);
  // Drops events recorded so far, so that the check below sees those of this one call.
  platform::script::ClearTranscript();
  EXPECT_EQ(ocr::IdentifyObjects(5, 5, 5, 5, 48, 48), 0);
  EXPECT_TRUE(platform::script::EventsOf(EventKind::Progress).empty());
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, -1);
}

TEST_F(IdentifyObjectsTest, ObjectTooLargeForTheFillStackIsGivenUp) {
  // The fill of a solid block 1100 x 3000 outgrows the 4000-entry stack.
  ocrtest::BlankImage(1102, 3002);
  ocrtest::FillRect(1, 1, 1100, 3000);
  ocr::CharBox box;
  EXPECT_FALSE(ocr::FillObject(raster::gRasterImage, raster::gWorkWindow, 1, 1, box));
  EXPECT_FALSE(raster::PixelIsBlack(raster::gRasterImage, 1, 1)) << "visited pixels stay white";
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 1100, 3000)) << "the rest is left";
  // What is left is found by the scan as further objects, never as the block.
  ocr::IdentifyObjects(1, 1, 1100, 3000, 32000, 32000);
  for (int32_t i = 0; i <= ocr::gCharTable.LastCharIndex; ++i) {
    const auto& b = ocr::Chars()[std::size_t(i)].Box;
    EXPECT_FALSE(b.XMin == 1 && b.YMin == 1 && b.XMax == 1100 && b.YMax == 3000);
  }
}

class CharSizeToolTest : public testsupport::ScriptedTest {};

TEST_F(CharSizeToolTest, ClickNearACharacterSetsTheLimitsAndKeepsTheRaster) {
  ocrtest::BlankImage(60, 60);
  ocrtest::FillRect(20, 20, 29, 39);  // 10 x 20
  // The fill erases what it measures, so the whole buffer is compared to prove that each pixel
  // came back.
  const auto before = raster::gRasterImage.Bits;
  ocr::StartCharSizeTool();
  EXPECT_TRUE(platform::MenuItemChecked(ocr::kCharSizeCommand));
  ocr::CharBox box;
  // The click is 3 columns left of and 3 rows above the corner (20, 20), so the tool has to search
  // around the clicked point.
  EXPECT_EQ(ocr::CharSizeClick(17, 17, box), 1) << "found 3 steps up-left of the click";
  // The longer side counts: the width of 10 would have given 12. One value then serves as the
  // limit both ways.
  EXPECT_EQ(ocr::gOcrSettings.CharSizeMax, 24);  // 20 + 20 / 5
  EXPECT_EQ(ocr::gOcrSettings.MaxCharWidth, 24);
  EXPECT_EQ(ocr::gOcrSettings.MaxCharHeight, 24);
  EXPECT_EQ(box.XMin, 20);
  EXPECT_EQ(box.YMax, 39);
  EXPECT_EQ(raster::gRasterImage.Bits, before);
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, -1);
  EXPECT_FALSE(platform::MenuItemChecked(ocr::kCharSizeCommand));
}

TEST_F(CharSizeToolTest, ClickFarFromInkKeepsTheToolOn) {
  ocrtest::BlankImage(60, 60);
  ocrtest::FillRect(40, 40, 45, 45);
  ocr::StartCharSizeTool();
  ocr::CharBox box;
  EXPECT_EQ(ocr::CharSizeClick(5, 5, box), 0);
  EXPECT_EQ(ocr::gOcrSettings.CharSizeMax, 48);
  EXPECT_TRUE(platform::MenuItemChecked(ocr::kCharSizeCommand));
}

TEST_F(CharSizeToolTest, ObjectTooLargeForTheFillChangesNothing) {
  ocrtest::BlankImage(1102, 3002);
  ocrtest::FillRect(1, 1, 1100, 3000);
  const auto before = raster::gRasterImage.Bits;
  ocr::CharBox box;
  // The three results differ: 1 for a measured object, 0 for no ink near the click, -1 for a fill
  // that was given up.
  EXPECT_EQ(ocr::CharSizeClick(1, 1, box), -1);
  EXPECT_EQ(ocr::gOcrSettings.CharSizeMax, 48);
  EXPECT_EQ(raster::gRasterImage.Bits, before);
}

}  // namespace

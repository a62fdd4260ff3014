#include "ocr/line_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ocr/networks.h"
#include "ocr/objects.h"
#include "ocr/ocr_settings.h"
#include "ocr/recognition.h"
#include "ocr/text_tables.h"
#include "ocr_test_support.h"
#include "vectors/vectors_file.h"

namespace {

// A one-pixel line from (x0, y0) to (x1, y1), 8-connected, as thinning leaves one.
void Stroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // The longer extent sets the number of steps, so neighbouring pixels differ by at most 1 in x
  // and y. Both ends are drawn: (10, 10) to (90, 50) takes 80 steps and gives 81 pixels.
  const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int32_t i = 0; i <= n; ++i) {
    // A stroke of one point has n = 0, and the test avoids dividing by it.
    const double t = n ? double(i) / n : 0.0;
    raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow,
                      int32_t(std::lround(x0 + (x1 - x0) * t)), int32_t(std::lround(y0 + (y1 - y0) * t)));
  }
}

bool Black(int32_t x, int32_t y) { return raster::PixelIsBlack(raster::gRasterImage, x, y); }

// The skeleton of an "E", 9 x 14, top-left at (x, y).
void LetterE(int32_t x, int32_t y) {
  // The arms start at x + 1, beside the stem, so no pixel is drawn twice.
  Stroke(x, y, x, y + 13);
  Stroke(x + 1, y, x + 8, y);
  Stroke(x + 1, y + 7, x + 6, y + 7);
  Stroke(x + 1, y + 13, x + 8, y + 13);
}

class RemoveLongStraightsTest : public testsupport::ScriptedTest {};

struct SpurCase {
  const char* why;
  void (*draw)();
  int32_t fewest, most;  // pixels expected to go
};

const SpurCase kSpurCases[] = {
    {"a letter touching nothing is left as it is", [] { LetterE(20, 20); }, 0, 0},
    {"a long free line goes (it is no character)", [] { Stroke(10, 10, 90, 50); }, 81, 81},
    {"a bent line whose straight pieces fit the limits stays", [] {
       // The pieces are 21, 20 and 21 pixels long, each under the limit of 24, though the line as
       // a whole spans 43 columns.
       Stroke(10, 10, 30, 10); Stroke(31, 11, 31, 30); Stroke(32, 31, 52, 31);
     }, 0, 0},
    {"a run within the limits stays (a T)", [] { Stroke(20, 20, 40, 20); Stroke(30, 21, 30, 40); }, 0, 0},
    {"a closed frame has no free end", [] {
       Stroke(10, 10, 90, 10); Stroke(90, 11, 90, 60); Stroke(89, 60, 10, 60); Stroke(10, 59, 10, 11);
     }, 0, 0},
    {"a long leader from the end of a letter's arm goes, most of the arm stays", [] {
       LetterE(20, 20);
       // The removal may also take up to three pixels of the arm, hence 51 to 54.
       Stroke(29, 21, 79, 61);  // 51 pixels from beside the top arm's end, right and down
     }, 51, 54},
    {"a line running into a letter's stem goes up to the junction", [] {
       LetterE(20, 20);
       // Columns 21 to 70 are 50 pixels, so the exact count also shows that the stem at x = 20
       // keeps its pixel.
       Stroke(21, 24, 70, 24);
     }, 50, 50},
};

TEST_F(RemoveLongStraightsTest, OnlySpursLargerThanTheLimitsGo) {
  for (const auto& c : kSpurCases) {
    SCOPED_TRACE(c.why);
    ocrtest::BlankImage(120, 80);
    c.draw();
    const int32_t before = ocrtest::BlackCount();
    const int64_t removed = ocr::RemoveLongStraights(raster::gRasterImage, raster::gWorkWindow, 24, 24);
    EXPECT_GE(removed, c.fewest);
    EXPECT_LE(removed, c.most);
    // Ties the returned count to the raster, so a wrong count cannot pass by falling inside the
    // range.
    EXPECT_EQ(ocrtest::BlackCount(), before - removed);
  }
}

TEST_F(RemoveLongStraightsTest, TheLetterALeaderTouchedIsFoundOnItsOwn) {
  ocrtest::BlankImage(120, 80);
  LetterE(20, 20);
  Stroke(29, 21, 79, 61);
  ocr::RemoveLongStraights(raster::gRasterImage, raster::gWorkWindow, 24, 24);
  EXPECT_FALSE(Black(40, 30));
  EXPECT_FALSE(Black(79, 61));
  // The arm ends at x = 28. Its last three pixels are left unchecked, as they may go with the
  // leader.
  for (int32_t x = 20; x <= 25; ++x) EXPECT_TRUE(Black(x, 20)) << "the top arm at x = " << x;
  // The window is the 120 x 80 image without its outermost pixels.
  ASSERT_EQ(ocr::IdentifyObjects(1, 1, 118, 78, 24, 24), 1);
  const ocr::CharBox b = ocr::Chars()[0].Box;
  EXPECT_EQ(b.XMin, 20);
  EXPECT_EQ(b.YMin, 20);
  EXPECT_EQ(b.XMax, 28) << "the lower arm still reaches x = 28";
  EXPECT_EQ(b.YMax, 33);
}

class LeaderRecognitionTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    // The first network outscores the second by far, so a letter that is found reads as E. The
    // test then depends on finding the letters, not on trained weights.
    ocr::gNetworks[0] = ocrtest::FixedNet("E", {0.9f});
    ocr::gNetworks[1] = ocrtest::FixedNet("B", {0.01f});
    ocr::gOcrSettings.StandardNetsLoaded = 1;
    ocr::gOcrSettings.MaxCharWidth = ocr::gOcrSettings.MaxCharHeight = 24;
  }
};

TEST_F(LeaderRecognitionTest, ALetterTouchedByALeaderIsReadAndTheRasterKept) {
  ocrtest::BlankImage(160, 100);
  LetterE(20, 20);
  LetterE(32, 20);
  Stroke(41, 21, 101, 71);
  const auto before = raster::gRasterImage.Bits;
  EXPECT_EQ(ocr::RecogniseText(), 0);
  EXPECT_EQ(raster::gRasterImage.Bits, before) << "the leader is back on the raster";
  // This is the last index, counted from 0, so 1 means two letters. The string index of 0 below
  // means one string.
  ASSERT_EQ(ocr::gCharTable.LastCharIndex, 1) << "both letters, the touched one too";
  // The second E covers columns 32 to 40 and the leader runs on to 101, so a box ending by 42 has
  // shed it.
  EXPECT_LE(ocr::Chars()[1].Box.XMax, 42);
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 0);
  std::string text;
  const auto& s = ocr::Strings()[0];
  ASSERT_TRUE(ocr::ReadTempText(s.TextOffset, s.TextLength, text));
  EXPECT_EQ(text, "EE");
}

}  // namespace

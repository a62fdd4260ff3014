/*
 * Loads small pictures into the global raster image, rotates or scales them, and compares the
 * black pixels with sets worked out by hand or made by pamflip. A transform first writes the black
 * runs to the paths work file, then allocates the new image, and paints the runs into it last.
 * Failures injected into the first two phases must therefore leave the old picture whole, which a
 * snapshot taken before the call proves. The later tests cover the commands and dialogs, which
 * pass angle and factors through gRotateScaleState. The fixture resets that state and the paths
 * file before each test.
 */
#include "raster/rotate_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "picture.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// Goes through PixelIsBlack over the full image, so the result depends neither on stride and
// padding nor on the work window. Two pictures of different layout can be compared by coordinates
// alone.
PixelSet BlackPixels() {
  const auto& img = raster::gRasterImage;
  PixelSet out;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x)
      if (raster::PixelIsBlack(img, x, y)) out.insert({x, y});
  return out;
}

// Keeps the order in which the texts were shown, so a test can check the order of the phases.
// Texts pile up until the transcript is cleared.
std::vector<std::string> StatusTexts() {
  std::vector<std::string> out;
  for (const auto& e : platform::script::EventsOf(EventKind::Status)) out.push_back(e.text);
  return out;
}

// A picture with no symmetry: odd sizes, rows not whole bytes, ink on
// every edge.
void LoadAsymmetric() {
  // 37 pixels end five bits into their fifth byte, so a half turn has to shift bits and cannot
  // just reverse bytes.
  testpicture::LoadBlank(37, 23);
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x)
      if ((x * 7 + y * 13) % 11 < 3 || x == 0 || y == 22 || (y == 0 && x < 5))
        testpicture::SetBlack(x, y);
}

class TransformTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    raster::ResetPathsWorkFile();
    raster::ResetRotateScaleState();
  }
  void TearDown() override {
    // Closed before the base class tears down, the reverse of the order in SetUp.
    raster::ClosePathsWorkFile();
    ScriptedTest::TearDown();
  }
  // The picture and everything about it that a failed transform must keep.
  struct Snapshot {
    // The raw bytes are compared as well as the sizes, so a change in the padding also shows. The
    // changed flag is included because a failed transform must not mark the picture as edited.
    int32_t width, height, stride;
    std::vector<uint8_t> bits;
    bool changed;
    bool operator==(const Snapshot&) const = default;
  };
  // The bits are copied into the snapshot's own vector, so it stays as it was when the global
  // image is changed or replaced.
  static Snapshot Take() {
    const auto& img = raster::gRasterImage;
    return {img.Width, img.Height, img.Stride, img.Bits, img.RasterChanged};
  }
};

TEST_F(TransformTest, QuarterTurnMovesEveryPixelAndKeepsTheOuterRowAndColumn) {
  testpicture::LoadBlank(100, 40);
  testpicture::SetBlack(10, 5);
  testpicture::SetBlack(0, 39);  // old bottom-left corner
  testpicture::SetBlack(99, 0);  // old top-right corner
  raster::gWorkWindow = {20, 10, 30, 20};  // the whole picture turns all the same
  ASSERT_EQ(raster::RotateImage(90.0), raster::kTransformOk);
  const auto& img = raster::gRasterImage;
  EXPECT_EQ(img.Width, 40);
  EXPECT_EQ(img.Height, 100);
  EXPECT_EQ(img.Stride, 8);
  EXPECT_EQ(img.FileRowBytes, 5);
  // A clockwise turn takes (x, y) to (39 - y, x), 39 being the last old row. So (10, 5) goes to
  // (34, 10), and the two old corners land on (0, 0) and (39, 99), in the outer row and column
  // that other angles leave unpainted.
  EXPECT_EQ(BlackPixels(), (PixelSet{{34, 10}, {0, 0}, {39, 99}}));
  // The window set above belonged to the old shape; after the turn it ends at the last pixel of
  // the new 40 x 100 image.
  EXPECT_EQ(raster::gWorkWindow.Right, 39);
  EXPECT_EQ(raster::gWorkWindow.Bottom, 99);
  EXPECT_TRUE(img.RasterChanged);
}

// netpbm's pamflip is an independent rotation; ours must match it pixel
// for pixel on a picture with ink on all four edges.
std::string WritePbm(const std::string& path) {
  // Binary PBM stores a set bit for black, the opposite of the image in memory, and pads rows to
  // bytes instead of words. The rows are therefore rebuilt pixel by pixel: for 37 pixels, 5 bytes
  // a row against a stride of 8.
  const auto& img = raster::gRasterImage;
  std::string data = "P4\n" + std::to_string(img.Width) + " " + std::to_string(img.Height) + "\n";
  const int32_t rowBytes = (img.Width + 7) / 8;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t b = 0; b < rowBytes; ++b) {
      uint8_t v = 0;
      // The second condition stops at the image width, which leaves the unused low bits of the
      // last byte at 0.
      for (int32_t i = 0; i < 8 && b * 8 + i < img.Width; ++i)
        if (raster::PixelIsBlack(img, b * 8 + i, y)) v |= uint8_t(0x80 >> i);
      data += char(v);
    }
  testsupport::WriteFileBytes(path, data);
  return path;
}

// Returns false for another format or for too few pixel bytes. Pixels are added to the set without
// clearing it, so the caller passes an empty one.
bool ReadPbm(const std::string& bytes, int32_t& w, int32_t& h, PixelSet& black) {
  std::size_t at = 0;
  // Skips white space and comment lines, then reads up to the next white space and leaves the
  // position on it.
  auto token = [&]() {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    std::string t;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) t += bytes[at++];
    return t;
  };
  if (token() != "P4") return false;
  w = std::stoi(token());
  h = std::stoi(token());
  // Exactly one white space byte separates the height from the pixels. Skipping more would swallow
  // pixel bytes that happen to equal a blank or a line end.
  ++at;
  const int32_t rowBytes = (w + 7) / 8;
  // Checked before the loop, which indexes the bytes without a test of its own.
  if (bytes.size() < at + std::size_t(rowBytes) * std::size_t(h)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (uint8_t(bytes[at + std::size_t(y) * rowBytes + std::size_t(x / 8)]) & (0x80 >> (x % 8)))
        black.insert({x, y});
  return true;
}

TEST_F(TransformTest, QuarterTurnsMatchPamflip) {
  // Without the tool there is nothing to compare with, so the test is skipped and does not fail.
  if (std::system("pamflip -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm not installed";
  struct Turn {
    double degrees;
    const char* flip;
  };
  // The last three angles check the reduction to one turn: -90 equals 270, 450 equals 90, and 360
  // must give back the picture with its outer row and column intact.
  const Turn turns[] = {{90, "-cw"}, {180, "-r180"}, {270, "-ccw"},
                        {-90, "-ccw"}, {450, "-cw"}, {360, "-null"}};
  const std::string dir = testsupport::ScratchDir();
  for (const auto& t : turns) {
    SCOPED_TRACE(t.degrees);
    // Loaded afresh for each turn, since the previous one replaced the global image. The input
    // file must also be written before RotateImage is called below.
    LoadAsymmetric();
    const std::string in = WritePbm(dir + "/in.pbm"), out = dir + "/out.pbm";
    ASSERT_EQ(std::system(("pamflip " + std::string(t.flip) + " " + in + " > " + out).c_str()), 0);
    int32_t w = 0, h = 0;
    PixelSet expected;
    ASSERT_TRUE(ReadPbm(testsupport::ReadFileBytes(out), w, h, expected));
    ASSERT_EQ(raster::RotateImage(t.degrees), raster::kTransformOk);
    EXPECT_EQ(raster::gRasterImage.Width, w);
    EXPECT_EQ(raster::gRasterImage.Height, h);
    EXPECT_EQ(BlackPixels(), expected);
  }
}

// Other angles: about the image centres, each run sampled every half pixel
// (so two source pixels paint three target pixels here), column 0 and row
// 0 never painted. Expected pixels worked out by hand from the rule.
TEST_F(TransformTest, ThirtyDegreesSamplesRunsAtHalfPixelSteps) {
  testpicture::LoadBlank(100, 40);
  testpicture::SetBlack(50, 20);
  testpicture::SetBlack(51, 20);
  testpicture::SetBlack(90, 3);
  testpicture::SetBlack(0, 39);  // lands in column 0
  ASSERT_EQ(raster::RotateImage(30.0), raster::kTransformOk);
  // Each new side is the sum of two rounded projections: 100 cos 30 = 86.6 and 40 sin 30 = 20 give
  // 87 + 20 = 107, while 50 and 34.6 give 50 + 35 = 85 for the height.
  EXPECT_EQ(raster::gRasterImage.Width, 107);
  EXPECT_EQ(raster::gRasterImage.Height, 85);
  EXPECT_EQ(BlackPixels(), (PixelSet{{53, 43}, {53, 44}, {54, 44}, {96, 49}}));
  // This order matters for failures: memory for the new image is asked for after the paths file is
  // built and before anything is painted.
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"Building Paths Work File ..  ", "Allocating Image Memory ..  ",
                                      "Rotating Raster Image ..  ", "Completed ..  "}));
}

TEST_F(TransformTest, AllWhiteImageIsLeftAsItIs) {
  for (bool rotate : {true, false}) {
    SCOPED_TRACE(rotate ? "rotate" : "scale");
    // Cleared so that the last status text below comes from this pass and not from the one before.
    platform::script::ClearTranscript();
    testpicture::LoadBlank(30, 20);
    const Snapshot before = Take();
    EXPECT_EQ(rotate ? raster::RotateImage(45.0) : raster::ScaleImage(2.0f, 2.0f),
              raster::kTransformOk);
    // With no black run there is nothing to paint, so even the factor 2 leaves the size at 30 x 20
    // and the picture unmarked.
    EXPECT_TRUE(Take() == before);
    EXPECT_EQ(StatusTexts().back(), "Completed ..  ");
  }
}

TEST_F(TransformTest, FailedAllocationKeepsThePicture) {
  struct Case {
    const char* why;
    // Counts allocations from the moment the failure is armed: the first is the row buffer for the
    // paths file, the second the new image.
    int failingCall;
    int result;
  };
  const Case cases[] = {
      {"no row buffer", 1, raster::kTransformPathsFile},
      {"no image memory", 2, raster::kTransformNoMemory},
  };
  for (const auto& c : cases) {
    for (bool rotate : {true, false}) {
      SCOPED_TRACE(std::string(c.why) + (rotate ? ", rotate" : ", scale"));
      LoadAsymmetric();
      const Snapshot before = Take();
      // Armed after loading and after the snapshot, so that their allocations are not the ones
      // counted. Passing 0 afterwards switches it off before the next picture is loaded.
      common::FailAllocationAfter(c.failingCall);
      EXPECT_EQ(rotate ? raster::RotateImage(12.5) : raster::ScaleImage(1.5f, 0.5f), c.result);
      common::FailAllocationAfter(0);
      EXPECT_TRUE(Take() == before);
    }
  }
}

TEST_F(TransformTest, RotateCommandShowsItsEmptyErrorBoxAfterAFailure) {
  LoadAsymmetric();
  const Snapshot before = Take();
  common::FailAllocationAfter(2);
  EXPECT_EQ(raster::RotateByDegreesCommand(90.0), raster::kTransformNoMemory);
  EXPECT_TRUE(Take() == before);
  // The failed allocation itself shows no message; this single box, a title with no text, comes
  // from the command.
  EXPECT_EQ(testsupport::Messages(), (std::vector<std::string>{"Raster File Error|"}));
}

TEST_F(TransformTest, DiskFullOnThePathsFileEndsWithItsMessageAndKeepsThePicture) {
  LoadAsymmetric();
  const Snapshot before = Take();
  common::FailWriteAfter(3);
  EXPECT_EQ(raster::RotateByDegreesCommand(90.0), raster::kTransformPathsFile);
  EXPECT_TRUE(Take() == before);
  // The message shows the path in lower case, so the expected text is built the same way.
  const std::string file = common::Lower(raster::gPathsWorkFile.Path);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "Paths Work File Error|" + file + " \nPaths Work File write error\nCheck disk space",
                "Raster File Error|"}));

  platform::script::ClearTranscript();
  // ScaleImage is called directly here, so only the paths file's own message appears. The command
  // above added its empty box as a second one.
  common::FailWriteAfter(1);
  EXPECT_EQ(raster::ScaleImage(2.0f, 2.0f), raster::kTransformPathsFile);
  EXPECT_TRUE(Take() == before);
  EXPECT_EQ(testsupport::Messages().size(), 1u);
  // The paths file is usable again for the next operation.
  EXPECT_EQ(raster::ScaleImage(2.0f, 2.0f), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 74);
}

TEST_F(TransformTest, PicturesNotOpenOrArgumentsUnusable) {
  EXPECT_EQ(raster::RotateImage(10.0), raster::kTransformNoRaster);
  EXPECT_EQ(raster::ScaleImage(2.0f, 2.0f), raster::kTransformNoRaster);
  // The blank before the line break stands where the name of an open file would be.
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>(2, "Raster File Error| \nRaster File has not been opened")));
  LoadAsymmetric();
  const Snapshot before = Take();
  // NaN compares false with everything, so a test for factors at or below 0 would not catch it; it
  // needs its own check, as infinity does.
  EXPECT_EQ(raster::RotateImage(std::nan("")), raster::kTransformBadArgument);
  EXPECT_EQ(raster::RotateImage(INFINITY), raster::kTransformBadArgument);
  EXPECT_EQ(raster::ScaleImage(0.0f, 1.0f), raster::kTransformBadArgument);
  EXPECT_EQ(raster::ScaleImage(1.0f, -2.0f), raster::kTransformBadArgument);
  EXPECT_EQ(raster::ScaleImage(std::nanf(""), 1.0f), raster::kTransformBadArgument);
  EXPECT_TRUE(Take() == before);
}

TEST_F(TransformTest, TransformDropsTheUndoCopyOfTheOldPicture) {
  LoadAsymmetric();
  // A made-up copy is enough, since its contents are never restored. A real one is tied to the row
  // layout of the old image and would be put back in the wrong place once the size has changed.
  raster::gRasterBuffers.UndoCopy.assign(40, 0);
  platform::EnableMenuItem(280, true);
  ASSERT_EQ(raster::ScaleImage(0.5f, 0.5f), raster::kTransformOk);
  EXPECT_TRUE(raster::gRasterBuffers.UndoCopy.empty());
  EXPECT_FALSE(platform::MenuItemEnabled(280));
  EXPECT_TRUE(raster::gRasterImage.RasterChanged);
}

TEST_F(TransformTest, ScalingMakesEachPixelABlockAndNeverPaintsColumnOrRowZero) {
  testpicture::LoadBlank(1000, 4);
  for (int32_t x = 10; x <= 13; ++x) testpicture::SetBlack(x, 2);
  ASSERT_EQ(raster::ScaleImage(0.5f, 0.5f), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 500);
  EXPECT_EQ(raster::gRasterImage.Height, 2);
  // Columns 10 to 13 halve to 5 and 6, and row 2 to row 1.
  EXPECT_EQ(BlackPixels(), (PixelSet{{5, 1}, {6, 1}}));

  testpicture::LoadBlank(5, 4);
  testpicture::SetBlack(0, 0);
  testpicture::SetBlack(3, 2);
  ASSERT_EQ(raster::ScaleImage(2.0f, 2.0f), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 10);
  EXPECT_EQ(raster::gRasterImage.Height, 8);
  // At factor 2 the pixel (3, 2) covers columns 6 to 7 and rows 4 to 5. The pixel (0, 0) would
  // cover 0 to 1 both ways, but column 0 and row 0 stay white, which leaves (1, 1).
  EXPECT_EQ(BlackPixels(), (PixelSet{{1, 1}, {6, 4}, {7, 4}, {6, 5}, {7, 5}}));
  EXPECT_EQ(StatusTexts().at(2), "Scaling Raster Image ..  ");
}

TEST_F(TransformTest, ScaleAboveTheExtentLimitIsRefusedWithItsMessage) {
  struct Case {
    const char* why;
    // The largest size allowed is one less than the limit: with 65536, a width of 21845 * 3 =
    // 65535 still fits, and 21846 * 3 = 65538 does not.
    int32_t width, height, limit;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"3 x 12000 fits the 65536 limit", 12000, 2, 65536, raster::kTransformOk, nullptr},
      {"3 x 12000 is above the 32768 limit", 12000, 2, 32768, raster::kTransformNoMemory,
       "Raster Image Width Limit|New Raster Image width too large\nNew Width = 36000\n"
       "Limit is 32767\n"},
      {"the height is checked after the width", 2, 12000, 32768, raster::kTransformNoMemory,
       "Raster Image Height Limit|New Raster Image height too large\nNew Height = 36000\n"
       "Limit is 32767\n"},
      {"65535 is the largest size on this host", 21845, 1, 65536, raster::kTransformOk, nullptr},
      {"65538 is above it", 21846, 1, 65536, raster::kTransformNoMemory,
       "Raster Image Width Limit|New Raster Image width too large\nNew Width = 65538\n"
       "Limit is 65535\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    platform::script::ClearTranscript();
    testpicture::LoadBlank(c.width, c.height);
    // One black pixel is needed, because an all-white image is left at its old size and the width
    // check below would fail.
    testpicture::SetBlack(c.width - 1, c.height - 1);
    raster::gDrawingExtentLimit = c.limit;
    const Snapshot before = Take();
    EXPECT_EQ(raster::ScaleImage(3.0f, 3.0f), c.result);
    if (c.message == nullptr) {
      EXPECT_EQ(raster::gRasterImage.Width, c.width * 3);
      EXPECT_TRUE(testsupport::Messages().empty());
    } else {
      EXPECT_TRUE(Take() == before);
      EXPECT_EQ(testsupport::Messages(), (std::vector<std::string>{c.message}));
    }
  }
}

struct AngleCase {
  const char* why;
  double x1, y1, x2, y2, degrees;
};
// The result is the turn that brings the line onto the nearer axis, clockwise when positive. A
// rise of 5 over 100 gives atan(0.05) = 2.8624 degrees, and 2 across over 100 down gives
// atan(0.02) = 1.1458. Swapping the ends changes nothing, and the result stays within -45 to 45.
constexpr AngleCase kAngleCases[] = {
    {"a line rising to the right, nearly horizontal", 0, 10, 100, 5, 2.8624},
    {"a line nearly vertical, drawn downwards", 10, 0, 12, 100, 1.1458},
    {"the same line drawn upwards", 12, 100, 10, 0, 1.1458},
    {"leaning the other way", 10, 100, 12, 0, -1.1458},
    {"horizontal, drawn left to right", 0, 5, 100, 5, 0},
    {"horizontal, drawn right to left (no upside-down turn)", 100, 5, 0, 5, 0},
    {"vertical", 10, 0, 10, 100, 0},
    {"a point", 7, 7, 7, 7, 0},
    {"exactly 45 degrees stays at the edge of the range", 0, 0, 100, 100, 45},
    {"and the other diagonal", 0, 100, 100, 0, -45},
};

TEST(ReferenceLineAngle, TurnsTheLineToTheNearerAxis) {
  for (const auto& c : kAngleCases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(raster::ReferenceLineAngle(c.x1, c.y1, c.x2, c.y2), c.degrees, 5e-4);
  }
}

TEST_F(TransformTest, CommandsStoreTheirValuesAndResetTheVectorsOnlyWithoutADrawing) {
  testpicture::LoadBlank(100, 40);
  testpicture::SetBlack(10, 5);
  // The command still does its work on the vectors file although no turn is made; the record
  // appended below goes into the file created here.
  EXPECT_EQ(raster::RotateByDegreesCommand(0.0), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 100) << "a turn by 0 is never made";
  EXPECT_NE(vectors::gVectorsWorkFile.Stream, nullptr) << "the work file was re-created";

  vectors::AppendRecord(vectors::kLine, 1, 2, 3, 4, 1);
  // From here on a drawing counts as open, so the three commands that follow must leave its single
  // record alone.
  vectors::gVectorsWorkFile.VectorsOpen = true;
  EXPECT_EQ(raster::RotateByLineCommand(0, 10, 100, 5), raster::kTransformOk);
  EXPECT_NEAR(raster::gRotateScaleState.RotateDegrees, 2.8624, 5e-4);
  EXPECT_EQ(raster::gRasterImage.Width, 102);  // round(99.88) + round(1.998)
  EXPECT_EQ(raster::ScaleCommand(1.0f, 1.0f), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 102) << "factors of 1 do nothing";
  EXPECT_EQ(raster::ScaleCommand(2.0f, 1.0f), raster::kTransformOk);
  EXPECT_EQ(raster::gRasterImage.Width, 204);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 1) << "an open drawing keeps its vectors";
  EXPECT_EQ(raster::gRotateScaleState.ScaleX, 2.0f);
}

struct NumberCase {
  const char* why;
  const char* text;
  double value;
};
// The cut to six characters comes before the parsing, so it can shorten a number. The words inf
// and nan need a case each because the C library's strtod would accept them as values.
constexpr NumberCase kNumberCases[] = {
    {"a decimal", "12.5", 12.5},
    {"only six characters are read", "12.345678", 12.345},
    {"a sign and blanks", " -3.25", -3.25},
    {"the blanks count among the six", "    -3.25", -3},
    {"an exponent", "1e2", 100},
    {"a leading point", ".5", 0.5},
    {"trailing text ends the number", "30deg", 30},
    {"no number", "abc", 0},
    {"words are no numbers", "inf", 0},
    {"nor is nan", "nan", 0},
    {"empty", "", 0},
};

TEST(DialogNumbers, ReadTheFirstSixCharactersAsADecimal) {
  for (const auto& c : kNumberCases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(raster::ReadDialogNumber(c.text), c.value);
  }
}

TEST_F(TransformTest, RotateAndScaleDialogRules) {
  raster::RotateDialogState r = raster::OpenRotateDialog();
  EXPECT_EQ(r.Field, "90.00");
  // The typed text is kept in the dialog's state until OK stores it as the angle.
  raster::RotateFieldChanged(r, "12.345678");
  raster::RotateDialogOk(r);
  EXPECT_DOUBLE_EQ(raster::gRotateScaleState.RotateDegrees, 12.345);
  // The field shows two rounded decimals, while the stored angle keeps all three.
  EXPECT_EQ(raster::OpenRotateDialog().Field, "12.35");
  raster::RotateDialogCancel();
  // An angle of 0 is one that the rotate command never carries out.
  EXPECT_EQ(raster::gRotateScaleState.RotateDegrees, 0.0);

  raster::ScaleDialogState s = raster::OpenScaleDialog();
  EXPECT_EQ(s.FieldX, "1.000");
  // Unlike the rotate dialog, each change goes straight into the shared factors without an OK. The
  // flag picks the field: false for X, true for Y.
  raster::ScaleFieldChanged(s, false, "0.5");
  raster::ScaleFieldChanged(s, true, "-2");
  EXPECT_EQ(raster::gRotateScaleState.ScaleX, 0.5f);
  EXPECT_EQ(raster::gRotateScaleState.ScaleY, 1.0f) << "not above 0 becomes 1";
  raster::ScaleFieldChanged(s, true, "0");
  EXPECT_EQ(raster::gRotateScaleState.ScaleY, 1.0f);
  EXPECT_EQ(raster::OpenScaleDialog().FieldX, "0.500");
  raster::ScaleDialogCancel();
  // Cancel puts both factors back to 1, at which the scale command does nothing, and so drops the
  // 0.5 already stored.
  EXPECT_EQ(raster::gRotateScaleState.ScaleX, 1.0f);
  EXPECT_EQ(raster::gRotateScaleState.ScaleY, 1.0f);
}

}  // namespace

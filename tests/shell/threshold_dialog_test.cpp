// The threshold question of the desktop program: opening a grey or colour
// scan asks it with the file's facts; the answer decides the binarisation;
// Cancel opens nothing; 1-bit files, batch runs and the command line never
// ask. The dialog's OK rule is tested without a window.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/script.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "shell/file_commands.h"
#include "shell_fixture.h"
#include "support/scripted_test.h"

namespace {

using raster::ThresholdDialogState;
using raster::ThresholdMethod;

// Checks how a threshold answer travels from the dialog into the loaded raster. A scripted
// THRESHOLD handler receives the dialog's state, may edit it, and returns true for OK or false for
// Cancel; the tests then read the global image and raster::gBinarise to see what the answer did. A
// separate table calls ThresholdDialogOk directly and puts gBinarise back itself, because that
// choice is global.
class ThresholdQuestion : public shelltest::ShellTest {
 protected:
  std::string dir_ = testsupport::ScratchDir();
  // A 4 x 1 grey PGM: 0, 100, 150, 255.
  std::string Grey() {
    const std::string path = dir_ + "/Ramp.pgm";
    // Appending the samples as single chars keeps the zero byte; written inside the literal, it
    // would end the string there.
    testsupport::WriteFileBytes(path, std::string("P5\n4 1\n255\n") + char(0) + char(100) +
                                          char(150) + char(255));
    return path;
  }
  // Reads row 0 of the global image, one digit per pixel with 1 for black, so a whole row compares
  // as a string.
  static std::string Ink() {
    std::string s;
    const auto& img = raster::gRasterImage;
    for (int32_t x = 0; x < img.Width; ++x) s += raster::PixelIsBlack(img, x, 0) ? '1' : '0';
    return s;
  }
};

TEST_F(ThresholdQuestion, OpeningAGreyScanAsksAndTheAnswerDecides) {
  ThresholdDialogState seen;
  platform::script::QueueDialogAs<ThresholdDialogState>("THRESHOLD", [&seen](ThresholdDialogState& s) {
    // Copied before the edits below, so the later checks see what the dialog was offered and not
    // the answer.
    seen = s;
    s.Method = ThresholdMethod::Fixed;
    // The spaces are deliberate: " 120 " has to be stored as level 120.
    s.LevelText = " 120 ";
    return true;
  });
  ASSERT_EQ(shell::LoadRaster(Grey()), raster::kOk);
  EXPECT_EQ(seen.FileName, "Ramp.pgm");
  EXPECT_EQ(seen.Width, 4);
  EXPECT_EQ(seen.Height, 1);
  EXPECT_EQ(seen.Method, raster::kDefaultMethod) << "the dialog starts from the current choice";
  EXPECT_EQ(seen.LevelText, "127");
  EXPECT_EQ(Ink(), "1100") << "grey 100 is ink at level 120, 150 is paper";
  EXPECT_EQ(raster::gBinarise.Method, ThresholdMethod::Fixed) << "the choice is kept for later opens";
  EXPECT_EQ(raster::gBinarise.Level, 120);
  EXPECT_FALSE(raster::gBinarise.AskOnOpen) << "the question belongs to that one open";
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(ThresholdQuestion, CancelOpensNothingAndSaysNothing) {
  platform::script::QueueDialogAs<ThresholdDialogState>("THRESHOLD",
                                                         [](ThresholdDialogState&) { return false; });
  EXPECT_NE(shell::LoadRaster(Grey()), raster::kOk);
  EXPECT_FALSE(raster::gRasterImage.RasterOpen);
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_EQ(raster::gBinarise.Method, raster::kDefaultMethod);
}

TEST_F(ThresholdQuestion, BilevelFilesAndBatchAndCommandLineLoadsNeverAsk) {
  // Any THRESHOLD dialog here is unexpected, and the fixture fails on it.
  const std::string pbm = dir_ + "/bits.pbm";
  testsupport::WriteFileBytes(pbm, "P1\n4 1\n1 0 1 0\n");
  ASSERT_EQ(shell::LoadRaster(pbm), raster::kOk);
  EXPECT_EQ(Ink(), "1010");
  // This calls raster::LoadRaster, not the shell's function of the same name, so even a grey file
  // loads without a question.
  ASSERT_EQ(raster::LoadRaster(Grey()), raster::kOk) << "the route of batch tasks and drawmill-cli";
  EXPECT_EQ(platform::script::UnexpectedCount(), 0);
}

TEST(ThresholdDialogOk, TakesOnlyWholeLevelsForTheFixedMethod) {
  struct Case {
    const char* why;
    ThresholdMethod method;
    const char* level;
    bool ok;
    int32_t stored;  // gBinarise.Level afterwards
  };
  const Case cases[] = {
      {"a level", ThresholdMethod::Fixed, "200", true, 200},
      {"spaces around it", ThresholdMethod::Fixed, "  7 ", true, 7},
      {"above 255", ThresholdMethod::Fixed, "256", false, raster::kDefaultLevel},
      {"not a number", ThresholdMethod::Fixed, "dark", false, raster::kDefaultLevel},
      {"empty", ThresholdMethod::Fixed, "", false, raster::kDefaultLevel},
      {"the level does not matter for Otsu", ThresholdMethod::Otsu, "dark", true,
       raster::kDefaultLevel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Starting from the defaults shows that a refused case stores nothing, with no value left over
    // from the case before.
    raster::gBinarise = raster::BinariseChoice{};
    ThresholdDialogState s;
    s.Method = c.method;
    s.LevelText = c.level;
    EXPECT_EQ(raster::ThresholdDialogOk(s), c.ok);
    EXPECT_EQ(s.Error.empty(), c.ok);
    // For "256" the state says Fixed, yet the stored method must stay the default: a refusal may
    // not store half of the answer.
    EXPECT_EQ(raster::gBinarise.Method, c.ok ? c.method : raster::kDefaultMethod);
    EXPECT_EQ(raster::gBinarise.Level, c.stored);
  }
  // The global outlives this test, and a plain TEST has no fixture to restore it.
  raster::gBinarise = raster::BinariseChoice{};
}

}  // namespace

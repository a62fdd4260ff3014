/*
 * Runs whole conversion commands on small images and checks what they leave behind: return code,
 * messages, status lines, menu state, settings and the vectors file. Commands take no arguments;
 * raster, settings, presets and run state are globals that a test fills in before the call and
 * reads again after it. Tests that look at vector records also reset the vectors file and mark it
 * open before the run.
 */
#include "vectorise/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/files.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;

class ConversionRunTest : public testsupport::ScriptedTest {
 protected:
  // A white image of the given size, loaded and in view.
  void LoadBlank(int32_t w, int32_t h) {
    auto& img = raster::gRasterImage;
    img.Width = w;
    img.Height = h;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    // The memory failure message shows this name in lower case, as `blank.bmp`.
    img.RasterFileName = "Blank.BMP";
    raster::ResetWorkWindow();
  }
  std::vector<std::string> StatusLines() {
    std::vector<std::string> out;
    for (const auto& e : platform::script::EventsOf(EventKind::Status)) out.push_back(e.text);
    return out;
  }
};

TEST_F(ConversionRunTest, WithoutRasterShowsMessageAndRestoresSettings) {
  settings::gVectorSettings.OcrOn = 0;
  EXPECT_EQ(vectorise::RunAllCommand(), vectorise::kNoRaster);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0], "Raster File Error| \nRaster File has not been opened");
  EXPECT_EQ(settings::gVectorSettings.OcrOn, 0) << "the run's OCR flag is put back";
}

TEST_F(ConversionRunTest, BlankImageCompletesAndLeavesTheRasterAsItWas) {
  LoadBlank(64, 40);
  // One black pixel makes the later comparison tell an unchanged raster from one wiped to white.
  raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 3, 3);
  auto before = raster::gRasterImage.Bits;
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  ASSERT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
  EXPECT_EQ(raster::gRasterImage.Bits, before);
  EXPECT_EQ(StatusLines().back(), "Completed  ..  ");
  // Zero is a valid time, as a run this short can take less than a second.
  EXPECT_GE(vectorise::gRunState.RunSeconds, 0);
  EXPECT_TRUE(raster::gRasterBuffers.UndoCopy.empty()) << "the raster undo copy is gone after a run";
  EXPECT_TRUE(platform::MenuItemEnabled(vectorise::kUndoVectorisationCommand));
  EXPECT_FALSE(platform::MenuItemEnabled(280));
  EXPECT_EQ(platform::ToolbarButton(29), platform::ButtonState::Released);
}

TEST_F(ConversionRunTest, RasterLineWidthBelowOneIsRaisedAndStays) {
  LoadBlank(16, 16);
  // Unlike `OcrOn`, the corrected width is not put back: 0 becomes 1 and is still 1 after the run.
  settings::gVectorSettings.RasterLineWidth = 0;
  ASSERT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
  EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, 1);
}

// Presets and command for one run, and the settings expected after it when it starts with width 14
// and `OcrOn` 0. Width 1 takes both a preset and the OCR command; the outline preset with plain
// vectorisation keeps 14.
struct RouteFlagCase {
  const char* why;
  bool outline, scanline, ocrCommand;
  int32_t widthAfter;
  int32_t ocrOnAfter;
};

// The run puts `OcrOn` back; outline and scanline OCR runs leave the line
// width at 1 (14 during the run).
constexpr RouteFlagCase kRouteFlagCases[] = {
    {"architectural vectorisation keeps the width", false, false, false, 14, 0},
    {"architectural all-run keeps the width", false, false, true, 14, 0},
    {"outline OCR run leaves width 1", true, false, true, 1, 0},
    {"scanline OCR run leaves width 1", false, true, true, 1, 0},
    {"outline vectorisation only keeps the width", true, false, false, 14, 0},
};

TEST_F(ConversionRunTest, FlagsAroundTheRun) {
  for (const auto& c : kRouteFlagCases) {
    SCOPED_TRACE(c.why);
    // The rows share one test, so the state is reset for each; settings left by one run would
    // otherwise reach the next.
    testsupport::ResetProgram();
    LoadBlank(16, 16);
    settings::gPresets.OutlineType = c.outline;
    settings::gPresets.ScanLineType = c.scanline;
    settings::gVectorSettings.RasterLineWidth = 14;
    settings::gVectorSettings.OcrOn = 0;
    vectorise::gRunState.VectoriseFlag = 0;
    if (c.ocrCommand) EXPECT_EQ(vectorise::RunOcrCommand(), vectorise::kOk);
    else EXPECT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
    EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, c.widthAfter);
    EXPECT_EQ(settings::gVectorSettings.OcrOn, c.ocrOnAfter);
    EXPECT_EQ(vectorise::gRunState.VectoriseFlag, 0);
  }
}

TEST_F(ConversionRunTest, MemoryFailureShowsMessageAndCountsAsRun) {
  LoadBlank(16, 16);
  auto before = raster::gRasterImage.Bits;
  // Armed after `LoadBlank`, so the image itself is allocated normally and the failure falls
  // within the run. The command still returns `kOk`; the message is what reports the failure.
  common::FailAllocationAfter(1);
  EXPECT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0],
            "Raster File Error|blank.bmp \nUnable to allocate Image memory");
  EXPECT_EQ(raster::gRasterImage.Bits, before);
}

TEST_F(ConversionRunTest, UndoVectorisationCutsToTheMark) {
  LoadBlank(16, 16);
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 1, 1, 5, 5, 1);
  vectors::AppendRecord(vectors::kPoint, 2, 2, 2, 2, 1);
  ASSERT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
  // The mark counts records, not bytes: the two appended above, as the blank image adds none.
  EXPECT_EQ(vectorise::gRunState.VectorUndoMark, 2);
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 3, 3, 9, 9, 1);  // as if the run had traced it
  vectorise::UndoVectorisationCommand();
  // Flushed first, so that `stat` sees the file's final size.
  vectors::Flush();
  struct stat st;
  ASSERT_EQ(::stat(vectors::gVectorsWorkFile.Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2 * vectors::kRecordBytes);
  // The line appended after the run is gone, while the line and the point from before it remain.
  auto s = vectorise::CollectStatistics();
  EXPECT_EQ(s.Counts.Lines, 1);
  EXPECT_EQ(s.Counts.Points, 1);
  EXPECT_FALSE(platform::MenuItemEnabled(vectorise::kUndoVectorisationCommand));
}

TEST(FormatRunTime, HoursMinutesSeconds) {
  // 3725 is 1 x 3600 + 2 x 60 + 5; each field is padded to two digits.
  EXPECT_EQ(vectorise::FormatRunTime(3725), "01:02:05");
  EXPECT_EQ(vectorise::FormatRunTime(0), "00:00:00");
  EXPECT_EQ(vectorise::FormatRunTime(59), "00:00:59");
}

}  // namespace

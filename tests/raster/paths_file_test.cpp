/*
 * Checks how black runs inside the work window become fixed-size records in a work file and come
 * back from it. A test draws a small picture, adjusts the window or line width where it needs to,
 * then has the fixture open, build and read the file; other tests look at raw bytes, progress
 * events and the messages after a failure. Image, window, settings and work file are globals, so
 * order matters: loading a picture resets the window, and the file is opened before it is built.
 */
#include "raster/paths_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "picture.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"

namespace {

class PathsFileTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    // The work file is a global, so its state from an earlier test has to go before this one opens
    // it.
    raster::ResetPathsWorkFile();
  }
  void TearDown() override {
    raster::ClosePathsWorkFile();
    ScriptedTest::TearDown();
  }

  // Builds the file and reads it back as "row:start-end:class" items,
  // class S (32) or L (76).
  std::vector<std::string> Build(int32_t maxRun = 65535) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // Reading starts at the first record straight after the build, with no reopening.
    EXPECT_EQ(raster::OpenPathsWorkFile(), raster::kPathsOk);
    EXPECT_EQ(raster::BuildPathsWorkFile(maxRun), raster::kPathsOk);
    std::vector<std::string> out;
    raster::RunRecord r;
    while (raster::ReadRunRecord(r)) {
      EXPECT_EQ(r.RunTag, 32);
      EXPECT_EQ(r.RunSpare, -1);
      out.push_back(std::to_string(r.RunRow) + ":" + std::to_string(r.RunStart) + "-" +
                    std::to_string(r.RunEnd) + ":" + (r.RunClass == 76 ? "L" : "S"));
    }
    // Ties the writer's count to what was read, so a reader that stops early cannot pass.
    EXPECT_EQ(int64_t(out.size()), raster::gPathsWorkFile.RunCount);
    return out;
  }
};

// `left` and `right` are both inside the window. A run is long when its length exceeds `lineWidth`
// and dropped when it exceeds `maxRun`: with a maximum of 4, the five pixels 2 to 6 vanish and
// pixel 9 stays.
struct RowCase {
  const char* why;
  const char* row;  // a one-row picture
  int32_t left, right;
  int32_t lineWidth, maxRun;
  std::vector<std::string> records;
};

const RowCase kRowCases[] = {
    {"a row black from x1 to x2 gives two overlapping records", "##########", 0, 9, 14, 65535,
     {"0:0-8:S", "0:1-9:S"}},
    {"black from x1 + 3 to x2", "...#######", 0, 9, 14, 65535, {"0:3-8:S", "0:3-9:S"}},
    {"a single black pixel", "....#.....", 0, 9, 14, 65535, {"0:4-4:S"}},
    {"a single pixel is long when the line width is 0", "....#.....", 0, 9, 0, 65535,
     {"0:4-4:L"}},
    {"an all-white window gives no records", "..........", 0, 9, 14, 65535, {}},
    {"line width 3: a run of 3 is short, a run of 4 long", ".###.####.", 0, 9, 3, 65535,
     {"0:1-3:S", "0:5-8:L"}},
    {"the window's own edges cut the runs, pixels outside are none", "##########", 2, 7, 14,
     65535, {"0:2-6:S", "0:3-7:S"}},
    {"a run longer than the maximum is dropped", "..#####..#", 0, 9, 14, 4, {"0:9-9:S"}},
    {"white bytes are passed over and runs cross byte boundaries",
     "...............#####.......##.", 0, 29, 14, 65535, {"0:15-19:S", "0:27-28:S"}},
    {"a window one pixel wide", "..#..", 2, 2, 14, 65535, {"0:2-2:S"}},
};

TEST_F(PathsFileTest, RecordsEachRunOnceAndCutsAtTheLastColumnButOne) {
  for (const auto& c : kRowCases) {
    SCOPED_TRACE(c.why);
    testpicture::Load({c.row});
    // Set after Load, which resets the window to the whole image.
    raster::gWorkWindow.Left = c.left;
    raster::gWorkWindow.Right = c.right;
    settings::gVectorSettings.RasterLineWidth = c.lineWidth;
    EXPECT_EQ(Build(c.maxRun), c.records);
    // Integer division keeps the step at 1 or more: no records give 10 / 10 = 1, two give 12 / 10
    // = 1.
    EXPECT_EQ(raster::gPathsWorkFile.ReadProgressStep,
              (int64_t(c.records.size()) + 10) / 10);
  }
}

TEST_F(PathsFileTest, OnlyTheWindowsRowsAreWrittenAndPaddingBitsNeverCount) {
  testpicture::Load({"#.........", "..##......", ".........."});
  // Row 2: pixels 8 and 9 black, and every bit past the 10-pixel width 0,
  // as a negative image leaves them; those bits belong to no pixel.
  for (int32_t b = 1; b < raster::gRasterImage.Stride; ++b)
    raster::gRasterImage.Bits[std::size_t(raster::gRasterImage.Stride) * 2 + std::size_t(b)] = 0;
  // Leaves out row 0 and its black pixel. Records keep the image's row numbers, so the first one
  // says row 1, not 0.
  raster::gWorkWindow.Top = 1;
  EXPECT_EQ(Build(), (std::vector<std::string>{"1:2-3:S", "2:8-8:S", "2:8-9:S"}));
}

TEST_F(PathsFileTest, RecordsAreTenLittleEndianBytesWithUnsignedCoordinates) {
  testpicture::Load({"..........", "....###..."});
  settings::gVectorSettings.RasterLineWidth = 2;
  ASSERT_EQ(Build().size(), 1u);
  // Closed before its bytes are read by path, so that no record still buffered is missed. The run
  // of 3 exceeds the line width of 2, hence class 0x4C.
  raster::ClosePathsWorkFile();
  EXPECT_EQ(raster::gPathsWorkFile.Path, platform::PrivateTempDir() + "/PATHFILE.DAT");
  EXPECT_EQ(testsupport::ReadFileBytes(raster::gPathsWorkFile.Path),
            std::string("\x20\x4C\x01\x00\x04\x00\x06\x00\xFF\xFF", 10));

  // Columns and rows of a 65535-pixel image do not fit a signed 16-bit
  // field; they go out unsigned and come back whole.
  raster::RunRecord far;
  // 40000 is 0x9C40, stored as 40 9C; read as signed it would return as -25536. The spare field is
  // signed and keeps its -1.
  far.RunRow = 65534;
  far.RunStart = 40000;
  far.RunEnd = 65534;
  uint8_t bytes[raster::kPathsRecordBytes];
  raster::EncodeRunRecord(far, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 10),
            std::string("\x20\x20\xFE\xFF\x40\x9C\xFE\xFF\xFF\xFF", 10));
  const raster::RunRecord back = raster::DecodeRunRecord(bytes);
  EXPECT_EQ(back.RunRow, 65534);
  EXPECT_EQ(back.RunStart, 40000);
  EXPECT_EQ(back.RunEnd, 65534);
  EXPECT_EQ(back.RunSpare, -1);
}

TEST_F(PathsFileTest, ShowsItsStatusAndProgress) {
  testpicture::Load({"#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."});
  Build();
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).at(0).text,
            "Building Paths Work File ..  ");
  auto progress = platform::script::EventsOf(platform::script::EventKind::Progress);
  std::vector<int> steps;
  for (const auto& e : progress) steps.push_back(e.value);
  // One row: reset, advance, the row's advance, full, reset.
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 1, 2, 0}));
}

TEST_F(PathsFileTest, AWriteErrorIsReportedAndReturnedWithoutTouchingTheImage) {
  testpicture::Load({"#.#.#.#.", "..##...."});
  const auto before = raster::gRasterImage.Bits;
  ASSERT_EQ(raster::OpenPathsWorkFile(), raster::kPathsOk);
  // Planted after opening, so the failure falls on the build. The count of 1 below shows that a
  // record whose write fails is not counted.
  common::FailWriteAfter(2);
  // A write error returns the same code as a failed open; the message text tells the two apart.
  EXPECT_EQ(raster::BuildPathsWorkFile(65535), raster::kPathsNotOpened);
  EXPECT_EQ(raster::gPathsWorkFile.RunCount, 1);
  EXPECT_EQ(raster::gRasterImage.Bits, before);
  const std::string shown = common::Lower(raster::gPathsWorkFile.Path);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Paths Work File Error|" + shown +
                                      " \nPaths Work File write error\nCheck disk space"}));
}

TEST_F(PathsFileTest, AFileThatCannotBeOpenedIsReported) {
  // A path set beforehand is the one opened. The message shows it in lower case.
  raster::gPathsWorkFile.Path = "/No-Such-Folder/PATHFILE.DAT";
  EXPECT_EQ(raster::OpenPathsWorkFile(), raster::kPathsNotOpened);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "Paths Work File Error|/no-such-folder/pathfile.dat \nPaths Work File has not "
                "been opened"}));
}

}  // namespace

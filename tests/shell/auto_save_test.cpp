// auto_save_test.cpp: backups on the one-minute timers (driven here tick
// by tick through the headless platform), the timers the file commands
// start and stop, a failed backup that leaves the previous one whole, and
// the start-up state the menus and the defaults file share.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "display/drawing.h"
#include "platform/headless/script.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "settings/defaults_file.h"
#include "shell/auto_save.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "shell_fixture.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using platform::script::EventsOf;
using platform::script::FireTimer;
using platform::script::TimerPeriod;

// Fixture for backups written into a scratch folder. SetUp makes that folder the settings folder,
// Tick plays the minutes one FireTimer call at a time, and Backup, Shown and Leftovers look at
// what a tick left behind: the file, the status line and any partial file.
class AutoSave : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dir_ = testsupport::ScratchDir();
    settings::gDefaults.SettingsFolder = dir_ + "/";
    platform::SetWindowEvents(shell::MakeWindowEvents());
  }
  std::string Backup(const std::string& name) const { return dir_ + "/" + name; }
  // A drawing with one line, as the vector edit mode makes it with a
  // raster open.
  void OpenDrawing() {
    shelltest::OpenBlankRaster(200, 100);
    raster::gRasterImage.RasterExtension = "TIF";
    ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
    vectors::AppendRecord(vectors::kLine, 10, 10, 150, 60, 1);
  }
  static void Tick(int id, int minutes) {
    for (int i = 0; i < minutes; ++i) ASSERT_TRUE(FireTimer(id)) << "minute " << i + 1;
  }
  // Counts the status lines equal to the whole text, adding each comparison as 0 or 1. The count
  // covers the transcript since it was last cleared, so a test with several backups sees a running
  // total.
  static int Shown(const std::string& status) {
    int n = 0;
    for (const auto& e : EventsOf(EventKind::Status)) n += e.text == status;
    return n;
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().find(".part") != std::string::npos)
        out.push_back(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

// With an interval of 10, minute 9 writes nothing, minute 10 writes Autobak1.dxf, minute 20
// Autobak2.dxf and minute 30 Autobak1.dxf again. The interval is chosen with no drawing open, so
// it has to be remembered until OpenDrawing starts the timer.
TEST_F(AutoSave, VectorBackupsAlternateAtTheInterval) {
  shell::Dispatch(291);  // 10 minutes, before any drawing is open
  EXPECT_TRUE(platform::MenuItemChecked(291));
  EXPECT_FALSE(platform::MenuItemChecked(290));
  OpenDrawing();
  // The period is one minute and not ten: the interval is reached by counting ticks, which lets it
  // change without losing the minutes already counted.
  EXPECT_EQ(TimerPeriod(shell::kVectorTimer), shell::kMinuteMs);
  Tick(shell::kVectorTimer, 9);
  EXPECT_FALSE(std::filesystem::exists(Backup("Autobak1.dxf")));
  Tick(shell::kVectorTimer, 1);
  ASSERT_TRUE(std::filesystem::exists(Backup("Autobak1.dxf")));
  EXPECT_EQ(testsupport::AuditDxf(Backup("Autobak1.dxf")), 0);
  EXPECT_EQ(Shown("Vectors Auto Saved"), 1);
  Tick(shell::kVectorTimer, 10);
  EXPECT_TRUE(std::filesystem::exists(Backup("Autobak2.dxf")));
  // The third goes to the first name again, over it and without a question.
  vectors::AppendRecord(vectors::kLine, 20, 20, 20, 90, 1);
  // Read after the new line is appended but before the tick, so these bytes hold the drawing with
  // one line. Without the extra line the rewritten file could come out the same and the comparison
  // below would prove nothing.
  const std::string first = testsupport::ReadFileBytes(Backup("Autobak1.dxf"));
  Tick(shell::kVectorTimer, 10);
  EXPECT_NE(testsupport::ReadFileBytes(Backup("Autobak1.dxf")), first);
  EXPECT_EQ(Shown("Vectors Auto Saved"), 3);
  // The drawing keeps its own name.
  EXPECT_EQ(shell::gFileNames.VectorPath, "untitled.dxf");
  EXPECT_TRUE(testsupport::Messages().empty());
}

// Seven minutes pass at interval 10, then 12 more at 20: 19 in all and no backup. The next tick
// makes 20 and writes it. Had the change started the count afresh, the backup would have come at
// minute 27.
TEST_F(AutoSave, ChangingTheIntervalKeepsTheMinutesCounted) {
  OpenDrawing();
  shell::Dispatch(291);
  Tick(shell::kVectorTimer, 7);
  shell::Dispatch(292);  // 20 minutes: 13 more
  Tick(shell::kVectorTimer, 12);
  EXPECT_FALSE(std::filesystem::exists(Backup("Autobak1.dxf")));
  Tick(shell::kVectorTimer, 1);
  EXPECT_TRUE(std::filesystem::exists(Backup("Autobak1.dxf")));
  // "0" stops the timer.
  shell::Dispatch(290);
  EXPECT_EQ(TimerPeriod(shell::kVectorTimer), 0);
  EXPECT_TRUE(platform::MenuItemChecked(290));
  EXPECT_FALSE(platform::MenuItemChecked(292));
}

// Both intervals are chosen while nothing is open. The raster timer runs from that moment; the
// vector timer is checked once edit mode has made a drawing. Closing the drawing stops the vector
// timer, closing the raster the raster timer.
TEST_F(AutoSave, FileCommandsStartAndStopTheTimers) {
  shell::Dispatch(291);
  shell::Dispatch(297);
  EXPECT_EQ(TimerPeriod(shell::kRasterTimer), shell::kMinuteMs) << "the interval command starts it";
  const std::string scan = dir_ + "/Site.BMP";
  shelltest::WriteBmp(scan, 64, 40, {{3, 3}});
  ASSERT_EQ(shell::LoadRaster(scan), raster::kOk);
  EXPECT_EQ(TimerPeriod(shell::kRasterTimer), shell::kMinuteMs);
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);  // makes "untitled.dxf"
  EXPECT_EQ(TimerPeriod(shell::kVectorTimer), shell::kMinuteMs);
  shell::Dispatch(shell::kCloseVectorCommand);
  EXPECT_EQ(TimerPeriod(shell::kVectorTimer), 0);
  shell::Dispatch(shell::kCloseRasterCommand);
  EXPECT_EQ(TimerPeriod(shell::kRasterTimer), 0);
}

TEST_F(AutoSave, RasterBackupsUseTheImagesFormatAndKeepTheEditsUnsaved) {
  const std::string scan = dir_ + "/Site.BMP";
  shelltest::WriteBmp(scan, 64, 40, {{3, 3}, {4, 3}});
  ASSERT_EQ(shell::LoadRaster(scan), raster::kOk);
  shell::Dispatch(295);
  raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 30, 20);
  raster::gRasterImage.RasterChanged = true;
  Tick(shell::kRasterTimer, 10);
  ASSERT_TRUE(std::filesystem::exists(Backup("Autobak1.bmp")));
  EXPECT_EQ(Shown("Raster file saved"), 1);
  // Loading the backup replaces the open image, so the scan is loaded again and marked as changed
  // before the next ten minutes. The alternation carries on across these loads: the next name is
  // Autobak2.
  ASSERT_EQ(shell::LoadRaster(Backup("Autobak1.bmp")), raster::kOk);
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 30, 20)) << "the edit is in the backup";
  ASSERT_EQ(shell::LoadRaster(scan), raster::kOk);
  raster::gRasterImage.RasterChanged = true;
  Tick(shell::kRasterTimer, 10);
  EXPECT_TRUE(std::filesystem::exists(Backup("Autobak2.bmp")));
  // The scan itself was not written: closing still warns.
  EXPECT_TRUE(raster::gRasterImage.RasterChanged);
  EXPECT_EQ(shell::gAutoSave.RasterBackupNext, 1);
}

// A backup that fails half way (the disk full at the n-th write, or no
// memory) leaves the previous backup of that name as it was and nothing
// beside it.
struct FailureCase {
  const char* why;
  bool vector;
  int write, allocation;  // the n-th call from the tick on fails (0: none)
};
// Each row arms one counter. With {true, 3, 0} the third write call during a DXF backup fails; the
// last row leaves writes alone and fails the first allocation during a raster backup.
constexpr FailureCase kFailures[] = {
    {"the DXF's first write fails", true, 1, 0},
    {"a later DXF write fails", true, 3, 0},
    {"the raster's first write fails", false, 1, 0},
    {"a later raster write fails", false, 2, 0},
    {"no memory for the raster writer", false, 0, 1},
};

// Minute 10 writes the first name and minute 20 the second, so the failure armed for minute 30
// strikes a name that already holds a good backup. That file must then be byte for byte as before,
// with a message shown, no success line and no ".part" file.
TEST_F(AutoSave, AFailedBackupNeverDamagesTheOneBefore) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.why);
    SetUp();
    const int timer = c.vector ? shell::kVectorTimer : shell::kRasterTimer;
    std::string name = c.vector ? "Autobak1.dxf" : "Autobak1.tif";
    if (c.vector) {
      OpenDrawing();
      shell::Dispatch(291);
    } else {
      const std::string scan = dir_ + "/Plan.tif";
      shelltest::WriteBmp(dir_ + "/plan.bmp", 300, 200, {{3, 3}});
      ASSERT_EQ(shell::LoadRaster(dir_ + "/plan.bmp"), raster::kOk);
      ASSERT_EQ(raster::SaveRaster(scan, raster::kSaveTifG4), raster::kOk);
      ASSERT_EQ(shell::LoadRaster(scan), raster::kOk);
      shell::Dispatch(295);
    }
    Tick(timer, 10);  // the first backup, whole
    ASSERT_TRUE(std::filesystem::exists(Backup(name)));
    const std::string good = testsupport::ReadFileBytes(Backup(name));
    Tick(timer, 10);  // the second goes to the other name
    // Drops the status lines of the two good backups; otherwise the count of success lines below
    // would be 2 and not 0.
    platform::script::ClearTranscript();
    if (c.vector) vectors::AppendRecord(vectors::kLine, 1, 1, 199, 99, 1);
    else raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 100, 100);
    // The counters are armed after nine quiet minutes, so that their count starts with the tick
    // that writes the backup.
    Tick(timer, 9);
    if (c.write) common::FailWriteAfter(c.write);
    if (c.allocation) common::FailAllocationAfter(c.allocation);
    Tick(timer, 1);
    // Both are disarmed before the checks: a count still pending would hit a later write or
    // allocation, such as that of the next backup.
    common::FailWriteAfter(0);
    common::FailAllocationAfter(0);
    EXPECT_EQ(testsupport::ReadFileBytes(Backup(name)), good);
    EXPECT_FALSE(testsupport::Messages().empty()) << "the failure is shown";
    EXPECT_EQ(Shown("Vectors Auto Saved") + Shown("Raster file saved"), 0);
    EXPECT_TRUE(Leftovers().empty());
    // The next backup goes to the other name and works again.
    Tick(timer, 10);
    EXPECT_NE(testsupport::ReadFileBytes(Backup(c.vector ? "Autobak2.dxf" : "Autobak2.tif")), "");
  }
}

// Started without a defaults file: the menus show the initial values of
// the defaults file, the view uses them, and exit writes them back.
TEST_F(AutoSave, AFirstStartKeepsMenusViewAndDefaultsFileInStep) {
  // StartUp runs inside the scratch folder so that it finds no defaults file there. The current
  // folder belongs to the whole process, so it is put back at once.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  shell::StartUp(DRAWMILL_DATA, "test");
  std::filesystem::current_path(cwd);
  const auto& d = display::gDisplay;
  EXPECT_FALSE(platform::MenuItemChecked(178));
  EXPECT_FALSE(d.LineColours);
  EXPECT_EQ(d.ArcPen.R, 255);
  EXPECT_EQ(d.ArcPen.B, 0) << "all pens red without line colours";
  EXPECT_TRUE(platform::MenuItemChecked(203));
  EXPECT_EQ(d.GrabSnap, 1);
  EXPECT_TRUE(platform::MenuItemChecked(165));
  EXPECT_TRUE(platform::MenuItemChecked(290));
  EXPECT_TRUE(platform::MenuItemChecked(294));
  settings::gDefaults.Values.DefaultsPath = dir_ + "/defaults.ini";
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  std::ifstream in(dir_ + "/defaults.ini");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[30], "0") << "line 31: line colours";
  EXPECT_EQ(lines[35], "1") << "line 36: pen size";
  EXPECT_EQ(lines[36], "1") << "line 37: grab snap";
  EXPECT_EQ(lines[38], "0") << "line 39: raster interval";
  EXPECT_EQ(lines[39], "0") << "line 40: vector interval";
}

// The raster interval goes from 30 in the file to 20 through command 296, while the vector
// interval stays at the 20 it was read with. The result is parsed into a separate structure, so
// the check goes by the bytes on disk and not by the values in memory.
TEST_F(AutoSave, IntervalsComeFromAndGoBackToTheDefaultsFile) {
  const std::string path = dir_ + "/defaults.ini";
  settings::DefaultsValues v;
  v.DefaultsPath = path;
  v.RasterSaveInterval = 30;
  v.VectorSaveInterval = 20;
  testsupport::WriteFileBytes(path, settings::FormatDefaults(v));
  shell::StartUp(DRAWMILL_DATA, "test");  // the hooks the defaults file calls
  platform::script::ClearTranscript();
  ASSERT_EQ(settings::ReadDefaults(path), settings::kOk);
  EXPECT_EQ(shell::gAutoSave.RasterSaveInterval, 30);
  EXPECT_EQ(shell::gAutoSave.VectorSaveInterval, 20);
  EXPECT_TRUE(platform::MenuItemChecked(297));
  EXPECT_TRUE(platform::MenuItemChecked(292));
  shell::Dispatch(296);
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  settings::DefaultsValues back;
  settings::ParseDefaults(testsupport::ReadFileBytes(path), back);
  EXPECT_EQ(back.RasterSaveInterval, 20);
  EXPECT_EQ(back.VectorSaveInterval, 20);
}

// A bar 100 pixels long and 3 thick gives the run something to turn into vectors. It starts from
// raster edit mode, and the mode flags, toolbar buttons 7 and 8 and the menu tick must agree on
// vector edit mode at the end.
TEST_F(AutoSave, ARunEndsInVectorEditMode) {
  shelltest::OpenBlankRaster(120, 80);
  for (int32_t x = 10; x < 110; ++x)
    for (int32_t y = 40; y < 43; ++y) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
  ASSERT_EQ(shell::EnterRasterEditMode(), shell::kOk);
  shell::InstallRunHooks();
  vectorise::gRunState.ResultsMessageOff = 1;
  shell::Dispatch(276);
  shell::Dispatch(258);
  shell::Dispatch(212);
  EXPECT_TRUE(shell::gShellFlags.VectorEditMode);
  EXPECT_FALSE(shell::gShellFlags.RasterEditMode);
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 0) << "the run ends every tool";
  EXPECT_EQ(platform::ToolbarButton(8), platform::ButtonState::Pressed);
  EXPECT_EQ(platform::ToolbarButton(7), platform::ButtonState::Released);
  EXPECT_TRUE(platform::MenuItemChecked(119));
  EXPECT_TRUE(display::gDisplay.ShowBoth);
  EXPECT_GT(vectors::gVectorsWorkFile.RecordCount, 0);
  EXPECT_EQ(TimerPeriod(shell::kVectorTimer), 0) << "no interval chosen: no timer";
}

}  // namespace

// dialog_commands_test.cpp: commands that open a dialog hand its answer to
// their module's rules; and every built command runs without a fault.
#include <cstdlib>
#include <set>
#include <string>

#include "platform/headless/script.h"
#include "raster/rotate_scale.h"
#include "raster/speckle.h"
#include "raster/thinning.h"
#include "shell/command_handlers.h"
#include "shell/file_names.h"
#include "settings/settings.h"
#include "shell_fixture.h"
#include "vectorise/run.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

using platform::FieldsDialogState;
using platform::script::QueueDialogAs;

// Fixture with a blank 200 by 100 raster open and shown, for commands that work on an image.
// Answer queues the reply before Dispatch opens the dialog.
class DialogCommands : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shelltest::OpenBlankRaster(200, 100);
    display::gDisplay.ShowRaster = true;
  }
  // Answers the next fields dialog with `text` in field 0 (and OK or Cancel).
  static void Answer(const char* resource, std::string text, bool ok, std::string* caption = nullptr) {
    // The reply runs later, inside Dispatch, so text and ok are copied into it. The caption is
    // copied as a pointer, so that string must outlive the Dispatch.
    QueueDialogAs<FieldsDialogState>(resource, [=](FieldsDialogState& d) {
      if (caption) *caption = d.Caption + "|" + d.Labels[0];
      // Passing the text on to Changed plays the typing, even when Cancel follows: the dialog's
      // rules have then seen the value that they must drop.
      d.Texts[0] = text;
      if (d.Changed) d.Changed(d, 0, text);
      return ok;
    });
  }
};

// Both commands store into the same limit. Cancel stores 0 and does not keep the earlier 3, nor
// the 5 that was typed.
TEST_F(DialogCommands, SpeckleAndHoleTakeTheSizeOrZeroOnCancel) {
  std::string caption;
  Answer("SPECKLE", "3", true, &caption);
  shell::Dispatch(152);
  EXPECT_EQ(caption, "Raster Speckle Setting|Pixels Speckle Size");
  EXPECT_EQ(raster::gSpeckleState.ObjectSizeLimit, 3);
  Answer("HOLE", "5", false, &caption);
  shell::Dispatch(182);
  EXPECT_EQ(caption, "Raster Hole Setting|Pixels Hole Size");
  EXPECT_EQ(raster::gSpeckleState.ObjectSizeLimit, 0);
}

TEST_F(DialogCommands, ThinningRemembersItsCountAndCancelStoresZero) {
  std::string caption;
  Answer("RASTERTHIN", "2", true, &caption);
  shell::Dispatch(180);
  EXPECT_EQ(caption, "Raster Thinning|Number of Thinnings");
  EXPECT_EQ(raster::gThinSettings.ThinPasses, 2);
  Answer("RASTERTHIN", "4", false);
  shell::Dispatch(183);
  EXPECT_EQ(raster::gThinSettings.ThinPasses, 0);
}

// 30 is typed before the Cancel, and the angle must still end at 0, neither 30 nor the 12.5 of the
// turn before.
TEST_F(DialogCommands, RotateReadsEveryChangeAndCancelMeansNoTurn) {
  Answer("ROTATE", "12.5", true);
  raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 10, 10);
  shell::Dispatch(176);
  EXPECT_DOUBLE_EQ(raster::gRotateScaleState.RotateDegrees, 12.5);
  Answer("ROTATE", "30", false);
  shell::Dispatch(176);
  EXPECT_DOUBLE_EQ(raster::gRotateScaleState.RotateDegrees, 0.0);
}

TEST_F(DialogCommands, ScaleVectorsHandsTheDialogToItsRules) {
  raster::gRasterImage.Resolution = 300;
  QueueDialogAs<vectors::ScaleDialogState>("SCALEVECTOR", [](vectors::ScaleDialogState& d) {
    vectors::ScaleTextChanged(d, "50");
    vectors::UnitButtonClicked(d, vectors::kMillimetres);
    return vectors::ScaleDialogOk(d);
  });
  shell::Dispatch(186);
  // At 300 pixels per inch a millimetre is about 11.81 pixels, so 50 gives a scale of about 4.23.
  EXPECT_NEAR(vectors::gDxfScale, 50 / (300 * vectors::kInchesPerCentimetre * 0.1), 1e-9);
}

TEST_F(DialogCommands, StatisticsShowsTheCountsOfTheWorkFile) {
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  vectors::AppendRecord(vectors::kLine, 1, 1, 20, 1, 1);
  vectors::AppendRecord(vectors::kLine, 1, 5, 20, 5, 1);
  // Starts at -1 so that a dialog that never opened cannot pass for a count of none.
  double lines = -1;
  QueueDialogAs<vectorise::RunStatistics>("STATS", [&lines](vectorise::RunStatistics& s) {
    lines = s.Counts.Lines;
    return true;
  });
  shell::Dispatch(23);
  EXPECT_EQ(lines, 2);
}

// The commands whose modules are not built: greyed, handled by nobody.
const std::set<int> kNotBuilt = {};

// The set works both ways: a row not in it must be available, and a row in it must not be. While
// it is empty, each item and each row without a menu needs a handler.
TEST_F(DialogCommands, EveryCommandHasItsHandlerUnlessItsModuleIsListedAsNotBuilt) {
  for (const auto& r : shell::CommandTable()) {
    if (r.Kind != shell::RowKind::Item && r.Kind != shell::RowKind::NoMenu) continue;
    SCOPED_TRACE(r.Id);
    EXPECT_EQ(shell::CommandAvailable(r.Id), kNotBuilt.count(r.Id) == 0);
  }
}

TEST_F(DialogCommands, EveryBuiltCommandRunsWithAnImageAndADrawingOpen) {
  // Commands that keep a setting (Refined Vectorisation) write the
  // program's configuration file: into scratch, not the user's folder.
  ::setenv("XDG_CONFIG_HOME", testsupport::ScratchDir().c_str(), 1);
  // Every question answered No, every dialog cancelled.
  platform::script::SetStrict(false);
  // With strict mode off, dialogs and questions that no reply was queued for get this answer
  // instead.
  platform::script::SetLenientAnswer(false);
  for (int32_t x = 20; x < 180; ++x)
    raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, 50);
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  // "Save DXF" writes the drawing under its name: not into the current folder.
  shell::gFileNames.VectorPath = testsupport::ScratchDir() + "/untitled.dxf";
  vectors::AppendRecord(vectors::kLine, 20, 50, 180, 50, 1);
  vectorise::gRunState.ResultsMessageOff = 1;
  // Exit ends the program; training runs for minutes; the network commands
  // write the shipped net files.
  const std::set<int> skipped = {10, 251, 287, 288};
  // The commands run in table order on one shared state with no reset in between, so each meets
  // what the ones before it left. The trace names the id that failed.
  for (const auto& r : shell::CommandTable()) {
    if (r.Kind != shell::RowKind::Item && r.Kind != shell::RowKind::NoMenu) continue;
    if (!shell::CommandAvailable(r.Id) || skipped.count(r.Id)) continue;
    SCOPED_TRACE(r.Id);
    shell::Dispatch(r.Id);
  }
  platform::script::SetStrict(true);
}

}  // namespace

namespace {

// Fixture that starts with the Arch preset in force, so a switch away from it can be seen.
class TypeMenu : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    settings::gDataFolder = testsupport::DataFile("");
    ASSERT_EQ(settings::SelectPreset(settings::Preset::Arch), 0);
  }
  static void AnswerSettings(bool ok) {
    platform::script::QueueDialogAs<settings::SettingsDialogState>(
        "SETTINGS", [ok](settings::SettingsDialogState&) { return ok; });
  }
};

TEST_F(TypeMenu, CancelOnAnotherPresetKeepsTheOneInForce) {
  // A copy, since the command works on the global settings and the comparison needs the values
  // from before.
  const settings::VectorSettings arch = settings::gVectorSettings;
  AnswerSettings(false);
  shell::Dispatch(134);  // &Electrical..., then Cancel
  EXPECT_EQ(settings::gPresets.ArchType, 1);
  EXPECT_EQ(settings::gPresets.ElecType, 0);
  EXPECT_TRUE(platform::MenuItemChecked(126));
  EXPECT_FALSE(platform::MenuItemChecked(134));
  EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, arch.RasterLineWidth);
  EXPECT_EQ(settings::gVectorSettings.CornerSnap, arch.CornerSnap);
  EXPECT_EQ(settings::gPresets.SettingsName, "arch.set");

  // The same command with OK, which shows that it was the Cancel, and not a dead menu item, that
  // kept the first preset.
  AnswerSettings(true);
  shell::Dispatch(134);  // OK: Electrical is in force
  EXPECT_EQ(settings::gPresets.ElecType, 1);
  EXPECT_TRUE(platform::MenuItemChecked(134));
  EXPECT_FALSE(platform::MenuItemChecked(126));
}

}  // namespace

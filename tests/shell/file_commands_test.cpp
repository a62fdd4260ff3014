// file_commands_test.cpp: opening, saving and closing through the File
// menu's commands: titles, questions, menu state and the names kept.
#include <filesystem>
#include <string>

#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "shell_fixture.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using platform::script::EventsOf;
using platform::script::QueueAnswer;
using platform::script::QueueFileChoice;

// Drives the shell's File commands with no user present: a test queues the answer a dialog will
// need, dispatches a command id, then compares the recorded transcript and the global raster,
// vector and shell state. The answer has to be queued before the dispatch, because the command
// asks for it while it runs. Set-up writes a small bitmap into a scratch folder and empties the
// transcript, so counts of dialogs, questions and titles start from the test's own first action.
// Two helpers carry most tests to their starting point, one opening that bitmap and one saving an
// empty drawing under a chosen name.
class FileCommands : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dir_ = testsupport::ScratchDir();
    // Mixed case on purpose: the path is expected back exactly like this, while titles show it as
    // "site.bmp".
    site_ = dir_ + "/Site.BMP";
    shelltest::WriteBmp(site_, 64, 40, {{3, 3}, {4, 3}});
    // Last step of set-up, so nothing recorded while preparing the file is counted by
    // FileDialogs() or returned by Title().
    platform::script::ClearTranscript();
  }
  // Returns the newest title recorded since set-up, or an empty string when none was, so a missing
  // title shows up as a failed comparison.
  static std::string Title() {
    auto t = EventsOf(EventKind::Title);
    return t.empty() ? std::string() : t.back().text;
  }
  // Counts from set-up onwards: OpenSite() accounts for one dialog and SaveDrawingAs() for
  // another, which is where the 1 and 2 in the tests come from.
  static std::size_t FileDialogs() { return EventsOf(EventKind::FileDialog).size(); }
  // A failed ASSERT leaves only this helper; the calling test carries on with no raster open.
  void OpenSite() {
    QueueFileChoice(site_);
    shell::Dispatch(shell::kOpenRasterCommand);
    ASSERT_TRUE(raster::gRasterImage.RasterOpen);
  }
  // An empty drawing made as the vector edit mode makes one, then named.
  void SaveDrawingAs(const std::string& path) {
    // Must succeed before the file choice is queued; on failure the helper returns here and leaves
    // no unused answer behind.
    ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
    QueueFileChoice(path);
    shell::Dispatch(shell::kSaveDxfAsCommand);
  }
  std::string dir_, site_;
};

// The two names come and go separately. With only the raster open the title still ends in ">> "
// with its trailing blank; the separators disappear only when both files are closed.
TEST_F(FileCommands, TitlesFollowOpensSavesAndCloses) {
  OpenSite();
  EXPECT_EQ(Title(), "Drawmill  -  site.bmp >> ");
  SaveDrawingAs(dir_ + "/Roof.DXF");
  EXPECT_EQ(Title(), "Drawmill  -  site.bmp >> roof.dxf");
  shell::Dispatch(shell::kCloseVectorCommand);
  EXPECT_EQ(Title(), "Drawmill  -  site.bmp >> ");
  shell::Dispatch(shell::kCloseRasterCommand);
  EXPECT_EQ(Title(), "Drawmill") << "nothing open: the name alone, not \"Drawmill  -   >> \"";
}

TEST_F(FileCommands, OpeningARoofDxfAfterTheSiteShowsBothNames) {
  OpenSite();
  SaveDrawingAs(dir_ + "/Roof.DXF");
  // The drawing is closed again so that the later title has to come from the open command reading
  // the file back, not from the save.
  shell::Dispatch(shell::kCloseVectorCommand);
  QueueFileChoice(dir_ + "/Roof.DXF");
  shell::Dispatch(shell::kOpenVectorCommand);
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
  EXPECT_EQ(Title(), "Drawmill  -  site.bmp >> roof.dxf");
  EXPECT_TRUE(platform::MenuItemEnabled(119)) << "both images can be viewed";
}

// The stored path and the file on disk keep the capitals of the choice; lower case is for display
// only. The last two checks need a file system that tells Roof.DXF from roof.dxf.
TEST_F(FileCommands, NamesAreKeptAsChosenAndShownLowerCased) {
  OpenSite();
  EXPECT_EQ(raster::gRasterImage.RasterPath, site_);
  SaveDrawingAs(dir_ + "/Roof.DXF");
  EXPECT_EQ(shell::gFileNames.VectorPath, dir_ + "/Roof.DXF");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Roof.DXF"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/roof.dxf"));
}

TEST_F(FileCommands, LoadingEnablesTheRasterMenusAndClosingGreysThem) {
  OpenSite();
  for (int id : {136, 137, 149, 150, 105, 106, 152, 217, shell::kEditRasterMenu, shell::kRunMenu}) {
    // Adds the menu id to a failure message, since every round of the loop fails on the same line.
    SCOPED_TRACE(id);
    EXPECT_TRUE(platform::MenuItemEnabled(id));
  }
  EXPECT_TRUE(platform::MenuItemChecked(105)) << "the view is the raster";
  EXPECT_EQ(platform::ToolbarButton(7), platform::ButtonState::Pressed);
  // Only "not disabled" is required here, so the button may be up or pressed.
  EXPECT_NE(platform::ToolbarButton(30), platform::ButtonState::Disabled);
  shell::Dispatch(shell::kCloseRasterCommand);
  for (int id : {136, 150, 105, shell::kEditRasterMenu, shell::kEditVectorMenu, shell::kRunMenu}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(platform::MenuItemEnabled(id));
  }
  EXPECT_EQ(platform::ToolbarButton(30), platform::ButtonState::Disabled);
  EXPECT_TRUE(shell::gShellFlags.WindowMode);
}

// Entering vector editing switches the mode away from the raster; closing the drawing has to bring
// back the edit mode and the display flags together, and leave item 154 greyed.
TEST_F(FileCommands, CloseVectorWithARasterOpenReturnsToRasterEditing) {
  OpenSite();
  ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
  EXPECT_TRUE(shell::gShellFlags.VectorEditMode);
  shell::Dispatch(shell::kCloseVectorCommand);
  EXPECT_TRUE(shell::gShellFlags.RasterEditMode);
  EXPECT_TRUE(display::gDisplay.ShowRaster);
  EXPECT_FALSE(display::gDisplay.ShowVectors);
  EXPECT_FALSE(platform::MenuItemEnabled(154));
}

TEST_F(FileCommands, ClosingEditedRasterAsksAndCancelKeepsIt) {
  OpenSite();
  // The flag is set by hand in place of a real edit; it is what makes the close command ask.
  raster::gRasterImage.RasterChanged = true;
  platform::script::QueueChoice(platform::Choice::Cancel);
  shell::Dispatch(shell::kCloseRasterCommand);
  EXPECT_TRUE(raster::gRasterImage.RasterOpen);
  auto q = EventsOf(EventKind::Question);
  // Stops the test before q[0] is read if no question was recorded.
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].title, "Raster File Warning");
}

// The question has to come before the file dialog. No second file choice is queued, and the dialog
// count stays at the one from OpenSite().
TEST_F(FileCommands, OpeningOverUnsavedEditsAsksFirstAndCancelChangesNothing) {
  OpenSite();
  raster::gRasterImage.RasterChanged = true;
  platform::script::QueueChoice(platform::Choice::Cancel);
  shell::Dispatch(shell::kOpenRasterCommand);
  EXPECT_EQ(FileDialogs(), 1u) << "only the first open asked for a file";
  EXPECT_TRUE(raster::gRasterImage.RasterChanged);
  EXPECT_EQ(raster::gRasterImage.RasterPath, site_);
}

TEST_F(FileCommands, OpeningADxfOverAChangedDrawingAsksFirst) {
  OpenSite();
  SaveDrawingAs(dir_ + "/Roof.DXF");
  // The new line is appended after a seek to the end, so the drawing differs from the file just
  // saved and opening another has something to lose.
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 1, 1, 9, 9, 1);
  platform::script::QueueChoice(platform::Choice::Cancel);
  shell::Dispatch(shell::kOpenVectorCommand);
  EXPECT_EQ(FileDialogs(), 2u) << "Cancel: no file dialog";
  EXPECT_EQ(shell::gFileNames.VectorPath, dir_ + "/Roof.DXF");
  EXPECT_EQ(EventsOf(EventKind::Question).back().title, "Vector File Warning");
}

TEST_F(FileCommands, AFailedSaveAsKeepsTheOldName) {
  OpenSite();
  SaveDrawingAs(dir_ + "/Roof.DXF");
  const std::string title = Title();
  // Remembers how many status texts exist already, so that a "Vector file saved" from the first,
  // successful save is not mistaken for one from the failing save.
  const std::size_t statuses = EventsOf(EventKind::Status).size();
  // The folder does not exist, so the file cannot be created there.
  QueueFileChoice(dir_ + "/no such folder/Other.dxf");
  shell::Dispatch(shell::kSaveDxfAsCommand);
  EXPECT_EQ(shell::gFileNames.VectorPath, dir_ + "/Roof.DXF");
  EXPECT_EQ(Title(), title);
  EXPECT_FALSE(testsupport::Messages().empty()) << "the failure was reported";
  auto after = EventsOf(EventKind::Status);
  // Starts at the first status recorded after the failing command; with no new status the loop has
  // nothing to check.
  for (std::size_t i = statuses; i < after.size(); ++i) EXPECT_NE(after[i].text, "Vector file saved");
}

TEST_F(FileCommands, SaveRasterOnATileAsksForANewName) {
  OpenSite();
  raster::gRasterImage.TileOffsetX = 8;  // as if the tile question had chosen column 2
  // The bytes are read before the command so that an overwrite of the source file would show, even
  // one that kept its size.
  const auto before = testsupport::ReadFileBytes(site_);
  QueueFileChoice(dir_ + "/tile.bmp", 1);
  shell::Dispatch(shell::kSaveRasterCommand);
  // One dialog from OpenSite() and one from the save: plain Save Raster turned into Save As
  // because of the tile offset.
  ASSERT_EQ(FileDialogs(), 2u);
  EXPECT_EQ(EventsOf(EventKind::FileDialog).back().title, "Save As Raster File");
  EXPECT_EQ(testsupport::ReadFileBytes(site_), before) << "the original is untouched";
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/tile.bmp"));
}

// After a successful Save As the new file becomes the current one: path and title follow it and
// the changed flag is cleared.
TEST_F(FileCommands, SaveRasterAsTakesTheNewNames) {
  OpenSite();
  raster::gRasterImage.RasterChanged = true;
  QueueFileChoice(dir_ + "/Copy.bmp", 1);
  shell::Dispatch(shell::kSaveRasterAsCommand);
  EXPECT_EQ(raster::gRasterImage.RasterPath, dir_ + "/Copy.bmp");
  EXPECT_FALSE(raster::gRasterImage.RasterChanged);
  EXPECT_EQ(Title(), "Drawmill  -  copy.bmp >> ");
  EXPECT_EQ(EventsOf(EventKind::Status).back().text, "Raster file saved");
}

TEST_F(FileCommands, SaveDialogFiltersNameTheSaveTypes) {
  auto d = shell::SaveRasterDialog();
  // Guards the fixed indexes 5 and 8 below. The last label, "*.* ", ends in a blank that belongs
  // to it.
  ASSERT_EQ(d.filters.size(), 9u);
  EXPECT_EQ(d.filters[5].first, "*.tif (Gp4fax)");
  EXPECT_EQ(d.filters[8].first, "*.* ");
  // The string is label, pattern, label, pattern, joined by bars; two filters therefore give four
  // parts.
  EXPECT_EQ(shell::FilterString(shell::OpenDxfDialog("Open Vector File")),
            "*.dxf|*.dxf|*.*|*.*");
}

TEST_F(FileCommands, ExitAsksNothingAboutASavedDrawing) {
  OpenSite();
  SaveDrawingAs(dir_ + "/Roof.DXF");
  EXPECT_TRUE(shell::ExitProgram());
  EXPECT_TRUE(EventsOf(EventKind::Question).empty());
}

TEST_F(FileCommands, CommandsWithoutTheirFileSaySo) {
  // The handlers are called directly with their ids instead of through Dispatch. Each message is
  // recorded as title, bar, text, and the order of the calls is checked too.
  shell::SaveRasterCommand(136);
  shell::SaveDxfCommand(154);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Raster File Error|Raster File not currently opened",
                                      "Vector File Error|Vector File not currently opened"}));
}

}  // namespace

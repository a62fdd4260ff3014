// unsaved_work_test.cpp: every way of discarding the raster or the drawing
// asks Save / Discard / Cancel when something is unsaved, and nothing when
// nothing changed; Cancel keeps the work, Save writes it, Discard goes on.
#include <filesystem>
#include <string>

#include "common/text.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "shell/unsaved_work.h"
#include "shell_fixture.h"
#include "vectors/vectors_file.h"

namespace {

using platform::Choice;
using platform::script::EventKind;
using platform::script::EventsOf;
using platform::script::QueueChoice;
using platform::script::QueueFileCancel;
using platform::script::QueueFileChoice;

// Runs the shell's close, open, exit and batch commands over changed work and checks what is asked
// and what survives. Answers are queued before the command that needs them, and the scripted
// platform records questions and file dialogs in a transcript that the tests count. SetUp opens a
// real BMP through the Open command and then clears the transcript; the helpers add a drawing that
// is untitled or saved and changed again. Raster, drawing and shell state are global, so tests
// that loop over several ways call SetUp and TearDown for each one.
class UnsavedWork : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dir_ = testsupport::ScratchDir();
    site_ = dir_ + "/Site.BMP";
    shelltest::WriteBmp(site_, 64, 40, {{3, 3}, {4, 3}});
    // The dialog's answer must be waiting before Dispatch, which opens the dialog and uses it at
    // once.
    QueueFileChoice(site_);
    shell::Dispatch(shell::kOpenRasterCommand);
    ASSERT_TRUE(raster::gRasterImage.RasterOpen);
    platform::script::ClearTranscript();
  }
  // A drawing as a run leaves it: untitled, with one line.
  void ChangedUntitledDrawing() {
    ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);
    AddLine();
  }
  // A drawing saved as Roof.dxf, then changed.
  void ChangedNamedDrawing() {
    ChangedUntitledDrawing();
    QueueFileChoice(roof());
    shell::Dispatch(shell::kSaveDxfAsCommand);
    ASSERT_FALSE(shell::DrawingChanged());
    // The saved file is removed so that its presence later can come just from a new save.
    std::filesystem::remove(roof());
    AddLine();
  }
  static void AddLine() {
    vectors::SeekEnd();
    vectors::AppendRecord(vectors::kLine, 2, 2, 30, 20, 1);
  }
  // Counts the questions since the transcript was last cleared, not those of the latest command
  // alone.
  static std::size_t Questions() { return EventsOf(EventKind::Question).size(); }
  std::string roof() const { return dir_ + "/Roof.dxf"; }
  std::string dir_, site_;
};

// The ways a drawing can be given up, each with what shows it is gone.
struct Way {
  // Shown by SCOPED_TRACE, so that a failure in the loop names the way that caused it.
  const char* why;
  void (*run)();
};
void CloseVector() { shell::Dispatch(shell::kCloseVectorCommand); }
void OpenVectorOver() { shell::Dispatch(shell::kOpenVectorCommand); }
void Exit() { (void)shell::ExitProgram(); }
void BatchSetup() { shell::Dispatch(132); }
constexpr Way kDrawingWays[] = {
    {"File > Close Vector", CloseVector},
    {"File > Open Vector File over the drawing", OpenVectorOver},
    {"Exit and the window's close button", Exit},
    {"Batch > Batch Setup", BatchSetup},
};

TEST_F(UnsavedWork, CancelKeepsAChangedDrawingWhicheverWayItWouldGo) {
  for (const Way& w : kDrawingWays) {
    SCOPED_TRACE(w.why);
    // The framework has already run SetUp once; running it again gives each way an open raster and
    // an empty transcript, whatever the previous way closed.
    SetUp();
    ChangedUntitledDrawing();
    QueueChoice(Choice::Cancel);
    w.run();
    EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
    EXPECT_TRUE(raster::gRasterImage.RasterOpen);
    EXPECT_TRUE(shell::DrawingChanged()) << "still unsaved";
    ASSERT_EQ(Questions(), 1u);
    EXPECT_EQ(EventsOf(EventKind::Question)[0].title, "Vector File Warning");
    EXPECT_TRUE(EventsOf(EventKind::FileDialog).empty()) << "Cancel opens no dialog";
    TearDown();
  }
}

TEST_F(UnsavedWork, SaveWritesTheDrawingUnderItsNameBeforeClosing) {
  ChangedNamedDrawing();
  QueueChoice(Choice::Save);
  CloseVector();
  EXPECT_FALSE(vectors::gVectorsWorkFile.VectorsOpen);
  // ChangedNamedDrawing deleted this file, so finding it proves that the Save answer wrote it.
  ASSERT_TRUE(std::filesystem::exists(roof()));
  EXPECT_NE(testsupport::ReadFileBytes(roof()).find("LINE"), std::string::npos);
}

TEST_F(UnsavedWork, SaveOfAnUntitledDrawingAsksForANameAndCancelThereKeepsIt) {
  ChangedUntitledDrawing();
  QueueChoice(Choice::Save);
  // Save on an untitled drawing needs two answers, the question's and then the file dialog's;
  // cancelling the second must stop the exit too.
  QueueFileCancel();
  EXPECT_FALSE(shell::ExitProgram()) << "no name chosen: nothing is lost";
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);

  // The drawing is still unsaved after the cancelled attempt, so a second exit asks again and
  // needs a fresh pair of answers.
  QueueChoice(Choice::Save);
  QueueFileChoice(roof());
  EXPECT_TRUE(shell::ExitProgram());
  EXPECT_TRUE(std::filesystem::exists(roof()));
}

TEST_F(UnsavedWork, DiscardGoesOnWithoutWriting) {
  ChangedNamedDrawing();
  QueueChoice(Choice::Discard);
  CloseVector();
  EXPECT_FALSE(vectors::gVectorsWorkFile.VectorsOpen);
  // The helper removed the file beforehand, so its absence shows that Discard wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(roof()));
}

TEST_F(UnsavedWork, NothingIsAskedWhenNothingChanged) {
  for (const Way& w : kDrawingWays) {
    SCOPED_TRACE(w.why);
    SetUp();
    ASSERT_EQ(shell::EnterVectorEditMode(), shell::kOk);  // empty untitled drawing
    // These two ways go on to a file dialog even with nothing to save, so it needs an answer; the
    // other two open none.
    if (w.run == OpenVectorOver || w.run == BatchSetup) QueueFileCancel();
    w.run();
    EXPECT_EQ(Questions(), 0u);
    TearDown();
  }
}

TEST_F(UnsavedWork, AChangeInPlaceCountsAndSavingClearsIt) {
  ChangedNamedDrawing();
  // Drops what the helper's own save recorded, so that the count at the end covers just the close.
  platform::script::ClearTranscript();
  shell::Dispatch(shell::kSaveDxfCommand);
  ASSERT_FALSE(shell::DrawingChanged());
  // Same record count, one coordinate moved (a grab-point move does this).
  vectors::VectorRecord r;
  ASSERT_TRUE(vectors::ReadRecordAt(0, r));
  // The record count stays the same, so a check that compared counts alone would miss this edit.
  r.X2 += 1;
  vectors::RewriteRecord(0, r);
  EXPECT_TRUE(shell::DrawingChanged());
  QueueChoice(Choice::Discard);
  CloseVector();
  EXPECT_EQ(Questions(), 1u);
}

TEST_F(UnsavedWork, RasterEditsAskAndSaveWritesTheRaster) {
  const std::string before = testsupport::ReadFileBytes(site_);
  raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 20, 20);
  // The pixel is set directly in the image, so the test raises the changed flag itself.
  raster::gRasterImage.RasterChanged = true;
  QueueChoice(Choice::Cancel);
  shell::Dispatch(shell::kCloseRasterCommand);
  EXPECT_TRUE(raster::gRasterImage.RasterOpen);
  QueueChoice(Choice::Save);
  shell::Dispatch(shell::kCloseRasterCommand);
  EXPECT_FALSE(raster::gRasterImage.RasterOpen);
  EXPECT_NE(testsupport::ReadFileBytes(site_), before) << "the edit was written";
  auto q = EventsOf(EventKind::Question);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].title, "Raster File Warning");
  // rfind with position 0 tests for a prefix: the result is 0 when the text starts with the
  // lower-cased path.
  EXPECT_EQ(q[0].text.rfind(common::Lower(site_), 0), 0u) << "the path comes first";
}

TEST_F(UnsavedWork, BatchSetupClosesNothingUntilABatchFileIsChosen) {
  ChangedUntitledDrawing();
  QueueChoice(Choice::Discard);
  // Discard answers the warning, but the work may not be dropped yet: the cancelled batch file
  // dialog still has to leave both open.
  QueueFileCancel();
  BatchSetup();
  EXPECT_TRUE(raster::gRasterImage.RasterOpen) << "Cancel in the batch file dialog";
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
}

TEST_F(UnsavedWork, SaveAsOffersTheScansNameForAnUntitledDrawing) {
  ChangedUntitledDrawing();
  // Site.BMP gives Site.dxf: the folder and the spelling of the name stay and the extension
  // changes.
  EXPECT_EQ(shell::SaveDxfDialog().path, dir_ + "/Site.dxf");
  QueueFileChoice(roof());
  shell::Dispatch(shell::kSaveDxfAsCommand);
  EXPECT_EQ(shell::SaveDxfDialog().path, roof()) << "a named drawing keeps its own name";
}

}  // namespace

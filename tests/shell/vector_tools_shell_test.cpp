// vector_tools_shell_test.cpp: the vector tools driven by mouse and keys
// through the shell: choosing tools and modes, the prompts, drags with
// their inverted feedback, Escape, undo through the command, attach and
// the grab snap keys, and the text file dialog.
#include <string>
#include <vector>

#include "display/drawing.h"
#include "display/view.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "vectors/vector_undo.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::DrawCallsOf;
using platform::script::DrawOp;
using platform::script::EventKind;
using platform::script::EventsOf;
using vectors::VectorRecord;

// Plays mouse and key input through the shell and reads the outcome from the vector file, the
// prompts, the menus and the draw log. SetUp opens a 200 x 100 raster, enters vector edit mode and
// chooses draw mode; a test then dispatches a tool's command and sends presses, moves and releases
// at the screen points that Sx and Sy give. Live reads the records back with the deleted ones left
// out, so an undone or erased vector vanishes from its result. Because the draw log grows until it
// is cleared, tests clear it just before the step they measure.
std::vector<VectorRecord> Live() {
  std::vector<VectorRecord> out;
  VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i)
    if (vectors::ReadRecordAt(i, r) && r.Kind > 0) out.push_back(r);
  return out;
}

// Compares the ends exactly, without a tolerance, so a pick that lands one pixel off fails; the
// message prints the ends found.
void ExpectEnds(const VectorRecord& r, double x1, double y1, double x2, double y2) {
  EXPECT_TRUE(r.X1 == x1 && r.Y1 == y1 && r.X2 == x2 && r.Y2 == y2)
      << r.X1 << "," << r.Y1 << " - " << r.X2 << "," << r.Y2;
}

// Gives an empty string when no prompt has been recorded, so a test on a missing prompt fails on
// the comparison and does not read past the end.
std::string LastPrompt() {
  auto p = EventsOf(EventKind::Prompt);
  return p.empty() ? "" : p.back().text;
}

class VectorToolsShell : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The scale is the smaller of 800 / 200 = 4 and 600 / 100 = 6, so the width decides; Sx, Sy
    // and the coordinates in the tests depend on it.
    shelltest::OpenBlankRaster(200, 100);  // 4 points per pixel in the 800 x 600 view
    shell::Dispatch(172);                  // vector edit mode: an untitled drawing
    ASSERT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
    shell::Dispatch(278);
  }
  // The screen point in the middle of pixel (x, y).
  static int32_t Sx(int32_t x) { return 4 * x + 2; }
  // Pixel row 10 covers the points 40 to 43 below the toolbar, and 4 * 10 + 2 = 42 falls inside
  // it, away from the edges.
  static int32_t Sy(int32_t y) { return display::kToolbarHeight + 4 * y + 2; }
  static void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    shell::LeftDown(Sx(x0), Sy(y0));
    // The stop halfway makes the feedback move once before it reaches the end, as it does with a
    // real mouse.
    shell::MouseMove(Sx((x0 + x1) / 2), Sy((y0 + y1) / 2), true);
    shell::MouseMove(Sx(x1), Sy(y1), true);
    shell::LeftUp(Sx(x1), Sy(y1));
  }
};

TEST_F(VectorToolsShell, ADraggedLineGoesIntoTheFileAndUndoTakesItOut) {
  shell::Dispatch(267);
  EXPECT_EQ(LastPrompt(), "Drag from the first end of the line to the second.");
  Drag(10, 10, 50, 20);
  auto live = Live();
  ASSERT_EQ(live.size(), 1u);
  ExpectEnds(live[0], 10, 10, 50, 20);
  EXPECT_TRUE(platform::MenuItemEnabled(164));
  // The toolbar button has to follow the undo menu item: released while there is something to
  // undo, disabled when there is not.
  EXPECT_EQ(platform::ToolbarButton(11), platform::ButtonState::Released);
  shell::Dispatch(163);  // the toolbar's "UnDo Edit" in vector edit mode
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(platform::MenuItemEnabled(164));
  EXPECT_EQ(platform::ToolbarButton(11), platform::ButtonState::Disabled);
}

TEST_F(VectorToolsShell, AFreehandStrokeIsOnePolylineThatOneUndoRemoves) {
  shell::Dispatch(272);
  shell::LeftDown(Sx(10), Sy(10));
  // The moves visit (13, 11) to (25, 15) in five steps; the release at (30, 16) adds a sixth
  // point.
  for (int32_t i = 1; i <= 5; ++i) shell::MouseMove(Sx(10 + 3 * i), Sy(10 + i), true);
  shell::LeftUp(Sx(30), Sy(16));
  auto live = Live();
  // Five moves and the release give six segments, each a record of its own.
  ASSERT_EQ(live.size(), 6u);
  // Link 1 marks the first segment of the stroke and 2 the ones that continue it, which is how six
  // records count as one polyline.
  EXPECT_EQ(live[0].Link, 1);
  for (std::size_t i = 1; i < live.size(); ++i) {
    EXPECT_EQ(live[i].Link, 2);
    EXPECT_EQ(live[i].X1, live[i - 1].X2) << "each segment starts where the last ended";
  }
  shell::Dispatch(164);
  EXPECT_TRUE(Live().empty());
}

TEST_F(VectorToolsShell, TheArcsSecondDragShowsTheArcOnlyOffTheChordsLine) {
  shell::Dispatch(271);
  Drag(10, 50, 30, 30);
  EXPECT_EQ(LastPrompt(), "Drag to the arc's end point.");
  shell::LeftDown(Sx(60), Sy(60));
  platform::script::ClearDrawLog();
  shell::MouseMove(Sx(50), Sy(50), true);  // in line with the chord: no arc
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None) << "no chord line either";
  // A move that shows no arc still draws some lines; this count is the base from which the arc's
  // own lines are measured.
  const std::size_t cursorOnly = DrawCallsOf(DrawOp::Line).size();
  platform::script::ClearDrawLog();
  shell::MouseMove(Sx(50), Sy(60), true);
  EXPECT_GE(DrawCallsOf(DrawOp::Line).size(), cursorOnly + 40) << "the arc, as short lines";
  shell::LeftUp(Sx(50), Sy(60));
  auto live = Live();
  // One arc takes up two records in the file, and the first has the kind kArc.
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].Kind, vectors::kArc);
  EXPECT_EQ(LastPrompt(), "Drag from the arc's start to a point on it.");
}

TEST_F(VectorToolsShell, EscapeCancelsADragAndNothingIsAdded) {
  shell::Dispatch(267);
  shell::LeftDown(Sx(10), Sy(10));
  shell::MouseMove(Sx(40), Sy(40), true);
  EXPECT_NE(display::RubberBandShown(), display::BandShape::None);
  shell::Dispatch(8);
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None);
  // The button is still down when Escape ends the drag, so its release arrives later and must not
  // add the line after all.
  shell::LeftUp(Sx(40), Sy(40));
  EXPECT_TRUE(Live().empty());
}

TEST_F(VectorToolsShell, AReleaseOutsideTheViewLeavesTheDragGoingOn) {
  shell::Dispatch(267);
  shell::LeftDown(Sx(10), Sy(10));
  shell::MouseMove(Sx(30), Sy(30), true);
  const auto& a = display::gView.ViewArea;
  // Five points beyond the view's right edge, so the release gives no end point.
  shell::LeftUp(a.Right + 5, Sy(30));  // over the scroll bar
  EXPECT_TRUE(Live().empty());
  EXPECT_TRUE(shell::gShellFlags.DragActive);
  // The last argument is false because the button is up by now; the drag has to live on its own
  // state, not on the button.
  shell::MouseMove(Sx(40), Sy(20), false);  // the band still follows
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::Line);
  shell::LeftDown(Sx(80), Sy(80));  // ignored: the drag keeps its first pick
  shell::LeftUp(Sx(40), Sy(20));
  auto live = Live();
  ASSERT_EQ(live.size(), 1u);
  // The line starts at (10, 10), which shows that the press at (80, 80) did not replace the first
  // pick.
  ExpectEnds(live[0], 10, 10, 40, 20);
}

TEST_F(VectorToolsShell, AGrabDragMovesOnlyItsFeedbackThenTheEndsOnRelease) {
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 10, 10, 50, 50, 1);
  // This line starts where the first one ends, at (50, 50), so a single grab point holds an end of
  // both.
  vectors::AppendRecord(vectors::kLine, 50, 50, 90, 10, 1);
  vectors::Flush();
  shell::Dispatch(197);
  EXPECT_EQ(LastPrompt(), "Drag a grab point to its new place.");
  EXPECT_TRUE(platform::MenuItemChecked(197));
  EXPECT_EQ(platform::ToolbarButton(21), platform::ButtonState::Pressed);
  shell::LeftDown(Sx(50), Sy(50));
  // Cleared after the press, so that what the press itself draws does not count as feedback.
  platform::script::ClearDrawLog();
  shell::MouseMove(Sx(60), Sy(60), true);
  shell::MouseMove(Sx(70), Sy(65), true);
  // Only the inverted lines that follow the mouse: no blit of the raster,
  // no pass over the vectors.
  EXPECT_TRUE(DrawCallsOf(DrawOp::Blit).empty());
  EXPECT_GE(DrawCallsOf(DrawOp::Line).size(), 2u);
  shell::LeftUp(Sx(70), Sy(65));
  auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  // Both lines follow the shared point to (70, 65), while their far ends stay where they were.
  ExpectEnds(live[0], 10, 10, 70, 65);
  ExpectEnds(live[1], 70, 65, 90, 10);
  // One undo has to bring back both lines, since one drag moved them.
  shell::Dispatch(164);
  live = Live();
  ExpectEnds(live[0], 10, 10, 50, 50);
  ExpectEnds(live[1], 50, 50, 90, 10);
}

TEST_F(VectorToolsShell, AWholeRedrawDuringAGrabDragLeavesNoOldFeedbackBehind) {
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 10, 10, 50, 50, 1);
  vectors::Flush();
  shell::Dispatch(197);
  shell::LeftDown(Sx(50), Sy(50));
  shell::MouseMove(Sx(55), Sy(55), true);
  platform::script::ClearDrawLog();
  shell::MouseMove(Sx(60), Sy(60), true);  // the old line out, the new one in
  // An ordinary step draws the old feedback line once more to remove it and then the new one; this
  // counts both, with whatever else a move draws.
  const std::size_t normal = DrawCallsOf(DrawOp::Line).size();
  display::RedrawView();  // a key that redraws, pressed while dragging
  platform::script::ClearDrawLog();
  shell::MouseMove(Sx(65), Sy(65), true);  // the old line is gone already
  // Exactly one line fewer: the redraw wiped the old feedback, and drawing it again would invert
  // it back onto the screen.
  EXPECT_EQ(DrawCallsOf(DrawOp::Line).size(), normal - 1);
  shell::LeftUp(Sx(65), Sy(65));
  ExpectEnds(Live()[0], 10, 10, 65, 65);
}

TEST_F(VectorToolsShell, ThePartialRedrawAfterAnEditDrawsTheTextItCovered) {
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 10, 40, 90, 40, 1);
  vectors::Flush();
  auto& s = ocr::Strings()[0];
  s = {};
  // The string table refers to its text by offset and length, so the text is appended first and
  // its five characters are counted by hand below.
  s.TextOffset = ocr::AppendTempText("LABEL");
  s.TextLength = 5;
  s.OriginX = 30, s.OriginY = 45, s.StringHeight = 12;
  ocr::gStringTable.LastStringIndex = 0;
  // Turns on the display of strings; the test needs the label on screen for the redraw to cover
  // it.
  ocr::gOcrSettings.TextDisplayMode = 1;
  shell::Dispatch(279);
  shell::Dispatch(267);
  platform::script::ClearDrawLog();
  // The press and the release are at the same point, on the line, so this is a click that erases
  // it.
  shell::LeftDown(Sx(80), Sy(40));
  shell::LeftUp(Sx(80), Sy(40));
  EXPECT_TRUE(Live().empty());
  const auto texts = DrawCallsOf(DrawOp::Text);
  ASSERT_FALSE(texts.empty()) << "the label under the rubbed-out line is drawn again";
  EXPECT_EQ(texts.back().Text, "LABEL");
}

TEST_F(VectorToolsShell, EraseModePromptsAndTheAreaToolOnlyErases) {
  // SetUp left the shell in draw mode, so the area tool has to be disabled at this point.
  EXPECT_FALSE(platform::MenuItemEnabled(274)) << "no area tool in draw mode";
  shell::Dispatch(279);
  EXPECT_TRUE(platform::MenuItemEnabled(274));
  shell::Dispatch(268);
  EXPECT_EQ(LastPrompt(), "Click on vectors to delete.");
  shell::Dispatch(274);
  EXPECT_EQ(LastPrompt(), "Drag rectangle around vectors to delete.");
  // The string tool's prompt depends on this setting, so it is set before command 275 runs.
  ocr::gOcrSettings.TextDisplayMode = 1;
  shell::Dispatch(275);
  EXPECT_EQ(LastPrompt(), "Click on vector text.") << "with strings shown";
  shell::Dispatch(274);
  vectors::SeekEnd();
  vectors::AppendRecord(vectors::kLine, 10, 10, 20, 20, 1);
  vectors::AppendRecord(vectors::kLine, 100, 10, 120, 20, 1);
  vectors::Flush();
  // The rectangle from (5, 5) to (30, 30) encloses the first line and stays clear of the one that
  // starts at column 100.
  Drag(5, 5, 30, 30);
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0].X1, 100);
  shell::Dispatch(267);
  // (110, 15) is the midpoint of the line from (100, 10) to (120, 20), so the click hits it.
  shell::LeftDown(Sx(110), Sy(15));
  shell::LeftUp(Sx(110), Sy(15));
  EXPECT_TRUE(Live().empty());
  shell::Dispatch(164);
  // One line returns and not two: the undo covers the click and leaves the earlier area erase as
  // it is.
  EXPECT_EQ(Live().size(), 1u) << "the erase click is taken back";
}

TEST_F(VectorToolsShell, AttachAndGrabSnapFollowTheirKeys) {
  EXPECT_TRUE(platform::MenuItemChecked(199));
  shell::Dispatch(199);
  EXPECT_FALSE(platform::MenuItemChecked(199));
  EXPECT_EQ(EventsOf(EventKind::Attach).back().text, "ATOFF");
  shell::Dispatch(199);
  EXPECT_EQ(EventsOf(EventKind::Attach).back().text, "ATON");
  EXPECT_EQ(display::gDisplay.GrabSnap, 1) << "the snap starts at 1";
  shell::Dispatch(206);
  EXPECT_EQ(display::gDisplay.GrabSnap, 8);
  EXPECT_TRUE(platform::MenuItemChecked(206));
  // The snap commands exclude one another in the menu, so choosing 206 has to leave 203 unchecked.
  EXPECT_FALSE(platform::MenuItemChecked(203));
}

TEST_F(VectorToolsShell, ChoosingADrawingToolEndsAGrabTool) {
  // This command turns on the query mode, in which clicking a vector must not delete it.
  shell::Dispatch(240);
  EXPECT_TRUE(vectors::gQueryVectorMode);
  shell::Dispatch(278);
  // Choosing draw mode and then a tool has to clear the menu mark and the query flag as well as
  // set the active tool.
  shell::Dispatch(269);
  EXPECT_FALSE(platform::MenuItemChecked(240));
  EXPECT_FALSE(vectors::gQueryVectorMode) << "a later erase really deletes";
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 269);
}

TEST_F(VectorToolsShell, SaveTextFileAsksWithTheAsciiDialog) {
  // The command reads the OCR temp file first: it has to exist.
  testsupport::WriteFileBytes(ocr::OcrTempPath(), "");
  platform::script::QueueFileCancel();
  shell::Dispatch(195);
  auto d = EventsOf(EventKind::FileDialog);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].title, "Save Ascii File");
}

}  // namespace

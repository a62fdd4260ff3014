// mouse_test.cpp: the mouse mechanics the editing tools build on: tool
// selection, the anchor and release points handed to a tool, rubber
// bands, the program's cursor, toolbar holds, and the reference line of
// "Rotate Image by Line".
#include <vector>

#include "display/drawing.h"
#include "display/toolbar.h"
#include "display/view.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "shell/shell.h"
#include "shell_fixture.h"

namespace {

using display::BandShape;
using platform::script::DrawCallsOf;
using platform::script::DrawOp;

// Sends mouse events to the shell in window coordinates and checks what reaches the active tool
// and what the screen shows meanwhile. The fixture replaces the raster tool hooks with two lambdas
// that store their arguments in a global record. Its 1000 x 500 picture is shown at scale 0.8, so
// a view coordinate divided by 0.8 gives the image pixel a hook should receive. A tool is chosen
// by dispatching its id, and then press, move and release follow in that order.
struct Seen {
  // Each call of a hook replaces the whole list, and an empty list means the hook has not run
  // since set-up.
  std::vector<int> press, release;  // tool, x, y (, x, y)
};
Seen gSeen;

class Mouse : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The record is global and outlives a test, so it is emptied before the hooks can write to it
    // again.
    gSeen = {};
    shell::gRasterToolHooks.Press = [](int tool, int32_t x, int32_t y) {
      gSeen.press = {tool, x, y};
    };
    shell::gRasterToolHooks.Release = [](int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) {
      gSeen.release = {tool, x0, y0, x, y};
    };
    shelltest::OpenBlankRaster(1000, 500);  // scale 0.8 in the 800 x 600 view
    display::gDisplay.ShowRaster = true;
    // Entered only after a raster is open and shown.
    ASSERT_EQ(shell::EnterRasterEditMode(), shell::kOk);
  }
  // Turns a height within the view into a window coordinate by adding the toolbar above it; x
  // needs no such shift.
  static int32_t Y(int32_t viewY) { return display::kToolbarHeight + viewY; }
};

TEST_F(Mouse, ChoosingAToolTwiceEndsIt) {
  shell::Dispatch(258);
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 258);
  EXPECT_FALSE(shell::gShellFlags.WindowMode);
  EXPECT_TRUE(platform::MenuItemChecked(258));
  EXPECT_EQ(platform::ToolbarButton(12), platform::ButtonState::Pressed);
  // Choosing 260 while 258 is active switches tools; choosing 260 again ends it and returns to
  // window mode.
  shell::Dispatch(260);  // another tool replaces it
  EXPECT_FALSE(platform::MenuItemChecked(258));
  EXPECT_EQ(platform::ToolbarButton(12), platform::ButtonState::Released);
  shell::Dispatch(260);
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 0);
  EXPECT_TRUE(shell::gShellFlags.WindowMode);
}

// Dividing by the scale of 0.8 gives the expected pixels: 80 and 40 become 100 and 50, 400 and 200
// become 500 and 250. The release hook receives the anchor again along with the end point.
TEST_F(Mouse, AToolGetsItsAnchorAndReleasePixelsWithALineBandMeanwhile) {
  shell::Dispatch(258);
  shell::LeftDown(80, Y(40));  // pixel (100, 50)
  EXPECT_EQ(gSeen.press, (std::vector<int>{258, 100, 50}));
  shell::MouseMove(400, Y(200), true);
  EXPECT_EQ(display::RubberBandShown(), BandShape::Line);
  shell::LeftUp(400, Y(200));  // pixel (500, 250)
  EXPECT_EQ(gSeen.release, (std::vector<int>{258, 100, 50, 500, 250}));
  EXPECT_EQ(display::RubberBandShown(), BandShape::None);
}

TEST_F(Mouse, OrthoLineBandsStayOnTheAnchorsAxis) {
  shell::Dispatch(259);
  shell::LeftDown(80, Y(40));
  // Unconstrained, the end would be on row 60 / 0.8 = 75; the tool has to hand over the anchor's
  // row, 50.
  shell::LeftUp(400, Y(60));  // mostly across: the end keeps the anchor's row
  ASSERT_EQ(gSeen.release.size(), 5u);
  // Elements 2 and 4 are the y of the anchor and the y of the release.
  EXPECT_EQ(gSeen.release[2], gSeen.release[4]);
}

TEST_F(Mouse, TheProgramCursorReplacesTheArrowOnlyWhileAToolIsActive) {
  shell::MouseMove(300, Y(100), false);
  EXPECT_FALSE(display::ProgramCursorShown());
  shell::Dispatch(258);
  shell::MouseMove(300, Y(100), false);
  EXPECT_TRUE(display::ProgramCursorShown());
  auto cursors = DrawCallsOf(DrawOp::Cursor);
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.back().Values[0], 1.0) << "the system cursor is hidden";
  // A height of 5 lies within the toolbar, where the arrow has to come back even though the tool
  // is still active.
  shell::MouseMove(300, 5, false);  // over the toolbar
  EXPECT_FALSE(display::ProgramCursorShown());
  EXPECT_EQ(DrawCallsOf(DrawOp::Cursor).back().Values[0], 0.0);
}

TEST_F(Mouse, AHeldButtonLeftBeforeTheReleaseSendsNothing) {
  const int32_t x = display::kButtonX[5] + 5, y = display::kButtonY + 5;  // Zoom In
  shell::LeftDown(x, y);
  EXPECT_EQ(platform::ToolbarButton(5), platform::ButtonState::Pressed);
  shell::MouseMove(x + 100, y, true);
  EXPECT_EQ(platform::ToolbarButton(5), platform::ButtonState::Released);
  shell::LeftUp(x + 100, y);
  EXPECT_EQ(raster::gWorkWindow.Left, 0);
  // Pressing and releasing in place does zoom, which shows that the unchanged 0 above came from
  // leaving the button.
  shell::LeftDown(x, y);
  shell::LeftUp(x, y);
  EXPECT_EQ(raster::gWorkWindow.Left, 199);
}

TEST_F(Mouse, ADisabledButtonIgnoresThePress) {
  const int32_t x = display::kButtonX[21] + 5, y = display::kButtonY + 5;
  ASSERT_EQ(platform::ToolbarButton(21), platform::ButtonState::Disabled);
  shell::LeftDown(x, y);
  EXPECT_EQ(platform::ToolbarButton(21), platform::ButtonState::Disabled);
  // A value of -1 means no button is being held.
  EXPECT_EQ(shell::gShellFlags.HeldButton, -1);
}

TEST_F(Mouse, ReferenceLineRotatesTheImageAndGivesTheToolBack) {
  for (int32_t x = 100; x < 900; ++x)  // an all-white image would stay as it is
    raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, 250);
  shell::Dispatch(258);
  // Command 298 borrows the mouse for one line while 258 is the tool to return to.
  shell::Dispatch(298);
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Draw reference line for rotation.");
  // The line runs 400 points across and 20 down, and atan(20 / 400) is about 2.9 degrees; the view
  // scale cancels out.
  shell::LeftDown(80, Y(100));
  shell::MouseMove(480, Y(120), true);
  EXPECT_EQ(display::RubberBandShown(), BandShape::Line);
  shell::LeftUp(480, Y(120));
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 258) << "the line tool is back";
  EXPECT_NE(raster::gRasterImage.Height, 500) << "turned by about 2.9 degrees";
  EXPECT_TRUE(gSeen.release.empty()) << "the reference line is not drawn";
  // The pan limit has to be worked out again from the new height, or scrolling would still follow
  // the old 500 rows.
  EXPECT_EQ(display::gView.PanLimitY, raster::gRasterImage.Height - 1);
}

TEST_F(Mouse, DoubleClicksZoom) {
  // A window of 200 x 100 pixels is flatter than the 800 x 600 view, so filling the view has to
  // change its bottom edge. The window is set directly, hence the explicit refresh after it.
  raster::gWorkWindow = {100, 100, 299, 199};
  display::RefreshDerived();
  // In the square between the scroll bars: Fill.
  const auto& v = display::gView;
  shell::LeftDoubleClick(v.ViewArea.Right + 5, v.ViewArea.Bottom + 5);
  EXPECT_NE(raster::gWorkWindow.Bottom, 199);
  // In the view: Extents.
  shell::LeftDoubleClick(300, Y(100));
  EXPECT_TRUE(display::WholePictureShown());
  shell::RightDoubleClick(300, Y(100));  // Previous
  EXPECT_FALSE(display::WholePictureShown());
}

}  // namespace

// view_test.cpp: the view transform, zooming, the zoom history and
// panning, with the numbers the zoom rules give for a 1000 x 500 picture in
// an 800 x 600 view.
#include <cmath>

#include "display/view.h"
#include "raster/raster_image.h"
#include "shell_fixture.h"

namespace {

using display::gView;
using raster::gWorkWindow;
using raster::WorkWindow;

// Pins the arithmetic between raster pixels and screen points, and the windows that zooming,
// panning and dragging produce. The tests set gWorkWindow, let RefreshDerived work out the scale
// and then compare the window a command leaves behind. This fixture turns off filling and zoom on
// release so that the bare rules show; ViewFill, further down, leaves both alone and checks the
// window after it has grown. Window bounds are inclusive, so 0 to 999 means 1000 columns, and the
// history starts with one entry for the whole picture.
class View : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // These cases pin the zoom and pan steps themselves; growing the window
    // to the view and zooming on release are tested by ViewFill below.
    gView.FillView = false;
    gView.ZoomOnRelease = false;
    shelltest::OpenBlankRaster(1000, 500);
    // The limits are the last column and row, 1000 - 1 and 500 - 1, and panning stops there.
    gView.PanLimitX = 999;
    gView.PanLimitY = 499;
    display::ClearHistory();
    // With this entry HistoryCount starts at 1, which the later counts of 2 and 3 build on.
    display::PushHistory();
    platform::script::ClearTranscript();
  }
  // Writes the window directly, past the history and the zoom rules; without RefreshDerived the
  // scale would still belong to the old window.
  static void SetWindow(int32_t l, int32_t t, int32_t r, int32_t b) {
    gWorkWindow = {l, t, r, b};
    display::RefreshDerived();
  }
};

void ExpectWindow(int32_t l, int32_t t, int32_t r, int32_t b) {
  EXPECT_EQ(gWorkWindow.Left, l);
  EXPECT_EQ(gWorkWindow.Top, t);
  EXPECT_EQ(gWorkWindow.Right, r);
  EXPECT_EQ(gWorkWindow.Bottom, b);
}

TEST_F(View, ScaleFitsTheWindowIsotropically) {
  // The width gives 800 / 1000 = 0.8 and the height 600 / 500 = 1.2; the smaller one is used for
  // both directions.
  EXPECT_DOUBLE_EQ(gView.Scale, 0.8);
  // The picture fills the width and 400 points of the height.
  EXPECT_EQ(display::ImageToScreen(1000, 500).X, 800);
  EXPECT_EQ(display::ImageToScreen(1000, 500).Y, display::kToolbarHeight + 400);
  // The picture covers the points 0 to 799 and 0 to 399, so 799 and 399 are the last inside and
  // 400 is the first outside.
  EXPECT_TRUE(display::InPicture(799, display::kToolbarHeight + 399));
  EXPECT_FALSE(display::InPicture(400, display::kToolbarHeight + 400));
}

// A zoom command applied to a start window gives the window of the rules.
struct ZoomCase {
  const char* why;
  WorkWindow start;
  int command;  // 220 in, 221 out, 253 in about the cursor (100, 50)
  WorkWindow result;
};
// Steps are whole numbers taken from right minus left: 999 / 5 = 199 gives 199 to 800. Zooming out
// from there adds 601 / 5 = 120 on each side, giving 79 to 920, so it does not undo the zoom in. A
// window from 10 to 13 has 3 / 5 = 0 and keeps its width.
constexpr ZoomCase kZooms[] = {
    {"zoom in takes a fifth off each side", {0, 0, 999, 499}, 220, {199, 99, 800, 400}},
    {"zoom out adds a fifth on each side", {199, 99, 800, 400}, 221, {79, 39, 920, 460}},
    {"a 4-pixel-wide window shrinks only in height", {10, 0, 13, 499}, 220, {10, 99, 13, 400}},
    {"zoom out stops at the picture's edges", {0, 0, 500, 499}, 221, {0, 0, 600, 499}},
    {"zoom about the cursor: half-size 0.6 h, clamped", {0, 0, 999, 499}, 253, {0, 0, 249, 199}},
};

TEST_F(View, ZoomRules) {
  for (const auto& c : kZooms) {
    SCOPED_TRACE(c.why);
    SetWindow(c.start.Left, c.start.Top, c.start.Right, c.start.Bottom);
    if (c.command == 220) display::ZoomIn();
    else if (c.command == 221) display::ZoomOut();
    else display::ZoomInAboutCursor({100, 50});
    ExpectWindow(c.result.Left, c.result.Top, c.result.Right, c.result.Bottom);
  }
  // Left by the last case: half the height is 499 / 2 = 249, and 0.6 of that is cut to 149. Around
  // (100, 50) this reaches 249 and 199 and stops at 0 on the other sides.
  EXPECT_EQ(gView.ZoomHalf, 149);
}

TEST_F(View, CursorZoomPushesAndMovesTheMouseOntoThePixel) {
  display::ZoomInAboutCursor({100, 50});
  EXPECT_EQ(gView.HistoryCount, 2);
  auto moves = platform::script::DrawCallsOf(platform::script::DrawOp::MoveCursor);
  ASSERT_FALSE(moves.empty());
  // Computed after the zoom, so it is the pixel's cell at the new scale, where the mouse has to
  // end up.
  display::Cell c = display::CellOf(100, 50);
  EXPECT_EQ(moves.back().Values[0], c.CentreX);
  EXPECT_EQ(moves.back().Values[1], c.CentreY);
}

TEST_F(View, ZoomOutOnTheWholePictureDoesNothing) {
  platform::script::ClearDrawLog();
  // The window already covers the whole picture, so both forms return false and nothing may be
  // redrawn.
  EXPECT_FALSE(display::ZoomOut());
  EXPECT_FALSE(display::ZoomOutAboutCursor({10, 10}));
  EXPECT_TRUE(platform::script::DrawCallsOf(platform::script::DrawOp::Blit).empty());
}

TEST_F(View, PreviousWalksTheHistoryAndWrapsToTheNewest) {
  // Three entries: the whole picture and two applied windows.
  display::ApplyRect({80, display::kToolbarHeight + 40, 400, display::kToolbarHeight + 200});
  // ApplyRect takes screen points, so the resulting pixel window is noted here and not written out
  // by hand.
  WorkWindow second = gWorkWindow;
  display::ApplyRect({0, display::kToolbarHeight, 100, display::kToolbarHeight + 100});
  WorkWindow newest = gWorkWindow;
  ASSERT_EQ(gView.HistoryCount, 3);
  // The walk starts at the newest entry, so the first step back gives the second window, then the
  // whole picture; the next wraps to the newest and goes round again.
  const WorkWindow expected[] = {second, {0, 0, 999, 499}, newest, second};
  for (const auto& w : expected) {
    display::Previous();
    ExpectWindow(w.Left, w.Top, w.Right, w.Bottom);
  }
}

TEST_F(View, HistoryKeepsTheTenNewest) {
  for (int i = 0; i < 14; ++i) {
    // Left carries the loop number, so an entry in the history shows which push it came from.
    gWorkWindow = {i, i, 500 + i, 400};
    display::PushHistory();
  }
  EXPECT_EQ(gView.HistoryCount, display::kZoomHistorySize);
  // The newest entry is at index 0: the last push had i = 13, and nine places further on is 13 - 9
  // = 4. Older entries have dropped out.
  EXPECT_EQ(gView.ZoomHistory[0].Left, 13);
  EXPECT_EQ(gView.ZoomHistory[9].Left, 4);
}

struct PanCase {
  const char* why;
  WorkWindow start;
  display::Pan how;
  int32_t moved;  // rows (or columns) the window moves
};
// Steps come from bottom minus top, not from the number of rows: for 0 to 99 a line is 99 / 32 = 3
// and a page is 99. Near the limit just the remaining way counts, as in 499 - 449 = 50.
constexpr PanCase kPans[] = {
    {"20 rows high: 19 / 32 is 0, so the line step is 4", {0, 0, 999, 19}, display::Pan::LineDown, 4},
    {"100 rows high: 99 / 32 = 3", {0, 0, 999, 99}, display::Pan::LineDown, 3},
    {"a line up stops at row 0", {0, 2, 999, 101}, display::Pan::LineUp, -2},
    {"a page is the window's height less one row", {0, 0, 999, 99}, display::Pan::PageDown, 99},
    {"a page down stops at the pan limit", {0, 350, 999, 449}, display::Pan::PageDown, 50},
    {"nothing above row 0", {0, 0, 999, 99}, display::Pan::LineUp, 0},
};

TEST_F(View, PanningSteps) {
  for (const auto& c : kPans) {
    SCOPED_TRACE(c.why);
    SetWindow(c.start.Left, c.start.Top, c.start.Right, c.start.Bottom);
    display::PanView(c.how);
    // Top and bottom move by the same amount even when the step is cut short, so a pan does not
    // change the window's size.
    ExpectWindow(c.start.Left, c.start.Top + c.moved, c.start.Right, c.start.Bottom + c.moved);
  }
  EXPECT_EQ(gView.HistoryCount, 1) << "panning pushes nothing";
}

TEST_F(View, ScrollPositionAndThumb) {
  SetWindow(0, 100, 999, 199);
  // Away from the edges the position is the window's middle row, (100 + 199) / 2 = 149. At an edge
  // it is that end of the range, 0 or 499, so the thumb can reach both ends.
  EXPECT_EQ(display::ScrollPosition(true), 149);
  SetWindow(0, 0, 999, 199);
  EXPECT_EQ(display::ScrollPosition(true), 0);
  SetWindow(0, 300, 999, 499);
  EXPECT_EQ(display::ScrollPosition(true), 499);
  // The thumb moves the window by the difference, stopping at the edge.
  SetWindow(0, 100, 999, 199);
  display::ThumbTo(true, 249);
  // The thumb was at 149, so 249 moves the window by 100 rows; the far position that follows stops
  // with the bottom at 499.
  ExpectWindow(0, 200, 999, 299);
  display::ThumbTo(true, 10000);
  ExpectWindow(0, 400, 999, 499);
}

TEST_F(View, DraggedWindowIsClampedAndPendingUntilApplied) {
  const int32_t top = display::kToolbarHeight;
  display::BeginWindowDrag(400, top + 200);
  display::DragWindowTo(900, top + 600);
  display::EndWindowDrag(780, top + 590);  // beyond the picture's lower-right corner
  EXPECT_TRUE(gView.WindowPending);
  // The drag has ended but the work window is untouched; ReDraw is what applies the pending one.
  ExpectWindow(0, 0, 999, 499);
  display::ReDraw();
  EXPECT_FALSE(gView.WindowPending);
  // At scale 0.8 the points 400 and 780 are columns 500 and 975, and 200 is row 250. The lower
  // end, 590 / 0.8, lies past the picture and is held at row 499.
  ExpectWindow(500, 250, 975, 499);
}

TEST_F(View, ReleaseOutsideTheViewKeepsTheDragGoing) {
  const int32_t top = display::kToolbarHeight;
  display::BeginWindowDrag(100, top + 100);
  // A release here is not an end point, so the drag waits for one inside the view and leaves no
  // window pending.
  display::EndWindowDrag(100, 5);  // over the toolbar
  EXPECT_TRUE(gView.Dragging);
  EXPECT_FALSE(gView.WindowPending);
  display::EndWindowDrag(200, top + 200);
  EXPECT_FALSE(gView.Dragging);
  EXPECT_TRUE(gView.WindowPending);
}

TEST_F(View, AClickLeavesNothingPending) {
  display::BeginWindowDrag(100, display::kToolbarHeight + 100);
  // Pressed and released on the same point, the drag has no extent, and the rubber band has to go
  // as well.
  display::EndWindowDrag(100, display::kToolbarHeight + 100);
  EXPECT_FALSE(gView.WindowPending);
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None);
}

TEST_F(View, TheViewAreasTopRowMapsToRowZero) {
  SetWindow(0, 0, 499, 249);  // scale 1.6
  const int32_t viewTop = gView.ViewArea.Top;  // one row above the picture
  // The rectangle starts one point above row 0, which must give row 0 and not a negative row.
  display::ApplyRect({0, viewTop, 160, viewTop + 160});
  EXPECT_EQ(gWorkWindow.Top, 0);
  SetWindow(100, 0, 599, 249);
  display::Fill();
  EXPECT_EQ(gWorkWindow.Top, 0);
  EXPECT_EQ(gWorkWindow.Left, 100);
  // Fill takes the unused margin: the view area's last point (800, 600
  // below the picture's top) lies in the cell of pixel (600, 375).
  EXPECT_EQ(gWorkWindow.Right, 600);
  EXPECT_EQ(gWorkWindow.Bottom, 375);
}

TEST_F(View, CentreOnCursorLeavesAWindowAtTheEdgeAlone) {
  SetWindow(0, 0, 199, 99);
  display::CentreOnCursor({50, 20});  // left of the middle, window at the left edge
  ExpectWindow(0, 0, 199, 99);
  display::CentreOnCursor({500, 250});
  // Half of 199 is cut to 99 and half of 99 to 49, so 500 and 250 give 401 to 599 and 201 to 299,
  // one column and one row fewer than before.
  ExpectWindow(401, 201, 599, 299);
}

TEST_F(View, EveryScreenPointFindsThePixelWhoseCellHoldsIt) {
  // The three windows give scales of 0.8, about 26.7 and about 1.4: pixels smaller than a point,
  // much larger, and of a fractional size.
  const int32_t windows[][4] = {{0, 0, 999, 499}, {100, 50, 129, 69}, {3, 3, 560, 200}};
  for (const auto& w : windows) {
    SetWindow(w[0], w[1], w[2], w[3]);
    SCOPED_TRACE(gView.Scale);
    const int32_t first = display::ImageToScreen(gWorkWindow.Left, 0).X;
    // The start of the column after the window, less one, is the last point of its last cell.
    const int32_t last = display::ImageToScreen(gWorkWindow.Right + 1, 0).X - 1;
    int32_t previous = gWorkWindow.Left;
    for (int32_t p = first; p <= last; ++p) {
      const int32_t x = display::ScreenToImage(p, display::kToolbarHeight).X;
      const display::Cell c = display::CellOf(x, gWorkWindow.Top);
      // A cell includes its left point and excludes its right one, so neighbouring cells do not
      // both claim a point.
      ASSERT_TRUE(p >= c.Left && p < c.Right) << "point " << p << " pixel " << x;
      ASSERT_GE(x, previous) << "the inverse never runs backwards";
      // At scale 0.8 a pixel is narrower than a point, yet its cell must keep a width so that the
      // pixel can still be drawn.
      ASSERT_GE(c.Right, c.Left + 1) << "every cell is at least one point";
      previous = x;
    }
  }
}

}  // namespace

// The window grows to all of the view that the picture can fill, and the
// wheel and drag navigation.
class ViewFill : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shelltest::OpenBlankRaster(1000, 500);
    gView.PanLimitX = 999;
    gView.PanLimitY = 499;
    display::ClearHistory();
    // The tests compare HistoryCount with a value noted earlier, so a known history is set up here
    // first.
    display::PushHistory();
  }
  // The view is filled: the window's columns and rows at its scale reach
  // the view's edges within one cell, or the window reaches the picture's
  // edges in that direction.
  static void ExpectViewFilled() {
    const double s = gView.Scale;
    const bool wide = gWorkWindow.Left == 0 && gWorkWindow.Right == 999;
    const bool tall = gWorkWindow.Top == 0 && gWorkWindow.Bottom == 499;
    // One more column would no longer fit. At scale 2 in a view 800 wide, 400 columns fill it, as
    // 401 * 2 = 802 is over; 399 would leave room and fail.
    if (!wide) EXPECT_GT((gView.WindowWidth + 1) * s, gView.ViewWidth) << "columns short";
    if (!tall) EXPECT_GT((gView.WindowHeight + 1) * s, gView.ViewHeight) << "rows short";
    // The small allowance takes up floating-point rounding when the window fits the view exactly.
    EXPECT_LE(gView.WindowWidth * s, gView.ViewWidth + 1e-6);
    EXPECT_LE(gView.WindowHeight * s, gView.ViewHeight + 1e-6);
  }
};

TEST_F(ViewFill, EveryZoomFillsTheView) {
  struct Case {
    const char* why;
    int view[2];
    // A plain function pointer is enough because the lambdas capture nothing, and it lets the
    // table be constexpr.
    void (*zoom)();
  };
  static constexpr Case kCases[] = {
      {"cursor zoom makes a square window: it grows sideways", {800, 600},
       [] { display::ZoomInAboutCursor({500, 250}); }},
      {"the same in a wide view", {1500, 600}, [] { display::ZoomInAboutCursor({500, 250}); }},
      {"cursor zoom at the left edge grows to the right only", {800, 600},
       [] { display::ZoomInAboutCursor({3, 250}); }},
      {"zoom in by steps", {800, 600}, [] { display::ZoomIn(); }},
      {"zoom in then out", {1200, 500}, [] { display::ZoomIn(); display::ZoomOut(); }},
      {"centre on the cursor after a zoom", {800, 600},
       [] { display::ZoomInAboutCursor({500, 250}); display::CentreOnCursor({700, 100}); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    shelltest::LayOutView(c.view[0], c.view[1]);
    // Run after the new layout, so that a case starts from the picture's extents in its own view
    // and not from the previous case's zoom.
    display::Extents();
    c.zoom();
    ExpectViewFilled();
    EXPECT_GE(gWorkWindow.Left, 0);
    EXPECT_LE(gWorkWindow.Right, 999);
  }
}

TEST_F(ViewFill, ResizingRefillsTheView) {
  display::ZoomInAboutCursor({500, 250});
  // The width alone changes below, from 800 to 1400 at the same height, so the row count must not.
  const int32_t rows = gView.WindowHeight;
  shelltest::LayOutView(1400, 600);
  ExpectViewFilled();
  EXPECT_EQ(gView.WindowHeight, rows) << "the scale stays; more columns show";
}

TEST_F(ViewFill, WheelZoomKeepsThePointUnderTheMouse) {
  // A view of the picture's shape: no margin pins the picture to a corner.
  shelltest::LayOutView(800, 400);
  display::Extents();
  const int history = gView.HistoryCount;
  const int32_t px = 313, py = display::kToolbarHeight + 177;
  // Taken once, before the loop: every step is compared with this first point, so small shifts
  // that add up would show.
  const display::ImagePoint before = display::ScreenToImage(px, py);
  // The steps add up to four inwards, so the view stays zoomed in while both directions are tried.
  for (int steps : {1, 1, 2, 3, -1, -2}) {
    SCOPED_TRACE(steps);
    EXPECT_TRUE(display::WheelZoom(px, py, steps));
    const display::ImagePoint after = display::ScreenToImage(px, py);
    EXPECT_LE(std::abs(after.X - before.X), 1);
    EXPECT_LE(std::abs(after.Y - before.Y), 1);
    ExpectViewFilled();
  }
  EXPECT_EQ(gView.HistoryCount, history) << "wheel steps are not zoom windows";
  // Out as far as it goes: the whole picture, then nothing more.
  display::WheelZoom(px, py, -40);
  ExpectWindow(0, 0, 999, 499);
  EXPECT_FALSE(display::WheelZoom(px, py, -1));
}

TEST_F(ViewFill, DragPanFollowsTheMouseAndStopsAtTheEdge) {
  shelltest::LayOutView(800, 600);
  display::ZoomInAboutCursor({500, 250});
  const WorkWindow start = gWorkWindow;
  const double s = gView.Scale;
  // The offset is given in screen points, so ten pixels are converted with the scale and rounded;
  // the minus sign drags to the left.
  EXPECT_TRUE(display::DragPan(start, -int32_t(std::lround(10 * s)), 0));
  EXPECT_EQ(gWorkWindow.Left, start.Left + 10) << "dragging left shows what lies right";
  EXPECT_EQ(gWorkWindow.Right - gWorkWindow.Left, start.Right - start.Left);
  // The offset counts from the window passed in, not from the current one, so the earlier pan does
  // not add to this one.
  display::DragPan(start, 100000, 100000);
  EXPECT_EQ(gWorkWindow.Left, 0);
  EXPECT_EQ(gWorkWindow.Top, 0);
  EXPECT_EQ(gWorkWindow.Right - gWorkWindow.Left, start.Right - start.Left) << "size kept";
}

TEST_F(ViewFill, ADraggedWindowIsZoomedToOnRelease) {
  shelltest::LayOutView(800, 600);
  display::Extents();
  const int history = gView.HistoryCount;
  const int32_t top = display::kToolbarHeight;
  display::BeginWindowDrag(400, top + 200);
  display::DragWindowTo(500, top + 250);
  display::EndWindowDrag(600, top + 300);
  // Unlike in the View tests, the release applies the window at once and leaves nothing waiting
  // for a redraw.
  EXPECT_FALSE(gView.WindowPending);
  // The dragged pixels 500..750 x 250..375 are all in view, filling it.
  EXPECT_LE(gWorkWindow.Left, 500);
  // Bounds and not exact values, because the dragged shape is 2 to 1 and the view is 4 to 3, so
  // the window grows beyond what was dragged.
  EXPECT_GE(gWorkWindow.Right, 750);
  EXPECT_LE(gWorkWindow.Top, 250);
  EXPECT_GE(gWorkWindow.Bottom, 375);
  ExpectViewFilled();
  EXPECT_EQ(gView.HistoryCount, history + 1) << "a window zoom is a history entry";
}

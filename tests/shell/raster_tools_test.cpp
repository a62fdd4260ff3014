// raster_tools_test.cpp: the raster tools driven as a user drives them
// (mode, pen size, tool, then press, moves and release in the view), the
// pictures they leave, and the raster undo of every command that takes a
// copy.
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "display/drawing.h"
#include "display/view.h"
#include "platform/headless/script.h"
#include "raster/picture.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "raster/thinning.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "vectorise/run.h"

namespace {

using Rows = std::vector<std::string>;
using platform::ButtonState;

// A position in picture pixels; At turns it into screen coordinates before the shell sees it.
struct Pixel {
  int32_t x, y;
};

// Tests go through the shell's own entry points: Open prepares a picture, Choose dispatches
// command numbers and Drag sends mouse events, after which the global raster::gRasterImage and the
// menu and toolbar states are examined. The order matters, since tools are enabled only once a
// draw or erase mode is chosen. The state is global, so tests that loop over cases call SetUp
// again between them.
class RasterTools : public shelltest::ShellTest {
 protected:
  // A w x h picture (every pixel black when `black`) in raster edit mode.
  void Open(int32_t w, int32_t h, bool black = false) {
    testpicture::LoadBlank(w, h);
    if (black) raster::InvertImage();
    // Cleared after the optional inversion, so that a set flag later on can only come from the
    // edit under test.
    raster::gRasterImage.RasterChanged = false;
    display::gDisplay.ShowRaster = true;
    display::RefreshDerived();
    ASSERT_EQ(shell::EnterRasterEditMode(), shell::kOk);
  }
  // The mouse over the centre of a pixel's cell.
  static platform::ScreenPoint At(Pixel p) {
    // The result depends on the view at the time of the call, so points are computed after Open
    // and not kept across pictures.
    display::Cell c = display::CellOf(p.x, p.y);
    return {c.CentreX, c.CentreY};
  }
  // A press at the first pixel, moves (button held) through the others,
  // the release at the last.
  static void Drag(const std::vector<Pixel>& path) {
    // The path must hold at least one pixel. A click is written as the same pixel twice, which
    // adds one move in place between press and release.
    platform::ScreenPoint a = At(path.front());
    shell::MouseMove(a.X, a.Y, false);
    shell::LeftDown(a.X, a.Y);
    for (std::size_t i = 1; i < path.size(); ++i) {
      platform::ScreenPoint p = At(path[i]);
      shell::MouseMove(p.X, p.Y, true);
    }
    platform::ScreenPoint e = At(path.back());
    shell::LeftUp(e.X, e.Y);
  }
  static void Choose(bool erase, int penSize, int tool) {
    // The mode goes first because the tool commands are disabled without one. Pen commands are
    // consecutive, so pen size 4 is command 164 + 4 = 168.
    shell::Dispatch(erase ? 277 : 276);
    shell::Dispatch(164 + penSize);
    shell::Dispatch(tool);
  }
};

// Rows as the picture should look after drawing on white; erasing the same
// figure from an all-black picture leaves its complement.
struct ToolCase {
  // Goes into the failure trace, since one test runs the whole table.
  const char* why;
  int tool, penSize;
  // For the two-point tools only the ends matter; freehand draws through each listed pixel in
  // turn.
  std::vector<Pixel> path;
  Rows expected;
};

// Each picture is 10 columns by 8 rows, matching the size the test opens. A pen of size n starts
// (n - 1) / 2 pixels up and left of its pixel, rounded down: size 4 covers -1 to +2, size 5 covers
// -2 to +2. So the pen 3 rectangle from (2, 1) to (7, 6) spreads to columns 1 to 8 and rows 0 to
// 7, leaving only columns 4 to 5 of rows 3 to 4 open.
const ToolCase kToolCases[] = {
    {"a line walks the integer line (3 across, 1 down)", 258, 1, {{1, 1}, {4, 2}},
     {"..........",
      ".##.......",
      "...##.....",
      "..........",
      "..........",
      "..........",
      "..........",
      ".........."}},
    {"a steep line steps down every pixel", 258, 1, {{6, 1}, {5, 5}},
     {"..........",
      "......#...",
      "......#...",
      ".....#....",
      ".....#....",
      ".....#....",
      "..........",
      ".........."}},
    {"pen 2 reaches one pixel right and down", 258, 2, {{2, 2}, {6, 2}},
     {"..........",
      "..........",
      "..######..",
      "..######..",
      "..........",
      "..........",
      "..........",
      ".........."}},
    {"pen 3 at the corner keeps the four pixels inside the image", 264, 3, {{0, 0}, {0, 0}},
     {"##........",
      "##........",
      "..........",
      "..........",
      "..........",
      "..........",
      "..........",
      ".........."}},
    {"ortho line: mostly across keeps the anchor's row", 259, 1, {{2, 2}, {8, 4}},
     {"..........",
      "..........",
      "..#######.",
      "..........",
      "..........",
      "..........",
      "..........",
      ".........."}},
    {"ortho line: mostly down keeps the anchor's column", 259, 1, {{3, 1}, {4, 6}},
     {"..........",
      "...#......",
      "...#......",
      "...#......",
      "...#......",
      "...#......",
      "...#......",
      ".........."}},
    {"rectangle outline, dragged from the lower right", 260, 1, {{7, 5}, {2, 1}},
     {"..........",
      "..######..",
      "..#....#..",
      "..#....#..",
      "..#....#..",
      "..######..",
      "..........",
      ".........."}},
    {"rectangle with pen 3: sides three pixels thick", 260, 3, {{2, 1}, {7, 6}},
     {".########.",
      ".########.",
      ".########.",
      ".###..###.",
      ".###..###.",
      ".########.",
      ".########.",
      ".########."}},
    {"area fills its rectangle with pen 1 whatever the pen", 265, 4, {{3, 2}, {5, 4}},
     {"..........",
      "..........",
      "...###....",
      "...###....",
      "...###....",
      "..........",
      "..........",
      ".........."}},
    {"point with pen 5: a 5 x 5 square about the pixel", 264, 5, {{5, 4}, {5, 4}},
     {"..........",
      "..........",
      "...#####..",
      "...#####..",
      "...#####..",
      "...#####..",
      "...#####..",
      ".........."}},
    {"point with pen 4: one up and left, two down and right", 264, 4, {{5, 4}, {5, 4}},
     {"..........",
      "..........",
      "..........",
      "....####..",
      "....####..",
      "....####..",
      "....####..",
      ".........."}},
    {"freehand follows each mouse step", 263, 1, {{1, 1}, {4, 1}, {4, 4}, {7, 4}},
     {"..........",
      ".####.....",
      "....#.....",
      "....#.....",
      "....####..",
      "..........",
      "..........",
      ".........."}},
    {"freehand with pen 2", 263, 2, {{1, 1}, {4, 1}, {4, 4}},
     {"..........",
      ".#####....",
      ".#####....",
      "....##....",
      "....##....",
      "....##....",
      "..........",
      ".........."}},
};

TEST_F(RasterTools, EachToolInBothModesLeavesItsPicture) {
  for (const auto& c : kToolCases) {
    for (bool erase : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (erase ? " (erase mode)" : " (draw mode)"));
      // Erasing needs black to work on, so erase mode starts from the all-black picture and draw
      // mode from the white one.
      Open(10, 8, erase);
      Choose(erase, c.penSize, c.tool);
      Drag(c.path);
      Rows want = c.expected;
      if (erase)
        for (auto& row : want)
          for (char& ch : row) ch = ch == '#' ? '.' : '#';
      EXPECT_EQ(testpicture::Rows(), want);
      EXPECT_TRUE(raster::gRasterImage.RasterChanged);
      EXPECT_TRUE(platform::MenuItemEnabled(280));
      // The menu item and toolbar button 11 both stand for undo and must become available
      // together.
      EXPECT_EQ(platform::ToolbarButton(11), ButtonState::Released);
      shell::Dispatch(280);
      // An all-black 10 x 8 picture has 80 black pixels, a blank one has none.
      EXPECT_EQ(testpicture::BlackCount(), erase ? 80 : 0) << "undo restores the picture";
      SetUp();  // the next case starts from the program's start-up state
    }
  }
}

// Pixels of a circle about (cx, cy) of radius r lie within a pixel of it,
// reach its four extremes and form a closed ring (each has at least two
// set neighbours among its eight).
void ExpectCircle(int32_t cx, int32_t cy, int32_t r) {
  const auto& img = raster::gRasterImage;
  int64_t count = 0;
  // The whole picture is scanned, so a stray pixel far from the ring fails the distance check too.
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) {
      if (!raster::PixelIsBlack(img, x, y)) continue;
      ++count;
      const double d = std::hypot(x - cx, y - cy);
      // The tolerance of 1.5 leaves room for rounding to whole pixels on a diagonal.
      EXPECT_NEAR(d, r, 1.5) << "pixel " << x << "," << y;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && raster::PixelIsBlackInWindow(x + dx, y + dy)) ++neighbours;
      EXPECT_GE(neighbours, 2) << "the ring is open at " << x << "," << y;
    }
  // The checks in the loop pass trivially on a blank picture; this one does not. For radius 10 it
  // demands more than 40 pixels, while a ring one pixel wide has about 56.
  EXPECT_GT(count, 4 * r);
  // Accepts a black pixel at the point or at one of its eight neighbours, so an extreme may be one
  // pixel off through rounding.
  auto nearSet = [&img](int32_t x, int32_t y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (raster::PixelIsBlack(img, x + dx, y + dy)) return true;
    return false;
  };
  EXPECT_TRUE(nearSet(cx - r, cy));
  EXPECT_TRUE(nearSet(cx + r, cy));
  EXPECT_TRUE(nearSet(cx, cy - r));
  EXPECT_TRUE(nearSet(cx, cy + r));
}

TEST_F(RasterTools, CircleDragIsADiameter) {
  // At one point per pixel the drag (100, 100) - (120, 100) gives the
  // circle about (110, 100) of radius 10.
  Open(800, 600);
  // Chosen after Open, which loads the picture and enters raster edit mode.
  Choose(false, 1, 261);
  // The middle point lies off the diameter on purpose: only press and release define the circle,
  // and nothing of the intermediate band may stay in the picture.
  Drag({{100, 100}, {110, 103}, {120, 100}});
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None);
  ExpectCircle(110, 100, 10);
  // Erasing with pen 2 along the same drag clears the ring again.
  Choose(true, 2, 261);
  // The second pen is wider than the drawn ring, and the count of zero shows that no pixel of it
  // is missed.
  Drag({{100, 100}, {120, 100}});
  EXPECT_EQ(testpicture::BlackCount(), 0);
}

TEST_F(RasterTools, ArcTakesTwoDragsAndPassesThroughTheChordsEnds) {
  Open(200, 150);
  Choose(false, 1, 262);
  Drag({{60, 100}, {100, 60}});  // the chord: nothing drawn yet
  EXPECT_EQ(testpicture::BlackCount(), 0);
  // The chord changes no pixel, so it must not offer an undo either.
  EXPECT_FALSE(platform::MenuItemEnabled(280));
  // The second drag shows the arc through the chord and the mouse.
  platform::ScreenPoint a = At({140, 100});
  // The events are sent one by one instead of through Drag, because the rubber band has to be
  // examined while the button is still down.
  shell::LeftDown(a.X, a.Y);
  // One pixel away from the release point, so the final arc must follow the release and not the
  // last move.
  platform::ScreenPoint m = At({139, 101});
  shell::MouseMove(m.X, m.Y, true);
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::Arc);
  shell::LeftUp(a.X, a.Y);
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None);
  // The circle through (60, 100), (100, 60), (140, 100) has its centre at
  // (100, 100) and radius 40: the upper half is drawn, the lower is not.
  const auto& img = raster::gRasterImage;
  // Rows down to 101 count as the upper half, which allows the arc's ends at row 100 to round one
  // pixel lower.
  int64_t above = 0, below = 0;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x)
      if (raster::PixelIsBlack(img, x, y)) {
        EXPECT_NEAR(std::hypot(x - 100, y - 100), 40, 1.5) << x << "," << y;
        (y <= 101 ? above : below)++;
      }
  // A half circle of radius 40, one pixel wide, has about 2.83 x 40 = 113 pixels, so more than 100
  // rules out a partial arc.
  EXPECT_GT(above, 100);
  EXPECT_EQ(below, 0);
  EXPECT_TRUE(raster::PixelIsBlack(img, 100, 60));
  // A single undo removes the whole arc, although it took two drags to make.
  shell::Dispatch(280);
  EXPECT_EQ(testpicture::BlackCount(), 0);
}

TEST_F(RasterTools, ToolsWaitForAModeAndTheUndoButtonForSomethingToUndo) {
  Open(10, 8);
  for (int id : {258, 259, 260, 261, 262, 263, 264, 265})
    EXPECT_FALSE(platform::MenuItemEnabled(id)) << id;
  shell::Dispatch(276);
  EXPECT_TRUE(platform::MenuItemChecked(276));
  // Choosing draw mode presses its own button and leaves the erase button available but up.
  EXPECT_EQ(platform::ToolbarButton(9), ButtonState::Pressed);
  EXPECT_EQ(platform::ToolbarButton(10), ButtonState::Released);
  for (int id : {258, 259, 260, 261, 262, 263, 264, 265})
    EXPECT_TRUE(platform::MenuItemEnabled(id)) << id;
  for (int b = 12; b <= 19; ++b) EXPECT_EQ(platform::ToolbarButton(b), ButtonState::Released) << b;
  // A mode alone gives nothing to undo, so this button stays disabled while the tool buttons wake
  // up.
  EXPECT_EQ(platform::ToolbarButton(11), ButtonState::Disabled);
  // Toolbar button 12 forwards to the raster line tool in raster edit mode.
  shell::Dispatch(140);
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 258);
  EXPECT_EQ(platform::ToolbarButton(12), ButtonState::Pressed);
  shell::Dispatch(168);  // pen x 4
  EXPECT_EQ(raster::gRasterPen.PenSize, 4);
  EXPECT_TRUE(platform::MenuItemChecked(168));
  // The pen sizes exclude each other: checking size 4 must uncheck size 1.
  EXPECT_FALSE(platform::MenuItemChecked(165));
}

// Each command that takes the undo copy, on a picture with something in
// it; UnDo then gives back exactly the picture from before.
struct UndoCase {
  const char* why;
  // Either does the whole edit at once or only chooses a mode and tool. In the second case the
  // tool stays active and the test supplies the drag.
  void (*run)();
};
const UndoCase kUndoCases[] = {
    {"thin", [] { raster::ThinImageCommand(2); }},
    {"ortho thin", [] { raster::OrthoThinImageCommand(3); }},
    {"outline of thickness 1", [] { raster::OutlineImageCommand(1); }},
    {"outline of thickness 3", [] { raster::OutlineImageCommand(3); }},
    {"thicken", [] { raster::ThickenImageCommand(); }},
    {"erasing a rectangle", [] {
       // No pen size is dispatched here, so the start-up size applies; the freehand case below
       // picks size 3 through 167.
       shell::Dispatch(277);
       shell::Dispatch(260);
     }},
    {"an area", [] {
       shell::Dispatch(276);
       shell::Dispatch(265);
     }},
    {"a freehand stroke", [] {
       shell::Dispatch(277);
       shell::Dispatch(167);
       shell::Dispatch(263);
     }},
};

TEST_F(RasterTools, UndoAfterEachCommandThatTakesACopyRestoresThePictureExactly) {
  for (const auto& c : kUndoCases) {
    SCOPED_TRACE(c.why);
    Open(60, 40);
    // Draws a checkerboard of blocks 12 wide and 10 high whose left edge is staggered by row (x
    // starts at 6, 7 or 8). Pixel (12, 10) gives 1 + 1 = 2 and is black; (10, 10) gives 0 + 1 = 1
    // and stays white. Such a picture holds both colours along the drag below, so drawing and
    // erasing each have something to change.
    for (int32_t y = 8; y < 30; ++y)
      for (int32_t x = 6 + y % 3; x < 50; ++x)
        if ((x / 12 + y / 10) % 2 == 0) testpicture::SetBlack(x, y);
    // The raw bits are compared, not a count, so a restored picture that is shifted or has swapped
    // pixels fails.
    const auto before = raster::gRasterImage.Bits;
    c.run();
    // Relies on SetUp having cleared the tool of the previous case; otherwise an immediate command
    // would be followed by a second edit.
    if (shell::gShellFlags.ActiveTool != 0) Drag({{10, 10}, {30, 20}, {45, 28}});
    // Without this check a command that did nothing would pass the undo comparison.
    EXPECT_NE(raster::gRasterImage.Bits, before) << "the command changed nothing";
    EXPECT_TRUE(platform::MenuItemEnabled(280));
    shell::Dispatch(163);  // the toolbar's "UnDo Edit"
    EXPECT_EQ(raster::gRasterImage.Bits, before);
    // The copy is used up by the undo, so both controls go back to disabled.
    EXPECT_FALSE(platform::MenuItemEnabled(280));
    EXPECT_EQ(platform::ToolbarButton(11), ButtonState::Disabled);
    EXPECT_TRUE(testsupport::Messages().empty());
    SetUp();
  }
}

TEST_F(RasterTools, UndoWithNothingHeldSaysTheBufferIsEmpty) {
  Open(40, 30);
  // The message log joins title and text with a bar.
  const std::string kEmpty = "Undo Error|Undo Buffer is Empty";
  shell::Dispatch(280);
  EXPECT_EQ(testsupport::Messages(), std::vector<std::string>{kEmpty});
  // One level only: the second undo after an edit has nothing left.
  Choose(false, 1, 258);
  Drag({{2, 2}, {30, 20}});
  shell::Dispatch(280);
  shell::Dispatch(280);
  // The log accumulates: the first entry is from the undo before the drag, the second from the
  // repeated undo after it.
  EXPECT_EQ(testsupport::Messages(), (std::vector<std::string>{kEmpty, kEmpty}));
  // The refused second undo must not bring the line back.
  EXPECT_EQ(testpicture::BlackCount(), 0);
  // A conversion run takes the copy's slot: nothing is left to undo.
  Drag({{2, 2}, {30, 20}});
  vectorise::gRunState.ResultsMessageOff = 1;
  shell::InstallRunHooks();
  shell::Dispatch(211);
  // Drops the two earlier messages and whatever the run logged, so the last check sees only the
  // final undo.
  platform::script::ClearTranscript();
  // Confirms that the run really ended in vector editing; otherwise the undo below would prove
  // nothing about it.
  ASSERT_TRUE(shell::gShellFlags.VectorEditMode);
  shell::Dispatch(171);
  shell::Dispatch(280);
  EXPECT_EQ(testsupport::Messages(), std::vector<std::string>{kEmpty});
}

TEST_F(RasterTools, ASecondEditsUndoRestoresOnlyItsOwnRectangle) {
  Open(40, 30);
  Choose(false, 1, 258);
  Drag({{2, 2}, {10, 2}});
  // This first round fills and empties the undo slot, so the later edits also show that it can be
  // used again.
  shell::Dispatch(280);
  EXPECT_FALSE(platform::MenuItemEnabled(280));
  Drag({{2, 2}, {10, 2}});
  Drag({{20, 20}, {30, 25}});
  EXPECT_TRUE(platform::MenuItemEnabled(280));
  shell::Dispatch(280);
  // The horizontal line covers columns 2 to 10 inclusive, which is 9 pixels. The second edit
  // replaced the first one's copy, so undo takes back only the line from (20, 20).
  EXPECT_EQ(testpicture::BlackCount(), 9) << "the first line stays";
  EXPECT_TRUE(raster::PixelIsBlack(raster::gRasterImage, 10, 2));
}

TEST_F(RasterTools, WithoutMemoryForTheCopyTheEditIsStillMade) {
  Open(40, 30);
  Choose(false, 1, 258);
  // Armed only after the picture and tool are set up, so that the failure falls on the drag, and
  // disarmed straight afterwards.
  common::FailAllocationAfter(1);
  Drag({{2, 2}, {10, 2}});
  common::FailAllocationAfter(0);
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Undo Error|Insufficient Memory to Undo this Edit"});
  // All 9 pixels from column 2 to 10 are there: the failed copy costs the undo, not the edit.
  EXPECT_EQ(testpicture::BlackCount(), 9);
  EXPECT_TRUE(raster::gRasterImage.RasterChanged) << "closing must still ask";
  EXPECT_FALSE(platform::MenuItemEnabled(280));
}

TEST_F(RasterTools, AnEditOfALargeWindowRedrawsOnlyAroundItself) {
  Open(2000, 1500);
  Choose(false, 1, 263);
  Drag({{500, 500}, {510, 505}});
  // The first stroke's drawing is dropped, so only the press and move that follow are measured.
  platform::script::ClearDrawLog();
  platform::ScreenPoint a = At({700, 700}), b = At({705, 702});
  shell::LeftDown(a.X, a.Y);
  shell::MouseMove(b.X, b.Y, true);
  auto blits = platform::script::DrawCallsOf(platform::script::DrawOp::Blit);
  ASSERT_EQ(blits.size(), 1u);
  // The values are left, top, right and bottom. The stroke spans 705 - 700 = 5 across and 702 -
  // 700 = 2 down, so the redrawn area may exceed the margins on both sides only by about that
  // much.
  EXPECT_LE(blits[0].Values[2] - blits[0].Values[0], 2 * display::kEditMargin + 5 + 4);
  EXPECT_LE(blits[0].Values[3] - blits[0].Values[1], 2 * display::kEditMargin + 2 + 4);
  // Released after the measurement, so its own drawing does not enter the count.
  shell::LeftUp(b.X, b.Y);
}

TEST_F(RasterTools, TheCursorShowsThePensFootprint) {
  struct Case {
    const char* why;
    int penSize;
    // Both inclusive; the rows are derived from them, since the footprint is square.
    int32_t left, right;  // the footprint's columns about the cursor's pixel 5
  };
  const Case cases[] = {
      {"pen 1: the cell alone", 1, 5, 5},
      {"pen 3: one pixel on every side", 3, 4, 6},
      {"pen 4: one up and left, two down and right", 4, 4, 7},
      {"pen 5: two on every side", 5, 3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    Open(10, 8);
    Choose(false, c.penSize, 264);
    // Cleared after the tool is chosen, so the rectangles counted come from the single mouse move.
    platform::script::ClearDrawLog();
    platform::ScreenPoint m = At({5, 4});
    shell::MouseMove(m.X, m.Y, false);
    // The cursor is at (5, 4), so the columns' offsets from 5 are applied to row 4. For pen 4,
    // columns 4 to 7 give rows 4 - 1 = 3 to 4 + 2 = 6.
    const display::Cell lo = display::CellOf(c.left, 4 - (5 - c.left)),
                        hi = display::CellOf(c.right, 4 + (c.right - 5));
    bool footprint = false;
    int rects = 0;
    for (const auto& r : platform::script::DrawCallsOf(platform::script::DrawOp::Rect)) {
      ++rects;
      // One matching rectangle is enough, in any order. The drawn rectangle ends one unit before
      // the last cell's Right and Bottom.
      footprint |= r.Values[0] == lo.Left && r.Values[1] == lo.Top && r.Values[2] == hi.Right - 1 &&
                   r.Values[3] == hi.Bottom - 1;
    }
    EXPECT_TRUE(footprint);
    // With pen 1 the footprint is the cell itself and one rectangle is drawn; larger pens give
    // two.
    EXPECT_EQ(rects, c.penSize == 1 ? 1 : 2);
  }
}

}  // namespace

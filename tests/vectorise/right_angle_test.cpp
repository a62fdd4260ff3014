// Right-angle pixel passes: the Part's repairs, what they never touch, and
// thick joints that come out of thinning, repair and tracking as clean
// corners.
#include "vectorise/right_angle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "settings/settings.h"
#include "sheet.h"
#include "support/scripted_test.h"
#include "vectorise/line_fitting.h"
#include "vectorise/path_tracking.h"
#include "vectors/vectors_file.h"

namespace {

using Rows = std::vector<std::string>;

class RightAngle : public testsupport::ScriptedTest {};

struct RepairCase {
  const char* why;
  Rows before, after;
  int pass;
};

// Runs a single pass on each picture and compares the whole sheet, so a missing repair and a stray
// pixel both fail. The unchanged run of five pixels and the lone pixel under a filled gap mark the
// limits of pass 2.
TEST_F(RightAngle, PassesRepairTheJointsTheyAreMeantFor) {
  // Changed pixels lie at least four pixels in from each side, where the scan of pass 1 can reach
  // them. In the first picture the gap at (8, 7) is filled. In the last, (10, 4) is filled and
  // (10, 5) cleared because (9, 5) beside it is black; in the picture before, (10, 5) has no such
  // neighbour and stays.
  const RepairCase cases[] = {
      {"pass 1: a stroke ending one pixel short of a vertical stroke reaching up",
       {"..............", "..............", "..............", "..............", "........#.....",
        "........#.....", "........#.....", ".....###......", "........#.....", "..............",
        "..............", "..............", ".............."},
       {"..............", "..............", "..............", "..............", "........#.....",
        "........#.....", "........#.....", ".....####.....", "........#.....", "..............",
        "..............", "..............", ".............."},
       1},
      {"pass 1: the same with the vertical stroke reaching down",
       {"..............", "..............", "..............", "..............", "..............",
        "..............", "........#.....", ".....###......", "........#.....", "........#.....",
        "........#.....", "..............", ".............."},
       {"..............", "..............", "..............", "..............", "..............",
        "..............", "........#.....", ".....####.....", "........#.....", "........#.....",
        "........#.....", "..............", ".............."},
       1},
      {"pass 1: a pixel bulging out of a gap in a column is moved back into it",
       {"............", "............", ".....#......", ".....#......", ".....#......",
        ".....#......", "......#.....", ".....#......", ".....#......", ".....#......",
        ".....#......", "............", "............"},
       {"............", "............", ".....#......", ".....#......", ".....#......",
        ".....#......", ".....#......", ".....#......", ".....#......", ".....#......",
        ".....#......", "............", "............"},
       1},
      {"pass 2: a long run starting above-right of a vertical stroke's top squares the corner",
       {"..................", "..................", "..................", "..................",
        ".....#######......", "....#.............", "....#.............", "....#.............",
        "....#.............", "....#.............", "....#.............", "..................",
        ".................."},
       {"..................", "..................", "..................", "..................",
        "....########......", "....#.............", "....#.............", "....#.............",
        "....#.............", "....#.............", "....#.............", "..................",
        ".................."},
       2},
      {"pass 2: a run of 2 to 5 pixels is never changed",
       {"..................", "..................", "..................", "..................",
        ".....#####........", "....#.............", "....#.............", "....#.............",
        "....#.............", "....#.............", "....#.............", "..................",
        ".................."},
       {"..................", "..................", "..................", "..................",
        ".....#####........", "....#.............", "....#.............", "....#.............",
        "....#.............", "....#.............", "....#.............", "..................",
        ".................."},
       2},
      {"pass 2: long runs across a one-pixel gap are joined; the lone pixel below stays",
       {"......................", "......................", "......................",
        "......................", "....######.#######....", "..........#...........",
        "......................", "......................", "......................",
        "......................"},
       {"......................", "......................", "......................",
        "......................", "....##############....", "..........#...........",
        "......................", "......................", "......................",
        "......................"},
       2},
      {"pass 2: the pixel below the gap goes when a row neighbour is black",
       {"......................", "......................", "......................",
        "......................", "....######.#######....", ".........##...........",
        "......................", "......................", "......................",
        "......................"},
       {"......................", "......................", "......................",
        "......................", "....##############....", ".........#............",
        "......................", "......................", "......................",
        "......................"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    sheet::Load(c.before);
    if (c.pass == 1)
      vectorise::RightAnglePass1();
    else
      vectorise::RightAnglePass2();
    EXPECT_EQ(sheet::Rows(), c.after);
  }
}

TEST_F(RightAngle, PixelWithBlackSidesLeftAndAboveIsNeverChangedByItsOwnRules) {
  // A 9 x 9 window: the scan, four pixels in from each side, meets only
  // the centre (4, 4), so only its rules can act.
  std::mt19937 rng(5);
  int tried = 0;
  for (int round = 0; round < 3000; ++round) {
    sheet::Blank(9, 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        if (rng() % 2) sheet::Set(x, y);
    // Set after the random pixels, so the centre is black in each round.
    sheet::Set(4, 4);
    const bool l = sheet::At(3, 4), r = sheet::At(5, 4), u = sheet::At(4, 3), d = sheet::At(4, 5);
    // Rounds where the pixels left of and above the centre are not both black say nothing about
    // this rule and are skipped.
    if (!((l && u) || (l && r && u && d))) continue;
    ++tried;
    const Rows before = sheet::Rows();
    vectorise::RightAnglePass1();
    ASSERT_EQ(sheet::Rows(), before) << "round " << round;
  }
  // Keeps the test from passing without having checked much: left and above are both black in
  // about one round in four, some 750 of 3000.
  EXPECT_GT(tried, 500);
}

TEST_F(RightAngle, PassesStayInsideNarrowAndEdgeWindows) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Sides of 1 to 30 pixels include those below 9, where no pixel lies four in from both sides
    // and the scan of pass 1 has nothing to visit.
    const int w = 1 + int(rng() % 30), h = 1 + int(rng() % 30);
    sheet::Blank(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rng() % 100 < 35) sheet::Set(x, y);
    auto& win = raster::gWorkWindow;
    win.Left = rng() % 2 ? 0 : int(rng() % w);
    // Needs `Left` to be set already. The offset is at most w - 1 - Left, so the right side
    // neither falls before the left nor leaves the image: w = 10 and Left = 7 give 7 to 9.
    win.Right = rng() % 2 ? w - 1 : win.Left + int(rng() % (w - win.Left));
    win.Top = rng() % 2 ? 0 : int(rng() % h);
    win.Bottom = rng() % 2 ? h - 1 : win.Top + int(rng() % (h - win.Top));
    const Rows before = sheet::Rows();
    vectorise::RightAnglePass1();
    vectorise::RightAnglePass2();
    const Rows after = sheet::Rows();
    // Pixels in the window may change freely; only those outside it are compared.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!raster::InWindow(win, x, y)) {
          ASSERT_EQ(after[y][x], before[y][x]) << x << "," << y;
        }
  }
}

// Thick strokes through the run's preparation and tracking.
class ThickJoints : public testsupport::ScriptedTest {
 protected:
  // The line batch, the tracking state and the vectors file are global, so they are emptied before
  // each test. The two settings are fixed because the tests count lines and compare their ends
  // exactly.
  void SetUp() override {
    ScriptedTest::SetUp();
    vectorise::ResetLineBatch();
    vectorise::ResetPathTracking();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    settings::gVectorSettings.LineDeviation = 0;
    settings::gVectorSettings.Orthogonality = 1;
  }
  // Turns the strokes on the sheet into lines. `ThinImage` is given half the stroke width, rounded
  // up: 2, 3 and 4 for widths 3, 5 and 7. Callers reset the vectors file before another call, so
  // that earlier lines are not counted again.
  std::vector<sheet::Line> Vectorise(int32_t width, bool repair) {
    auto& buffers = raster::gRasterBuffers;
    // Taken before thinning, so it keeps the strokes at full thickness.
    buffers.UndoCopy = raster::gRasterImage.Bits;
    (void)raster::ThinImage((width + 1) / 2, raster::kThinThenInterior, 0);
    if (repair) {
      vectorise::RightAnglePass1();
      vectorise::RightAnglePass2();
    }
    // Taken after thinning and repair, so raster and copy hold the same skeleton when tracking
    // starts.
    buffers.PreparedCopy = raster::gRasterImage.Bits;
    vectorise::TrackPaths();
    vectorise::FinishBatch();
    return sheet::Lines();
  }
};

TEST_F(ThickJoints, LJointComesOutAsTwoLinesMeetingAtTheCorner) {
  for (int32_t width : {3, 5, 7}) {
    SCOPED_TRACE("width " + std::to_string(width));
    // `SetUp` runs once per test, not once per width, so the lines of the previous width are
    // removed here.
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    sheet::Blank(80, 80);
    // Corners are inclusive: width 3 covers columns 10 to 12 here and rows 67 to 69 below, and the
    // legs overlap in the corner.
    sheet::Fill(10, 10, 9 + width, 69);   // vertical leg
    sheet::Fill(10, 70 - width, 69, 69);  // horizontal leg
    const auto lines = Vectorise(width, true);
    ASSERT_EQ(lines.size(), 2u) << sheet::Describe(lines);
    const auto& a = lines[0];
    const auto& b = lines[1];
    // The corner may be either end of either line, so all four pairings are tried. The coordinates
    // must match exactly.
    const bool shared = (a.x1 == b.x1 && a.y1 == b.y1) || (a.x1 == b.x2 && a.y1 == b.y2) ||
                        (a.x2 == b.x1 && a.y2 == b.y1) || (a.x2 == b.x2 && a.y2 == b.y2);
    EXPECT_TRUE(shared) << sheet::Describe(lines);
    const double c = 10 + (width - 1) / 2.0;  // the strokes' centre lines
    // Gives 2, 2.5 and 3.5 pixels for the three widths. It allows a line to lie beside its centre
    // line, at x = 11 or y = 68 for width 3, but not to slant.
    const double tol = std::max(2.0, width / 2.0);
    for (const auto& l : lines) {
      const bool vertical = l.x1 == l.x2 && std::abs(l.x1 - c) <= tol;
      const bool horizontal = l.y1 == l.y2 && std::abs(l.y1 - (69 - (width - 1) / 2.0)) <= tol;
      EXPECT_TRUE(vertical || horizontal) << sheet::Describe(lines);
    }
  }
}

TEST_F(ThickJoints, TJointStemsEndOnTheBar) {
  // Thinned 3-pixel T joints leave each stem one pixel short of the bar;
  // pass 1 closes the gap, so the stem's line starts at a node of the bar.
  auto draw = [] {
    sheet::Blank(100, 60);
    sheet::Fill(10, 10, 89, 12);
    // The stems start at row 13, directly below the bar, so the drawn strokes touch; the gap
    // appears only through thinning.
    for (int32_t x : {25, 50, 75}) sheet::Fill(x, 13, x + 2, 50);
  };
  // Counts vertical lines whose upper end is also an end of a horizontal line. A stem that meets a
  // bar between its ends does not count, so the bar has to be split there.
  auto stemsOnBar = [](const std::vector<sheet::Line>& lines) {
    int onBar = 0;
    for (const auto& stem : lines) {
      if (stem.x1 != stem.x2) continue;
      // Rows are numbered downwards, so the smaller y is the upper end.
      const double top = std::min(stem.y1, stem.y2);
      for (const auto& bar : lines)
        if (bar.y1 == bar.y2 && bar.y1 == top && (bar.x1 == stem.x1 || bar.x2 == stem.x1)) {
          ++onBar;
          // Bar pieces on both sides may end at the same stem; leaving the loop counts that stem
          // once.
          break;
        }
    }
    return onBar;
  };
  draw();
  const auto raw = Vectorise(3, false);
  // Without the passes no stem reaches the bar, which shows that the joints found below are the
  // passes' work.
  EXPECT_EQ(stemsOnBar(raw), 0) << sheet::Describe(raw);
  // Lines and batch of the first run must go, or they would be counted among the repaired ones.
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectorise::ResetLineBatch();
  draw();
  const auto repaired = Vectorise(3, true);
  EXPECT_EQ(stemsOnBar(repaired), 3) << sheet::Describe(repaired);
  // Three stems, plus a bar cut by three nodes into four pieces.
  EXPECT_EQ(repaired.size(), 7u) << sheet::Describe(repaired);
}

}  // namespace

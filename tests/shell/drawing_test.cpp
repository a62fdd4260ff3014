// drawing_test.cpp: what the view draws, read back from the headless
// platform's draw log: raster strips, culled vectors, circles, arcs, pens,
// the edit redraw and the messages of a view without its image.
#include <cmath>
#include <vector>

#include "display/drawing.h"
#include "display/view.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "shell_fixture.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::DrawCallsOf;
using platform::script::DrawOp;

class Drawing : public shelltest::ShellTest {
 protected:
  void OpenDrawing(int32_t width, int32_t height) {
    shelltest::OpenBlankRaster(width, height);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    display::gDisplay.ShowBoth = display::gDisplay.ShowRaster = display::gDisplay.ShowVectors = true;
    platform::script::ClearDrawLog();
  }
  static std::size_t Count(DrawOp op) { return DrawCallsOf(op).size(); }
};

TEST_F(Drawing, RasterGoesInOverlappingStripsCombinedWithAnd) {
  OpenDrawing(1000, 700);
  display::DrawRaster(0, 0, 999, 699);
  auto blits = DrawCallsOf(DrawOp::Blit);
  ASSERT_GE(blits.size(), 2u);
  // g = 0x40000 / 1000 = 262: strips of 263 rows, each starting on the
  // last row of the one before.
  EXPECT_EQ(blits[0].Values[1], 0);
  EXPECT_EQ(blits[0].Values[3], 262);
  EXPECT_EQ(blits[1].Values[1], 262);
  EXPECT_EQ(blits.back().Values[3], 699);
  for (const auto& b : blits) EXPECT_EQ(b.Values[9], double(int(platform::BlitOp::And)));
  auto fills = DrawCallsOf(DrawOp::Fill);
  ASSERT_FALSE(fills.empty()) << "white first, so that And gives a copy";
}

TEST_F(Drawing, LinesOutsideTheRectangleAreCulledCirclesAreNot) {
  OpenDrawing(1000, 500);
  vectors::AppendRecord(vectors::kLine, 10, 10, 100, 10, 1);       // inside
  vectors::AppendRecord(vectors::kLine, 10, 600, 100, 700, 1);     // below
  vectors::AppendRecord(vectors::kLine, -50, 20, -5, 30, 1);       // left
  vectors::AppendRecord(vectors::kCircle, 2000, 2000, 2100, 2100, 1);  // far out, still drawn
  vectors::AppendRecord(-vectors::kLine, 10, 10, 200, 10, 1);      // deleted
  display::DrawVectors(0, 0, 999, 499);
  EXPECT_EQ(Count(DrawOp::Line), 1u);
  EXPECT_EQ(Count(DrawOp::Ellipse), 1u);
}

TEST_F(Drawing, ATinyCircleAppearsOnceZoomedIn) {
  OpenDrawing(1000, 500);
  vectors::AppendRecord(vectors::kCircle, 100, 100, 102, 102, 1);  // 2 pixels, 1.6 points
  display::DrawVectors(0, 0, 999, 499);
  EXPECT_EQ(Count(DrawOp::Ellipse), 0u);
  raster::gWorkWindow = {90, 90, 139, 139};
  display::RefreshDerived();
  platform::script::ClearDrawLog();
  display::DrawVectors(90, 90, 139, 139);
  EXPECT_EQ(Count(DrawOp::Ellipse), 1u);
}

TEST_F(Drawing, PensFollowLineColours) {
  OpenDrawing(200, 100);
  vectors::AppendRecord(vectors::kLine, 1, 1, 50, 1, 1);
  vectors::AppendRecord(vectors::kPolySegment, 1, 5, 50, 5, 1);
  auto pens = [] {
    std::vector<double> out;
    for (const auto& c : DrawCallsOf(DrawOp::Pen)) out.push_back(c.Values[0]);
    return out;
  };
  display::gDisplay.LineColours = true;
  display::MakePens();
  display::DrawVectors(0, 0, 199, 99);
  EXPECT_EQ(pens(), (std::vector<double>{0xFF0000, 0x00FF00}));
  platform::script::ClearDrawLog();
  display::gDisplay.LineColours = false;
  display::MakePens();
  display::DrawVectors(0, 0, 199, 99);
  EXPECT_EQ(pens(), (std::vector<double>{0xFF0000, 0xFF0000}));
}

// The angles (degrees, y down) of an arc polyline's points about its centre.
std::vector<double> ArcAngles(double cx, double cy) {
  std::vector<double> out;
  for (const auto& c : DrawCallsOf(DrawOp::Polyline)) {
    for (std::size_t i = 0; i + 1 < c.Values.size(); i += 2) {
      display::ImagePoint o = display::ImageToScreen(cx, cy);
      double a = std::atan2(c.Values[i + 1] - o.Y - display::gView.HalfCell,
                            c.Values[i] - o.X - display::gView.HalfCell) * 57.29577951308402;
      if (a < -0.5) a += 360;
      a = std::round(a);
      // A start angle a hair below a multiple of 5 gives a point at 359.99..
      // and then one at 0: the same point twice.
      if (out.empty() || out.back() != a) out.push_back(a);
    }
  }
  return out;
}

TEST_F(Drawing, ArcRunsCounterClockwiseFromStartToEnd) {
  OpenDrawing(1000, 1000);
  raster::gWorkWindow = {0, 0, 999, 999};
  display::RefreshDerived();
  const double cx = 500, cy = 500, r = 400;
  auto at = [&](double deg, double& x, double& y) {
    x = cx + r * std::cos(deg / 57.29577951308402);
    y = cy + r * std::sin(deg / 57.29577951308402);
  };
  double x1, y1, x2, y2;
  at(10, x1, y1);
  at(350, x2, y2);
  display::DrawArcEntity(cx, cy, r, x1, y1, x2, y2);
  EXPECT_EQ(ArcAngles(cx, cy), (std::vector<double>{350, 355, 0, 5, 10}));
  platform::script::ClearDrawLog();
  display::DrawArcEntity(cx, cy, r, x2, y2, x1, y1);  // exchanged: the long way round
  EXPECT_EQ(ArcAngles(cx, cy).size(), 69u);  // 10, 15 .. 345, then 350
}

TEST_F(Drawing, EditRedrawCoversTheWidenedRectangleOfALargeWindow) {
  OpenDrawing(1000, 1000);
  display::RedrawEdit(500, 500, 505, 500);
  auto blits = DrawCallsOf(DrawOp::Blit);
  ASSERT_EQ(blits.size(), 1u);
  // The view is reduced (0.6 points per pixel): the widened rectangle
  // 494..511 x 494..506 grows to whole screen pixels, by at most the one
  // pixel that shares a screen pixel with its edge.
  const auto& b = blits[0].Values;
  EXPECT_GE(b[0], 493);
  EXPECT_LE(b[0], 494);
  EXPECT_GE(b[1], 493);
  EXPECT_LE(b[1], 494);
  EXPECT_GE(b[2], 511);
  EXPECT_LE(b[2], 512);
  EXPECT_GE(b[3], 506);
  EXPECT_LE(b[3], 507);
  auto sx = [](double x) { return display::ImageToScreen(x, 0).X; };
  auto sy = [](double y) { return display::ImageToScreen(0, y).Y; };
  EXPECT_NE(sx(b[0] - 1), sx(b[0])) << "a screen column redrawn from part of its pixels";
  EXPECT_NE(sx(b[2] + 1), sx(b[2]));
  EXPECT_NE(sy(b[1] - 1), sy(b[1]));
  EXPECT_NE(sy(b[3] + 1), sy(b[3]));
  // At one point per pixel or more the rectangle is exactly the widened one.
  raster::gWorkWindow = {0, 0, 399, 299};
  display::RefreshDerived();
  platform::script::ClearDrawLog();
  display::RedrawEdit(200, 200, 205, 200);
  blits = DrawCallsOf(DrawOp::Blit);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].Values[0], 194);
  EXPECT_EQ(blits[0].Values[1], 194);
  EXPECT_EQ(blits[0].Values[2], 211);
  EXPECT_EQ(blits[0].Values[3], 206);
  // A window of at most 65535 pixels is redrawn whole.
  raster::gWorkWindow = {0, 0, 199, 199};
  display::RefreshDerived();
  platform::script::ClearDrawLog();
  display::RedrawEdit(50, 50, 52, 50);
  ASSERT_FALSE(DrawCallsOf(DrawOp::Blit).empty());
  EXPECT_EQ(DrawCallsOf(DrawOp::Blit)[0].Values[0], 0);
}

TEST_F(Drawing, ViewingAnImageThatIsNotOpenSaysSoAndDrawsNothing) {
  display::gDisplay.ShowRaster = true;
  EXPECT_EQ(display::RedrawView(), display::kImageNotOpen);
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Raster File Error| \nRaster File has not been opened"});
  EXPECT_EQ(Count(DrawOp::Blit) + Count(DrawOp::Fill), 0u);
}

TEST_F(Drawing, GrabSizeChangeRedrawsOnlyWhenMarksAreShown) {
  OpenDrawing(200, 100);
  shell::Dispatch(243);
  EXPECT_EQ(Count(DrawOp::Present), 0u);
  EXPECT_TRUE(platform::MenuItemChecked(243));
  EXPECT_FALSE(platform::MenuItemChecked(242));
  display::gDisplay.GrabPointsShown = true;
  shell::Dispatch(244);
  EXPECT_GT(Count(DrawOp::Present), 0u);
}

TEST_F(Drawing, ProgramCursorAndRubberBandsInvertAndComeDownAgain) {
  OpenDrawing(200, 100);
  display::DrawProgramCursor(100, 100, display::CursorKind::Plain);
  display::ShowRubberBand(display::BandShape::Line, {10, 40}, {90, 90});
  display::EraseRubberBand();
  display::EraseProgramCursor();
  // Each figure was drawn an even number of times in XOR mode.
  EXPECT_EQ(Count(DrawOp::Line) % 2, 0u);
  EXPECT_FALSE(display::ProgramCursorShown());
  EXPECT_EQ(display::RubberBandShown(), display::BandShape::None);
  for (const auto& c : DrawCallsOf(DrawOp::Pen)) EXPECT_EQ(c.Values[0], 0xFFFFFF);
}

}  // namespace

#include "vectorise/arcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using vectorise::PixelPoint;
using vectors::VectorRecord;

constexpr double kPi = 3.14159265358979323846;

struct CircleCase {
  const char* why;
  PixelPoint p1, p2, p3;
  int result;
  double cx, cy, r;  // checked when result is kCircleFound
  int sense;
};

// Centres are in pixel coordinates, y downwards.
constexpr CircleCase kCircleCases[] = {
    {"three points of a circle, turning one way", {0, 10}, {10, 0}, {20, 10},
     vectorise::kCircleFound, 10, 10, 10, -1},
    {"the same points the other way round", {20, 10}, {10, 0}, {0, 10}, vectorise::kCircleFound,
     10, 10, 10, 1},
    {"collinear points", {0, 0}, {5, 5}, {10, 10}, vectorise::kNoCircle, 0, 0, 0, -1},
    {"p2 and p3 in one pixel row", {0, 10}, {10, 0}, {20, 0}, vectorise::kNoCircle, 0, 0, 0, 0},
    {"p2 and p3 in one pixel column", {0, 0}, {10, 5}, {10, 20}, vectorise::kNoCircle, 0, 0, 0,
     0},
    {"a radius below one pixel", {0, 0}, {1, 0}, {0, 1}, vectorise::kNoCircle, 0, 0, 0, 0},
    {"a radius above 16383 pixels", {0, 0}, {500, 3}, {1000, 0}, vectorise::kNoCircle, 0, 0, 0,
     0},
};

TEST(CircleFrom3Points, FindsTheCircleOrRefusesIt) {
  for (const auto& c : kCircleCases) {
    SCOPED_TRACE(c.why);
    double cx = -1, cy = -1, r = -1;
    int sense = 0;
    EXPECT_EQ(vectorise::CircleFrom3Points(c.p1, c.p2, c.p3, false, cx, cy, r, sense), c.result);
    if (c.result == vectorise::kCircleFound) {
      EXPECT_NEAR(cx, c.cx, 1e-9);
      EXPECT_NEAR(cy, c.cy, 1e-9);
      EXPECT_NEAR(r, c.r, 1e-9);
      EXPECT_EQ(sense, c.sense);
    }
  }
}

TEST(CircleFrom3Points, NearlyCollinearPointsLeaveCentreAndRadiusAtZero) {
  double cx = -1, cy = -1, r = -1;
  int sense = 0;
  EXPECT_EQ(vectorise::CircleFrom3Points({0, 0}, {5, 5}, {10, 10}, false, cx, cy, r, sense),
            vectorise::kNoCircle);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(vectorise::CircleFrom3Points({0, 0}, {5, 5}, {10, 10}, true, cx, cy, r, sense),
            vectorise::kCircleFound)
      << "only the sense is wanted";
  // A huge circle is handed back although refused.
  EXPECT_EQ(vectorise::CircleFrom3Points({0, 0}, {500, 3}, {1000, 0}, false, cx, cy, r, sense),
            vectorise::kNoCircle);
  EXPECT_GT(r, vectorise::kMaxCircleRadius);
  EXPECT_NEAR(cx, 500, 1);
}

class ArcsTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    Blank(120, 120);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    settings::gVectorSettings.ArcDeviation = 75;
    settings::gVectorSettings.LineDeviation = 0;
  }
  void Blank(int32_t w, int32_t h) {
    auto& img = raster::gRasterImage;
    img.Width = w;
    img.Height = h;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::ResetWorkWindow();
  }
  // A thin circle arc from angle a0 to a1 (degrees, y downwards, a0 <= a1
  // within 0 .. 360): the pixels less than half a pixel off the circle, as
  // a skeleton of the circle would lie.
  static void DrawArc(double cx, double cy, double r, double a0, double a1) {
    auto& img = raster::gRasterImage;
    for (int32_t y = 0; y < img.Height; ++y)
      for (int32_t x = 0; x < img.Width; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        double a = std::atan2(y - cy, x - cx) * 180 / kPi;
        if (a < 0) a += 360;
        if (d >= r - 0.5 && d < r + 0.5 && a >= a0 && a <= a1)
          raster::MakeBlack(img, raster::gWorkWindow, x, y);
      }
  }
  // The whole-pixel points lying exactly on the circle of radius r about
  // (cx, cy), in order of angle from `from` degrees on.
  static std::vector<PixelPoint> ExactPoints(int32_t cx, int32_t cy, int32_t r, double from) {
    std::vector<std::pair<double, PixelPoint>> found;
    for (int32_t dx = -r; dx <= r; ++dx)
      for (int32_t dy = -r; dy <= r; ++dy)
        if (dx * dx + dy * dy == r * r) {
          double a = std::atan2(double(dy), double(dx)) * 180 / kPi;
          if (a < from) a += 360;
          found.push_back({a, {cx + dx, cy + dy}});
        }
    std::sort(found.begin(), found.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    std::vector<PixelPoint> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }
  // Lines joining the points in order, and the last back to the first.
  static void Polygon(const std::vector<PixelPoint>& pts) {
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const PixelPoint p = pts[k], q = pts[(k + 1) % pts.size()];
      vectors::AppendRecord(vectors::kLine, p.x, p.y, q.x, q.y, 1);
    }
  }
  static PixelPoint OnCircle(double cx, double cy, double r, double a) {
    return {int32_t(std::lround(cx + r * std::cos(a * kPi / 180))),
            int32_t(std::lround(cy + r * std::sin(a * kPi / 180)))};
  }
  // Lines joining the circle's points at angles a0, a0 + da, ... (n lines).
  static void Chords(double cx, double cy, double r, double a0, double da, int n) {
    for (int k = 0; k < n; ++k) {
      PixelPoint p = OnCircle(cx, cy, r, a0 + k * da), q = OnCircle(cx, cy, r, a0 + (k + 1) * da);
      vectors::AppendRecord(vectors::kLine, p.x, p.y, q.x, q.y, 1);
    }
  }
  static void Line(double x1, double y1, double x2, double y2, int16_t kind = vectors::kLine) {
    vectors::AppendRecord(kind, x1, y1, x2, y2, 1);
  }
  static std::vector<VectorRecord> Records() {
    std::vector<VectorRecord> out;
    VectorRecord r;
    for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
      EXPECT_TRUE(vectors::ReadRecordAt(i, r));
      out.push_back(r);
    }
    return out;
  }
  // Marks the records written so far as this run's, then identifies.
  static void Identify(int32_t firstOfRun = 0) {
    vectorise::gRunState.VectorUndoMark = firstOfRun;
    vectorise::gRunState.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
    vectorise::IdentifyArcs();
  }
  static int Count(const std::vector<VectorRecord>& recs, int16_t kind) {
    int n = 0;
    for (const auto& r : recs) n += r.Kind == kind && (kind != vectors::kArc || r.Link == 1);
    return n;
  }
};

// Points to the right of or below the centre are truncated, not rounded,
// so on those sides the walk runs up to a pixel inside a drawn circle and
// even a perfect circle scores somewhat below 100 per cent there.
TEST_F(ArcsTest, CoverageCountsTheBlackPointsOfAnArc) {
  DrawArc(60, 60, 30, 0, 180);  // the lower half (y grows downwards)
  auto lower = vectorise::ArcCoverage(60, 60, 30, {30, 60}, {90, 60}, 1);
  EXPECT_GT(lower.Percent(), 85);
  EXPECT_NEAR(double(lower.count), 30 * kPi, 2) << "about one point per pixel of arc";
  auto upper = vectorise::ArcCoverage(60, 60, 30, {90, 60}, {30, 60}, 1);
  EXPECT_LT(upper.Percent(), 10) << "from 180 through 360: only the ends are black";
  EXPECT_NEAR(double(upper.count), 30 * kPi, 3);

  auto none = vectorise::ArcCoverage(60, 60, 0, {30, 60}, {90, 60}, 1);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.Percent(), 0);
}

// The upper left quarter (180 to 270 degrees), where both coordinates are
// rounded.
TEST_F(ArcsTest, CoverageToleranceAndWindow) {
  DrawArc(60, 60, 30, 0, 360);
  const PixelPoint at270{60, 30}, at180{30, 60};
  struct ToleranceCase {
    const char* why;
    double r;
    int32_t h;
    double low, high;
  };
  constexpr ToleranceCase kCases[] = {
      {"on the circle", 30, 0, 90, 100},
      {"two pixels outside", 32, 0, 0, 20},
      {"one pixel outside, tolerance 1", 31, 1, 90, 100},
      {"two pixels outside, tolerance 1", 32, 1, 0, 30},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const double p = vectorise::ArcCoverage(60, 60, c.r, at270, at180, c.h).Percent();
    EXPECT_GE(p, c.low);
    EXPECT_LE(p, c.high);
  }
  // Rows above 45 are outside: two thirds of the quarter (210 to 270
  // degrees) no longer count.
  raster::gWorkWindow.Top = 45;
  const double cut = vectorise::ArcCoverage(60, 60, 30, at270, at180, 0).Percent();
  EXPECT_GT(cut, 25);
  EXPECT_LT(cut, 45);
}

TEST_F(ArcsTest, CoverageOverTheWrapOfAFullyDrawnCircle) {
  DrawArc(60, 60, 30, 0, 360);
  // From 300 through 360 to 60 degrees: about 63 points, and the point at
  // the wrap once more.
  PixelPoint from = OnCircle(60, 60, 30, 300), to = OnCircle(60, 60, 30, 60);
  auto c = vectorise::ArcCoverage(60, 60, 30, to, from, 1);
  EXPECT_GT(c.Percent(), 80);
  EXPECT_NEAR(double(c.count), 30 * kPi * 120 / 180 + 1, 2);
}

TEST_F(ArcsTest, ACircleOfLinesBecomesOneCircle) {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 5, 20, 18);  // closed: the last line ends where the first began
  Identify();
  auto recs = Records();
  ASSERT_EQ(Count(recs, vectors::kCircle), 1);
  EXPECT_EQ(Count(recs, vectors::kLine), 0) << "every line of the circle is gone";
  EXPECT_EQ(Count(recs, vectors::kArc), 0);
  const auto& c = recs.back();
  EXPECT_EQ(c.Kind, vectors::kCircle);
  EXPECT_NEAR((c.X1 + c.X2) / 2, 60, 1.5);
  EXPECT_NEAR((c.Y1 + c.Y2) / 2, 60, 1.5);
  EXPECT_NEAR((c.X2 - c.X1) / 2, 40, 1.5);
  EXPECT_EQ(c.X2 - c.X1, c.Y2 - c.Y1) << "a bounding square";
  EXPECT_EQ(recs.size(), 19u) << "lines deleted in place, one circle appended";
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Identifying Arcs and Circles ..");
}

TEST_F(ArcsTest, AHalfCircleBecomesOneArcInEitherDirection) {
  DrawArc(60, 60, 40, 0, 180);
  struct Direction {
    const char* why;
    double a0, da;
    int16_t link;
  };
  for (const Direction d : {Direction{"lines running clockwise on the screen", 5, 17, 4},
                            Direction{"lines running counter-clockwise", 175, -17, 3}}) {
    SCOPED_TRACE(d.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    Chords(60, 60, 40, d.a0, d.da, 10);
    Identify();
    auto recs = Records();
    ASSERT_EQ(recs.size(), 12u);
    EXPECT_EQ(Count(recs, vectors::kLine), 0);
    const auto& first = recs[10];
    const auto& second = recs[11];
    EXPECT_EQ(first.Kind, vectors::kArc);
    EXPECT_EQ(first.Link, 1);
    EXPECT_NEAR(first.X1, 60, 1.5);
    EXPECT_NEAR(first.Y1, 60, 1.5);
    EXPECT_NEAR(first.X2, 40, 1.5);
    EXPECT_EQ(first.Y2, 0);
    EXPECT_EQ(second.Kind, vectors::kArc);
    EXPECT_EQ(second.Link, d.link);
    // The arc runs from its end point's angle up to its start point's: here
    // from 5 to 175 degrees, the lower half.
    PixelPoint at5 = OnCircle(60, 60, 40, 5), at175 = OnCircle(60, 60, 40, 175);
    EXPECT_EQ(second.X1, at175.x);
    EXPECT_EQ(second.Y1, at175.y);
    EXPECT_EQ(second.X2, at5.x);
    EXPECT_EQ(second.Y2, at5.y);
  }
}

// Chains that must stay lines, each drawn in the raster as well.
TEST_F(ArcsTest, CollinearChainsAndLinesOffTheCircleStayLines) {
  // Collinear lines on a drawn straight stroke.
  for (int x = 10; x <= 70; ++x) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, x);
  Line(10, 10, 30, 30);
  Line(30, 30, 50, 50);
  Line(50, 50, 70, 70);
  // A horizontal line leading into two lines of a drawn circle is not
  // taken into their arc.
  DrawArc(60, 60, 40, 180, 360);
  PixelPoint a = OnCircle(60, 60, 40, 250), b = OnCircle(60, 60, 40, 270),
             c = OnCircle(60, 60, 40, 290);
  ASSERT_EQ(a.y, c.y);
  Line(a.x - 20, a.y, a.x, a.y);
  Line(a.x, a.y, b.x, b.y);
  Line(b.x, b.y, c.x, c.y);
  Identify();
  auto recs = Records();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recs[i].Kind, vectors::kLine) << "record " << i;
}

TEST_F(ArcsTest, RadiusLimits) {
  // Radius 5 through the twelve whole-pixel points of that circle: too
  // small, whatever the preset.
  DrawArc(60, 60, 5, 0, 360);
  Polygon(ExactPoints(60, 60, 5, 10));
  Identify();
  auto small = Records();
  EXPECT_EQ(Count(small, vectors::kLine), 12) << "a radius of 10 or less stays lines";
  EXPECT_EQ(small.size(), 12u);

  // Radius 1250 through whole-pixel points of the circle.
  struct Limit {
    const char* why;
    int32_t archType;
    int lines, arcs;
  };
  for (const Limit l : {Limit{"architectural drawings allow radii below 1000", 1, 4, 0},
                        Limit{"other drawings allow radii below 10000", 0, 0, 1}}) {
    SCOPED_TRACE(l.why);
    Blank(1000, 160);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    DrawArc(500, 1300, 1250, 240, 300);
    settings::gPresets.ArchType = l.archType;
    Line(60, 130, 150, 100);
    Line(150, 100, 500, 50);
    Line(500, 50, 850, 100);
    Line(850, 100, 940, 130);
    Identify();
    auto recs = Records();
    EXPECT_EQ(Count(recs, vectors::kLine), l.lines);
    EXPECT_EQ(Count(recs, vectors::kArc), l.arcs);
    if (l.arcs == 1) {
      EXPECT_NEAR(recs[4].X2, 1250, 1) << "refitted to the drawn arc";
    }
  }
}

TEST_F(ArcsTest, ArcDeviationZeroMakesNothing) {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 5, 20, 18);
  auto before = Records();
  settings::gVectorSettings.ArcDeviation = 0;
  settings::gVectorSettings.LineDeviation = 20;
  Identify();
  auto after = Records();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].Kind, before[i].Kind);
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Optimising Lines .. ");
}

// Radius 25 through its twenty whole-pixel points: the fitted circle is
// exact, its bounding square 35 .. 85 both ways.
TEST_F(ArcsTest, ACircleReachingPastTheWindowIsWrittenAsAnArc) {
  struct WindowCase {
    const char* why;
    int32_t left;
    int circles;
  };
  for (const WindowCase c : {WindowCase{"the square inside the window: a circle", 35, 1},
                             WindowCase{"the square one pixel past it: arcs", 36, 0}}) {
    SCOPED_TRACE(c.why);
    raster::ResetWorkWindow();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    DrawArc(60, 60, 25, 0, 360);
    raster::gWorkWindow.Left = c.left;
    Polygon(ExactPoints(60, 60, 25, 10));
    Identify();
    auto recs = Records();
    EXPECT_EQ(Count(recs, vectors::kCircle), c.circles);
    if (c.circles == 0) {
      EXPECT_GE(Count(recs, vectors::kArc), 1);
    } else {
      EXPECT_EQ(recs.back().X1, 35);
    }
  }
}

TEST_F(ArcsTest, TheSweepDeletesLeftoversButNotLinesCrossingTheCircle) {
  DrawArc(60, 60, 40, 0, 360);
  PixelPoint s0 = OnCircle(60, 60, 40, 200), s1 = OnCircle(60, 60, 40, 215);
  Line(s0.x, s0.y, s1.x, s1.y);  // before the run: never touched
  const int32_t run = vectors::gVectorsWorkFile.RecordCount;
  Line(s1.x, s1.y, s0.x, s0.y);  // a leftover from another path
  Line(s0.x, s0.y, s1.x, s1.y, -vectors::kLine);  // deleted already
  Line(20, 60, 100, 60);  // a diameter
  PixelPoint t0 = OnCircle(60, 60, 40, 90), t1 = OnCircle(60, 60, 40, 210);
  Line(t0.x, t0.y, t1.x, t1.y);  // a side of an inscribed triangle
  Line(70, 70, 75, 70);          // inside, not on the circle
  Chords(60, 60, 40, 5, 20, 17);
  Identify(run);
  auto recs = Records();
  ASSERT_EQ(Count(recs, vectors::kCircle), 1);
  EXPECT_EQ(recs[0].Kind, vectors::kLine) << "before the run's first record";
  EXPECT_EQ(recs[1].Kind, -vectors::kLine) << "the leftover is deleted";
  EXPECT_EQ(recs[2].Kind, -vectors::kLine) << "deleted once, not restored by a second delete";
  EXPECT_EQ(recs[3].Kind, vectors::kLine) << "the diameter crosses the circle";
  EXPECT_EQ(recs[4].Kind, vectors::kLine) << "the triangle's side crosses it";
  EXPECT_EQ(recs[5].Kind, vectors::kLine);
  for (std::size_t i = 6; i < 6 + 17; ++i) EXPECT_LT(recs[i].Kind, 0) << "chord " << i;
}

TEST_F(ArcsTest, TheSweepDeletesArcsOfTheCircleButNotArcsCrossingIt) {
  DrawArc(60, 60, 40, 0, 360);
  // An arc of this circle written by an earlier step of the pass, and an
  // arc of another circle whose ends lie on this one.
  PixelPoint a0 = OnCircle(60, 60, 40, 200), a1 = OnCircle(60, 60, 40, 230);
  vectors::AppendRecord(vectors::kArc, 60, 60, 40, 0, 1);
  vectors::AppendRecord(vectors::kArc, a1.x, a1.y, a0.x, a0.y, 4);
  PixelPoint b0 = OnCircle(60, 60, 40, 60), b1 = OnCircle(60, 60, 40, 120);
  // The circle through b0 and b1 centred at (60, 100 + 17) bulges inwards.
  const double bcy = 117, br = std::hypot(b0.x - 60.0, b0.y - bcy);
  vectors::AppendRecord(vectors::kArc, 60, bcy, br, 0, 1);
  vectors::AppendRecord(vectors::kArc, b0.x, b0.y, b1.x, b1.y, 4);
  Chords(60, 60, 40, 5, 20, 17);
  Identify();
  auto recs = Records();
  EXPECT_EQ(recs[0].Kind, -vectors::kArc);
  EXPECT_EQ(recs[1].Kind, -vectors::kArc);
  EXPECT_EQ(recs[2].Kind, vectors::kArc) << "an arc crossing the circle stays";
  EXPECT_EQ(recs[3].Kind, vectors::kArc);
}

TEST_F(ArcsTest, NothingForScanlineDrawingsOrASingleRecord) {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 5, 20, 18);
  settings::gPresets.ScanLineType = 1;
  Identify();
  EXPECT_EQ(Count(Records(), vectors::kLine), 18);
  EXPECT_TRUE(platform::script::EventsOf(platform::script::EventKind::Status).empty());
}

// The chain's line ends are whole pixels; the arc's circle comes from the
// drawn pixels along it.
TEST_F(ArcsTest, TheArcsCircleIsRefittedToTheSkeleton) {
  DrawArc(60.4, 59.7, 40.3, 0, 180);
  Chords(60.4, 59.7, 40.3, 5, 17, 10);
  Identify();
  auto recs = Records();
  ASSERT_EQ(Count(recs, vectors::kArc), 1);
  const auto& first = recs[recs.size() - 2];
  EXPECT_NEAR(first.X1, 60.4, 0.5);
  EXPECT_NEAR(first.Y1, 59.7, 0.5);
  EXPECT_NEAR(first.X2, 40.3, 0.5);
}

// Tracking starts a path at its topmost pixel, so an arc over the top of
// its circle comes as two paths from there.
TEST_F(ArcsTest, LinesOfTheSameStrokeBesideTheChainAreTakenIn) {
  DrawArc(60, 60, 40, 200, 340);
  struct PathCase {
    const char* why;
    int leftLines;    // lines of the path going left from the top...
    double leftEnd;   // ...to this angle
    int between;      // unrelated records between the two paths
  };
  const PathCase cases[] = {
      {"a one-line path at the top is taken into the other's arc", 1, 250, 0},
      {"a path of three lines: its arc and the other's become one", 3, 210, 0},
      {"the same with the paths far apart in the file: the arcs are joined", 3, 210, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    Chords(60, 60, 40, 270, (c.leftEnd - 270) / c.leftLines, c.leftLines);
    for (int k = 0; k < c.between; ++k) Line(5, 5 + k, 5, 5 + k, vectors::kPoint);
    Chords(60, 60, 40, 270, 15, 4);  // top to 330 degrees
    Identify();
    auto recs = Records();
    EXPECT_EQ(Count(recs, vectors::kLine), 0);
    ASSERT_EQ(Count(recs, vectors::kArc), 1);
    for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
      if (recs[i].Kind != vectors::kArc || recs[i].Link != 1) continue;
      const auto& second = recs[i + 1];
      const PixelPoint low = OnCircle(60, 60, 40, c.leftEnd), at330 = OnCircle(60, 60, 40, 330);
      EXPECT_EQ(second.X1, at330.x) << "the arc runs from the left end up to 330 degrees";
      EXPECT_EQ(second.Y1, at330.y);
      EXPECT_EQ(second.X2, low.x);
      EXPECT_EQ(second.Y2, low.y);
      EXPECT_NEAR(recs[i].X2, 40, 1);
    }
  }
}

// The skeleton stops short of a free stroke end: the arc's ends are
// carried over the raster as loaded (the run's start copy), by at most
// half the stroke's width plus 1; where the skeleton runs on, they stay.
TEST_F(ArcsTest, FreeArcEndsReachTheEndsOfTheDrawnStroke) {
  struct EndCase {
    const char* why;
    bool skeletonRunsOn;
    double lowEnd;  // degrees, the arc's lower end after the pass
  };
  const EndCase cases[] = {
      {"a free end moves out to the stroke's end", false, 200.5},
      {"a skeleton running on keeps the end where the lines end", true, 204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Blank(120, 120);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    auto& loaded = raster::gRasterBuffers.UndoCopy;
    loaded.assign(raster::gRasterImage.Bits.size(), 0xFF);
    for (int32_t y = 0; y < 120; ++y)  // a stroke 5 wide from 200 to 340 degrees
      for (int32_t x = 0; x < 120; ++x) {
        const double d = std::hypot(x - 60.0, y - 60.0);
        double a = std::atan2(y - 60.0, x - 60.0) * 180 / kPi;
        if (a < 0) a += 360;
        if (d >= 37.5 && d < 42.5 && a >= 200 && a <= 340)
          loaded[std::size_t(y) * raster::gRasterImage.Stride + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
      }
    // The skeleton, half the stroke's width short of its end.
    DrawArc(60, 60, 40, c.skeletonRunsOn ? 190 : 204, 330);
    Chords(60, 60, 40, 204, 15.75, 8);
    Identify();
    loaded.clear();
    auto recs = Records();
    ASSERT_EQ(Count(recs, vectors::kArc), 1);
    const auto& second = recs.back();
    double low = std::atan2(second.Y2 - 60, second.X2 - 60) * 180 / kPi;
    if (low < 0) low += 360;
    EXPECT_NEAR(low, c.lowEnd, 1.5);
  }
}

}  // namespace

#include "vectorise/arcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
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
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What `CircleFrom3Points` hands back besides its result.
enum class Outcome {
  kCircle,      // kCircleFound with this centre, radius and sense
  kZero,        // nearly collinear: kNoCircle, centre and radius left at 0
  kNotANumber,  // kNoCircle, the bisectors give no finite centre, r is NaN
  kOutOfRange,  // kNoCircle with a finite radius outside 1 .. 16383
};

struct CircleCase {
  const char* why;
  PixelPoint p1, p2, p3;
  Outcome outcome;
  double cx, cy, r;  // checked for kCircle
  int sense;         // checked for kCircle
};

// Centres are in pixel coordinates, y downwards. p1 -> p2 -> p3 turning
// towards growing angles about the centre (clockwise on the screen) is
// sense -1; a chain drawn that way (p3 first) is +1.
constexpr CircleCase kCircleCases[] = {
    {"three points of a circle, turning one way",
     {0, 10},
     {10, 0},
     {20, 10},
     Outcome::kCircle,
     10,
     10,
     10,
     -1},
    {"the same points the other way round",
     {20, 10},
     {10, 0},
     {0, 10},
     Outcome::kCircle,
     10,
     10,
     10,
     1},
    {"p1 and p2 in one pixel row still give a circle",
     {0, 0},
     {10, 0},
     {20, 10},
     Outcome::kCircle,
     5,
     15,
     15.811388300841896,
     -1},
    {"collinear points", {0, 0}, {5, 5}, {10, 10}, Outcome::kZero, 0, 0, 0, 0},
    {"p3 within half a degree of straight on",
     {0, 0},
     {200, 0},
     {400, 1},
     Outcome::kZero,
     0,
     0,
     0,
     0},
    {"p3 within one degree of doubling back onto p1",
     {100, 1},
     {0, 0},
     {100, 0},
     Outcome::kZero,
     0,
     0,
     0,
     0},
    {"p2 and p3 in one pixel row", {0, 10}, {10, 0}, {20, 0}, Outcome::kNotANumber, 0, 0, 0, 0},
    {"p2 and p3 in one pixel column", {0, 0}, {10, 5}, {10, 20}, Outcome::kNotANumber, 0, 0, 0, 0},
    {"a radius below one pixel", {0, 0}, {1, 0}, {0, 1}, Outcome::kOutOfRange, 0, 0, 0, 0},
    {"a radius above 16383 pixels", {0, 0}, {500, 3}, {1000, 0}, Outcome::kOutOfRange, 0, 0, 0, 0},
};

TEST(CircleFrom3Points, FindsTheCircleOrRefusesIt) {
  for (const auto& c : kCircleCases) {
    SCOPED_TRACE(c.why);
    double cx = -1, cy = -1, r = -1;
    int sense = 0;
    const int result = vectorise::CircleFrom3Points(c.p1, c.p2, c.p3, false, cx, cy, r, sense);
    EXPECT_EQ(result,
              c.outcome == Outcome::kCircle ? vectorise::kCircleFound : vectorise::kNoCircle);
    switch (c.outcome) {
      case Outcome::kCircle:
        EXPECT_NEAR(cx, c.cx, 1e-9);
        EXPECT_NEAR(cy, c.cy, 1e-9);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_EQ(sense, c.sense);
        break;
      case Outcome::kZero:
        EXPECT_EQ(cx, 0);
        EXPECT_EQ(cy, 0);
        EXPECT_EQ(r, 0);
        break;
      case Outcome::kNotANumber:
        EXPECT_TRUE(std::isnan(r)) << r;
        EXPECT_FALSE(r > 10) << "no later bound holds either";
        EXPECT_FALSE(r < 10000);
        break;
      case Outcome::kOutOfRange:
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_TRUE(r < vectorise::kMinCircleRadius || r > vectorise::kMaxCircleRadius) << r;
        break;
    }
  }
}

TEST(CircleFrom3Points, OnlyTheSenseIsWanted) {
  for (const auto& c : kCircleCases) {
    SCOPED_TRACE(c.why);
    double cx = -1, cy = -1, r = -1;
    int fullSense = 0, sense = 0;
    (void)vectorise::CircleFrom3Points(c.p1, c.p2, c.p3, false, cx, cy, r, fullSense);
    EXPECT_EQ(vectorise::CircleFrom3Points(c.p1, c.p2, c.p3, true, cx, cy, r, sense),
              vectorise::kCircleFound);
    EXPECT_EQ(sense, fullSense);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    EXPECT_EQ(r, 0);
  }
}

// A huge circle is handed back although refused.
TEST(CircleFrom3Points, ARefusedCircleIsHandedBack) {
  double cx = -1, cy = -1, r = -1;
  int sense = 0;
  EXPECT_EQ(vectorise::CircleFrom3Points({0, 0}, {500, 3}, {1000, 0}, false, cx, cy, r, sense),
            vectorise::kNoCircle);
  EXPECT_GT(r, vectorise::kMaxCircleRadius);
  EXPECT_NEAR(cx, 500, 1);
}

// Helpers that draw into the raster and write records, for the fixture
// and for the rows of the tables below.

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
void DrawArc(double cx, double cy, double r, double a0, double a1) {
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
std::vector<PixelPoint> ExactPoints(int32_t cx, int32_t cy, int32_t r, double from) {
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
void Polygon(const std::vector<PixelPoint>& pts) {
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const PixelPoint p = pts[k], q = pts[(k + 1) % pts.size()];
    vectors::AppendRecord(vectors::kLine, p.x, p.y, q.x, q.y, 1);
  }
}

PixelPoint OnCircle(double cx, double cy, double r, double a) {
  return {int32_t(std::lround(cx + r * std::cos(a * kPi / 180))),
          int32_t(std::lround(cy + r * std::sin(a * kPi / 180)))};
}

// Lines joining the circle's points at angles a0, a0 + da, ... (n lines).
void Chords(double cx, double cy, double r, double a0, double da, int n) {
  for (int k = 0; k < n; ++k) {
    PixelPoint p = OnCircle(cx, cy, r, a0 + k * da), q = OnCircle(cx, cy, r, a0 + (k + 1) * da);
    vectors::AppendRecord(vectors::kLine, p.x, p.y, q.x, q.y, 1);
  }
}

void Line(double x1, double y1, double x2, double y2, int16_t kind = vectors::kLine) {
  vectors::AppendRecord(kind, x1, y1, x2, y2, 1);
}

std::vector<VectorRecord> Records() {
  std::vector<VectorRecord> out;
  VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
    EXPECT_TRUE(vectors::ReadRecordAt(i, r));
    out.push_back(r);
  }
  return out;
}

// Marks the records from `firstOfRun` on as this run's, then identifies.
void Identify(int32_t firstOfRun = 0) {
  vectorise::gRunState.VectorUndoMark = firstOfRun;
  vectorise::gRunState.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
  vectorise::IdentifyArcs();
}

// Live entities of a kind (an arc counted by its first record).
int Count(const std::vector<VectorRecord>& recs, int16_t kind) {
  int n = 0;
  for (const auto& r : recs) n += r.Kind == kind && (kind != vectors::kArc || r.Link == 1);
  return n;
}

std::string LastStatus() {
  const auto events = platform::script::EventsOf(platform::script::EventKind::Status);
  return events.empty() ? std::string() : events.back().text;
}

class ArcsTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    Fresh();
  }
  // A blank 120 x 120 raster, an empty file, the settings of these tests.
  static void Fresh() {
    Blank(120, 120);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    settings::gVectorSettings.ArcDeviation = 75;
    settings::gVectorSettings.LineDeviation = 0;
    settings::gPresets.ArchType = 0;
    settings::gPresets.ScanLineType = 0;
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

// From 270 through 360 to 90 degrees, against the plain walk from 90 to
// 270: both ends lie exactly on an axis, so the angles are exact. With r
// = 30 a quarter is pi r / 2 = 47.12 steps, far enough from a whole
// number that adding up the steps cannot move a point across an end.
TEST_F(ArcsTest, CoverageOverTheWrapCountsItsLastPointTwice) {
  DrawArc(60, 60, 30, 0, 360);
  const PixelPoint at90{60, 90}, at270{60, 30};
  const int64_t quarter = int64_t(kPi * 30 / 2);  // whole steps in 90 degrees
  const auto plain = vectorise::ArcCoverage(60, 60, 30, at270, at90, 1);
  EXPECT_EQ(plain.count, int64_t(kPi * 30) + 1) << "90 + k steps while at most 270";
  const auto wrap = vectorise::ArcCoverage(60, 60, 30, at90, at270, 1);
  // 270 + k steps while at most 360, that last point again, then k steps
  // from one step (not 0) while at most 90.
  EXPECT_EQ(wrap.count, (quarter + 1) + 1 + quarter);
  EXPECT_GT(wrap.Percent(), 80);
}

// With r = 12 from 270 through 360 to 90 degrees the last point before
// the wrap lies at 355.94 degrees; one step on, at 0.71, the point one
// pixel outside the circle is (72, 60), which no other probe of this walk
// reaches (at 355.94 itself it is (72, 59)).
TEST_F(ArcsTest, CoverageProbesAroundTheRepeatedWrapPointOneStepOn) {
  raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 72, 60);
  const auto c = vectorise::ArcCoverage(60, 60, 12, {60, 72}, {60, 48}, 1);
  EXPECT_EQ(c.count, 38) << "19 points up to 360, the last again, 18 from one step on";
  EXPECT_EQ(c.hits, 1);
  EXPECT_EQ(vectorise::ArcCoverage(60, 60, 12, {60, 72}, {60, 48}, 0).hits, 0)
      << "without tolerance only the point on the circle counts";
}

// A walk of one point (both ends at one angle on an axis). Coordinates
// below the centre's are rounded, the others truncated.
TEST_F(ArcsTest, CoverageRoundsOnlyBelowTheCentre) {
  struct RoundingCase {
    const char* why;
    PixelPoint q;  // on the axis through the centre (60, 60)
    double r;
    PixelPoint hit, miss;
  };
  constexpr RoundingCase kCases[] = {
      {"x = 70.7 right of the centre is truncated", {80, 60}, 10.7, {70, 60}, {71, 60}},
      {"x = 49.7 left of the centre is rounded", {40, 60}, 10.3, {50, 60}, {49, 60}},
      {"y = 70.7 below the centre on the screen is truncated", {60, 80}, 10.7, {60, 70}, {60, 71}},
      {"y = 49.7 above it is rounded", {60, 40}, 10.3, {60, 50}, {60, 49}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    for (const bool atHit : {true, false}) {
      Fresh();
      const PixelPoint black = atHit ? c.hit : c.miss;
      raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, black.x, black.y);
      const auto cov = vectorise::ArcCoverage(60, 60, c.r, c.q, c.q, 0);
      EXPECT_EQ(cov.count, 1);
      EXPECT_EQ(cov.hits, atHit ? 1 : 0);
    }
  }
}

// Such walks would never end or take millions of steps.
TEST_F(ArcsTest, CoverageOfNoUsableCircleIsNothing) {
  DrawArc(60, 60, 30, 0, 360);
  struct NoCircle {
    const char* why;
    double cx, cy, r;
  };
  constexpr NoCircle kCases[] = {
      {"radius 0", 60, 60, 0},
      {"a negative radius", 60, 60, -30},
      {"a radius that is not a number", 60, 60, kNaN},
      {"an infinite radius", 60, 60, kInf},
      {"a radius above 16383", 60, 60, 16384},
      {"a centre x that is not a number", kNaN, 60, 30},
      {"an infinite centre y", 60, kInf, 30},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto cov = vectorise::ArcCoverage(c.cx, c.cy, c.r, {30, 60}, {90, 60}, 1);
    EXPECT_EQ(cov.hits, 0);
    EXPECT_EQ(cov.count, 0);
    EXPECT_EQ(cov.Percent(), 0);
  }
}

// The drawings for the table below; each draws the raster and writes the
// run's records (and may change a setting or the window).
void CollinearLines() {
  for (int x = 10; x <= 70; ++x) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, x);
  Line(10, 10, 30, 30);
  Line(30, 30, 50, 50);
  Line(50, 50, 70, 70);
}
// Lines of a drawn circle from 80 degrees on; the first, from 80 to 100,
// is horizontal.
void HorizontalFirstLine() {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 80, 20, 3);
}
// The same from 350 degrees: the first, to 10, is vertical.
void VerticalFirstLine() {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 350, 20, 3);
}
// Lines of a drawn upper half from 200 degrees on: the chord from 200 to
// 340 degrees is horizontal, so the line from 340 on does not extend it.
void ChordTurnsHorizontal() {
  DrawArc(60, 60, 40, 180, 360);
  Chords(60, 60, 40, 200, 20, 8);
}
// Radius 5 through the twelve whole-pixel points of that circle.
void RadiusFive() {
  DrawArc(60, 60, 5, 0, 360);
  Polygon(ExactPoints(60, 60, 5, 10));
}
// Four lines through whole-pixel points of a circle of radius 1250 about
// (500, 1300), drawn over 240 .. 300 degrees.
void Radius1250() {
  Blank(1000, 160);
  DrawArc(500, 1300, 1250, 240, 300);
  Line(60, 130, 150, 100);
  Line(150, 100, 500, 50);
  Line(500, 50, 850, 100);
  Line(850, 100, 940, 130);
}
void Radius1250Architectural() {
  Radius1250();
  settings::gPresets.ArchType = 1;
}
void CircleAtArcDeviationZero() {
  DrawArc(60, 60, 40, 0, 360);
  Chords(60, 60, 40, 5, 20, 18);
  settings::gVectorSettings.ArcDeviation = 0;
  settings::gVectorSettings.LineDeviation = 20;
}
// 18 lines round a drawn circle, after a line of another path tracing a
// piece of it again.
void CircleWithLeftover() {
  DrawArc(60, 60, 40, 0, 360);
  const PixelPoint s0 = OnCircle(60, 60, 40, 200), s1 = OnCircle(60, 60, 40, 215);
  Line(s1.x, s1.y, s0.x, s0.y);
  Chords(60, 60, 40, 5, 20, 18);
}
// Radius 25 through its twenty whole-pixel points: the first chain's
// circle is exact, its bounding square 35 .. 85 both ways. Chains break
// where their chord would come out horizontal or vertical, at 163.7,
// 196.3 and 343.7 degrees. With the window's left edge at 36 the two
// lines from 163.7 to 196.3 degrees lie mostly in column 35, outside, and
// stay lines; the other three chains become arcs.
void SquareAtTheWindowEdge() {
  DrawArc(60, 60, 25, 0, 360);
  raster::gWorkWindow.Left = 35;
  Polygon(ExactPoints(60, 60, 25, 10));
}
void SquarePastTheWindow() {
  DrawArc(60, 60, 25, 0, 360);
  raster::gWorkWindow.Left = 36;
  Polygon(ExactPoints(60, 60, 25, 10));
}

struct EdgeCase {
  const char* why;
  void (*draw)();
  int lines, arcs, circles;  // live entities after the pass
  const char* status;
};

constexpr EdgeCase kEdgeCases[] = {
    {"collinear lines never form an arc", CollinearLines, 3, 0, 0,
     "Identifying Arcs and Circles .."},
    {"a horizontal line never begins an arc; the next two lines make one", HorizontalFirstLine, 1,
     1, 0, "Identifying Arcs and Circles .."},
    {"a vertical line never begins an arc; the next two lines make one", VerticalFirstLine, 1, 1, 0,
     "Identifying Arcs and Circles .."},
    {"a chain stops at the step whose chord comes out horizontal", ChordTurnsHorizontal, 1, 1, 0,
     "Identifying Arcs and Circles .."},
    {"a radius of 10 or less stays lines", RadiusFive, 12, 0, 0, "Identifying Arcs and Circles .."},
    {"a radius of 1000 or more stays lines for architectural drawings", Radius1250Architectural, 4,
     0, 0, "Identifying Arcs and Circles .."},
    {"other drawings allow radii below 10000", Radius1250, 0, 1, 0,
     "Identifying Arcs and Circles .."},
    {"ArcDeviation 0 makes no arc or circle, whatever LineDeviation is", CircleAtArcDeviationZero,
     18, 0, 0, "Optimising Lines .. "},
    {"a traced circle becomes one circle; the other path's leftover goes with it",
     CircleWithLeftover, 0, 0, 1, "Identifying Arcs and Circles .."},
    {"a bounding square just inside the window makes a circle", SquareAtTheWindowEdge, 0, 0, 1,
     "Identifying Arcs and Circles .."},
    {"a bounding square one pixel past the window: arcs, never a circle", SquarePastTheWindow, 2, 3,
     0, "Identifying Arcs and Circles .."},
};

TEST_F(ArcsTest, EdgeCases) {
  for (const auto& c : kEdgeCases) {
    SCOPED_TRACE(c.why);
    platform::script::Reset();
    Fresh();
    c.draw();
    Identify();
    const auto recs = Records();
    EXPECT_EQ(Count(recs, vectors::kLine), c.lines);
    EXPECT_EQ(Count(recs, vectors::kArc), c.arcs);
    EXPECT_EQ(Count(recs, vectors::kCircle), c.circles);
    EXPECT_EQ(LastStatus(), c.status);
  }
}

struct NothingCase {
  const char* why;
  int32_t scanLine, lineDeviation, arcDeviation;
  int lines;  // the lines written (18 chords of a drawn circle, or 1)
};

constexpr NothingCase kNothingCases[] = {
    {"a scanline drawing", 1, 0, 75, 18},
    {"a file of exactly one record", 0, 0, 75, 1},
    {"LineDeviation and ArcDeviation both 0", 0, 0, 0, 18},
    {"LineDeviation and ArcDeviation both below 0", 0, -1, -5, 18},
};

TEST_F(ArcsTest, NothingIsDoneInTheseCases) {
  for (const auto& c : kNothingCases) {
    SCOPED_TRACE(c.why);
    platform::script::Reset();
    Fresh();
    DrawArc(60, 60, 40, 0, 360);
    Chords(60, 60, 40, 5, 20, c.lines);
    settings::gPresets.ScanLineType = c.scanLine;
    settings::gVectorSettings.LineDeviation = c.lineDeviation;
    settings::gVectorSettings.ArcDeviation = c.arcDeviation;
    Identify();
    const auto recs = Records();
    EXPECT_EQ(int(recs.size()), c.lines);
    EXPECT_EQ(Count(recs, vectors::kLine), c.lines);
    EXPECT_TRUE(platform::script::EventsOf(platform::script::EventKind::Status).empty());
    EXPECT_TRUE(platform::script::EventsOf(platform::script::EventKind::Progress).empty());
  }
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
  EXPECT_EQ(c.Link, 1);
  EXPECT_NEAR((c.X1 + c.X2) / 2, 60, 1.5);
  EXPECT_NEAR((c.Y1 + c.Y2) / 2, 60, 1.5);
  EXPECT_NEAR((c.X2 - c.X1) / 2, 40, 1.5);
  EXPECT_EQ(c.X2 - c.X1, c.Y2 - c.Y1) << "a bounding square";
  EXPECT_EQ(recs.size(), 19u) << "lines deleted in place, one circle appended";
  const auto progress = platform::script::EventsOf(platform::script::EventKind::Progress);
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front().value, 0) << "the bar is reset first";
  EXPECT_EQ(progress[progress.size() - 2].value, 2) << "filled at the end";
  EXPECT_EQ(progress.back().value, 0) << "and reset";
}

// Through exact whole-pixel points the chain's circle is exact, and so is
// its square: the centre and the radius each rounded.
TEST_F(ArcsTest, ACirclesSquareComesFromTheChainsCircle) {
  DrawArc(60, 60, 25, 0, 360);
  Polygon(ExactPoints(60, 60, 25, 10));
  Identify();
  const auto recs = Records();
  ASSERT_EQ(Count(recs, vectors::kCircle), 1);
  const auto& c = recs.back();
  EXPECT_EQ(c.X1, 35);
  EXPECT_EQ(c.Y1, 35);
  EXPECT_EQ(c.X2, 85);
  EXPECT_EQ(c.Y2, 85);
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

TEST_F(ArcsTest, TheSweepDeletesLeftoversButNotLinesCrossingTheCircle) {
  DrawArc(60, 60, 40, 0, 360);
  PixelPoint s0 = OnCircle(60, 60, 40, 200), s1 = OnCircle(60, 60, 40, 215);
  Line(s0.x, s0.y, s1.x, s1.y);  // before the run: never touched
  const int32_t run = vectors::gVectorsWorkFile.RecordCount;
  Line(s1.x, s1.y, s0.x, s0.y);                   // a leftover from another path
  Line(s0.x, s0.y, s1.x, s1.y, -vectors::kLine);  // deleted already
  Line(20, 60, 100, 60);                          // a diameter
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
  // The chain deleted these, and the sweep finds them again: still deleted.
  for (std::size_t i = 6; i < 6 + 17; ++i)
    EXPECT_EQ(recs[i].Kind, -vectors::kLine) << "chord " << i;
}

// The line after a chain is read again once the chain is finished: here
// the circle's sweep has deleted it, so the line joined to it begins no
// arc with it, although the two follow a curve that is black.
TEST_F(ArcsTest, ALineTheSweepDeletedBeginsNoChain) {
  DrawArc(60, 60, 40, 0, 360);
  for (int32_t y = 38; y <= 60; ++y)  // ink around the curve the last line follows
    for (int32_t x = 0; x <= 28; ++x)
      raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
  Chords(60, 60, 40, 5, 17, 10);  // one chain over the lower half
  const PixelPoint s0 = OnCircle(60, 60, 40, 215), s1 = OnCircle(60, 60, 40, 200);
  Line(s0.x, s0.y, s1.x, s1.y);  // a leftover of the circle, right after the chain
  Line(s1.x, s1.y, 5, 50);       // leaves the circle; on a circle of radius 17 with the leftover
  Identify();
  const auto recs = Records();
  ASSERT_EQ(Count(recs, vectors::kCircle), 1);
  EXPECT_EQ(recs[10].Kind, -vectors::kLine) << "the leftover is swept away";
  EXPECT_EQ(recs[11].Kind, vectors::kLine) << "the next line stays a line";
  EXPECT_EQ(Count(recs, vectors::kArc), 0);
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

}  // namespace

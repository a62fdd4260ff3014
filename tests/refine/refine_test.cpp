// The refined run on small drawn sheets: whole conversions in process, the
// work file's entities read back. Each case is also run classic where the
// classic result shows the fault the refinement removes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "refine/line_joins.h"
#include "refine/refine.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectorise/sheet.h"
#include "vectors/vectors_file.h"

namespace {

constexpr double kPi = 3.14159265358979;

// A stroke of width w from a to b (round ends).
void Stroke(double ax, double ay, double bx, double by, double w) {
  const auto& img = raster::gRasterImage;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const int32_t x0 = int32_t(std::min(ax, bx) - w), x1 = int32_t(std::max(ax, bx) + w);
  const int32_t y0 = int32_t(std::min(ay, by) - w), y1 = int32_t(std::max(ay, by) + w);
  for (int32_t y = std::max(0, y0); y <= std::min(img.Height - 1, y1); ++y)
    for (int32_t x = std::max(0, x0); x <= std::min(img.Width - 1, x1); ++x) {
      double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      if (std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= w / 2) sheet::Set(x, y);
    }
}

// A ring of radius r and width w about (cx, cy), over the angles from a0 to
// a1 degrees.
void Ring(double cx, double cy, double r, double w, double a0 = 0, double a1 = 360) {
  const auto& img = raster::gRasterImage;
  for (int32_t y = std::max(0, int32_t(cy - r - w)); y <= std::min(img.Height - 1, int32_t(cy + r + w)); ++y)
    for (int32_t x = std::max(0, int32_t(cx - r - w)); x <= std::min(img.Width - 1, int32_t(cx + r + w)); ++x) {
      if (std::fabs(std::hypot(x - cx, y - cy) - r) > w / 2) continue;
      double a = std::atan2(y - cy, x - cx) * 180 / kPi;
      if (a < 0) a += 360;
      if (a >= a0 && a <= a1) sheet::Set(x, y);
    }
}

struct Entity {
  int16_t kind;
  vectors::VectorRecord first, second;
};

// The live entities of the work file (an arc as its two records).
std::vector<Entity> Entities() {
  std::vector<Entity> out;
  vectors::VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
    if (!vectors::ReadRecordAt(i, r) || r.Kind <= 0 || r.Link != 1) continue;
    Entity e{r.Kind, r, {}};
    if (r.Kind == vectors::kArc) (void)vectors::ReadRecordAt(i + 1, e.second);
    out.push_back(e);
  }
  return out;
}
int Count(const std::vector<Entity>& es, int16_t kind) {
  int n = 0;
  for (const auto& e : es) n += e.kind == kind;
  return n;
}
std::string Describe(const std::vector<Entity>& es) {
  std::string s;
  for (const auto& e : es)
    s += std::to_string(e.kind) + ":(" + std::to_string(e.first.X1) + "," + std::to_string(e.first.Y1) +
         "," + std::to_string(e.first.X2) + "," + std::to_string(e.first.Y2) + ") ";
  return s;
}

class RefinedRun : public testsupport::ScriptedTest {
 protected:
  // A blank sheet with the Architectural values and the stroke width.
  void Sheet(int32_t w, int32_t h, int32_t width) {
    sheet::Blank(w, h);
    settings::gVectorSettings = settings::kArchitecturalValues;
    settings::gVectorSettings.RasterLineWidth = width;
  }
  std::vector<Entity> Convert(bool refined) {
    refine::gRefineState.Enabled = refined ? 1 : 0;
    EXPECT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    const auto bits = raster::gRasterImage.Bits;
    EXPECT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
    EXPECT_EQ(raster::gRasterImage.Bits, bits) << "the user sees the raster the run started with";
    return Entities();
  }
};

// Curves: one ARC or CIRCLE per curve, also where a line crosses it.
struct CurveCase {
  const char* why;
  double r, w, a0, a1;
  bool crossed;     // two lines through the centre, crossing the ring
  int16_t kind;     // the one curve entity wanted
  bool sketch;      // the Sketch type, whose settings turn arcs off
};
constexpr CurveCase kCurveCases[] = {
    {"a full ring is one circle", 60, 3, 0, 360, false, vectors::kCircle, false},
    {"a circle crossed by two lines stays one circle", 60, 3, 0, 360, true, vectors::kCircle, false},
    {"a quarter arc from a vertical to a horizontal chord end is one arc", 80, 3, 180, 270, false,
     vectors::kArc, false},
    {"a half arc over the top of its circle is one arc", 50, 2, 180, 360, false, vectors::kArc, false},
    {"a circle on a sketch is one circle, not a polygon of lines", 70, 4, 0, 360, false,
     vectors::kCircle, true},
};

TEST_F(RefinedRun, CurvesBecomeOneEntity) {
  for (const auto& c : kCurveCases) {
    SCOPED_TRACE(c.why);
    Sheet(300, 300, int32_t(c.w));
    settings::gPresets.SketchType = c.sketch ? 1 : 0;
    if (c.sketch) settings::gVectorSettings.ArcDeviation = 0;  // as the Sketch preset has it
    Ring(150, 150, c.r, c.w, c.a0, c.a1);
    if (c.crossed) {
      Stroke(60, 150, 240, 150, c.w);
      Stroke(150, 60, 150, 240, c.w);
    }
    const auto es = Convert(true);
    ASSERT_EQ(Count(es, c.kind), 1) << Describe(es);
    for (const auto& e : es) {
      if (e.kind != c.kind) continue;
      double cx, cy, r;
      if (e.kind == vectors::kCircle) {
        cx = (e.first.X1 + e.first.X2) / 2, cy = (e.first.Y1 + e.first.Y2) / 2;
        r = (e.first.X2 - e.first.X1) / 2;
      } else {
        cx = e.first.X1, cy = e.first.Y1, r = e.first.X2;
      }
      EXPECT_NEAR(cx, 150, 1.5);
      EXPECT_NEAR(cy, 150, 1.5);
      EXPECT_NEAR(r, c.r, 1.5);
    }
    // Nothing else lies on the ring: every other entity is a crossing
    // line's piece, whose middle is off the ring.
    for (const auto& e : es) {
      if (e.kind != vectors::kLine) continue;
      const double mx = (e.first.X1 + e.first.X2) / 2, my = (e.first.Y1 + e.first.Y2) / 2;
      EXPECT_GT(std::fabs(std::hypot(mx - 150, my - 150) - c.r), 4) << Describe(es);
    }
  }
}

// The classic rule stops at every horizontal or vertical chord: the
// quarter arc above comes out as lines there. Pinned so the refined
// result is seen to be the refinement's doing.
TEST_F(RefinedRun, ClassicQuarterArcIsNotOneArc) {
  Sheet(300, 300, 3);
  Ring(150, 150, 80, 3, 180, 270);
  const auto es = Convert(false);
  EXPECT_FALSE(Count(es, vectors::kArc) == 1 && Count(es, vectors::kLine) == 0) << Describe(es);
}

// Lines: pieces of one stroke become one line; corners at any angle end
// at one point; a T ends on the through line.
struct LineCase {
  const char* why;
  double a[4], b[4];  // two strokes (x1 y1 x2 y2); b[0] < 0: none
  int gapFrom, gapTo;  // white columns cut across stroke a (0, 0: none)
  int lines;           // lines wanted
  bool sharedEnd;      // two of them share an end exactly
  bool endOnOther;     // an end lies on the other line (within 0.75 px)
};
constexpr LineCase kLineCases[] = {
    {"a stroke broken by a 3-pixel gap is one line", {20, 60, 220, 60}, {-1, 0, 0, 0}, 118, 120, 1,
     false, false},
    {"a 30-degree corner ends at one point", {30, 150, 200, 150}, {200, 150, 200 - 150 * 0.866, 150 - 150 * 0.5},
     0, 0, 2, true, false},
    {"a 60-degree corner ends at one point", {30, 150, 200, 150}, {200, 150, 200 - 100 * 0.5, 150 - 100 * 0.866},
     0, 0, 2, true, false},
    {"a 30-degree corner drawn 3 px short of meeting is closed", {30, 150, 197, 150},
     {200, 147, 200 - 150 * 0.866, 150 - 150 * 0.5}, 0, 0, 2, true, false},
    {"a 100-degree corner drawn 3 px short of meeting is closed", {30, 150, 197, 150},
     {200 + 3 * 0.17, 150 - 3 * 0.98, 200 + 120 * 0.17, 150 - 120 * 0.98}, 0, 0, 2, true, false},
    {"a right-angle corner ends at one point", {40, 180, 200, 180}, {200, 180, 200, 30}, 0, 0, 2, true,
     false},
    {"a slanted T-junction ends on the through line", {20, 150, 230, 120}, {120, 30, 126, 136}, 0, 0, 2,
     false, true},
    {"a bump 2 px out of a stroke's edge leaves no spur", {20, 60, 220, 60}, {120, 60, 120, 56}, 0, 0,
     1, false, false},
    {"a real 20-pixel stub stays and ends on the line", {20, 60, 220, 60}, {120, 60, 120, 40}, 0, 0, 2,
     false, true},
    {"a crossing gives two lines, not four pieces", {20, 120, 230, 120}, {120, 20, 130, 230}, 0, 0, 2,
     false, false},
};

double OffLine(const Entity& l, double x, double y) {
  const double dx = l.first.X2 - l.first.X1, dy = l.first.Y2 - l.first.Y1;
  return std::fabs((x - l.first.X1) * dy - (y - l.first.Y1) * dx) / std::hypot(dx, dy);
}

TEST_F(RefinedRun, LinesMergeCornersCloseTeesSnap) {
  for (const auto& c : kLineCases) {
    SCOPED_TRACE(c.why);
    Sheet(250, 250, 3);
    Stroke(c.a[0], c.a[1], c.a[2], c.a[3], 3);
    if (c.b[0] >= 0) Stroke(c.b[0], c.b[1], c.b[2], c.b[3], 3);
    for (int x = c.gapFrom; x < c.gapTo; ++x)
      for (int y = 0; y < 250; ++y) sheet::Set(x, y, false);
    const auto es = Convert(true);
    ASSERT_EQ(Count(es, vectors::kLine), c.lines) << Describe(es);
    ASSERT_EQ(int(es.size()), c.lines) << Describe(es);
    if (c.lines != 2) continue;
    const auto& p = es[0].first;
    const auto& q = es[1].first;
    const double pe[2][2] = {{p.X1, p.Y1}, {p.X2, p.Y2}}, qe[2][2] = {{q.X1, q.Y1}, {q.X2, q.Y2}};
    bool shared = false, onOther = false;
    for (const auto& u : pe)
      for (const auto& v : qe) shared = shared || (u[0] == v[0] && u[1] == v[1]);
    for (const auto& u : pe) onOther = onOther || OffLine(es[1], u[0], u[1]) <= 0.75;
    for (const auto& v : qe) onOther = onOther || OffLine(es[0], v[0], v[1]) <= 0.75;
    if (c.sharedEnd) {
      EXPECT_TRUE(shared) << Describe(es);
    }
    if (c.endOnOther) {
      EXPECT_TRUE(onOther) << Describe(es);
    }
  }
}

// The joins never leave a line of zero length (a DXF reader drops it, and
// a read-back would differ): a short stroke between two corners keeps its
// length.
TEST_F(RefinedRun, ShortLinkBetweenCornersKeepsALength) {
  Sheet(200, 200, 3);
  Stroke(20, 100, 100, 100, 3);
  Stroke(100, 100, 103, 96, 3);
  Stroke(103, 96, 180, 96, 3);
  for (const auto& e : Convert(true)) {
    if (e.kind != vectors::kLine) continue;
    EXPECT_GT(std::hypot(e.first.X2 - e.first.X1, e.first.Y2 - e.first.Y1), 0.5);
  }
}

}  // namespace

// Scans: a skewed stroke with ragged edges thins to a chain of pieces, a
// pixel or so off one another; the stroke merge makes it one line again
// and keeps the joins the pieces had.
// A stroke from a to b of width w whose two edges each wander by up to
// `rag` pixels (a fixed pseudo-random walk, the same on every run).
void RaggedStroke(double ax, double ay, double bx, double by, double w, int rag, uint32_t seed) {
  const auto& img = raster::gRasterImage;
  const double len = std::hypot(bx - ax, by - ay);
  const double ux = (bx - ax) / len, uy = (by - ay) / len;
  uint32_t state = seed;
  int lo = 0, hi = 0;
  for (int s = 0; s <= int(len); ++s) {
    state = state * 1664525u + 1013904223u;
    if (s % 6 == 0) {
      lo = int(state >> 28) % (rag + 1);
      hi = int((state >> 24) & 15) % (rag + 1);
    }
    for (double d = -w / 2 - lo; d <= w / 2 + hi; d += 0.5) {
      const int32_t x = int32_t(std::lround(ax + ux * s - uy * d)), y = int32_t(std::lround(ay + uy * s + ux * d));
      if (x >= 0 && y >= 0 && x < img.Width && y < img.Height) sheet::Set(x, y);
    }
  }
}

struct RaggedCase {
  const char* why;
  double a[4];      // the ragged stroke
  double b[4];      // a clean second stroke (b[0] < 0: none)
  int lines;        // lines wanted
  bool sharedEnd;   // two lines share an end exactly (a corner, or a T's parts and stem)
};
constexpr RaggedCase kRaggedCases[] = {
    {"a long skewed ragged stroke is one line", {20, 100, 480, 112}, {-1, 0, 0, 0}, 1, false},
    {"a steep skewed ragged stroke is one line", {100, 20, 112, 380}, {-1, 0, 0, 0}, 1, false},
    {"a skewed ragged stroke crossed by another is two lines", {20, 100, 480, 112}, {250, 20, 254, 200},
     2, false},
    {"a corner of a skewed ragged stroke stays closed", {20, 100, 400, 110}, {400, 110, 404, 300}, 2,
     true},
    {"two strokes 5 px apart stay two lines", {20, 100, 480, 110}, {20, 106, 480, 116}, 2, false},
};

TEST_F(RefinedRun, RaggedSkewedStrokesBecomeOneLine) {
  for (const auto& c : kRaggedCases) {
    SCOPED_TRACE(c.why);
    Sheet(500, 400, 3);
    RaggedStroke(c.a[0], c.a[1], c.a[2], c.a[3], 3, 1, 7);
    if (c.b[0] >= 0) Stroke(c.b[0], c.b[1], c.b[2], c.b[3], 3);
    const auto es = Convert(true);
    EXPECT_EQ(Count(es, vectors::kLine), c.lines) << Describe(es);
    ASSERT_EQ(int(es.size()), Count(es, vectors::kLine)) << Describe(es);
    // Every line lies on one of the strokes: its ends within 2 px of it.
    for (const auto& e : es) {
      Entity stroke[2];
      stroke[0].first = {vectors::kLine, c.a[0], c.a[1], c.a[2], c.a[3], 1};
      stroke[1].first = {vectors::kLine, c.b[0], c.b[1], c.b[2], c.b[3], 1};
      bool on = false;
      for (int s = 0; s < (c.b[0] >= 0 ? 2 : 1); ++s)
        on = on || (OffLine(stroke[s], e.first.X1, e.first.Y1) <= 2 && OffLine(stroke[s], e.first.X2, e.first.Y2) <= 2);
      EXPECT_TRUE(on) << Describe(es);
    }
    if (c.lines == 1 && !es.empty()) {
      // It spans the stroke, end to end (within the thinning's cut-back).
      const auto& l = es[0].first;
      EXPECT_GT(std::hypot(l.X2 - l.X1, l.Y2 - l.Y1), std::hypot(c.a[2] - c.a[0], c.a[3] - c.a[1]) - 8)
          << Describe(es);
    }
    if (c.sharedEnd && es.size() == 2) {
      const auto& p = es[0].first;
      const auto& q = es[1].first;
      bool shared = false;
      for (const auto& u : {std::pair{p.X1, p.Y1}, std::pair{p.X2, p.Y2}})
        for (const auto& v : {std::pair{q.X1, q.Y1}, std::pair{q.X2, q.Y2}}) shared = shared || u == v;
      EXPECT_TRUE(shared) << Describe(es);
    }
  }
}

// The classic run leaves the ragged stroke in pieces: the fault the merge
// removes, and classic mode keeps.
TEST_F(RefinedRun, ClassicRaggedStrokeStaysInPieces) {
  Sheet(500, 400, 3);
  RaggedStroke(20, 100, 480, 112, 3, 1, 7);
  EXPECT_GT(Count(Convert(false), vectors::kLine), 1);
}

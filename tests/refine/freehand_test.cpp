// The freehand pass in whole refined conversions of small drawn sheets:
// smooth wavy strokes come back as one polyline each, corners, straight
// lines and the lines of a CAD drawing stay lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectorise/sheet.h"
#include "vectors/vectors_file.h"

namespace {

constexpr double kPi = 3.14159265358979;

struct Pt {
  double x = 0, y = 0;
};

// Inks a stroke of width w along the path (a disc at every quarter pixel).
void Ink(const std::vector<Pt>& path, double w) {
  const auto& img = raster::gRasterImage;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Pt a = path[i], b = path[i + 1];
    const int steps = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) * 4));
    for (int s = 0; s <= steps; ++s) {
      const double cx = a.x + (b.x - a.x) * s / steps, cy = a.y + (b.y - a.y) * s / steps;
      for (int32_t y = int32_t(cy - w); y <= int32_t(cy + w); ++y)
        for (int32_t x = int32_t(cx - w); x <= int32_t(cx + w); ++x)
          if (x >= 0 && y >= 0 && x < img.Width && y < img.Height && std::hypot(x - cx, y - cy) <= w / 2)
            sheet::Set(x, y);
    }
  }
}

// A hand-drawn stroke: pieces of `step` pixels from `a`, the heading
// (degrees, 0 along +x) of each taken in turn from `headings`.
std::vector<Pt> Wiggle(Pt a, double step, const std::vector<double>& headings) {
  std::vector<Pt> out{a};
  for (double h : headings) {
    const Pt p = out.back();
    out.push_back({p.x + step * std::cos(h * kPi / 180), p.y + step * std::sin(h * kPi / 180)});
  }
  return out;
}

// The live entities of the work file; a polyline with all its vertices.
struct Entity {
  int16_t kind = 0;
  std::vector<Pt> v;  // line: its two ends; polyline: its vertices
};
std::vector<Entity> Entities() {
  std::vector<Entity> out;
  vectors::VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
    if (!vectors::ReadRecordAt(i, r) || r.Kind <= 0) continue;
    if (r.Kind == vectors::kPolySegment && r.Link == 2 && !out.empty() &&
        out.back().kind == vectors::kPolySegment) {
      // The polyline layout: each segment starts where the one before ends.
      EXPECT_EQ(out.back().v.back().x, r.X1);
      EXPECT_EQ(out.back().v.back().y, r.Y1);
      out.back().v.push_back({r.X2, r.Y2});
      continue;
    }
    if (r.Link != 1) continue;  // an arc's second record
    out.push_back({r.Kind, {{r.X1, r.Y1}, {r.X2, r.Y2}}});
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
  for (const auto& e : es) {
    s += std::to_string(e.kind) + ":";
    for (const Pt& p : e.v) s += "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
    s += " ";
  }
  return s;
}
// Distance from p to the path (as densely sampled as Wave makes it).
double OffPath(Pt p, const std::vector<Pt>& path) {
  double best = 1e9;
  for (const Pt& q : path) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
  return best;
}

class Freehand : public testsupport::ScriptedTest {
 protected:
  void Sheet(bool sketchType) {
    sheet::Blank(460, 300);
    settings::gVectorSettings = settings::kArchitecturalValues;
    settings::gVectorSettings.RasterLineWidth = 3;
    settings::gPresets.SketchType = sketchType ? 1 : 0;
    if (sketchType) settings::gVectorSettings.ArcDeviation = 0;  // as the Sketch preset has it
  }
  std::vector<Entity> Convert(bool refined) {
    refine::gRefineState.Enabled = refined ? 1 : 0;
    EXPECT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    EXPECT_EQ(vectorise::RunVectoriseCommand(), vectorise::kOk);
    return Entities();
  }
};

struct StrokeCase {
  const char* why;
  bool sketchType;
  std::vector<std::vector<Pt>> paths;
  int polylines, lines;  // wanted; lines -1: any number (arcs may take part)
};

std::vector<StrokeCase> Cases() {
  const std::vector<Pt> rect{{60, 60}, {340, 60}, {340, 240}, {60, 240}, {60, 60}};
  const std::vector<double> wave{0, 10, 20, 10, 0, -10, -20, -10, 0, 10, 20, 10};
  const std::vector<Pt> arm = Wiggle({20, 50}, 35, {0, 10, 20, 10, 0, -10, -20, -10, 0});
  return {
      {"a wavy freehand stroke on a sketch is one polyline", true, {Wiggle({20, 150}, 35, wave)}, 1, 0},
      {"an irregular wobble on a sketch is one polyline", true,
       {Wiggle({20, 150}, 35, {-20, -8, 4, 16, 4, -8, -20, -8, 4, 16})}, 1, 0},
      {"two wavy arms meeting at a right angle are two polylines", true,
       {arm, Wiggle(arm.back(), 35, {90, 100, 110, 100, 90, 80})}, 2, 0},
      {"a rectangle on a sketch stays four lines", true, {rect}, 0, 4},
      {"a rectangle on a CAD type stays four lines", false, {rect}, 0, 4},
      {"a straight stroke on a sketch stays one line", true, {{{40, 100}, {360, 180}}}, 0, 1},
      {"a zig-zag of sharp turns stays lines", true,
       {{{40, 200}, {100, 80}, {160, 200}, {220, 80}, {280, 200}}}, 0, 4},
      {"the same wave on a CAD type keeps its arcs and lines", false, {Wiggle({20, 150}, 35, wave)}, 0, -1},
  };
}

TEST_F(Freehand, SmoothChainsBecomeOnePolylineCornersStay) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.why);
    Sheet(c.sketchType);
    for (const auto& p : c.paths) Ink(p, 3);
    const auto es = Convert(true);
    EXPECT_EQ(Count(es, vectors::kPolySegment), c.polylines) << Describe(es);
    if (c.lines >= 0) {
      EXPECT_EQ(Count(es, vectors::kLine), c.lines) << Describe(es);
      EXPECT_EQ(int(es.size()), c.polylines + c.lines) << Describe(es);
    }
    std::vector<Pt> ends;
    for (const auto& e : es) {
      if (e.kind != vectors::kLine && e.kind != vectors::kPolySegment) continue;
      // Every vertex lies on the drawn stroke, within its width (an arc
      // drawn along the wrong way round would be tens of pixels off).
      for (const Pt& p : e.v) {
        double off = 1e9;
        for (const auto& path : c.paths) {
          std::vector<Pt> dense;
          for (size_t i = 0; i + 1 < path.size(); ++i)
            for (int s = 0; s < 64; ++s)
              dense.push_back({path[i].x + (path[i + 1].x - path[i].x) * s / 64,
                               path[i].y + (path[i + 1].y - path[i].y) * s / 64});
          dense.push_back(path.back());
          off = std::min(off, OffPath(p, dense));
        }
        EXPECT_LE(off, 3.5) << Describe(es);
      }
      ends.push_back(e.v.front());
      ends.push_back(e.v.back());
    }
    // The entities run along the strokes once: no doubling back (an
    // arc's points taken the wrong way round would run back and forth).
    if (c.lines >= 0) {
      double drawn = 0, written = 0;
      for (const auto& path : c.paths)
        for (size_t i = 0; i + 1 < path.size(); ++i)
          drawn += std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
      for (const auto& e : es)
        for (size_t i = 0; i + 1 < e.v.size(); ++i)
          written += std::hypot(e.v[i + 1].x - e.v[i].x, e.v[i + 1].y - e.v[i].y);
      EXPECT_LE(written, drawn * 1.02) << Describe(es);
      EXPECT_GE(written, drawn * 0.9) << Describe(es);
    }
    // Where entities meet (a corner), their ends are equal exactly: every
    // end either has an equal partner or is a free end of a drawn path.
    for (size_t i = 0; c.lines >= 0 && i < ends.size(); ++i) {
      int equal = 0;
      for (size_t j = 0; j < ends.size(); ++j)
        equal += j != i && ends[j].x == ends[i].x && ends[j].y == ends[i].y;
      bool free = false;
      for (const auto& path : c.paths)
        for (const Pt& q : {path.front(), path.back()})
          free = free || (std::hypot(ends[i].x - q.x, ends[i].y - q.y) <= 4 &&
                          !(path.front().x == path.back().x && path.front().y == path.back().y));
      if (!free) {
        EXPECT_EQ(equal, 1) << "end (" << ends[i].x << "," << ends[i].y << ") " << Describe(es);
      }
    }
  }
}

// The classic run writes the same wavy stroke as a run of lines: the
// polyline above is the refinement's doing, and classic output is left as
// it was.
TEST_F(Freehand, ClassicRunKeepsTheLines) {
  Sheet(true);
  Ink(Wiggle({20, 150}, 35, {0, 10, 20, 10, 0, -10, -20, -10, 0, 10, 20, 10}), 3);
  const auto es = Convert(false);
  EXPECT_EQ(Count(es, vectors::kPolySegment), 0) << Describe(es);
  EXPECT_GT(Count(es, vectors::kLine), 4) << Describe(es);
}



}  // namespace

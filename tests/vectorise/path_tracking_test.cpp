// Skeleton path tracking: the Part's shapes, the border rule, the junction
// list at its limit, and a property test on random blobs and grids.
#include "vectorise/path_tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "settings/settings.h"
#include "sheet.h"
#include "support/scripted_test.h"
#include "vectorise/line_fitting.h"
#include "vectorise/right_angle.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using vectorise::gTrackingStats;

struct Step {
  int32_t x1, y1, x2, y2;
};
std::vector<Step> gSteps;
int RecordStep(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gSteps.push_back({x1, y1, x2, y2});
  return 0;
}

class PathTracking : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    vectorise::ResetLineBatch();
    vectorise::ResetPathTracking();
    gSteps.clear();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    auto& vs = settings::gVectorSettings;
    vs.LineDeviation = 0;
    vs.Orthogonality = 0;
  }
  void TearDown() override {
    vectorise::ResetPathTracking();
    ScriptedTest::TearDown();
  }

  // Tracking as the run does it: the skeleton is the prepared copy and the
  // start copy, then the final flush.
  std::vector<sheet::Line> Track() {
    auto& buffers = raster::gRasterBuffers;
    buffers.PreparedCopy = raster::gRasterImage.Bits;
    buffers.UndoCopy = raster::gRasterImage.Bits;
    vectorise::TrackPaths();
    vectorise::FinishBatch();
    return sheet::Lines();
  }
  std::vector<Step> TrackSteps() {
    vectorise::gSegmentSink = RecordStep;
    vectorise::TrackPaths();
    vectorise::gSegmentSink = nullptr;
    return gSteps;
  }
};

TEST_F(PathTracking, StraightLineIsOnePathOfUnitSteps) {
  sheet::Blank(20, 9);
  sheet::Fill(5, 4, 14, 4);  // ten pixels
  const auto steps = TrackSteps();
  ASSERT_EQ(steps.size(), 9u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].x1, 5 + int32_t(i));
    EXPECT_EQ(steps[i].x2, 6 + int32_t(i));
  }
  EXPECT_EQ(sheet::BlackCount(), 0);

  sheet::Fill(5, 4, 14, 4);
  const auto lines = Track();
  ASSERT_EQ(lines.size(), 1u) << sheet::Describe(lines);
  EXPECT_TRUE(sheet::Joins(lines[0], 5, 4, 14, 4));
}

// The Part's shapes: the lines tracking and fitting give for each.
struct ShapeCase {
  const char* why;
  std::vector<std::string> rows;
  std::vector<sheet::Line> lines;  // expected, either direction
};

TEST_F(PathTracking, ShapesEndAtCornersJunctionsAndClose) {
  const ShapeCase cases[] = {
      {"an L ends its first path at the corner; the second leg starts from the corner node",
       {"..............", "..............", "..#...........", "..#...........", "..#...........",
        "..#...........", "..#########...", "..............", ".............."},
       {{2, 2, 2, 6}, {2, 6, 10, 6}}},
      {"a T pushes its junction; the remaining branch is tracked from it",
       {"...............", "...............", "..###########..", ".......#.......",
        ".......#.......", ".......#.......", ".......#.......", "...............",
        "..............."},
       {{2, 2, 7, 2}, {7, 2, 12, 2}, {7, 2, 7, 6}}},
      {"a square ring: every corner ends a path; the four sides",
       {"............", "............", "..#######...", "..#.....#...", "..#.....#...",
        "..#.....#...", "..#######...", "............", "............"},
       {{2, 2, 8, 2}, {8, 2, 8, 6}, {8, 6, 2, 6}, {2, 6, 2, 2}}},
      {"a single isolated pixel gives no vector",
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."},
       {}},
      {"pixels in the outer two-pixel border are never tracked",
       {"#########", "#.......#", "#.......#", "#########"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    sheet::Load(c.rows);
    const auto before = sheet::Rows();
    const auto lines = Track();
    ASSERT_EQ(lines.size(), c.lines.size()) << sheet::Describe(lines);
    for (const auto& want : c.lines) {
      const bool found = std::any_of(lines.begin(), lines.end(), [&](const sheet::Line& l) {
        return sheet::Joins(l, want.x1, want.y1, want.x2, want.y2);
      });
      EXPECT_TRUE(found) << "missing (" << want.x1 << "," << want.y1 << ")-(" << want.x2 << ","
                         << want.y2 << ") in " << sheet::Describe(lines);
    }
    // The border keeps its pixels; everything inside ends white.
    const auto after = sheet::Rows();
    const auto& img = raster::gRasterImage;
    for (int32_t y = 0; y < img.Height; ++y)
      for (int32_t x = 0; x < img.Width; ++x) {
        const bool inner = x >= 2 && x <= img.Width - 3 && y >= 2 && y <= img.Height - 3;
        EXPECT_EQ(after[y][x], inner ? '.' : before[y][x]) << x << "," << y;
      }
  }
}

// Every black pixel of the inner rectangle ends white, and every step is
// one pixel long and joins two pixels that were black. A pixel may end
// without being an end of any step only when it was a spur of one pixel
// cut off by a junction (its neighbours all tracked): no two such pixels
// touch, so no branch longer than one pixel is lost.
void CheckTracking(const std::vector<std::string>& before, const std::vector<Step>& steps,
                   const raster::WorkWindow& w) {
  auto wasBlack = [&](int32_t x, int32_t y) { return before[y][x] == '#'; };
  auto inner = [&](int32_t x, int32_t y) {
    return x >= w.Left + 2 && x <= w.Right - 2 && y >= w.Top + 2 && y <= w.Bottom - 2;
  };
  std::set<std::pair<int32_t, int32_t>> ends;
  for (const auto& s : steps) {
    const int32_t dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
    ASSERT_TRUE(std::max(dx, dy) == 1)
        << "step (" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
    ASSERT_TRUE(inner(s.x1, s.y1) && wasBlack(s.x1, s.y1));
    ASSERT_TRUE(inner(s.x2, s.y2) && wasBlack(s.x2, s.y2));
    ends.insert({s.x1, s.y1});
    ends.insert({s.x2, s.y2});
  }
  const auto& img = raster::gRasterImage;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) {
      if (!inner(x, y)) {
        ASSERT_EQ(sheet::At(x, y), wasBlack(x, y))
            << "outside the inner rectangle " << x << "," << y;
        continue;
      }
      ASSERT_FALSE(sheet::At(x, y)) << "left black at " << x << "," << y;
      if (!wasBlack(x, y) || ends.count({x, y})) continue;
      bool neighbour = false;
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = x + vectorise::kDirDx[k], ny = y + vectorise::kDirDy[k];
        neighbour = neighbour || (inner(nx, ny) && wasBlack(nx, ny) && !ends.count({nx, ny}));
      }
      ASSERT_FALSE(neighbour) << "a lost branch at " << x << "," << y;
    }
}

TEST_F(PathTracking, RandomBlobsAndGridsTerminateCoverAndStepByOnePixel) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t w = 8 + int32_t(rng() % 60), h = 8 + int32_t(rng() % 50);
    sheet::Blank(w, h);
    const int kind = round % 3;
    if (kind == 0) {
      // Random noise of varying density: many junctions and tiny loops.
      const uint32_t density = 20 + rng() % 60;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if (rng() % 100 < density) sheet::Set(x, y);
    } else {
      // Thick strokes and grids, thinned to skeletons first.
      const int32_t pitch = 4 + int32_t(rng() % 6), width = 1 + int32_t(rng() % 4);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if ((x % pitch) < width || (y % pitch) < width || (kind == 2 && rng() % 7 == 0))
            sheet::Set(x, y);
      (void)raster::ThinImage(3, raster::kThinThenInterior, 0);
      vectorise::RightAnglePass1();
      vectorise::RightAnglePass2();
    }
    // Windows touching the image's edges or lying inside it, some very narrow.
    auto& win = raster::gWorkWindow;
    if (rng() % 2) {
      win.Left = int32_t(rng() % (w / 2));
      win.Right = std::min(w - 1, win.Left + int32_t(rng() % w));
      win.Top = int32_t(rng() % (h / 2));
      win.Bottom = std::min(h - 1, win.Top + int32_t(rng() % h));
    }
    gSteps.clear();
    const auto before = sheet::Rows();
    const auto steps = TrackSteps();
    CheckTracking(before, steps, win);
    raster::ResetWorkWindow();
  }
}

TEST_F(PathTracking, FullJunctionListRestartsAndStillCoversEverything) {
  // A comb: a spine with 4500 teeth. The spine's path pushes a node at
  // every tooth before any is resumed, so the list fills and restarts.
  const int32_t teeth = 4500, pitch = 3;
  sheet::Blank(teeth * pitch + 10, 12);
  sheet::Fill(4, 4, teeth * pitch + 5, 4);
  for (int32_t t = 0; t < teeth; ++t) sheet::Fill(5 + t * pitch, 5, 5 + t * pitch, 8);
  const auto before = sheet::Rows();
  const auto steps = TrackSteps();
  EXPECT_GT(gTrackingStats.Restarts + gTrackingStats.RefusedPushes, 0);
  CheckTracking(before, steps, raster::gWorkWindow);
}

void HTree(int32_t cx, int32_t cy, int32_t len) {
  if (len < 2) return;
  sheet::Fill(cx - len, cy, cx + len, cy);
  sheet::Fill(cx - len, cy - len, cx - len, cy + len);
  sheet::Fill(cx + len, cy - len, cx + len, cy + len);
  for (int32_t sx : {-1, 1})
    for (int32_t sy : {-1, 1}) HTree(cx + sx * len, cy + sy * len, len / 2);
}

TEST_F(PathTracking, ListFullOfPendingNodesLosesNoBranch) {
  // An H-tree of seven levels: tracking goes through it level by level, so
  // more than 3998 junctions wait at once and pushes are refused; the
  // branches they would have led to are found by scanning again.
  sheet::Blank(520, 520);
  HTree(259, 259, 128);
  const auto before = sheet::Rows();
  const auto steps = TrackSteps();
  EXPECT_GT(gTrackingStats.RefusedPushes, 0);
  CheckTracking(before, steps, raster::gWorkWindow);
}

TEST_F(PathTracking, CoordinatesBeyondSixteenBitsStayExact) {
  // A wide image: a horizontal stroke and a vertical one far to the right.
  sheet::Blank(40010, 40);
  sheet::Fill(33000, 10, 36500, 10);  // 3500 steps: one piece
  sheet::Fill(39000, 12, 39000, 35);
  const auto lines = Track();
  ASSERT_EQ(lines.size(), 2u) << sheet::Describe(lines);
  EXPECT_TRUE(sheet::Joins(lines[0], 33000, 10, 36500, 10) ||
              sheet::Joins(lines[1], 33000, 10, 36500, 10));
  EXPECT_TRUE(sheet::Joins(lines[0], 39000, 12, 39000, 35) ||
              sheet::Joins(lines[1], 39000, 12, 39000, 35));
}

TEST_F(PathTracking, RingIsClosedBackToItsStartNode) {
  // No right-angle corner anywhere: one path runs round and is closed by a
  // step back to its start.
  sheet::Load({".............", ".............", "......###....", ".....#...#...", "....#.....#..",
               "....#.....#..", ".....#...#...", "......###....", ".............",
               "............."});
  const auto before = sheet::Rows();
  const auto steps = TrackSteps();
  CheckTracking(before, steps, raster::gWorkWindow);
  std::map<std::pair<int32_t, int32_t>, int> degree;
  for (const auto& s : steps) ++degree[{s.x1, s.y1}], ++degree[{s.x2, s.y2}];
  EXPECT_EQ(steps.size(), 14u);
  for (const auto& [pixel, n] : degree) EXPECT_EQ(n, 2) << pixel.first << "," << pixel.second;
}

}  // namespace

#include "vectorise/optimise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/line_batch.h"

namespace {

using vectorise::gLineBatch;

struct Seg {
  int32_t x1, y1, x2, y2;
  bool operator==(const Seg&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

class OptimiseTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    auto& img = raster::gRasterImage;
    img.Width = 100;
    img.Height = 100;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::ResetWorkWindow();
    raster::gRasterBuffers.UndoCopy.assign(img.Bits.size(), 0xFF);      // the run's start copy
    raster::gRasterBuffers.PreparedCopy.assign(img.Bits.size(), 0xFF);  // the skeleton
    vectorise::ResetLineBatch();
    auto& vs = settings::gVectorSettings;
    vs.PassThroSnap = vs.CornerSnap = vs.HVSnap = 0;
    vs.Orthogonality = 0;
  }
  void TearDown() override {
    raster::gRasterBuffers.UndoCopy.clear();
    raster::gRasterBuffers.PreparedCopy.clear();
    ScriptedTest::TearDown();
  }
  static void Ink(std::vector<uint8_t>& bits, int32_t x, int32_t y) {
    bits[std::size_t(y) * raster::gRasterImage.Stride + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
  }
  // A straight run of ink from (x1, y1) to (x2, y2): horizontal, vertical
  // or at 45 degrees.
  static void InkLine(std::vector<uint8_t>& bits, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int32_t sx = (x2 > x1) - (x2 < x1), sy = (y2 > y1) - (y2 < y1);
    for (int32_t k = 0; k <= n; ++k) Ink(bits, x1 + k * sx, y1 + k * sy);
  }
  static std::vector<uint8_t>& Start() { return raster::gRasterBuffers.UndoCopy; }
  static std::vector<uint8_t>& Skeleton() { return raster::gRasterBuffers.PreparedCopy; }

  // Adds a line as the fitting stores it: horizontal left to right, other
  // lines top to bottom.
  static void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int16_t type;
    if (x1 == x2 && y1 == y2)
      type = vectorise::kTypePoint;
    else if (y1 == y2)
      type = vectorise::kTypeHorizontal;
    else if (x1 == x2)
      type = vectorise::kTypeVertical;
    else
      type = (x2 - x1 > 0) == (y2 - y1 > 0) ? vectorise::kTypeDiagonalSame
                                            : vectorise::kTypeDiagonalOpposite;
    if ((type == vectorise::kTypeHorizontal && x1 > x2) || (type != vectorise::kTypeHorizontal && y1 > y2)) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    auto& b = gLineBatch;
    const int32_t len = std::max(std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    for (int32_t e = 0; e < 2; ++e) {
      const int32_t n = ++b.BatchCount;
      b.NodeX[n] = e == 0 ? x1 : x2;
      b.NodeY[n] = e == 0 ? y1 : y2;
      b.NodeType[n] = type;
      b.NodeId[n] = n;
      b.NodeLength[n] = len;
    }
    b.LineReversed[b.BatchCount / 2] = 0;
  }
  static void AddMove(int32_t ox, int32_t oy, int32_t nx, int32_t ny) {
    auto& m = gLineBatch.Moves;
    ++m.Count;
    m.OldX[m.Count] = ox;
    m.OldY[m.Count] = oy;
    m.NewX[m.Count] = nx;
    m.NewY[m.Count] = ny;
  }
  // The lines the flush would write, in batch order.
  static std::vector<Seg> Written() {
    std::vector<Seg> out;
    const auto& b = gLineBatch;
    for (int32_t f = 1; f < b.BatchCount; f += 2) {
      if (b.NodeType[f] == vectorise::kTypeDeleted) continue;
      if (b.NodeX[f] == b.NodeX[f + 1] && b.NodeY[f] == b.NodeY[f + 1]) continue;
      out.push_back({b.NodeX[f], b.NodeY[f], b.NodeX[f + 1], b.NodeY[f + 1]});
    }
    return out;
  }
  static std::vector<std::string> StatusLines() {
    std::vector<std::string> out;
    for (const auto& e : platform::script::EventsOf(platform::script::EventKind::Status))
      out.push_back(e.text);
    return out;
  }
};

// --- the sort -------------------------------------------------------------------

TEST(ExchangeSort, OrdersKeysAndKeepsItsOwnOrderOfTies) {
  // Gap 2 swaps slot 1 (node 1) past slot 2 (node 2): equal keys come out
  // as 2, 1, where a stable sort would give 1, 2.
  double key[5] = {0, 5, 5, 1, 5};
  int32_t order[5] = {0, 1, 2, 3, 4};
  vectorise::ExchangeSort(key, order, 4);
  EXPECT_EQ(std::vector<int32_t>(order + 1, order + 5), (std::vector<int32_t>{3, 2, 1, 4}));

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(0, 30);
  for (int32_t n : {0, 1, 2, 3, 17, 256, 1001}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<double> k(n + 1);
    std::vector<int32_t> o(n + 1);
    for (int32_t i = 1; i <= n; ++i) {
      k[i] = value(rng);
      o[i] = i;
    }
    const std::vector<double> original = k;
    vectorise::ExchangeSort(k.data(), o.data(), n);
    EXPECT_TRUE(std::is_sorted(k.begin() + 1, k.end()));
    for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(k[i], original[o[i]]) << "slot " << i;
    std::vector<int32_t> nodes(o.begin() + 1, o.end());
    std::sort(nodes.begin(), nodes.end());
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(nodes[i], i + 1);
  }
}

// --- moves and the sketch early stop ---------------------------------------------

TEST_F(OptimiseTest, AnEndSnappedTwoWaysBecomesTheCorner) {
  // A horizontal line snapped down from row 21 to 20 and a vertical line
  // snapped from column 30 to 31; both ends began at (30, 21).
  AddLine(5, 20, 30, 20);
  AddLine(31, 21, 31, 60);
  AddMove(30, 21, 30, 20);
  AddMove(30, 21, 31, 21);
  settings::gPresets.SketchType = 1;
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{5, 20, 31, 20}, {31, 20, 31, 60}}));
  EXPECT_EQ(gLineBatch.Moves.Count, 0);
}

TEST_F(OptimiseTest, MovesCarryConnectedEndsAlong) {
  AddLine(10, 10, 20, 20);  // shared the end (20, 20) that snapped to (20, 22)
  AddLine(20, 20, 40, 20);  // a horizontal end takes the new x only
  AddLine(50, 50, 50, 52);  // a line whose ends meet after the moves
  AddMove(20, 20, 20, 22);
  AddMove(50, 52, 50, 50);
  settings::gPresets.SketchType = 1;
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{10, 10, 20, 22}, {20, 20, 40, 20}}));
  EXPECT_EQ(gLineBatch.NodeLength[1], 13) << "max(|dx| + 1, |dy| + 1) after the move";
  EXPECT_EQ(gLineBatch.NodeType[5], vectorise::kTypeDeleted) << "both ends equal: deleted";
}

TEST_F(OptimiseTest, ASketchGetsOnlyTheMoves) {
  AddLine(50, 5, 50, 20);  // continued in the same column: joined otherwise
  AddLine(50, 20, 50, 40);
  settings::gPresets.SketchType = 1;
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{50, 5, 50, 20}, {50, 20, 50, 40}}));
  EXPECT_EQ(StatusLines(), (std::vector<std::string>{"Optimising Lines .. "}));

  settings::gPresets.SketchType = 0;
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{50, 5, 50, 40}}));
}

// --- the passes with all distances at 0 -------------------------------------------

// An X traced with a two-pixel stub at its centre: the stub goes, the four
// arms meet, and each pair of arms in one direction merges into one line.
TEST_F(OptimiseTest, AStubAtACrossingGoesAndTheDiagonalsMerge) {
  InkLine(Skeleton(), 10, 10, 31, 31);
  InkLine(Skeleton(), 31, 10, 10, 31);
  AddLine(10, 10, 20, 20);  // upper left arm
  AddLine(31, 10, 21, 20);  // upper right arm
  AddLine(20, 20, 21, 20);  // the stub
  AddLine(20, 21, 10, 31);  // lower left arm
  AddLine(21, 21, 31, 31);  // lower right arm
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{31, 10, 10, 31}, {10, 10, 31, 31}}));
}

struct ZeroCase {
  const char* why;
  std::vector<Seg> in, out;
};

// Ink of the start copy is laid under every line and gap, so that with
// distances above 0 the corner, the offset join and the ortho snap would
// all happen.
const ZeroCase kZeroCases[] = {
    {"a corner gap stays", {{10, 20, 30, 20}, {32, 21, 32, 50}},
     {{10, 20, 30, 20}, {32, 21, 32, 50}}},
    {"a continuation one column over stays", {{10, 5, 10, 20}, {11, 21, 11, 40}},
     {{10, 5, 10, 20}, {11, 21, 11, 40}}},
    {"a continuation in the same column is joined (H = 0)", {{60, 5, 60, 20}, {60, 20, 60, 40}},
     {{60, 5, 60, 40}}},
    {"a continuation in the same row is joined", {{40, 70, 60, 70}, {61, 70, 80, 70}},
     {{40, 70, 80, 70}}},
    {"a nearly horizontal line at a vertical stays sloped", {{10, 20, 10, 50}, {10, 20, 40, 22}},
     {{10, 20, 10, 50}, {10, 20, 40, 22}}},
};

TEST_F(OptimiseTest, WithAllDistancesZeroOnlyExactJoinsHappen) {
  for (const auto& c : kZeroCases) {
    SCOPED_TRACE(c.why);
    vectorise::ResetLineBatch();
    Start().assign(Start().size(), 0x00);  // all ink
    for (const auto& s : c.in) AddLine(s.x1, s.y1, s.x2, s.y2);
    vectorise::OptimiseBatch(gLineBatch);
    EXPECT_EQ(Written(), c.out);
  }
}

// --- orthogonal joins ------------------------------------------------------------------

struct JoinCase {
  const char* why;
  int32_t hvSnap;
  std::vector<Seg> in, out;
};

const JoinCase kJoinCases[] = {
    {"two verticals one column apart join at the second's column", 1,
     {{10, 5, 10, 20}, {11, 21, 11, 40}}, {{11, 5, 11, 40}}},
    {"two columns apart is beyond a snap of 1", 1, {{10, 5, 10, 20}, {12, 21, 12, 40}},
     {{10, 5, 10, 20}, {12, 21, 12, 40}}},
    {"two rows along is no continuation", 1, {{10, 5, 10, 20}, {11, 22, 11, 40}},
     {{10, 5, 10, 20}, {11, 22, 11, 40}}},
    {"horizontals join the same way", 2, {{5, 30, 20, 30}, {21, 32, 40, 32}},
     {{5, 32, 40, 32}}},
    {"a chain of three joins into one", 1, {{30, 5, 30, 20}, {31, 21, 31, 40}, {30, 41, 30, 60}},
     {{30, 5, 30, 60}}},
};

TEST_F(OptimiseTest, CollinearJoins) {
  for (const auto& c : kJoinCases) {
    SCOPED_TRACE(c.why);
    vectorise::ResetLineBatch();
    settings::gVectorSettings.HVSnap = c.hvSnap;
    for (const auto& s : c.in) AddLine(s.x1, s.y1, s.x2, s.y2);
    vectorise::OptimiseBatch(gLineBatch);
    EXPECT_EQ(Written(), c.out);
  }
}

TEST_F(OptimiseTest, EndSnapPutsNearbyEndsOnALine) {
  settings::gVectorSettings.HVSnap = 2;
  AddLine(10, 30, 60, 30);  // horizontal
  AddLine(25, 32, 25, 70);  // a vertical ending 2 below it: snapped up
  AddLine(40, 33, 40, 70);  // 3 below: left
  AddLine(70, 31, 70, 70);  // past its right end: left
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{10, 30, 60, 30}, {25, 30, 25, 70}, {40, 33, 40, 70},
                                         {70, 31, 70, 70}}));
  EXPECT_EQ(gLineBatch.NodeLength[3], 39 - 2) << "the length changes by the signed shift";
}

// --- short links --------------------------------------------------------------------

TEST_F(OptimiseTest, ACornerLinkIsCollapsedIntoTheIntersection) {
  struct CornerCase {
    const char* why;
    bool inkAtCorner;
    std::vector<Seg> out;
  };
  const CornerCase cases[] = {
      {"ink at the corner: the lines are extended to meet", true,
       {{10, 20, 32, 20}, {32, 20, 32, 50}}},
      {"no ink at the corner: the link stays", false,
       {{10, 20, 30, 20}, {30, 20, 32, 22}, {32, 22, 32, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    vectorise::ResetLineBatch();
    Start().assign(Start().size(), 0xFF);
    settings::gVectorSettings.CornerSnap = 5;
    if (c.inkAtCorner) {
      InkLine(Start(), 10, 20, 32, 20);
      InkLine(Start(), 32, 20, 32, 50);
    }
    AddLine(10, 20, 30, 20);
    AddLine(30, 20, 32, 22);  // the link, 3 pixels
    AddLine(32, 22, 32, 50);
    vectorise::OptimiseBatch(gLineBatch);
    EXPECT_EQ(Written(), c.out);
  }
}

TEST_F(OptimiseTest, ParallelLinesAtALinksEndsNeverMeet) {
  settings::gVectorSettings.CornerSnap = 5;
  Start().assign(Start().size(), 0x00);
  AddLine(10, 20, 30, 20);
  AddLine(30, 20, 32, 22);  // a step between two parallel horizontals
  AddLine(32, 22, 90, 22);
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{10, 20, 30, 20}, {30, 20, 32, 22}, {32, 22, 90, 22}}));
}

// A vertical stroke crossing a three-pixel-high horizontal one: the
// skeleton splits the crossing into two junctions joined by a short link.
TEST_F(OptimiseTest, APassThroughLinkCollapsesOntoItsMiddle) {
  struct PassCase {
    const char* why;
    bool thick;
    bool collapsed;
  };
  for (const PassCase c : {PassCase{"the strokes cover the middle", true, true},
                           PassCase{"thin strokes: the middle is off the ink", false, false}}) {
    SCOPED_TRACE(c.why);
    vectorise::ResetLineBatch();
    Start().assign(Start().size(), 0xFF);
    settings::gVectorSettings.PassThroSnap = 5;
    InkLine(Start(), 20, 0, 20, 40);
    for (int32_t y = 20; y <= 22; ++y)
      if (c.thick || y != 21) InkLine(Start(), 0, y, 40, y);
    AddLine(20, 0, 20, 20);   // vertical, upper part
    AddLine(0, 20, 20, 20);   // horizontal, left part
    AddLine(20, 20, 20, 22);  // the link
    AddLine(20, 22, 20, 40);  // vertical, lower part
    AddLine(20, 22, 40, 22);  // horizontal, right part
    vectorise::OptimiseBatch(gLineBatch);
    const auto out = Written();
    if (c.collapsed) {
      EXPECT_EQ(out, (std::vector<Seg>{{0, 20, 20, 21}, {20, 0, 20, 40}, {20, 21, 40, 22}}))
          << "all ends at (20, 21); the vertical parts then join";
      EXPECT_EQ(gLineBatch.NodeType[3], vectorise::kTypeDiagonalSame);
      EXPECT_EQ(gLineBatch.NodeLength[3], 21 + 1) << "lengthened by half the link";
    } else {
      EXPECT_EQ(out, (std::vector<Seg>{{0, 20, 20, 20}, {20, 0, 20, 40}, {20, 22, 40, 22}}))
          << "the horizontals keep their ends; the verticals join through the link";
    }
  }
}

// --- squaring and corner joins ----------------------------------------------------------

TEST_F(OptimiseTest, SquaringMakesANearlyHorizontalLineHorizontal) {
  settings::gVectorSettings.Orthogonality = 1;
  AddLine(10, 20, 10, 50);  // vertical, its top on the sloped line's start
  AddLine(10, 20, 40, 22);  // nearly horizontal
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{10, 22, 10, 50}, {10, 22, 40, 22}}))
      << "the start moves down to the end's row, the vertical follows";
  EXPECT_EQ(StatusLines().back(), "Optimise To Orthos .. ");
}

TEST_F(OptimiseTest, CornerJoin) {
  struct CornerJoinCase {
    const char* why;
    int32_t cornerSnap;
    bool ink;
    std::vector<Seg> in, out;
  };
  const CornerJoinCase cases[] = {
      {"a horizontal 2 short of a vertical meets it", 3, true,
       {{10, 20, 30, 20}, {32, 21, 32, 50}}, {{10, 20, 32, 20}, {32, 20, 32, 50}}},
      {"no ink in the gap: nothing", 3, false, {{10, 20, 30, 20}, {32, 21, 32, 50}},
       {{10, 20, 30, 20}, {32, 21, 32, 50}}},
      {"beyond the corner snap: nothing", 1, true, {{10, 20, 30, 20}, {32, 21, 32, 50}},
       {{10, 20, 30, 20}, {32, 21, 32, 50}}},
      {"a vertical ending just above a horizontal's left end", 3, true,
       {{40, 10, 40, 28}, {41, 30, 70, 30}}, {{40, 10, 40, 30}, {40, 30, 70, 30}}},
      {"a vertical between the ends: a T junction", 3, true,
       {{10, 20, 60, 20}, {35, 22, 35, 50}}, {{10, 20, 60, 20}, {35, 20, 35, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    vectorise::ResetLineBatch();
    Start().assign(Start().size(), c.ink ? 0x00 : 0xFF);
    if (!c.ink)
      for (const auto& s : c.in) InkLine(Start(), s.x1, s.y1, s.x2, s.y2);
    settings::gVectorSettings.CornerSnap = c.cornerSnap;
    for (const auto& s : c.in) AddLine(s.x1, s.y1, s.x2, s.y2);
    vectorise::OptimiseBatch(gLineBatch);
    EXPECT_EQ(Written(), c.out);
  }
}

TEST_F(OptimiseTest, CornerJoinStopsAtAHorizontalWhosePartnerIsNotBesideIt) {
  // The first horizontal node in (y, type, id, x) order is followed by a
  // node of another row: the first mode ends there, before the T junction
  // further down (which the second mode, along columns, does not make).
  settings::gVectorSettings.CornerSnap = 3;
  Start().assign(Start().size(), 0x00);
  AddLine(5, 5, 8, 5);
  gLineBatch.NodeType[2] = vectorise::kTypePoint;  // its second node sorts before it
  AddLine(10, 20, 60, 20);
  AddLine(35, 22, 35, 50);
  vectorise::OptimiseBatch(gLineBatch);
  const auto out = Written();
  EXPECT_NE(std::find(out.begin(), out.end(), Seg{35, 22, 35, 50}), out.end());
}

// --- soundness -------------------------------------------------------------------------

TEST_F(OptimiseTest, NothingPastTheBatchIsRead) {
  // Nodes of an earlier, larger batch are left in the arrays past
  // `BatchCount`: a vertical continuing the batch's only line, and lines
  // through its ends. None of them may join, snap or move anything.
  settings::gVectorSettings.HVSnap = 2;
  settings::gVectorSettings.CornerSnap = 5;
  settings::gVectorSettings.PassThroSnap = 5;
  settings::gVectorSettings.Orthogonality = 1;
  Start().assign(Start().size(), 0x00);
  Skeleton().assign(Skeleton().size(), 0x00);
  AddLine(30, 10, 30, 40);
  AddLine(30, 41, 30, 80);  // stale
  AddLine(20, 40, 29, 40);  // stale
  AddLine(31, 10, 40, 11);  // stale
  gLineBatch.BatchCount = 2;
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(Written(), (std::vector<Seg>{{30, 10, 30, 40}}));
  EXPECT_EQ(gLineBatch.NodeY[3], 41) << "stale nodes are not touched";
  EXPECT_EQ(gLineBatch.NodeX[6], 29);
}

TEST_F(OptimiseTest, EveryPassAnnouncesItself) {
  auto& vs = settings::gVectorSettings;
  vs.HVSnap = 2;
  vs.CornerSnap = 5;
  vs.PassThroSnap = 5;
  vs.Orthogonality = 1;
  AddLine(10, 10, 20, 20);
  vectorise::OptimiseBatch(gLineBatch);
  EXPECT_EQ(StatusLines(),
            (std::vector<std::string>{"Optimising Lines .. ", "Optimise Node Pass Thros 1 ..",
                                      "Optimise Node Pass Thros 2 ..", "Optimise Corners 1 ..",
                                      "Optimise Corners 2 ..", "Optimise Orthogonal 1 ..",
                                      "Optimise Orthogonal 2 ..", "Optimise Ortho Ends 1.. ",
                                      "Optimise Ortho Ends 2.. ", "Optimise Diags .. ",
                                      "Optimise To Orthos .. ", "Optimise Vert and Horiz .. "}));
}

}  // namespace

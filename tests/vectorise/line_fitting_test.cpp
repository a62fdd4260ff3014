// Line fitting: the digital-line test, classification and snapping, the
// path fitting rules, and the batch with its flush to the work file.
#include "vectorise/line_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "settings/settings.h"
#include "sheet.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using vectorise::gLineBatch;
using vectorise::gPathSegments;

// Each test starts with an empty batch, no optimisation hook, an emptied work file and both
// fitting settings at 0, so a test only sets what it varies.
class LineFitting : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    vectorise::ResetLineBatch();
    vectorise::gOptimiseBatch = nullptr;
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    auto& vs = settings::gVectorSettings;
    vs.LineDeviation = 0;
    vs.Orthogonality = 0;
  }
  // The hook is a global that tests point at functions in this file. Clearing it here keeps it
  // from running in a flush of a later test.
  void TearDown() override {
    vectorise::gOptimiseBatch = nullptr;
    vectorise::ResetLineBatch();
    ScriptedTest::TearDown();
  }

  // A path given by its pixels: drawn into a blank image (which becomes
  // the prepared copy and the start copy, as in a run), handed over as
  // one-pixel steps, fitted and flushed.
  std::vector<sheet::Line> FitPixels(const std::vector<std::pair<int32_t, int32_t>>& px,
                                     int32_t w = 120, int32_t h = 60) {
    sheet::Blank(w, h);
    for (const auto& [x, y] : px) sheet::Set(x, y);
    // Both copies are taken only after the last pixel is set, because a copy taken earlier would
    // lack part of the path.
    raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
    raster::gRasterBuffers.UndoCopy = raster::gRasterImage.Bits;
    gPathSegments.Count = 0;
    // Starting at 1 pairs each pixel with the one before it, so n pixels give n - 1 segments and a
    // single pixel gives none.
    for (std::size_t i = 1; i < px.size(); ++i)
      (void)vectorise::AppendSegment(px[i - 1].first, px[i - 1].second, px[i].first, px[i].second);
    vectorise::ProcessPath();
    gPathSegments.Count = 0;
    // Fitted lines wait in the batch until it is flushed, so this must come before the lines are
    // read back from the work file.
    vectorise::FinishBatch();
    return sheet::Lines();
  }
};

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// Pixels from a start by unit steps: 'r' right, 'l' left, 'u' up, 'd' down,
// and the diagonals '1' (up-right), '3' (down-right), '7' (up-left),
// '9' (down-left).
Pixels Walk(int32_t x, int32_t y, const std::string& steps) {
  // The start pixel is included, so the result has one pixel more than there are steps. A diagonal
  // letter matches one x test and one y test, and y grows downwards: Walk(5, 5, "39d") gives
  // (5,5), (6,6), (5,7), (5,8). An unknown letter would repeat the current pixel.
  Pixels px{{x, y}};
  for (char c : steps) {
    if (c == 'r' || c == '1' || c == '3') ++x;
    if (c == 'l' || c == '7' || c == '9') --x;
    if (c == 'u' || c == '1' || c == '7') --y;
    if (c == 'd' || c == '3' || c == '9') ++y;
    px.push_back({x, y});
  }
  return px;
}

// --- CountMisses -------------------------------------------------------------

struct MissCase {
  const char* why;
  int32_t xa, ya, xb, yb;
  int tolerant;
  // The count stops as soon as it is greater than limit, so limit 1 can return 2. A maxSteps of 0
  // means the whole line is walked.
  int32_t limit, maxSteps;
  int32_t right;  // window's right column (the rest is the whole image)
  int32_t misses;
};

// The expected counts follow from the image loaded in the test below. For example, the line
// (0,1)-(9,1) crosses ink at x = 1 to 6 and misses at 0, 7, 8 and 9, which makes 4. In the y-major
// case at x = 2 only y = 1 (ink on the line) and y = 3 (ink on both sides) count as hits, so 4 of
// the 6 points miss.
constexpr MissCase kMissCases[] = {
    {"a line along a black run misses nothing", 1, 1, 6, 1, 0, 99, 0, 11, 0},
    {"each white point of the line is a miss", 0, 1, 9, 1, 0, 99, 0, 11, 4},
    {"without tolerance the count stops once it exceeds the limit", 0, 1, 9, 1, 0, 1, 0, 11, 2},
    {"tolerant: the pixel above or below an x-major point counts", 0, 2, 9, 2, 1, 1, 0, 11, 4},
    {"tolerant ignores the limit", 0, 2, 9, 2, 1, 0, 0, 11, 4},
    {"maxSteps stops after that many points", 9, 1, 0, 1, 0, 99, 3, 11, 3},
    {"pixels outside the window are white", 1, 1, 6, 1, 0, 99, 0, 5, 1},
    {"a y-major line counts the pixels left and right when tolerant", 2, 0, 2, 5, 1, 0, 0, 11, 4},
    {"a single point", 3, 1, 3, 1, 0, 99, 0, 11, 0},
    {"a diagonal walked with the error term", 1, 3, 5, 5, 0, 99, 0, 11, 4},
};

TEST_F(LineFitting, CountMissesWalksTheDigitalLine) {
  // Row 1 has ink at x = 1 to 6 and row 3 at x = 1, 3 and 5; the other rows are white. The table's
  // numbers depend on this layout, so the two must be changed together.
  sheet::Load({"............", ".######.....", "............", ".#.#.#......", "............",
               "............"});
  for (const auto& c : kMissCases) {
    SCOPED_TRACE(c.why);
    raster::ResetWorkWindow();
    // Only the right edge differs between cases. At 5 it hides the ink at x = 6, which turns that
    // point into a miss.
    raster::gWorkWindow.Right = c.right;
    const auto ref = vectorise::RunRaster(raster::gRasterImage.Bits);
    EXPECT_EQ(vectorise::CountMisses(c.xa, c.ya, c.xb, c.yb, ref, c.tolerant, c.limit, c.maxSteps),
              c.misses);
  }
}

TEST_F(LineFitting, CountMissesReadsNothingOutsideABufferOrWindow) {
  sheet::Blank(16, 4);
  sheet::Fill(0, 0, 15, 3);
  const std::vector<uint8_t> empty;
  // The image is solid ink, but the buffer passed in is empty. Each of the 16 points from x = 0 to
  // 15 must therefore count as white instead of being read.
  EXPECT_EQ(vectorise::CountMisses(0, 0, 15, 3, vectorise::RunRaster(empty), 1, 0, 0), 16);
  // Far outside the image: all white, no read.
  EXPECT_EQ(vectorise::CountMisses(-40000, -5, 70000, 9,
                                   vectorise::RunRaster(raster::gRasterImage.Bits), 1, 0, 10),
            10);
}

// --- ClassifyLine ------------------------------------------------------------

struct ClassCase {
  const char* why;
  int32_t x1, y1, x2, y2;
  int snap;
  int16_t type;
  int32_t ex1, ey1, ex2, ey2;  // the ends afterwards
  // Snapping records a move for both ends, even for an end that stays where it was: (0,0)-(10,1)
  // counts 2 although (0,0) does not change.
  int32_t moves;
};

// The ratio compares lengths in pixels, both ends included. (0,0)-(10,1) is 11 by 2, a ratio of
// 5.5, and is snapped; (0,0)-(9,1) is 10 by 2, exactly 5, and is not. The middle is the first end
// plus half the difference, cut towards zero: from y = 1 to 0 that is 1 + 0 = 1, while from 0 to 1
// it is 0.
constexpr ClassCase kClassCases[] = {
    {"equal ends are a point", 4, 4, 4, 4, 1, 0, 4, 4, 4, 4, 0},
    {"equal y is horizontal", 9, 4, 1, 4, 1, 1, 9, 4, 1, 4, 0},
    {"equal x is vertical", 3, 9, 3, 1, 1, 2, 3, 9, 3, 1, 0},
    {"flat line snapped onto its middle row, ends left to right", 0, 0, 10, 1, 1, 1, 0, 0, 10, 0,
     2},
    {"the middle row rounds towards zero from the first end", 10, 1, 0, 0, 1, 1, 0, 1, 10, 1, 2},
    {"steep line snapped onto its middle column, ends top to bottom", 1, 10, 0, 0, 1, 2, 1, 0, 1,
     10, 2},
    {"without snapping a flat line is a diagonal of same-sign lengths", 0, 0, 10, 1, 0, 4, 0, 0, 10,
     1, 0},
    {"opposite signs", 0, 5, 10, 0, 0, 3, 0, 5, 10, 0, 0},
    {"a ratio of exactly 5 is not snapped", 0, 0, 9, 1, 1, 4, 0, 0, 9, 1, 0},
};

TEST_F(LineFitting, ClassifyLineTypesAndSnaps) {
  for (const auto& c : kClassCases) {
    SCOPED_TRACE(c.why);
    gLineBatch.Moves.Count = 0;
    // ClassifyLine changes the ends in place, so it gets copies and the constant table stays
    // intact.
    int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(vectorise::ClassifyLine(x1, y1, x2, y2, c.snap), c.type);
    EXPECT_EQ(x1, c.ex1);
    EXPECT_EQ(y1, c.ey1);
    EXPECT_EQ(x2, c.ex2);
    EXPECT_EQ(y2, c.ey2);
    EXPECT_EQ(gLineBatch.Moves.Count, c.moves);
  }
  // Each end's move starts from its own old point.
  gLineBatch.Moves.Count = 0;
  int32_t x1 = 10, y1 = 1, x2 = 0, y2 = 0;
  (void)vectorise::ClassifyLine(x1, y1, x2, y2, 1);
  const auto& m = gLineBatch.Moves;
  // Move slots count from 1. The ends were swapped to run left to right, so slot 1 belongs to the
  // end passed second, (0,0), which moves to row 1. Slot 2 belongs to (10,1), which keeps its row.
  EXPECT_EQ(m.OldX[1], 0);
  EXPECT_EQ(m.OldY[1], 0);
  EXPECT_EQ(m.NewY[1], 1);
  EXPECT_EQ(m.OldX[2], 10);
  EXPECT_EQ(m.OldY[2], 1);
  EXPECT_EQ(m.NewY[2], 1);
}

// Each line is 21 by 3 pixels, a ratio of 7, so it is snapped and asks for two moves. That makes
// 2002 requests for 2000 slots.
TEST_F(LineFitting, MovesPastTwoThousandAreNotRecordedButStillSnap) {
  for (int i = 0; i < 1001; ++i) {
    int32_t x1 = 0, y1 = i, x2 = 20, y2 = i + 2;
    EXPECT_EQ(vectorise::ClassifyLine(x1, y1, x2, y2, 1), vectorise::kTypeHorizontal);
    EXPECT_EQ(y1, y2);
  }
  EXPECT_EQ(gLineBatch.Moves.Count, vectorise::kMaxSnapMoves);
  EXPECT_EQ(gLineBatch.Moves.OldY[2000], 999 + 2);
}

// --- The batch -----------------------------------------------------------------

TEST_F(LineFitting, StoredLinesAreOrientedAndWrittenTheWayTheyCame) {
  // Line k takes nodes 2k - 1 and 2k. Horizontals are stored left to right and the others top to
  // bottom; LineReversed[k] remembers a swap so that the flush can write the ends in the order
  // they were given.
  vectorise::StoreLine(9, 4, 1, 4, vectorise::kTypeHorizontal, 1, 1);
  vectorise::StoreLine(3, 9, 3, 1, vectorise::kTypeVertical, 1, 1);
  vectorise::StoreLine(5, 8, 1, 2, vectorise::kTypeDiagonalSame, 1, 1);
  vectorise::StoreLine(1, 2, 5, 8, vectorise::kTypeDiagonalSame, 1, 1);
  // Coordinates above 32767 check that large x values survive both the batch and the work file.
  vectorise::StoreLine(40000, 7, 33000, 7, vectorise::kTypeHorizontal, 1, 1);
  ASSERT_EQ(gLineBatch.BatchCount, 10);
  const auto& b = gLineBatch;
  EXPECT_EQ(b.NodeX[1], 1);
  EXPECT_EQ(b.NodeX[2], 9);
  EXPECT_EQ(b.LineReversed[1], 1);
  EXPECT_EQ(b.NodeY[3], 1);
  EXPECT_EQ(b.NodeY[4], 9);
  EXPECT_EQ(b.NodeY[5], 2);
  EXPECT_EQ(b.LineReversed[3], 1);
  EXPECT_EQ(b.LineReversed[4], 0);
  // The length is the longer side counted in pixels: for (5,8)-(1,2) it is max(4 + 1, 6 + 1) = 7,
  // and both nodes carry it.
  EXPECT_EQ(b.NodeLength[5], 7);
  EXPECT_EQ(b.NodeLength[6], 7);
  EXPECT_EQ(b.NodeId[6], 6);
  EXPECT_EQ(b.NodeLength[9], 7001);
  EXPECT_EQ(b.NodeType[10], vectorise::kTypeHorizontal);
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).front().text,
            "Vectorising .. ");

  vectorise::FinishBatch();
  const auto lines = sheet::Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].x1, 9);
  EXPECT_EQ(lines[0].x2, 1);
  EXPECT_EQ(lines[1].y1, 9);
  EXPECT_EQ(lines[2].x1, 5);
  EXPECT_EQ(lines[3].x1, 1);
  EXPECT_EQ(lines[4].x1, 40000);
  EXPECT_EQ(gLineBatch.BatchCount, 0);
  EXPECT_EQ(gLineBatch.FinalFlush, 0);
  EXPECT_EQ(vectorise::gRunState.SnapShotCount, 1);
}

struct BatchCase {
  const char* why;
  int32_t lines, snapshots;
};

// A flush takes one snapshot. With 4000 lines the batch is already empty when FinishBatch runs, so
// no second one is taken; with 4001 the last line is flushed by itself.
constexpr BatchCase kBatchCases[] = {
    {"the 4000th line flushes at once; nothing is left for the end", 4000, 1},
    {"one line more needs the final flush", 4001, 2},
    {"a short run flushes only at the end", 7, 1},
    {"no lines, no snapshot", 0, 0},
};

TEST_F(LineFitting, BatchFlushesEvery4000LinesAndAtTheEnd) {
  for (const auto& c : kBatchCases) {
    SCOPED_TRACE(c.why);
    // The work file, the batch and the snapshot count would otherwise carry over from the previous
    // case and spoil both totals.
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectorise::ResetLineBatch();
    vectorise::gRunState.SnapShotCount = 0;
    for (int32_t i = 0; i < c.lines; ++i)
      vectorise::StoreLine(0, i, 5, i, vectorise::kTypeHorizontal, 1, 1);
    vectorise::FinishBatch();
    EXPECT_EQ(vectorise::gRunState.SnapShotCount, c.snapshots);
    EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, c.lines);
  }
}

// Counts hook runs here; OrthogonalFitRecordsTheMovedEnds reuses it to carry a value out of its
// own hook. Each test sets it before use.
int gHookCalls = 0;
void DeleteAndCollapse(vectorise::LineBatch& b) {
  ++gHookCalls;
  b.NodeType[1] = b.NodeType[2] = vectorise::kTypeDeleted;  // line 1 deleted
  b.NodeX[4] = b.NodeX[3];                                  // line 2 collapsed to a point
  b.NodeY[4] = b.NodeY[3];
}

TEST_F(LineFitting, FlushRunsTheOptimisationHookAndSkipsWhatItRemoved) {
  vectorise::gOptimiseBatch = DeleteAndCollapse;
  gHookCalls = 0;
  vectorise::StoreLine(0, 0, 9, 0, vectorise::kTypeHorizontal, 1, 1);
  vectorise::StoreLine(0, 2, 9, 2, vectorise::kTypeHorizontal, 1, 1);
  vectorise::StoreLine(0, 4, 9, 4, vectorise::kTypeHorizontal, 1, 1);
  vectorise::FinishBatch();
  EXPECT_EQ(gHookCalls, 1);
  const auto lines = sheet::Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(sheet::Joins(lines[0], 0, 4, 9, 4));

  // Scanline drawings are written as fitted.
  settings::gPresets.ScanLineType = 1;
  vectorise::StoreLine(0, 6, 9, 6, vectorise::kTypeHorizontal, 1, 1);
  vectorise::FinishBatch();
  // Had the hook run again, it would have deleted this line, the first of its batch. The file now
  // holds one line from each flush.
  EXPECT_EQ(gHookCalls, 1);
  EXPECT_EQ(sheet::Lines().size(), 2u);
}

// The 4049 one-pixel segments overflow the list once. The first 4000 are fitted as a piece from x
// = 1 to 4001, and 49 stay for ProcessPath. The second line starts at 4001, where the first ended,
// so splitting the path leaves no gap.
TEST_F(LineFitting, AppendSegmentFitsAFullListInPieces) {
  sheet::Blank(4100, 8);
  sheet::Fill(1, 3, 4050, 3);
  raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
  raster::gRasterBuffers.UndoCopy = raster::gRasterImage.Bits;
  int fitted = 0;
  for (int32_t x = 1; x < 4050; ++x)
    if (vectorise::AppendSegment(x, 3, x + 1, 3) == vectorise::kSegmentsFitted) ++fitted;
  EXPECT_EQ(fitted, 1);
  EXPECT_EQ(gPathSegments.Count, 4049 - 4000);
  vectorise::ProcessPath();
  vectorise::FinishBatch();
  const auto lines = sheet::Lines();
  ASSERT_EQ(lines.size(), 2u) << sheet::Describe(lines);
  EXPECT_TRUE(sheet::Joins(lines[0], 1, 3, 4001, 3));
  EXPECT_TRUE(sheet::Joins(lines[1], 4001, 3, 4050, 3));
}

// --- Fitting a path ------------------------------------------------------------

struct PathCase {
  const char* why;
  int32_t x, y;
  // Step letters for Walk, starting from (x, y).
  const char* steps;
  int32_t lineDeviation, orthogonality;
  std::vector<sheet::Line> lines;
};

// In the wobbly column case the longest run is column 11, rows 10 to 16. The ends at (10,5) and
// (11,23) therefore give a line at x = 11 that keeps the full height of the path. The row case
// works the same way, with row 21 as its longest run.
TEST_F(LineFitting, PathsFitTheExpectedLines) {
  const PathCase cases[] = {
      {"one segment is stored as one line without merging", 5, 5, "3", 0, 0, {{5, 5, 6, 6}}},
      {"zigzag down a column becomes straight vertical steps", 5, 5, "39d", 1, 0, {{5, 5, 5, 8}}},
      {"zigzag along a row becomes straight horizontal steps", 5, 5, "31r", 1, 0, {{5, 5, 8, 5}}},
      {"zigzag up a column", 5, 10, "17u", 1, 0, {{5, 10, 5, 7}}},
      {"LineDeviation 1: every maximal run of equal steps is one line",
       5,
       5,
       "rrrrdddrr",
       1,
       0,
       {{5, 5, 9, 5}, {9, 5, 9, 8}, {9, 8, 11, 8}}},
      {"an L keeps its corner: the merge stops at the corner marks",
       5,
       5,
       "ddddddrrrrrrr",
       0,
       0,
       {{5, 5, 5, 11}, {5, 11, 12, 11}}},
      {"a wobbly column is snapped onto the column of its longest run",
       10,
       5,
       "dddd3dddddd9ddd3dd",
       0,
       1,
       {{11, 5, 11, 23}}},
      {"a wobbly row is snapped onto the row of its longest run",
       5,
       20,
       "rrrr3rrrrrrr1rrrr",
       0,
       1,
       {{5, 21, 22, 21}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectorise::ResetLineBatch();
    // The reset loop sets both values for each case, before fitting, so no setting leaks from one
    // case into the next.
    settings::gVectorSettings.LineDeviation = c.lineDeviation;
    settings::gVectorSettings.Orthogonality = c.orthogonality;
    const auto lines = FitPixels(Walk(c.x, c.y, c.steps));
    ASSERT_EQ(lines.size(), c.lines.size()) << sheet::Describe(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(
          sheet::Joins(lines[i], c.lines[i].x1, c.lines[i].y1, c.lines[i].x2, c.lines[i].y2))
          << sheet::Describe(lines);
  }
}

// The pixels of the digital line from (0, 0) to (dx, dy), dx >= dy >= 0.
Pixels DigitalLine(int32_t x0, int32_t y0, int32_t dx, int32_t dy) {
  Pixels px;
  // The error term decides after each pixel whether the next one moves down a row. For dx = 100
  // and dy = 37 it starts at -26, becomes 48 after the first pixel and so steps down after the
  // second: (5,5), (6,5), (7,6). A value of exactly 0 also steps.
  int32_t e = 2 * dy - dx, y = y0;
  for (int32_t x = x0; x <= x0 + dx; ++x) {
    px.push_back({x, y});
    if (e >= 0)
      ++y, e += 2 * dy - 2 * dx;
    else
      e += 2 * dy;
  }
  return px;
}

struct DeviationCase {
  const char* why;
  int32_t lineDeviation;
  // The number of lines is given as a range because the test fixes the length limit, not where the
  // breaks fall. A side of 100 pixels in pieces of at most 20 needs at least 5 lines.
  int32_t minLines, maxLines, longestSide;
};

constexpr DeviationCase kDeviationCases[] = {
    {"0: lines are not limited in length", 0, 1, 1, 100},
    {"below 0 is the same as 0", -5, 1, 1, 100},
    {"20: no line grows once its longer side is over 20 pixels", 20, 5, 10, 20},
};

TEST_F(LineFitting, LineDeviationLimitsTheLengthOfMergedLines) {
  for (const auto& c : kDeviationCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectorise::ResetLineBatch();
    settings::gVectorSettings.LineDeviation = c.lineDeviation;
    const auto lines = FitPixels(DigitalLine(5, 5, 100, 37), 120, 60);
    // Stopping here on too few lines also protects the front() and back() calls below from an
    // empty list.
    ASSERT_GE(int32_t(lines.size()), c.minLines) << sheet::Describe(lines);
    ASSERT_LE(int32_t(lines.size()), c.maxLines) << sheet::Describe(lines);
    int32_t longest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      longest = std::max<int32_t>(longest,
                                  int32_t(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1))));
      // Each line must start exactly where the previous one ended, so breaking up a long line
      // never opens a gap.
      if (i > 0) {
        EXPECT_TRUE(lines[i - 1].x2 == l.x1 && lines[i - 1].y2 == l.y1);
      }
    }
    EXPECT_LE(longest, c.longestSide);
    EXPECT_TRUE(lines.front().x1 == 5 && lines.front().y1 == 5);
    // The start (5,5) plus (100,37) gives the last pixel, (105,42).
    EXPECT_TRUE(lines.back().x2 == 105 && lines.back().y2 == 42);
  }
}

TEST_F(LineFitting, OrthogonalFitRecordsTheMovedEnds) {
  settings::gVectorSettings.Orthogonality = 1;
  int32_t moves = -1;
  // The hook sees the batch during the flush, while the recorded moves are still there. The count
  // goes through the global because a lambda without captures cannot reach the local variable.
  vectorise::gOptimiseBatch = [](vectorise::LineBatch& b) { gHookCalls = b.Moves.Count; };
  // If the hook never ran, the -1 would remain and the check for 2 moves would fail.
  gHookCalls = -1;
  // The path starts one column off the line of its longest run.
  (void)FitPixels(Walk(11, 5, "9dddddddd3"));
  moves = gHookCalls;
  const auto lines = sheet::Lines();
  ASSERT_EQ(lines.size(), 1u) << sheet::Describe(lines);
  // The path runs (11,5), (10,6) down to (10,14), then (11,15). Its longest run is column 10, so
  // both ends shift one column left and keep their rows.
  EXPECT_TRUE(sheet::Joins(lines[0], 10, 5, 10, 15));
  EXPECT_EQ(moves, 2);  // the start and the end were both off the column
}

}  // namespace

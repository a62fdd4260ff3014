/*
 * Checks that joining lines into polylines, and undoing it, changes only what it may in the vector
 * work file. Each test appends a list of records, runs the make or unmake step, reads the file
 * back and compares. The make step takes its range from two marks in the shared run state, so
 * tests set these after loading, except where a command sets them. Hand-written cases fix exact
 * results, order included. A randomised test then checks that no segment is lost or altered, that
 * chains are connected and that the two records of an arc stay adjacent.
 */
#include "vectorise/polylines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace {

using vectors::VectorRecord;

// One work file record in literal form. In the expected polylines, link 1 marks the first segment
// and link 2 each one that continues it. A negated kind is a deleted record.
struct Rec {
  int16_t kind;
  double x1, y1, x2, y2;
  int16_t link;
};

// Exact comparison of doubles is sound here: the coordinates are small multiples of 0.25, which
// binary floating point holds without rounding.
bool operator==(const Rec& a, const Rec& b) {
  return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
         a.link == b.link;
}
// GoogleTest picks this up to print records readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.kind << ", " << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2
            << ", link " << r.link << "}";
}

class PolylinesTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
  }
  // Appends to whatever is already there, so a test that loads repeatedly has to reset the file
  // before each load.
  void Load(const std::vector<Rec>& recs) {
    for (const auto& r : recs) vectors::AppendRecord(r.kind, r.x1, r.y1, r.x2, r.y2, r.link);
  }
  // Reads by index up to the record count, so deleted records are returned too and positions can
  // be compared.
  std::vector<Rec> Records() {
    std::vector<Rec> out;
    VectorRecord r;
    for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
      EXPECT_TRUE(vectors::ReadRecordAt(i, r));
      out.push_back({r.Kind, r.X1, r.Y1, r.X2, r.Y2, r.Link});
    }
    return out;
  }
  // The run's marks over the whole file.
  void MarkWholeFile() {
    // The range is half-open, from 0 up to the record count. Call this after Load, or the count is
    // stale.
    vectorise::gRunState.VectorUndoMark = 0;
    vectorise::gRunState.ArcStartMark = vectors::gVectorsWorkFile.RecordCount;
  }
};

constexpr int16_t L = vectors::kLine, P = vectors::kPolySegment, Pt = vectors::kPoint,
                  A = vectors::kArc, C = vectors::kCircle;

struct MakeCase {
  const char* why;
  std::vector<Rec> in, out;
};

const MakeCase kMakeCases[] = {
    {"three lines end to start become one polyline",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {L, 5, 5, 9, 9, 1}},
     {{P, 0, 0, 5, 0, 1}, {P, 5, 0, 5, 5, 2}, {P, 5, 5, 9, 9, 2}}},
    {"a line sharing its start with the next is reversed, then joined",
     {{L, 5, 0, 0, 0, 1}, {L, 5, 0, 5, 5, 1}},
     {{P, 0, 0, 5, 0, 1}, {P, 5, 0, 5, 5, 2}}},
    {"a next line joined at its end is turned round in the chain",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {L, 9, 9, 5, 5, 1}},
     {{P, 0, 0, 5, 0, 1}, {P, 5, 0, 5, 5, 2}, {P, 5, 5, 9, 9, 2}}},
    {"a line sharing only its end with the next is reversed, not joined",
     {{L, 0, 0, 5, 0, 1}, {L, 9, 9, 5, 0, 1}},
     {{L, 5, 0, 0, 0, 1}, {L, 9, 9, 5, 0, 1}}},
    {"a point between two connected lines ends the chain; the next line starts a new one",
     {{L, 0, 0, 5, 0, 1}, {Pt, 7, 7, 7, 7, 1}, {L, 5, 0, 5, 5, 1}, {L, 5, 5, 9, 5, 1}},
     {{L, 0, 0, 5, 0, 1}, {Pt, 7, 7, 7, 7, 1}, {P, 5, 0, 5, 5, 1}, {P, 5, 5, 9, 5, 2}}},
    {"a deleted record between two connected lines ends the chain",
     {{L, 0, 0, 5, 0, 1}, {-L, 5, 0, 8, 8, 1}, {L, 5, 0, 5, 5, 1}},
     {{L, 0, 0, 5, 0, 1}, {-L, 5, 0, 8, 8, 1}, {L, 5, 0, 5, 5, 1}}},
    {"a circle or an arc between two connected lines ends the chain",
     {{L, 0, 0, 5, 0, 1},
      {C, 1, 1, 3, 3, 1},
      {L, 5, 0, 5, 5, 1},
      {A, 9, 9, 4, 0, 1},
      {A, 13, 9, 9, 13, 4},
      {L, 5, 5, 9, 5, 1}},
     {{L, 0, 0, 5, 0, 1},
      {C, 1, 1, 3, 3, 1},
      {L, 5, 0, 5, 5, 1},
      {A, 9, 9, 4, 0, 1},
      {A, 13, 9, 9, 13, 4},
      {L, 5, 5, 9, 5, 1}}},
    {"a line starting where the last chain starts is put in front of it, reversed",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {L, 0, 0, 0, 9, 1}},
     {{P, 0, 9, 0, 0, 1}, {P, 0, 0, 5, 0, 2}, {P, 5, 0, 5, 5, 2}}},
    {"records between the chain and the prepended line move one slot along",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {Pt, 7, 7, 7, 7, 1}, {L, 20, 20, 30, 30, 1},
      {L, 0, 0, 0, 9, 1}},
     {{P, 0, 9, 0, 0, 1}, {P, 0, 0, 5, 0, 2}, {P, 5, 0, 5, 5, 2}, {Pt, 7, 7, 7, 7, 1},
      {L, 20, 20, 30, 30, 1}}},
    {"after a prepend only a line at the polyline's new start joins it in front",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {L, 0, 0, 0, 9, 1}, {L, 20, 20, 30, 30, 1},
      {L, 0, 0, 9, 9, 1}, {L, 0, 9, 3, 12, 1}},
     {{P, 3, 12, 0, 9, 1}, {P, 0, 9, 0, 0, 2}, {P, 0, 0, 5, 0, 2}, {P, 5, 0, 5, 5, 2},
      {L, 20, 20, 30, 30, 1}, {L, 0, 0, 9, 9, 1}}},
    {"a second chain replaces the first as the one lines are put in front of",
     {{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {Pt, 7, 7, 7, 7, 1}, {L, 20, 0, 25, 0, 1},
      {L, 25, 0, 25, 5, 1}, {L, 0, 0, 0, 9, 1}},
     {{P, 0, 0, 5, 0, 1}, {P, 5, 0, 5, 5, 2}, {Pt, 7, 7, 7, 7, 1}, {P, 20, 0, 25, 0, 1},
      {P, 25, 0, 25, 5, 2}, {L, 0, 0, 0, 9, 1}}},
    {"fractional coordinates are exchanged exactly when a line is turned round",
     {{L, 5.5, 0.25, 0.75, 0.5, 1}, {L, 5.5, 0.25, 9, 9, 1}},
     {{P, 0.75, 0.5, 5.5, 0.25, 1}, {P, 5.5, 0.25, 9, 9, 2}}},
};

TEST_F(PolylinesTest, MakeJoinsChainsInPlace) {
  for (const auto& c : kMakeCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    Load(c.in);
    MarkWholeFile();
    vectorise::MakePolylines();
    EXPECT_EQ(Records(), c.out);
  }
}

TEST_F(PolylinesTest, MakeKeepsToTheRunsRangeAndNeedsTwoRecords) {
  Load({{L, 0, 0, 5, 0, 1}, {L, 5, 0, 5, 5, 1}, {L, 5, 5, 9, 9, 1}, {L, 9, 9, 9, 20, 1}});
  auto before = Records();
  // Marks 2 and 3 cover record 2 alone, which is too little to join, so not even the status
  // message appears.
  vectorise::gRunState.VectorUndoMark = 2;
  vectorise::gRunState.ArcStartMark = 3;
  vectorise::MakePolylines();
  EXPECT_EQ(Records(), before) << "fewer than two records of the run: nothing";
  EXPECT_TRUE(platform::script::EventsOf(platform::script::EventKind::Status).empty());

  // Now records 2 and 3 are covered. Record 1 ends at 5,5 where record 2 starts, but it lies
  // before the mark, so record 2 begins a polyline with link 1.
  vectorise::gRunState.ArcStartMark = 4;
  vectorise::MakePolylines();
  auto after = Records();
  EXPECT_EQ(after[0], before[0]) << "records before the run are not touched";
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], (Rec{P, 5, 5, 9, 9, 1}));
  EXPECT_EQ(after[3], (Rec{P, 9, 9, 9, 20, 2}));
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Making PolyLines .. ");
}

TEST_F(PolylinesTest, UnmakeLeavesLinesWithTheReversalsMade) {
  Load({{L, 5, 0, 0, 0, 1}, {L, 5, 0, 5, 5, 1}, {-P, 1, 1, 2, 2, 2}, {Pt, 3, 3, 3, 3, 1}});
  // The command form sets both marks itself, so MarkWholeFile is not needed.
  vectorise::MakePolylinesCommand();
  EXPECT_EQ(vectorise::gRunState.VectorUndoMark, 0);
  EXPECT_EQ(vectorise::gRunState.ArcStartMark, 4);
  vectorise::UnmakePolylinesCommand();
  // Making turned the first line from 5,0-0,0 to 0,0-5,0. Unmaking restores the kind and link 1
  // but not the old direction.
  EXPECT_EQ(Records(), (std::vector<Rec>{{L, 0, 0, 5, 0, 1},
                                         {L, 5, 0, 5, 5, 1},
                                         {-P, 1, 1, 2, 2, 2},
                                         {Pt, 3, 3, 3, 3, 1}}))
      << "a deleted segment stays deleted";
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "UnMaking PolyLines .. ");
}

TEST_F(PolylinesTest, UnmakeDoesNothingOnASingleRecord) {
  Load({{P, 0, 0, 5, 0, 1}});
  vectorise::UnmakePolylines();
  EXPECT_EQ(Records(), (std::vector<Rec>{{P, 0, 0, 5, 0, 1}}));
}

// An undirected segment with its kind class: lines and polyline segments
// count as one class, since making and unmaking only move between them.
using Segment = std::tuple<int, double, double, double, double, int>;
std::vector<Segment> SegmentSet(const std::vector<Rec>& recs) {
  std::vector<Segment> out;
  for (const auto& r : recs) {
    int kind = r.kind == L || r.kind == P ? 1 : r.kind;
    // Making rewrites links of lines, so they are dropped here; other kinds must keep theirs.
    int link = kind == 1 ? 0 : r.link;
    auto a = std::make_pair(r.x1, r.y1), b = std::make_pair(r.x2, r.y2);
    if (kind == 1 && b < a) std::swap(a, b);
    out.emplace_back(kind, a.first, a.second, b.first, b.second, link);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Random work files on a small grid (so that many ends meet): lines, a few
// fractional ones, points, circles, arcs (two records), deleted records.
std::vector<Rec> RandomFile(std::mt19937& rng) {
  // Only 25 whole-number points exist, so up to 40 items often share ends. Of 20 picks, 12 give a
  // line, 2 a point, 1 a circle, 2 an arc and 3 a deleted line.
  std::uniform_int_distribution<int> grid(0, 4), pick(0, 19), len(1, 40);
  auto coord = [&] {
    double v = grid(rng);
    if (pick(rng) == 0) v += 0.5;
    return v;
  };
  std::vector<Rec> recs;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) {
    const int what = pick(rng);
    if (what < 12) {
      recs.push_back({L, coord(), coord(), coord(), coord(), 1});
    } else if (what < 14) {
      // Drawn once and used twice, since both ends of a point record are the same.
      double x = coord(), y = coord();
      recs.push_back({Pt, x, y, x, y, 1});
    } else if (what < 15) {
      recs.push_back({C, 1, 1, 3, 3, 1});
    } else if (what < 17) {
      recs.push_back({A, coord(), coord(), 2.5, 0, 1});
      // Link 3 or 4 tells the second record of an arc from the first, which has link 1.
      recs.push_back({A, coord(), coord(), coord(), coord(), int16_t(3 + pick(rng) % 2)});
    } else {
      recs.push_back({int16_t(-L), coord(), coord(), coord(), coord(), 1});
    }
  }
  return recs;
}

TEST_F(PolylinesTest, MakeAndUnmakeKeepEveryRecordOnRandomFiles) {
  // One generator runs through all trials, so a failing trial can be repeated only by running
  // those before it as well.
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    const auto in = RandomFile(rng);
    Load(in);
    MarkWholeFile();
    vectorise::MakePolylines();
    const auto made = Records();
    ASSERT_EQ(made.size(), in.size());
    EXPECT_EQ(SegmentSet(made), SegmentSet(in));

    // Every polyline is connected, and every arc keeps its two records
    // together.
    for (std::size_t i = 0; i < made.size(); ++i) {
      // Link 2 claims a predecessor: it must be a polyline segment ending exactly where this one
      // starts.
      if (made[i].kind == P && made[i].link == 2) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(made[i - 1].kind, P) << "at " << i;
        EXPECT_EQ(made[i - 1].x2, made[i].x1) << "at " << i;
        EXPECT_EQ(made[i - 1].y2, made[i].y1) << "at " << i;
      }
      // Shifting records for a prepend must not push anything between the halves of an arc.
      if (made[i].kind == A && made[i].link != 1) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(made[i - 1].kind, A);
        EXPECT_EQ(made[i - 1].link, 1);
      }
    }

    vectorise::UnmakePolylines();
    const auto unmade = Records();
    ASSERT_EQ(unmade.size(), in.size());
    EXPECT_EQ(SegmentSet(unmade), SegmentSet(in));
    // The input holds no polyline segments, so any left over would come from making. A one-record
    // file passes too, as a single line is never joined.
    for (const auto& r : unmade) EXPECT_NE(r.kind, P);
  }
}

}  // namespace

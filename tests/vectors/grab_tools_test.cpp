// grab_tools_test.cpp: moving grab points, joining, splitting, turning
// lines and arcs into each other, Query Vector, and the undo of each.
#include "vectors/grab_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "edit_support.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "platform/platform.h"

namespace {

using edittest::Rec;
using vectors::Pixel;
constexpr int16_t L = vectors::kLine, C = vectors::kCircle, A = vectors::kArc,
                  P = vectors::kPolySegment, D = vectors::kPoint;

// Unfilled rows of before and after are zeroed, and kind 0 is what ends the list for Put and
// ExpectDrawing. A case can therefore hold at most five records; a sixth would leave no end mark.
// An empty after, {}, means that the drawing must end up empty.
struct MoveCase {
  const char* why;
  Rec before[6];
  Pixel pick, drop;
  // The rows give attach before snap, but MoveGrabPoint takes snap before attach, so the call in
  // the test must name the fields and not follow their order.
  bool ortho, attach;
  int32_t snap;
  Rec after[6];
};

// A circle is stored as its square: {20, 20, 60, 60} has centre 40,40 and radius 20, so pulling
// the top from y 20 to y 10 makes the radius 30 and the square 10 to 70. An arc takes two records,
// centre and radius first, then its ends. Bending the arc with ends 70,50 and 30,50 through 50,40
// leaves half a chord of 20 and a height of 10: radius (400 + 100) / 20 = 25, centre y 40 + 25 =
// 65.
constexpr MoveCase kMoveCases[] = {
    {"attached: every end at the pick moves",
     {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 10, 1}, {L, 90, 90, 50, 50, 1}},
     {51, 49}, {60, 70}, false, true, 1,
     {{L, 10, 10, 60, 70, 1}, {L, 60, 70, 90, 10, 1}, {L, 90, 90, 60, 70, 1}}},
    {"not attached: only the line stored first",
     {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 10, 1}, {L, 90, 90, 50, 50, 1}},
     {50, 50}, {60, 70}, false, false, 1,
     {{L, 10, 10, 60, 70, 1}, {L, 50, 50, 90, 10, 1}, {L, 90, 90, 50, 50, 1}}},
    {"polyline segments move like lines",
     {{P, 10, 10, 50, 50, 1}, {P, 50, 50, 90, 10, 2}},
     {50, 50}, {55, 40}, false, true, 0,
     {{P, 10, 10, 55, 40, 1}, {P, 55, 40, 90, 10, 2}}},
    {"moving one end onto the other deletes the line",
     {{L, 10, 10, 50, 50, 1}}, {50, 50}, {10, 10}, false, true, 1, {}},
    {"ortho: dropped one pixel off the other end's column gives a vertical line",
     {{L, 10, 10, 50, 50, 1}}, {50, 50}, {11, 80}, true, true, 2, {{L, 10, 10, 10, 80, 1}}},
    {"ortho: else onto the other end's row",
     {{L, 10, 10, 50, 50, 1}}, {50, 50}, {80, 12}, true, true, 2, {{L, 10, 10, 80, 10, 1}}},
    {"a point moves", {{D, 30, 30, 30, 30, 1}}, {31, 30}, {40, 45}, false, true, 1,
     {{D, 40, 45, 40, 45, 1}}},
    {"a circle's top point resizes it about its centre",
     {{C, 20, 20, 60, 60, 1}}, {40, 20}, {40, 10}, false, true, 1, {{C, 10, 10, 70, 70, 1}}},
    {"its centre moves it", {{C, 20, 20, 60, 60, 1}}, {40, 40}, {100, 90}, false, true, 1,
     {{C, 80, 70, 120, 110, 1}}},
    {"a grab at a corner of the circle's square leaves it",
     {{C, 20, 20, 60, 60, 1}}, {20, 20}, {0, 0}, false, true, 1, {{C, 20, 20, 60, 60, 1}}},
    {"an arc's middle point bends it through the new point; its ends stay",
     {{A, 50, 50, 20, 0, 1}, {A, 70, 50, 30, 50, 3}}, {50, 30}, {50, 40}, false, true, 1,
     {{A, 50, 65, 25, 0, 1}, {A, 70, 50, 30, 50, 3}}},
    {"nothing near the pick: nothing changes",
     {{L, 10, 10, 50, 50, 1}}, {100, 100}, {120, 120}, false, true, 8, {{L, 10, 10, 50, 50, 1}}},
};

class GrabTools : public edittest::EditTest {};

// Every row goes through the same round: load, move, compare the live records, undo, compare with
// the start. The drawing is compared exactly, so the expected coordinates must be values the move
// reaches without rounding error.
TEST_F(GrabTools, MoveGrabPointMovesTheEndsAtThePickAndUndoRestoresThem) {
  for (const auto& c : kMoveCases) {
    SCOPED_TRACE(c.why);
    Start(c.before);
    // Taken with All, not Drawing, because ExpectRestored compares record by record at the same
    // index. A line that the move deleted must come back in its old place, not merely somewhere in
    // the drawing.
    const auto before = edittest::All();
    (void)vectors::MoveGrabPoint(c.pick, c.drop, c.ortho, c.snap, c.attach);
    edittest::ExpectDrawing(c.after);
    edittest::Undo();
    edittest::ExpectRestored(before);
  }
  // Looked at once, after the loop: the newest status text must still be the move's, although the
  // last row picks nothing and an undo has run after every move.
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Moving Vector Endpoint(s) ..");
}

// Both lines have an end at 50,50, and without a highlight an unattached move takes the one stored
// first. The query at 70,30 lies on the second line only, so the move that follows must take that
// one and leave the first alone. The second move finds no highlight and falls back to the first
// line.
TEST_F(GrabTools, AQueryHighlightMakesTheNextUnattachedMoveTakeOnlyThatVector) {
  const Rec rows[] = {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 10, 1}, edittest::kNone};
  Start(rows);
  vectors::gQueryVectorMode = true;
  (void)vectors::PickModify(vectors::kQueryTool, {70, 30}, 1);
  // Switched off before the move, so what steers the move is the highlight left behind by the
  // query and not the mode itself.
  vectors::gQueryVectorMode = false;
  EXPECT_TRUE(vectors::gGrabTools.QueryHighlight);
  EXPECT_EQ(vectors::QueryText(), "Line 50,50 .. 90,10");
  edittest::ExpectDrawing(rows);  // the query changed nothing
  (void)vectors::MoveGrabPoint({50, 50}, {55, 60}, false, 1, false);
  const Rec moved[] = {{L, 10, 10, 50, 50, 1}, {L, 55, 60, 90, 10, 1}, edittest::kNone};
  edittest::ExpectDrawing(moved);
  EXPECT_FALSE(vectors::gGrabTools.QueryHighlight) << "a highlight steers one move";
  (void)vectors::MoveGrabPoint({50, 50}, {40, 40}, false, 1, false);
  // The second line's end went to 55,60 in the first move, so with snap 1 only the first line
  // still has an end within reach of 50,50.
  const Rec next[] = {{L, 10, 10, 40, 40, 1}, {L, 55, 60, 90, 10, 1}, edittest::kNone};
  edittest::ExpectDrawing(next);
}

// Each pick lies on the entity itself: 60,40 is the right end of the circle about 40,40 with
// radius 20. The polyline is picked on its second segment, yet the text must count both. The last
// row follows rows that gave a text, so it also shows that a miss does not leave the previous
// answer standing.
TEST_F(GrabTools, QueryTellsWhatWasHighlighted) {
  struct Case {
    const char* why;
    Rec rows[4];
    Pixel pick;
    const char* text;
  };
  const Case cases[] = {
      {"circle", {{C, 20, 20, 60, 60, 1}}, {60, 40}, "Circle centre 40,40 radius 20"},
      {"arc", {{A, 50, 50, 20, 0, 1}, {A, 70, 50, 30, 50, 3}}, {50, 30},
       "Arc centre 50,50 radius 20"},
      {"polyline: all its segments", {{P, 0, 0, 10, 0, 1}, {P, 10, 0, 10, 10, 2}}, {10, 5},
       "Polyline 2 segments"},
      {"point", {{D, 5, 6, 5, 6, 1}}, {5, 6}, "Point 5,6"},
      {"nothing hit", {{D, 5, 6, 5, 6, 1}}, {100, 100}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Start(c.rows);
    const auto before = edittest::All();
    vectors::gQueryVectorMode = true;
    (void)vectors::PickModify(vectors::kQueryTool, c.pick, 1);
    vectors::gQueryVectorMode = false;
    EXPECT_EQ(vectors::QueryText(), c.text);
    // No undo runs before this: the helper serves here to show that the query itself wrote nothing
    // to the records.
    edittest::ExpectRestored(before);
  }
}

// The limit must cut the move short without losing anything: whatever was moved has an undo entry,
// and whatever has none was not moved.
TEST_F(GrabTools, AMoveOverMoreAttachedEndsThanTheUndoHoldsStopsAtTheLimit) {
  // 61 lines meet at (100, 100): the 61st would not fit the undo list, so
  // it stays; undo then puts all 60 moved ones back.
  Start(&edittest::kNone);
  vectors::SeekEnd();
  // The <= appends one line more than the undo list has entries. The far ends run from x 10 to x
  // 70 on row 10, so the lines differ and none has its other end at the pick, which with snap 0
  // has to be met exactly.
  for (int i = 0; i <= vectors::kUndoEntries; ++i)
    vectors::AppendRecord(L, 100, 100, 10 + i, 10, 1);
  const auto before = edittest::All();
  (void)vectors::MoveGrabPoint({100, 100}, {120, 130}, false, 0, true);
  const auto after = edittest::All();
  int moved = 0;
  for (const auto& r : after) moved += r.X1 == 120 && r.Y1 == 130;
  EXPECT_EQ(moved, vectors::kUndoEntries);
  // The records are taken in file order, so back() is the line appended last, the one for which no
  // undo entry was left.
  EXPECT_EQ(after.back().X1, 100) << "the last line is left where it was";
  edittest::Undo();
  edittest::ExpectRestored(before);
}

// The vector file is empty, so the pick can only find the string. It lies one pixel off the
// origin, just within snap 1. The helper's Undo replays the string undo as well as the vector
// undo, and the last two checks depend on that.
TEST_F(GrabTools, MovingAStringsInsertionPointMovesItAndUndoPutsItBack) {
  Start(&edittest::kNone);
  // A reference into the string table: the later checks on s read what the move and the undo wrote
  // there, not a copy.
  auto& s = ocr::Strings()[0];
  s = {};
  s.TextLength = 3;
  s.OriginX = 40, s.OriginY = 40;
  // This is an index and not a count: 0 stands for a table with the one string at position 0.
  ocr::gStringTable.LastStringIndex = 0;
  vectors::EditArea a = vectors::MoveGrabPoint({41, 40}, {80, 90}, false, 1, true);
  EXPECT_TRUE(a.Text);
  EXPECT_EQ(s.OriginX, 80);
  EXPECT_EQ(s.OriginY, 90);
  edittest::Undo();
  EXPECT_EQ(s.OriginX, 40);
  EXPECT_EQ(s.OriginY, 40);
}

// As in MoveCase, a record of kind 0 ends before and after, so five records are the most a case
// can hold.
struct ModifyCase {
  const char* why;
  int tool;  // 0: JoinAt
  Rec before[6];
  Pixel pick;
  int32_t snap;
  Rec after[6];
};

constexpr ModifyCase kModifyCases[] = {
    {"join two lines meeting at the pick: one line between their far ends", 0,
     {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 20, 1}}, {50, 50}, 1,
     {{L, 10, 10, 90, 20, 1}}},
    {"join where three lines meet does nothing", 0,
     {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 20, 1}, {L, 50, 50, 50, 90, 1}}, {50, 50}, 1,
     {{L, 10, 10, 50, 50, 1}, {L, 50, 50, 90, 20, 1}, {L, 50, 50, 50, 90, 1}}},
    {"join needs the near ends exactly equal", 0,
     {{L, 10, 10, 50, 50, 1}, {L, 51, 50, 90, 20, 1}}, {50, 50}, 1,
     {{L, 10, 10, 50, 50, 1}, {L, 51, 50, 90, 20, 1}}},
    {"fractional ends from a DXF file: equal only when exactly so", 0,
     {{L, 10, 10, 50.2, 50, 1}, {L, 49.9, 50, 90, 20, 1}}, {50, 50}, 1,
     {{L, 10, 10, 50.2, 50, 1}, {L, 49.9, 50, 90, 20, 1}}},
    {"fractional far ends are kept as they are", 0,
     {{L, 10.25, 10.5, 50.5, 50, 1}, {L, 50.5, 50, 90.75, 20, 1}}, {50, 50}, 1,
     {{L, 10.25, 10.5, 90.75, 20, 1}}},
    {"an arc and a line continuing it join into one arc through the far ends", 0,
     {{A, 50, 50, 20, 0, 1}, {A, 70, 50, 50, 30, 3}, {L, 50, 30, 30, 50, 1}}, {50, 30}, 1,
     {{A, 50, 50, 20, 0, 1}, {A, 70, 50, 30, 50, 2}}},
    {"an arc and a line whose joint lies on the straight line give a line", 0,
     {{A, 50, 100000, 99990, 0, 1}, {A, 60, 10, 50, 10, 3}, {L, 50, 10, 40, 10, 1}}, {50, 10},
     1, {{L, 60, 10, 40, 10, 1}}},
    {"split: two lines meeting at the pick", 210,
     {{L, 10, 10, 50, 10, 1}}, {30, 10}, 1, {{L, 10, 10, 30, 10, 1}, {L, 30, 10, 50, 10, 1}}},
    {"split passes polyline segments over", 210,
     {{P, 10, 10, 50, 10, 1}, {L, 10, 10, 50, 10, 1}}, {30, 10}, 1,
     {{P, 10, 10, 50, 10, 1}, {L, 10, 10, 30, 10, 1}, {L, 30, 10, 50, 10, 1}}},
    {"line to curve bends the line towards the pick", 208,
     {{L, 0, 100, 200, 100, 1}}, {100, 101}, 1,
     {{A, 100, -4899.5, 5000.5, 0, 1}, {A, 0, 100, 200, 100, 3}}},
    {"line to curve leaves lines of 2 pixels or less", 208,
     {{L, 10, 10, 12, 12, 1}}, {11, 11}, 1, {{L, 10, 10, 12, 12, 1}}},
    {"curve to line: the arc's chord", 209,
     {{A, 50, 50, 20, 0, 1}, {A, 70, 50, 30, 50, 3}}, {50, 30}, 1, {{L, 70, 50, 30, 50, 1}}},
    {"curve to line passes lines over", 209,
     {{L, 10, 10, 50, 10, 1}}, {30, 10}, 1, {{L, 10, 10, 50, 10, 1}}},
};

TEST_F(GrabTools, ModifyToolsChangeTheEntityAtThePickAndUndoRestoresIt) {
  for (const auto& c : kModifyCases) {
    SCOPED_TRACE(c.why);
    Start(c.before);
    const auto before = edittest::All();
    if (c.tool == 0) (void)vectors::JoinAt(c.pick, c.snap);
    else (void)vectors::PickModify(c.tool, c.pick, c.snap);
    // Only live records are compared, so records that a tool has marked as deleted do not count
    // here. ExpectRestored looks at them after the undo.
    const auto got = edittest::Drawing();
    // Arc centres and radii come from the three-point construction: compare
    // to a hundredth of a pixel.
    std::size_t n = 0;
    bool same = true;
    for (; c.after[n].kind != 0; ++n) {
      // Stops before got[n] would be read past its end when the tool left fewer records than
      // expected.
      if (n >= got.size()) {
        same = false;
        break;
      }
      const auto& g = got[n];
      const auto& e = c.after[n];
      // Kind and link must match exactly; only the coordinates are given the tolerance.
      same = same && g.Kind == e.kind && g.Link == e.link && std::abs(g.X1 - e.x1) < 0.01 &&
             std::abs(g.Y1 - e.y1) < 0.01 && std::abs(g.X2 - e.x2) < 0.01 &&
             std::abs(g.Y2 - e.y2) < 0.01;
    }
    // Comparing n with the size catches records beyond the expected ones, which the loop never
    // looks at.
    EXPECT_TRUE(same && n == got.size()) << edittest::Describe(got);
    edittest::Undo();
    edittest::ExpectRestored(before);
  }
}

}  // namespace

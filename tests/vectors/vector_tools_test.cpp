// vector_tools_test.cpp: the drawing and erasing tools: what each tool
// appends, what a pick or an area deletes, and that undo puts the work
// file back exactly after each.
#include "vectors/vector_tools.h"

#include <gtest/gtest.h>

#include "edit_support.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"

namespace {

using edittest::Rec;
using vectors::Pixel;
// Short aliases keep the record tables readable. They are signed on purpose: a deleted record is
// written as the negated kind, such as -L in the pick table.
constexpr int16_t L = vectors::kLine, C = vectors::kCircle, A = vectors::kArc,
                  P = vectors::kPolySegment, D = vectors::kPoint;

// One drag with a drawing tool and the records it should append. Unfilled rows of `after` are
// zero, and kind 0 marks them as unused, so an empty list means that nothing is added. The last
// number of a record is its link: 1 starts an entity, 2 continues a polyline.
struct DrawCase {
  const char* why;
  int tool;
  Pixel pick;
  Pixel moves[4];  // mouse positions while the button is held
  int moveCount;
  Pixel drop;
  Rec after[6];
};

// The circle's square has the drag's length as its side: dragging from x 10 to x 30 gives 20,
// hence columns 10 to 30 and rows 1 to 21. In the freehand case the second move repeats {6, 5} and
// must add nothing, so three moves and the release make three segments, not four.
constexpr DrawCase kDrawCases[] = {
    {"line from press to release", 267, {10, 10}, {{30, 15}}, 1, {50, 20},
     {{L, 10, 10, 50, 20, 1}}},
    {"a click with the line tool keeps a zero-length line", 267, {10, 10}, {}, 0, {10, 10},
     {{L, 10, 10, 10, 10, 1}}},
    {"ortho line wider than high stays on the pick's row", 268, {10, 10}, {}, 0, {50, 20},
     {{L, 10, 10, 50, 10, 1}}},
    {"ortho line higher than wide stays on the pick's column", 268, {10, 10}, {}, 0, {15, 40},
     {{L, 10, 10, 10, 40, 1}}},
    {"rectangle is one closed polyline of four segments", 269, {10, 20}, {}, 0, {40, 60},
     {{P, 10, 20, 40, 20, 1}, {P, 40, 20, 40, 60, 2}, {P, 40, 60, 10, 60, 2},
      {P, 10, 60, 10, 20, 2}}},
    {"circle's diameter is the drag: its square about the drag's middle", 270, {10, 10}, {}, 0,
     {30, 10}, {{C, 10, 1, 30, 21, 1}}},
    {"a circle click without movement adds nothing", 270, {10, 10}, {}, 0, {10, 10}, {}},
    {"freehand: one segment per movement, the last at the release", 272, {5, 5},
     {{6, 5}, {6, 5}, {7, 6}}, 3, {8, 6},
     {{P, 5, 5, 6, 5, 1}, {P, 6, 5, 7, 6, 2}, {P, 7, 6, 8, 6, 2}}},
    {"a freehand click without movement adds a point", 272, {5, 5}, {}, 0, {5, 5},
     {{D, 5, 5, 5, 5, 1}}},
    {"point at the pick, whatever the drop", 273, {7, 9}, {}, 0, {20, 20}, {{D, 7, 9, 7, 9, 1}}},
};

class VectorTools : public edittest::EditTest {};

TEST_F(VectorTools, EachDrawingToolAppendsItsEntityAndUndoTakesItBack) {
  // A line already in the file shows that a tool appends behind existing work and that undo leaves
  // that work alone.
  const Rec existing[] = {{L, 100, 100, 150, 100, 1}, edittest::kNone};
  for (const auto& c : kDrawCases) {
    SCOPED_TRACE(c.why);
    Start(existing);
    const auto before = edittest::All();
    vectors::DrawPress(c.tool, c.pick);
    for (int i = 0; i < c.moveCount; ++i) (void)vectors::DrawMove(c.tool, c.pick, c.moves[i]);
    vectors::EditArea area = vectors::DrawRelease(c.tool, c.pick, c.drop);
    // Eight places hold the existing line, up to six new records and at least one zero record,
    // which ends the list.
    Rec expected[8] = {existing[0]};
    int n = 1;
    for (const Rec& r : c.after)
      if (r.kind != 0) expected[n++] = r;
    edittest::ExpectDrawing(expected);
    // n stays 1 when the case adds nothing, as with the circle click that does not move; the tool
    // must then report no change.
    EXPECT_EQ(area.Changed, n > 1);
    if (n > 1) EXPECT_TRUE(platform::MenuItemEnabled(164)) << "undo is offered";
    // Undo also runs after the case that added nothing, where it must leave the file as it was.
    edittest::Undo();
    edittest::ExpectRestored(before);
    EXPECT_FALSE(platform::MenuItemEnabled(164));
  }
}

// Both halves use the circle about (10, 10) with radius 10 and the same three points, dragged in
// opposite directions. The stored ends are the same, (20, 10) to (0, 10); the second record's link
// tells the directions apart, 4 when the ends were swapped and 3 when they were kept. The press of
// the second drag differs freely, since its drop alone gives the third point.
TEST_F(VectorTools, ArcTakesTwoDragsAndRunsCounterClockwiseThroughTheChordEnd) {
  Start(&edittest::kNone);
  // Chord from the left of the circle to its top, then the right side:
  // clockwise on the screen, so the arc is stored from the third point.
  (void)vectors::DrawRelease(271, {0, 10}, {10, 0});
  // The chord is held in gVectorTools between the two drags, so the phase must be 1 here for the
  // next release to finish the arc.
  EXPECT_EQ(vectors::gVectorTools.ArcPhase, 1);
  EXPECT_TRUE(edittest::Drawing().empty()) << "the first drag writes nothing";
  (void)vectors::DrawRelease(271, {30, 30}, {20, 10});
  const Rec clockwise[] = {{A, 10, 10, 10, 0, 1}, {A, 20, 10, 0, 10, 4}, edittest::kNone};
  edittest::ExpectDrawing(clockwise);
  EXPECT_EQ(vectors::gVectorTools.ArcPhase, 0);
  // An arc is two records but one edit, so a single undo has to take back both.
  edittest::Undo();
  EXPECT_TRUE(edittest::Drawing().empty()) << "both records flipped";

  Start(&edittest::kNone);
  (void)vectors::DrawRelease(271, {20, 10}, {10, 0});
  (void)vectors::DrawRelease(271, {0, 0}, {0, 10});
  const Rec counter[] = {{A, 10, 10, 10, 0, 1}, {A, 20, 10, 0, 10, 3}, edittest::kNone};
  edittest::ExpectDrawing(counter);
}

// (0, 0), (10, 10) and (20, 20) lie on one diagonal, so no circle passes through them and there is
// no centre to store.
TEST_F(VectorTools, ArcWhoseThirdPointIsInLineWithTheChordAddsNothing) {
  Start(&edittest::kNone);
  (void)vectors::DrawRelease(271, {0, 0}, {10, 10});
  (void)vectors::DrawRelease(271, {0, 0}, {20, 20});
  EXPECT_TRUE(edittest::Drawing().empty());
  EXPECT_EQ(vectors::gVectorTools.ArcPhase, 0) << "the next drag starts a new arc";
}

// One erase click: `before` fills the file, `after` lists the records still live, and `snap` is
// the distance in pixels at which a click still hits.
struct PickCase {
  const char* why;
  Rec before[6];
  Pixel pick;
  int32_t snap;
  Rec after[6];
};

// The first click is exact: the line falls 20 rows over 40 columns, so at x 30 it is at y 20. The
// polyline is hit on its middle segment, and the deletion must reach back to the link 1 record as
// well as forward, stopping before the next entity. The circle has radius 20, so a click at its
// centre is far outside snap 2. The arc runs from (50, 30) over the top to (10, 30), which is why
// (30, 10) hits and (30, 50) does not.
constexpr PickCase kPickCases[] = {
    {"a click on a line's pixel deletes it",
     {{L, 10, 10, 50, 30, 1}}, {30, 20}, 0, {}},
    {"with snap 0 one pixel beside the line misses",
     {{L, 10, 10, 50, 10, 1}}, {30, 11}, 0, {{L, 10, 10, 50, 10, 1}}},
    {"within the snap the same click hits",
     {{L, 10, 10, 50, 10, 1}}, {30, 11}, 1, {}},
    {"of two overlapping lines only the first goes",
     {{L, 10, 10, 50, 10, 1}, {L, 20, 10, 60, 10, 1}}, {30, 10}, 1, {{L, 20, 10, 60, 10, 1}}},
    {"a click on one segment deletes the whole polyline",
     {{P, 10, 10, 40, 10, 1}, {P, 40, 10, 40, 40, 2}, {P, 40, 40, 10, 10, 2},
      {L, 100, 100, 120, 100, 1}},
     {40, 25}, 1, {{L, 100, 100, 120, 100, 1}}},
    {"a circle is hit on its outline",
     {{C, 10, 10, 50, 50, 1}}, {50, 30}, 1, {}},
    {"not at its centre",
     {{C, 10, 10, 50, 50, 1}}, {30, 30}, 2, {{C, 10, 10, 50, 50, 1}}},
    {"an arc is hit between its ends",
     {{A, 30, 30, 20, 0, 1}, {A, 50, 30, 10, 30, 3}}, {30, 10}, 1, {}},
    {"not on the rest of its circle",
     {{A, 30, 30, 20, 0, 1}, {A, 50, 30, 10, 30, 3}}, {30, 50}, 1,
     {{A, 30, 30, 20, 0, 1}, {A, 50, 30, 10, 30, 3}}},
    {"a point within the snap",
     {{D, 70, 70, 70, 70, 1}}, {71, 69}, 1, {}},
    {"deleted records and text areas are passed over",
     {{-L, 10, 10, 50, 10, 1}, {43, 0, 10, 60, 10, 1}, {L, 10, 10, 50, 10, 1}}, {20, 10}, 0,
     {{43, 0, 10, 60, 10, 1}}},
};

TEST_F(VectorTools, PickDeleteTakesTheFirstEntityUnderTheClickAndUndoRestoresIt) {
  for (const auto& c : kPickCases) {
    SCOPED_TRACE(c.why);
    Start(c.before);
    const auto before = edittest::All();
    (void)vectors::PickDelete(c.pick, c.snap);
    edittest::ExpectDrawing(c.after);
    // Undo runs after the misses too, and must then change nothing.
    edittest::Undo();
    edittest::ExpectRestored(before);
  }
}

TEST_F(VectorTools, AreaEraseDeletesWhatLiesWhollyInsideAndRecordsNoUndo) {
  // The rule depends on the kind. A line needs both ends inside, a polyline goes as a whole once
  // one segment lies inside, and an arc is judged by its ends although its circle reaches x 50,
  // past the area's edge at 40. The area is passed with its far corner first, so the order of
  // corners must not matter.
  const Rec rows[] = {{L, 10, 10, 20, 20, 1},      // inside
                      {L, 10, 10, 90, 90, 1},      // one end outside
                      {P, 100, 100, 150, 100, 1},  // polyline with one segment inside
                      {P, 150, 100, 30, 30, 2},
                      {P, 30, 30, 35, 35, 2},
                      {C, 5, 5, 25, 25, 1},        // square inside
                      {A, 30, 30, 20, 0, 1},       // ends inside, circle not
                      {A, 35, 40, 30, 35, 3},
                      edittest::kNone};
  Start(rows);
  // The edit before: a line drawn, then erased by the area.
  (void)vectors::DrawRelease(267, {12, 12}, {14, 14});
  (void)vectors::AreaErase({40, 45}, {0, 0});
  const Rec left[] = {{L, 10, 10, 90, 90, 1}, edittest::kNone};
  edittest::ExpectDrawing(left);
  // Undo takes back the edit before the area erase: the drawn line comes
  // back from its deletion.
  edittest::Undo();
  // Undo flips the records of the last recorded edit, here the drawn line. The area erase had
  // already flipped it to deleted, so the flip makes it live again, while the other erased records
  // stay deleted.
  const Rec back[] = {{L, 10, 10, 90, 90, 1}, {L, 12, 12, 14, 14, 1}, edittest::kNone};
  edittest::ExpectDrawing(back);
}

TEST_F(VectorTools, AreaEraseDeletesTheRecognisedTextShown) {
  Start(&edittest::kNone);
  auto& strings = ocr::Strings();
  strings[0] = {};
  strings[0].TextLength = 3;
  strings[0].OriginX = 20, strings[0].OriginY = 20;
  // The box runs to x 300 while the area ends at 30, so the string can be erased on account of its
  // origin at (20, 20) but not of its box.
  strings[0].StringBox = {20, 10, 300, 20};  // reaches out of the area
  // This is the index of the last string, not a count: 0 means that the table holds one.
  ocr::gStringTable.LastStringIndex = 0;
  ocr::gOcrSettings.TextDisplayMode = 1;
  vectors::EditArea a = vectors::AreaErase({0, 0}, {30, 30});
  EXPECT_TRUE(a.Text);
  // A string is deleted like a vector record, by a change of sign: the length stays readable as 3.
  EXPECT_EQ(strings[0].TextLength, -3) << "the insertion point lay inside";
}

TEST_F(VectorTools, AnEraseClickOnAStringDeletesItAndUndoBringsItBack) {
  Start(&edittest::kNone);
  auto& strings = ocr::Strings();
  strings[0] = {};
  strings[0].TextLength = 4;
  strings[0].OriginX = 50, strings[0].OriginY = 60;
  strings[0].StringBox = {50, 45, 90, 60};
  ocr::gStringTable.LastStringIndex = 0;
  ocr::gOcrSettings.TextDisplayMode = 1;
  (void)vectors::PickDelete({90, 50}, 1);  // on the box's right edge
  EXPECT_EQ(strings[0].TextLength, -4);
  EXPECT_TRUE(platform::MenuItemEnabled(164));
  edittest::Undo();
  EXPECT_EQ(strings[0].TextLength, 4);
  EXPECT_EQ(strings[0].EntryFlag, 1);
}

// The line and the string's origin both lie at (60, 50), so one click deletes both. Undo brings
// back the vector alone, and the string's length stays at -2.
TEST_F(VectorTools, WhenOneClickDeletesAVectorAndAStringUndoRestoresOnlyTheVector) {
  const Rec rows[] = {{L, 40, 50, 80, 50, 1}, edittest::kNone};
  Start(rows);
  auto& strings = ocr::Strings();
  strings[0] = {};
  strings[0].TextLength = 2;
  strings[0].OriginX = 60, strings[0].OriginY = 50;
  ocr::gStringTable.LastStringIndex = 0;
  ocr::gOcrSettings.TextDisplayMode = 1;
  (void)vectors::PickDelete({60, 50}, 1);
  EXPECT_TRUE(edittest::Drawing().empty());
  edittest::Undo();
  edittest::ExpectDrawing(rows);
  EXPECT_EQ(strings[0].TextLength, -2);
}

}  // namespace

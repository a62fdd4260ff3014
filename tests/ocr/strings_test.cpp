/*
 * Checks how recognised characters become text strings, by filling the character table by hand
 * instead of running recognition. Enter writes characters and their reading order, BuildLines
 * groups them, BuildStrings turns the lines into string entries, and Texts reads the result back
 * for comparison. The character, string and settings tables are shared globals, so BuildLines has
 * to run after Enter and before BuildStrings. Strings are appended to the table, which is why the
 * loops over cases reset the tables before entering the next one.
 */
#include "ocr/strings.h"

#include <gtest/gtest.h>

#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "refine/refine.h"
#include "ocr_test_support.h"

namespace {

// One recognised character: code, class, confidence, box.
struct Ch {
  char code;
  uint8_t cls, conf;
  int32_t x0, y0, x1, y1;
};

// Enters the characters as one area of the latest run, in the given order.
void Enter(const Ch* chars, int n, int32_t rotation = 0) {
  // Position and CharOrder are inverse maps: entry i sits at place i in the reading order and
  // place i names entry i. Both must be set together. The order is that of the array, so the cases
  // have to list their characters as they should be read.
  for (int i = 0; i < n; ++i) {
    auto& e = ocr::Chars()[std::size_t(i)];
    // Clears whatever an earlier case left in this slot before the fields below are set.
    e = ocr::CharEntry{};
    e.Code = uint8_t(chars[i].code);
    e.Class = chars[i].cls;
    e.Confidence = chars[i].conf;
    e.Box = {chars[i].x0, chars[i].y0, chars[i].x1, chars[i].y1};
    e.AreaId = 1;
    e.Rotation = rotation;
    e.Position = i;
    ocr::CharOrder()[std::size_t(i)] = int16_t(i);
  }
  // Marks the whole range from 0 to n - 1 as new. Slots past LastCharIndex may still hold old
  // characters, but they lie outside the table. With n = 0 the last index would be -1, an empty
  // table.
  ocr::gCharTable.FirstNewChar = 0;
  ocr::gCharTable.LastCharIndex = n - 1;
}

// The texts of the string table, joined by "|".
std::string Texts() {
  // LastStringIndex is inclusive and -1 when there are no strings, so an empty table gives "". The
  // separator shows where one string ends: "ABDE|F" is two strings, "ABDE   F" is one.
  std::string out;
  for (int32_t i = 0; i <= ocr::gStringTable.LastStringIndex; ++i) {
    const auto& s = ocr::Strings()[std::size_t(i)];
    std::string t;
    // A failed read is reported without leaving the loop, so the remaining strings still show up
    // in the comparison.
    EXPECT_TRUE(ocr::ReadTempText(s.TextOffset, s.TextLength, t));
    out += (i ? "|" : "") + t;
  }
  return out;
}

// The array has a fixed size, so count tells how many entries are real; the rest are zero. In the
// two spacing cases F starts 24 and 32 pixels after the right edge of E at 69. Divided by the gap
// of 8 that is 3, which gives three spaces, and 4, which splits the string.
struct RuleCase {
  const char* why;
  Ch chars[8];
  int count;
  bool lowerCaseFound;
  const char* expected;
};

// Letters 12 x 20 at y 10..29, 6 pixels apart (a gap of 8).
constexpr RuleCase kRuleCases[] = {
    {"a 0 between two capitals becomes O",
     {{'A', 1, 90, 10, 10, 21, 29}, {'0', 3, 90, 26, 10, 37, 29}, {'B', 1, 90, 42, 10, 53, 29}},
     3, false, "AOB"},
    {"a 0 between two digits stays",
     {{'4', 3, 90, 10, 10, 21, 29}, {'0', 3, 90, 26, 10, 37, 29}, {'2', 3, 90, 42, 10, 53, 29}},
     3, false, "402"},
    {"a dot above an l in a lower-case string makes an i and is not written",
     {{'d', 2, 90, 10, 10, 21, 29}, {'.', 0, 90, 26, 10, 27, 11}, {'l', 2, 90, 26, 16, 27, 29}},
     3, true, "di"},
    {"two dots one above the other make a colon",
     {{'A', 1, 90, 10, 10, 21, 29}, {'x', 5, 90, 26, 14, 27, 15}, {'x', 5, 90, 26, 24, 27, 25}},
     3, false, "A:"},
    {"a dot above a comma makes a semicolon",
     {{'A', 1, 90, 10, 10, 21, 29}, {'x', 5, 90, 26, 14, 27, 15}, {'x', 5, 90, 26, 25, 27, 29}},
     3, false, "A;"},
    {"a flat mark on the baseline is an underscore",
     {{'A', 1, 90, 10, 10, 21, 29}, {'g', 2, 90, 26, 16, 37, 35}, {'x', 5, 90, 42, 34, 47, 34}},
     3, false, "Ag_"},
    {"a flat mark higher up is a dash",
     {{'A', 1, 90, 10, 10, 21, 29}, {'g', 2, 90, 26, 16, 37, 35}, {'x', 5, 90, 42, 22, 47, 22}},
     3, false, "Ag-"},
    {"three gaps apart are joined with three spaces",
     {{'A', 1, 90, 10, 10, 21, 29}, {'B', 1, 90, 26, 10, 37, 29}, {'D', 1, 90, 42, 10, 53, 29},
      {'E', 1, 90, 58, 10, 69, 29}, {'F', 1, 90, 93, 10, 104, 29}},
     5, false, "ABDE   F"},
    {"four gaps apart end the string",
     {{'A', 1, 90, 10, 10, 21, 29}, {'B', 1, 90, 26, 10, 37, 29}, {'D', 1, 90, 42, 10, 53, 29},
      {'E', 1, 90, 58, 10, 69, 29}, {'F', 1, 90, 101, 10, 112, 29}},
     5, false, "ABDE|F"},
    {"confidence below the minimum is written ?",
     {{'A', 1, 9, 10, 10, 21, 29}, {'B', 1, 10, 26, 10, 37, 29}}, 2, false, "?B"},
    {"look-alike letters follow the upper case of the string",
     {{'S', 1, 90, 10, 10, 21, 29}, {'E', 1, 90, 26, 10, 37, 29}, {'c', 2, 90, 42, 10, 53, 29},
      {'T', 1, 90, 58, 10, 69, 29}},
     4, false, "SECT"},
    {"an l between digits is a 1",
     {{'R', 1, 90, 10, 10, 21, 29}, {'l', 2, 90, 26, 10, 28, 29}, {'2', 3, 90, 33, 10, 44, 29}},
     3, false, "R12"},
    {"an i with no dot is an l or I by case",
     {{'M', 1, 90, 10, 10, 21, 29}, {'i', 2, 90, 26, 10, 28, 29}, {'N', 1, 90, 33, 10, 44, 29}},
     3, false, "MIN"},
};

class StringsTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    refine::gRefineState.Enabled = 0;  // these cases pin the classic rules
  }
};

TEST_F(StringsTest, ContextRules) {
  for (const auto& c : kRuleCases) {
    SCOPED_TRACE(c.why);
    ocr::ResetTextTables();
    ocrtest::BlankImage(200, 100);
    Enter(c.chars, c.count);
    // This flag is set by hand because no recognition runs here to find lower-case letters. It has
    // to be in place before the strings are built.
    ocr::gLowerCaseFound = c.lowerCaseFound ? 1 : 0;
    ocr::BuildLines(0, c.count - 1);
    ASSERT_EQ(ocr::BuildStrings(), 0);
    EXPECT_EQ(Texts(), c.expected);
  }
}

TEST_F(StringsTest, WithoutContextRulesTheNetworksAnswersStand) {
  ocrtest::BlankImage(200, 100);
  const Ch chars[] = {{'A', 1, 90, 10, 10, 21, 29}, {'0', 3, 90, 26, 10, 37, 29}, {'B', 1, 90, 42, 10, 53, 29}};
  Enter(chars, 3);
  // The same three characters give "AOB" in the table above, so this setting alone accounts for
  // the 0 that stays.
  ocr::gOcrSettings.ContextRules = 0;
  ocr::BuildLines(0, 2);
  ASSERT_EQ(ocr::BuildStrings(), 0);
  EXPECT_EQ(Texts(), "A0B");
}

// The expected origins follow from boxes spanning x 10 to 53 and y 10 to 29. Level text starts at
// x 10 with its baseline at 29 + 6 = 35; upside-down text starts at x 53 with its baseline at 10 -
// 6 = 4.
struct OriginCase {
  const char* why;
  int32_t rotation;
  int32_t x, y, angle;
};
// Three capitals 12 x 20, drawn in each rotation around the same spot.
constexpr OriginCase kOrigins[] = {
    {"level text: left end, baseline 6 below the letters", 0, 10, 35, 0},
    {"upside down: right end, baseline above", 1800, 53, 4, 1800},
};

TEST_F(StringsTest, InsertionPointFollowsTheRotation) {
  for (const auto& c : kOrigins) {
    SCOPED_TRACE(c.why);
    ocr::ResetTextTables();
    ocrtest::BlankImage(200, 40);
    Ch chars[3] = {{'A', 1, 90, 10, 10, 21, 29}, {'B', 1, 90, 26, 10, 37, 29}, {'D', 1, 90, 42, 10, 53, 29}};
    Enter(chars, 3, c.rotation);
    ocr::BuildLines(0, 2);
    ASSERT_EQ(ocr::BuildStrings(), 0);
    // Exactly one string must exist before entry 0 is examined, hence an assertion that ends the
    // test.
    ASSERT_EQ(ocr::gStringTable.LastStringIndex, 0);
    const auto& s = ocr::Strings()[0];
    EXPECT_EQ(s.OriginX, c.x);
    EXPECT_EQ(s.OriginY, c.y);
    EXPECT_EQ(s.Angle, c.angle);
    EXPECT_EQ(s.StringHeight, 20 + 6 + 2);
    EXPECT_EQ(s.StringBox.XMin, 10);
    EXPECT_EQ(s.StringBox.YMax, 29) << "the box is in the image frame again";
  }
}

TEST_F(StringsTest, BaselineBelowTheImageIsHeldToTheLastRow) {
  ocrtest::BlankImage(100, 40);
  // The letters end at y 37, so a baseline 6 lower would be at 43. The image has 40 rows, and 39
  // is the last of them.
  const Ch chars[] = {{'A', 1, 90, 10, 18, 21, 37}, {'B', 1, 90, 26, 18, 37, 37}};
  Enter(chars, 2);
  ocr::BuildLines(0, 1);
  ASSERT_EQ(ocr::BuildStrings(), 0);
  EXPECT_EQ(ocr::Strings()[0].OriginY, 39);
}

TEST_F(StringsTest, BuildStringsCommandShowsStrings) {
  ocrtest::BlankImage(100, 40);
  const Ch chars[] = {{'A', 1, 90, 10, 10, 21, 29}};
  Enter(chars, 1);
  ocr::BuildLines(0, 0);
  // Starts from mode 0 so that the 1 expected below can come from the command. It still is 1 after
  // the second call, so the command sets the mode and does not toggle it.
  ocr::gOcrSettings.TextDisplayMode = 0;
  ocr::BuildStringsCommand();
  ocr::BuildStringsCommand();
  EXPECT_EQ(ocr::gOcrSettings.TextDisplayMode, 1);
  EXPECT_EQ(Texts(), "A|A") << "each choice appends strings again";
}

}  // namespace

// text_editing_test.cpp: the text tool's boxes and the deletion of
// characters and strings in a box.
#include "ocr/text_editing.h"

#include <gtest/gtest.h>

#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace {

using platform::script::QueueDialogAs;

// Gives the editing tests an open image of 1000 x 800 and helpers that fill the character and
// string tables directly. Dialogs are answered by callbacks queued before the edit call, and these
// can both inspect what the box shows and change what it returns.
class TextEditing : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    auto& img = raster::gRasterImage;
    img.Width = 1000;
    img.Height = 800;
    img.RasterOpen = true;
    // The window's corners are inclusive, so 999 and 799 are the last column and row of the image.
    raster::gWorkWindow = {0, 0, 999, 799};
  }
  // Characters in reading order, boxes 10 wide, one every 12 pixels.
  static void Chars(const char* text, int32_t y = 100) {
    // Declared outside the loop because its final value is the number of characters, from which
    // LastCharIndex is set. An empty text therefore leaves -1, an empty table. Filling restarts at
    // entry 0, so a second call replaces the earlier characters.
    int32_t i = 0;
    for (; text[i]; ++i) {
      auto& c = ocr::Chars()[std::size_t(i)];
      c = {};
      // Character i spans x 100 + 12i to 109 + 12i, leaving 2 free pixels before the next. The 'l'
      // of "alc" thus covers 112 to 121, which is where the click at 115 lands.
      c.Box = {100 + 12 * i, y, 109 + 12 * i, y + 15};
      c.Code = uint8_t(text[i]);
      c.Class = ocr::ClassOfTyped(uint8_t(text[i]));
      c.Position = i;
      ocr::CharOrder()[std::size_t(i)] = int16_t(i);
    }
    ocr::gCharTable.LastCharIndex = i - 1;
    ocr::gCharTable.FirstNewChar = 0;
  }
  // Goes through CharOrder, so the codes come out in reading order even when the entries are
  // stored differently.
  static std::string Codes() {
    std::string s;
    for (int32_t p = 0; p <= ocr::gCharTable.LastCharIndex; ++p)
      s += char(ocr::Chars()[std::size_t(ocr::CharOrder()[std::size_t(p)])].Code);
    return s;
  }
  static int32_t String(const std::string& text, int32_t x, int32_t y, int32_t height,
                        int32_t angle = 0) {
    // Appends after the current last string, so the first call on an empty table, with
    // LastStringIndex at -1, returns 0.
    const int32_t i = ++ocr::gStringTable.LastStringIndex;
    auto& s = ocr::Strings()[std::size_t(i)];
    s = {};
    // The entry holds an offset and a length, not the characters themselves. The text has to be
    // stored first to obtain the offset.
    s.TextOffset = ocr::AppendTempText(text);
    s.TextLength = int32_t(text.size());
    s.OriginX = x, s.OriginY = y, s.StringHeight = height, s.Angle = angle;
    return i;
  }
  static std::string TextOf(int32_t i) {
    const auto& s = ocr::Strings()[std::size_t(i)];
    std::string t;
    // Deleted strings have a negative length and emptied ones 0; neither is read, and both give
    // "".
    if (s.TextLength > 0) EXPECT_TRUE(ocr::ReadTempText(s.TextOffset, s.TextLength, t));
    return t;
  }
};

TEST_F(TextEditing, TheCharacterBoxReplacesOrDeletesTheCharacterUnderTheClick) {
  struct Case {
    const char* why;
    const char* typed;
    int result;
    const char* codes;
    uint8_t cls;  // class of the second character after the edit
  };
  const Case cases[] = {
      {"an l replaced by a 1 becomes a digit", "1", 1, "a1c", ocr::kClassDigit},
      {"an upper-case letter", "Q", 1, "aQc", ocr::kClassUpper},
      {"a space counts as other printable", " ", 1, "a c", ocr::kClassSymbol},
      {"the same character changes nothing", "l", 0, "alc", ocr::kClassLower},
      {"an emptied box deletes the character", "", 1, "ac", ocr::kClassLower},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Rebuilds the table for this case, since the previous one may have replaced or deleted the
    // 'l'.
    Chars("alc");
    std::string shown;
    // Captures the text before overwriting it, so the test can tell what the box offered from what
    // was typed.
    QueueDialogAs<ocr::CharDialogState>("OCRCHARIN", [&](ocr::CharDialogState& d) {
      shown = d.Text;
      d.Text = c.typed;
      return true;
    });
    EXPECT_EQ(ocr::EditChar(115, 105, 115, 105), c.result);  // inside the 'l'
    EXPECT_EQ(shown, "l");
    EXPECT_EQ(Codes(), c.codes);
    // After a replacement this is the edited character. After the deletion 'c' has moved down into
    // slot 1, so its lower-case class is the one expected.
    EXPECT_EQ(ocr::Chars()[1].Class, c.cls);
  }
  // No dialog is queued for this call.
  EXPECT_EQ(ocr::EditChar(500, 500, 500, 500), 0) << "no character there: no box";
}

TEST_F(TextEditing, DeletingCharactersCompactsTheTableAndKeepsTheReadingOrder) {
  Chars("abcde");
  // Reading order differs from the entry order: e d c b a.
  for (int32_t i = 0; i < 5; ++i) {
    // Position and CharOrder are changed as a pair: entry 0, the 'a', goes to place 4, and place 4
    // names entry 0.
    ocr::Chars()[std::size_t(i)].Position = 4 - i;
    ocr::CharOrder()[std::size_t(4 - i)] = int16_t(i);
  }
  // b and c lie wholly inside; d only partly.
  EXPECT_TRUE(ocr::DeleteCharsInBox(110, 90, 140, 120));
  // b spans 112 to 121 and c 124 to 133, both within 110 to 140, but d ends at 145 and stays.
  // Entries a, d, e remain in slots 0 to 2, read backwards as "eda".
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, 2);
  EXPECT_EQ(Codes(), "eda");
  // Entry numbers and places both shift on compaction, so the two maps must be renumbered together
  // and still be inverse to each other.
  for (int32_t p = 0; p <= 2; ++p)
    EXPECT_EQ(ocr::Chars()[std::size_t(ocr::CharOrder()[std::size_t(p)])].Position, p);
  EXPECT_FALSE(ocr::DeleteCharsInBox(0, 0, 5, 5)) << "nothing inside";
}

TEST_F(TextEditing, StringsGoWhenTheirBoxOrInsertionPointLiesInTheArea) {
  const int32_t boxIn = String("ONE", 100, 100, 20);
  ocr::Strings()[std::size_t(boxIn)].StringBox = {100, 80, 150, 100};
  const int32_t pointIn = String("TWO", 300, 300, 20);
  // The box extends to x 900, beyond the area's edge at 400, so this string can qualify by its
  // insertion point at 300, 300 alone.
  ocr::Strings()[std::size_t(pointIn)].StringBox = {300, 280, 900, 300};  // box reaches out
  const int32_t outside = String("THREE", 600, 600, 20);
  EXPECT_TRUE(ocr::DeleteStringsInBox(400, 400, 50, 50));  // corners in any order
  // Deletion turns the length negative and leaves the entry in its slot, so the indexes returned
  // by String stay valid.
  EXPECT_LT(ocr::Strings()[std::size_t(boxIn)].TextLength, 0);
  EXPECT_LT(ocr::Strings()[std::size_t(pointIn)].TextLength, 0);
  EXPECT_EQ(ocr::Strings()[std::size_t(outside)].TextLength, 5);
  EXPECT_FALSE(ocr::DeleteStringsInBox(0, 0, 10, 10));
}

TEST_F(TextEditing, AnglesGoFromTheBoxToTenthsAndBack) {
  struct Case {
    int32_t box, tenths;
  };
  // Box angles are in degrees and run opposite to the stored tenths, with full turns removed. For
  // 90 this is 3600 - 900 = 2700; for -90 it is 4500, less one turn, 900. Zero is stored as 3600,
  // not 0.
  const Case cases[] = {{90, 2700}, {-90, 900}, {0, 3600}, {45, 3150}, {450, 2700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EQ(ocr::AngleFromBox(c.box), c.tenths);
    // The way back gives 0 to 359, so -90 returns as 270. The added 360 is needed because % keeps
    // the sign of a negative number in C++.
    EXPECT_EQ(ocr::AngleToBox(c.tenths), ((c.box % 360) + 360) % 360);
  }
}

// Fields are entered through StringFieldChanged, which converts the typed text as the dialog
// would. Text, angle and height are accepted while the origin is refused, so one bad field does
// not discard the whole edit.
TEST_F(TextEditing, TheStringBoxEditsTheStringAtItsInsertionPoint) {
  const int32_t i = String("DWG N0", 100, 200, 20);
  ocr::StringDialogState seen;
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [&](ocr::StringDialogState& d) {
    // Copied before any field changes, so seen holds the values the box opened with.
    seen = d;
    ocr::StringFieldChanged(d, 1000, "DWG NO");
    ocr::StringFieldChanged(d, 1004, "90");
    ocr::StringFieldChanged(d, 1001, "24");
    ocr::StringFieldChanged(d, 1002, "120");
    ocr::StringFieldChanged(d, 1003, "x");  // unreadable: 0, outside: kept
    return true;
  });
  EXPECT_EQ(ocr::EditString(101, 199, 101, 199, 1), 1);
  EXPECT_EQ(seen.Text, "DWG N0");
  EXPECT_EQ(seen.Angle, 0);
  EXPECT_EQ(seen.Height, 20);
  EXPECT_EQ(seen.OriginX, 100);
  const auto& s = ocr::Strings()[std::size_t(i)];
  EXPECT_EQ(TextOf(i), "DWG NO");
  EXPECT_EQ(s.Angle, 2700);
  EXPECT_EQ(s.StringHeight, 24);
  EXPECT_EQ(s.OriginX, 100) << "x 120 with y 0 is refused as a pair";
  EXPECT_EQ(s.OriginY, 200);
}

TEST_F(TextEditing, OutOfRangeHeightAndOriginAreRefused) {
  struct Case {
    const char* why;
    int32_t height, x, y;
    int32_t wantHeight, wantX, wantY;
  };
  // The limits follow from the 1000 x 800 image. For a height of 20, half is 10, so x may reach
  // 1000 - 10 - 1 = 989 and y 9 is too near the top. A refused value leaves the string's old one
  // in place.
  const Case cases[] = {
      {"height 1 is too small", 1, 100, 200, 20, 100, 200},
      {"height up to the image height less one", 799, 100, 200, 799, 100, 200},
      {"height of the whole image is too big", 800, 100, 200, 20, 100, 200},
      {"negative x", 20, -1, 200, 20, 100, 200},
      {"x to the width less half the height less one", 20, 989, 300, 20, 989, 300},
      {"y above half the height", 20, 100, 9, 20, 100, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Empties the table so that this case's string becomes entry 0 and no earlier one lies under
    // the click.
    ocr::gStringTable.LastStringIndex = -1;
    const int32_t i = String("A", 100, 200, 20);
    QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [&](ocr::StringDialogState& d) {
      // Written straight into the state, bypassing the field conversion, so the checks tested are
      // those made when the box is accepted.
      d.Height = c.height, d.OriginX = c.x, d.OriginY = c.y;
      return true;
    });
    (void)ocr::EditString(100, 200, 100, 200, 0);
    const auto& s = ocr::Strings()[std::size_t(i)];
    EXPECT_EQ(s.StringHeight, c.wantHeight);
    EXPECT_EQ(s.OriginX, c.wantX);
    EXPECT_EQ(s.OriginY, c.wantY);
  }
}

TEST_F(TextEditing, NewLineOpensAnEmptyStringOneHeightFurther) {
  String("FIRST", 100, 200, 20);
  std::vector<ocr::StringDialogState> shown;
  // Both answers are queued up front because a single EditString call opens both boxes. NewLine is
  // set after the copy, so shown keeps the state as opened.
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [&](ocr::StringDialogState& d) {
    shown.push_back(d);
    d.NewLine = true;
    return true;
  });
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [&](ocr::StringDialogState& d) {
    shown.push_back(d);
    d.Text = "SECOND";
    return true;
  });
  EXPECT_EQ(ocr::EditString(100, 200, 100, 200, 1), 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Text, "");
  EXPECT_EQ(shown[1].OriginX, 100);
  // The first string has y 200 and height 20, so the next line starts at 220 with the same x.
  EXPECT_EQ(shown[1].OriginY, 220);
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 1);
  const auto& s = ocr::Strings()[1];
  EXPECT_EQ(TextOf(1), "SECOND");
  EXPECT_EQ(s.OriginX, 100);
  EXPECT_EQ(s.OriginY, 220);
  EXPECT_EQ(s.StringHeight, 20);
  // The level angle passes through the box as 0 degrees and is stored as 3600 tenths.
  EXPECT_EQ(s.Angle, 3600);
}

TEST_F(TextEditing, AClickOnAnEmptySpotMakesANewStringThere) {
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [](ocr::StringDialogState& d) {
    EXPECT_EQ(d.Height, 16) << "an empty table: height 16, angle 0";
    EXPECT_EQ(d.Angle, 0);
    d.Text = "NEW";
    return true;
  });
  EXPECT_EQ(ocr::EditString(300, 400, 300, 400, 1), 1);
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 0);
  EXPECT_EQ(TextOf(0), "NEW");
  EXPECT_EQ(ocr::Strings()[0].OriginX, 300);
  EXPECT_EQ(ocr::Strings()[0].OriginY, 400);

  // Cancelled, or left empty: nothing.
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [](ocr::StringDialogState& d) {
    d.Text = "LOST";
    return false;
  });
  EXPECT_EQ(ocr::EditString(600, 600, 600, 600, 1), 0);
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [](ocr::StringDialogState&) {
    return true;
  });
  // Accepting without typing leaves the text empty. Neither this nor the cancelled box may add an
  // entry, so the last index stays 0.
  EXPECT_EQ(ocr::EditString(600, 600, 600, 600, 1), 0);
  EXPECT_EQ(ocr::gStringTable.LastStringIndex, 0);
}

TEST_F(TextEditing, EmptyingAStringsTextDeletesItAndItsCharacters) {
  Chars("AB", 185);
  const int32_t i = String("AB", 100, 200, 20);
  // Encloses both characters exactly: A starts at x 100, B ends at 121, and their rows run from
  // 185 to 200. The characters are found by place, as the string entry set up here holds no link
  // to them.
  ocr::Strings()[std::size_t(i)].StringBox = {100, 185, 121, 200};
  QueueDialogAs<ocr::StringDialogState>("OCRSTRINGIN", [](ocr::StringDialogState& d) {
    d.Text.clear();
    return true;
  });
  EXPECT_EQ(ocr::EditString(100, 200, 100, 200, 1), 1);
  // Emptying leaves a length of 0, whereas deletion by area makes it negative. The entry keeps its
  // slot either way.
  EXPECT_EQ(ocr::Strings()[std::size_t(i)].TextLength, 0);
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, -1);
}

TEST_F(TextEditing, TheStringBoxTakesBackAtMost254Characters) {
  ocr::StringDialogState d;
  // The 300 characters exceed kStringBoxChars, so the text is cut to that size instead of being
  // refused.
  ocr::StringFieldChanged(d, 1000, std::string(300, 'x'));
  EXPECT_EQ(d.Text.size(), ocr::kStringBoxChars);
}

TEST_F(TextEditing, FindStringAtFollowsTheMiddleLineOfTheTurnedText) {
  // Fixes the character width, on which the length of a string on screen and so the hit test
  // depend.
  platform::script::SetTextCharWidth(10);
  String("ABCDEFGHIJ", 100, 200, 20);        // 100 wide, along the row
  String("VERTICAL", 500, 500, 20, 900);     // turned a quarter: up the screen
  // The baseline is at y 200 and the height 20, so the middle line runs at y 190.
  EXPECT_EQ(ocr::FindStringAt(150, 190), 0);
  EXPECT_EQ(ocr::FindStringAt(150, 160), -1) << "above the text";
  // For text running up from 500, 500 the middle line is at x 490, half the height to the left of
  // the origin. Eight characters of 10 pixels reach up to y 420, so y 450 lies along it.
  EXPECT_EQ(ocr::FindStringAt(490, 450), 1);
  EXPECT_EQ(ocr::FindStringAt(550, 490), -1);
}

}  // namespace

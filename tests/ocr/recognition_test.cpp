/*
 * Follows recognition from a character's pixels to finished strings, one stage at a time.
 * Rendering into 12 x 16 cells comes first, then grouping characters into areas and dropping
 * sparse ones, then whole runs with networks that give fixed answers, and at the end the real
 * networks on drawn block letters. The settings dialog is tested in between. The stages hand data
 * on through the global raster, character table, string table and vector work file, so these are
 * reset before each case of a loop that fills them.
 */
#include "ocr/recognition.h"

#include <gtest/gtest.h>

#include <map>

#include "ocr/objects.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "refine/refine.h"
#include "ocr_test_support.h"
#include "raster/thinning.h"
#include "vectors/vectors_file.h"

namespace {

using Picture = std::vector<std::string>;

// The cell image as 16 rows of 12 characters.
Picture Cells(const ocr::CharImage& img) {
  // The cells lie row after row, 12 to a row, so row 1 starts at element 12. Turning them into
  // text makes a failed comparison readable.
  Picture rows;
  for (int r = 0; r < 16; ++r) {
    std::string row;
    for (int c = 0; c < 12; ++c) row += img[std::size_t(r * 12 + c)] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The upright picture turned as text of `rotation` stands on the drawing.
Picture Turn(const Picture& p, int rotation) {
  // The width is taken from the first row, so the picture must not be empty and its rows must be
  // equally long.
  const int h = int(p.size()), w = int(p[0].size());
  // A quarter turn swaps the sides: 6 x 8 becomes 8 wide and 6 high.
  const bool swap = rotation == 900 || rotation == 2700;
  Picture out(std::size_t(swap ? w : h), std::string(std::size_t(swap ? h : w), '.'));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (p[std::size_t(r)][std::size_t(c)] != '#') continue;
      int x = c, y = r;
      // Where the upright top-left pixel of a 6 x 8 picture goes: to (5, 7) for 1800, to (0, 5)
      // for 900 and to (7, 0) for 2700. The start of the text thus lies at the bottom for 900 and
      // at the top for 2700.
      if (rotation == 1800) x = w - 1 - c, y = h - 1 - r;
      if (rotation == 900) x = r, y = w - 1 - c;   // reads upwards
      if (rotation == 2700) x = h - 1 - r, y = c;  // reads downwards
      out[std::size_t(y)][std::size_t(x)] = '#';
    }
  return out;
}

class RenderCharTest : public testsupport::ScriptedTest {};

// 6 x 8 pixels scale by K = 2. The first row holds two runs: the first
// covers cell rows 0-1, the second only row 0 (r1 was lowered for it).
const Picture kTwoRuns = {"##..##", "#.....", "#.....", "#.....",
                          "#.....", "#.....", "#.....", "#....."};
// Columns 0-1 become cells 0-3 and columns 4-5 become cells 8-11. Plain doubling would show the
// right-hand run in cell row 1 as well; its absence there is what this picture pins.
const Picture kTwoRunsCells = {
    "####....####", "####........", "##..........", "##..........",
    "##..........", "##..........", "##..........", "##..........",
    "##..........", "##..........", "##..........", "##..........",
    "##..........", "##..........", "##..........", "##.........."};

TEST_F(RenderCharTest, UpscaledRowsFollowTheRunRule) {
  ocrtest::BlankImage(40, 40);
  ocrtest::Draw(kTwoRuns, 10, 10);
  // The box is given as left, top, right, bottom with both ends included, so 10 to 15 is 6 pixels
  // wide and 10 to 17 is 8 high.
  EXPECT_EQ(Cells(ocr::RenderChar({10, 10, 15, 17}, 0)), kTwoRunsCells);
}

TEST_F(RenderCharTest, EveryRotationReadsAlongTheText) {
  for (int rotation : {0, 900, 1800, 2700}) {
    SCOPED_TRACE(rotation);
    ocrtest::BlankImage(40, 40);
    const Picture turned = Turn(kTwoRuns, rotation);
    ocrtest::Draw(turned, 10, 10);
    // The box follows the turned picture, {10, 10, 17, 15} for a quarter turn, while the expected
    // cells stay the same: rendering has to undo the rotation.
    const ocr::CharBox box{10, 10, 10 + int32_t(turned[0].size()) - 1, 10 + int32_t(turned.size()) - 1};
    EXPECT_EQ(Cells(ocr::RenderChar(box, rotation)), kTwoRunsCells);
  }
}

TEST_F(RenderCharTest, DownscaledCharacterKeepsItsAspect) {
  // 24 x 16: K = min(12 / 24, 16 / 16) = 0.5; a full box fills 12 x 8 cells.
  ocrtest::BlankImage(60, 40);
  ocrtest::FillRect(5, 5, 28, 20);
  const Picture cells = Cells(ocr::RenderChar({5, 5, 28, 20}, 0));
  // The 8 filled rows sit at the top and the other 8 stay white, so a short character is neither
  // centred nor stretched.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(cells[std::size_t(r)], std::string(12, r < 8 ? '#' : '.')) << r;
}

// Runs the area stage without any network, by doing the preparation of a recognition run itself.
class TextAreaTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    refine::gRefineState.Enabled = 0;  // these cases pin the classic rules
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    ocr::gOcrStartRecord = 0;
  }
  // Identification, areas and outlines over the whole window.
  void Areas() {
    const auto& w = raster::gWorkWindow;
    // Identification erases the objects it finds. The bits are copied before it and put back after
    // it.
    auto bits = raster::gRasterImage.Bits;
    // Has to be read before the scan, which moves LastCharIndex with each object it adds.
    ocr::gCharTable.FirstNewChar = ocr::gCharTable.LastCharIndex + 1;
    // The scan starts one pixel inside the window on each side: for a 60 x 60 image it covers 1 to
    // 58.
    ocr::IdentifyObjects(w.Left + 1, w.Top + 1, w.Right - 1, w.Bottom - 1, 48, 48);
    raster::gRasterImage.Bits = bits;
    // Gives the new characters their plain order. CharOrder maps a place to a character and
    // Position maps back, so both must be set together before the areas are looked for.
    for (int32_t i = ocr::gCharTable.FirstNewChar; i <= ocr::gCharTable.LastCharIndex; ++i) {
      ocr::CharOrder()[std::size_t(i)] = int16_t(i);
      ocr::Chars()[std::size_t(i)].Position = i;
    }
    ocr::FindTextAreas(ocr::gCharTable.FirstNewChar, ocr::gCharTable.LastCharIndex, true);
  }
  // An area's outline is four records, the first with Link 1 and the others with Link 2, so
  // counting Link 1 counts areas and not lines. Reading past the last record returns false, which
  // ends the loop.
  int32_t LiveOutlines() {
    int32_t n = 0;
    vectors::VectorRecord r;
    for (int32_t i = 0; vectors::ReadRecordAt(i, r); ++i)
      n += (r.Kind == vectors::kTextArea && r.Link == 1) ? 1 : 0;
    return n;
  }
};

TEST_F(TextAreaTest, OutlineIsTheAreaBoxWidenedByOnePixel) {
  ocrtest::BlankImage(60, 60);
  ocrtest::FillRect(10, 10, 19, 29);
  // Four white columns, 20 to 23, separate it from the first rectangle.
  ocrtest::FillRect(24, 12, 33, 29);  // near enough to join the first
  ocrtest::FillRect(10, 50, 12, 52);  // too far below
  Areas();
  EXPECT_EQ(ocr::Chars()[0].AreaId, 1);
  EXPECT_EQ(ocr::Chars()[1].AreaId, 1);
  EXPECT_EQ(ocr::Chars()[2].AreaId, 2);
  // Two areas with four sides each.
  ASSERT_EQ(vectors::gVectorsWorkFile.RecordCount, 8);
  // Each row is X1, Y1, X2, Y2, Link. The two joined boxes span 10 to 33 and 10 to 29; one pixel
  // more on each side gives 9 to 34 and 9 to 30. The sides run top, right, bottom, left, each
  // starting where the one before ended.
  constexpr double kFirst[4][5] = {
      {9, 9, 34, 9, 1}, {34, 9, 34, 30, 2}, {34, 30, 9, 30, 2}, {9, 30, 9, 9, 2}};
  for (int k = 0; k < 4; ++k) {
    vectors::VectorRecord r;
    ASSERT_TRUE(vectors::ReadRecordAt(k, r));
    EXPECT_EQ(r.Kind, 43);
    EXPECT_EQ(r.X1, kFirst[k][0]);
    EXPECT_EQ(r.Y1, kFirst[k][1]);
    EXPECT_EQ(r.X2, kFirst[k][2]);
    EXPECT_EQ(r.Y2, kFirst[k][3]);
    EXPECT_EQ(r.Link, kFirst[k][4]);
  }
}

struct SparseCase {
  const char* why;
  struct Rect {
    int32_t x0, y0, x1, y1;
  } rects[3];
  // How many of the three rectangles are drawn; the unused ones are zero and would otherwise
  // blacken the pixel (0, 0).
  int count;
  bool removed;
};
// The ratio is the outline's area over the summed areas of the character boxes plus one, and an
// area goes at 6 or more. In the fourth case the boxes hold 25 + 25 + 50 = 100 pixels, and 900 /
// 101 is about 8.9.
constexpr SparseCase kSparseCases[] = {
    {"a single 3 x 3 character (outline 5 x 5) stays: 25 / 10 < 6", {{20, 20, 22, 22}}, 1, false},
    {"an outline 3 pixels wide is removed", {{20, 20, 21, 35}}, 1, true},
    {"an outline 3 pixels high is removed", {{20, 20, 35, 21}}, 1, true},
    {"30 x 30 with 100 pixels of boxes is removed: 900 / 101 >= 6",
     {{11, 11, 15, 15}, {20, 20, 24, 24}, {34, 29, 38, 38}}, 3, true},
    {"30 x 30 with 200 pixels of boxes stays: 900 / 201 < 6",
     {{11, 11, 20, 20}, {20, 24, 24, 28}, {34, 29, 38, 38}}, 3, false},
};

TEST_F(TextAreaTest, SparseAreasGoWithTheirCharacters) {
  for (const auto& c : kSparseCases) {
    SCOPED_TRACE(c.why);
    ocr::ResetTextTables();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    ocrtest::BlankImage(60, 60);
    for (int i = 0; i < c.count; ++i) ocrtest::FillRect(c.rects[i].x0, c.rects[i].y0, c.rects[i].x1, c.rects[i].y1);
    Areas();
    // The rectangles must have joined into one area, or the ratio would be taken over something
    // other than the case describes.
    ASSERT_EQ(LiveOutlines(), 1) << "one area";
    ocr::RemoveSparseAreas();
    EXPECT_EQ(LiveOutlines(), c.removed ? 0 : 1);
    // The characters leave the table together with their outline; a kept area loses none.
    EXPECT_EQ(ocr::gCharTable.LastCharIndex, c.removed ? -1 : c.count - 1);
  }
}

TEST_F(TextAreaTest, CompactionKeepsTheOtherAreasCharacters) {
  ocrtest::BlankImage(80, 80);
  ocrtest::FillRect(10, 5, 11, 20);   // thin area, removed
  ocrtest::FillRect(40, 50, 49, 65);  // a solid character, kept
  Areas();
  ocr::RemoveSparseAreas();
  // The survivor was entry 1 and must move down to slot 0. XMin 40 proves that it is the right
  // one, and Position and CharOrder have to be renumbered with it, or they would point past the
  // end of the table.
  ASSERT_EQ(ocr::gCharTable.LastCharIndex, 0);
  EXPECT_EQ(ocr::Chars()[0].Box.XMin, 40);
  EXPECT_EQ(ocr::Chars()[0].Position, 0);
  EXPECT_EQ(ocr::CharOrder()[0], 0);
}

// Uses networks whose answers do not depend on the image, so the results follow from layout,
// rotation and score alone.
class RecogniseTextTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    refine::gRefineState.Enabled = 0;  // these cases pin the classic rules
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
  }
  // The first network answers A with the given score and the second B with 0.01, so A wins. The
  // score must lie strictly between 0 and 1, because the threshold is made from the logarithm of
  // score / (1 - score).
  void Nets(float score) {
    ocr::gNetworks[0] = ocrtest::FixedNet("A", {score});
    ocr::gNetworks[1] = ocrtest::FixedNet("B", {0.01f});
    // Set by hand, since the networks are put in place here without LoadNetworks.
    ocr::gOcrSettings.StandardNetsLoaded = 1;
  }
  // Three characters of w x h in a row.
  void Row(int32_t w, int32_t h) {
    ocrtest::BlankImage(200, 100);
    // The step is the width plus 4. For 8 x 14 the characters cover columns 20-27, 32-39 and 44-51
    // and rows 30-43, near enough to form one area.
    for (int i = 0; i < 3; ++i) ocrtest::FillRect(20 + i * (w + 4), 30, 20 + i * (w + 4) + w - 1, 30 + h - 1);
  }
};

struct RotationCase {
  const char* why;
  int32_t setting, w, h;
  float score;
  int32_t rotation;
};
constexpr RotationCase kRotationCases[] = {
    {"setting 0", 0, 8, 14, 0.9f, 0},
    {"setting 90 reads 2700", 90, 8, 14, 0.9f, 2700},
    {"setting 180", 180, 8, 14, 0.9f, 1800},
    {"setting 270 reads 900", 270, 8, 14, 0.9f, 900},
    {"auto: tall characters read level", -1, 8, 14, 0.9f, 0},
    {"auto: wide characters read upwards when confident", -1, 14, 8, 0.9f, 900},
    {"auto: wide characters read again downwards when weak", -1, 14, 8, 0.7f, 2700},
};

TEST_F(RecogniseTextTest, RotationPerArea) {
  for (const auto& c : kRotationCases) {
    SCOPED_TRACE(c.why);
    ocr::ResetTextTables();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    ocr::gOcrSettings.OcrRotation = c.setting;
    Nets(c.score);
    Row(c.w, c.h);
    // Recognition scans the raster and so erases objects on the way; the comparison after the run
    // shows that they were put back.
    const auto before = raster::gRasterImage.Bits;
    EXPECT_EQ(ocr::RecogniseText(), 0);
    EXPECT_EQ(raster::gRasterImage.Bits, before) << "the raster is left as it was";
    ASSERT_EQ(ocr::gCharTable.LastCharIndex, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ocr::Chars()[std::size_t(i)].Rotation, c.rotation);
    EXPECT_EQ(ocr::Chars()[0].Code, 'A');
  }
}

// A blank page must add no character, no outline record and no string, and still return 0.
TEST_F(RecogniseTextTest, NoCandidatesWritesNothing) {
  Nets(0.9f);
  ocrtest::BlankImage(50, 50);
  EXPECT_EQ(ocr::RecogniseText(), 0);
  EXPECT_EQ(ocr::gCharTable.LastCharIndex, -1);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 0);
  EXPECT_EQ(ocr::gStringTable.LastStringIndex, -1);
}

TEST_F(RecogniseTextTest, RunMakesAStringWithHeightAngleAndOrigin) {
  Nets(0.9f);
  Row(8, 14);
  EXPECT_EQ(ocr::RecogniseText(), 0);
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 0);
  const auto& s = ocr::Strings()[0];
  std::string text;
  // The string entry holds an offset and a length; the characters themselves are fetched from the
  // temporary text.
  ASSERT_TRUE(ocr::ReadTempText(s.TextOffset, s.TextLength, text));
  EXPECT_EQ(text, "AAA");
  EXPECT_EQ(s.Angle, 0);
  EXPECT_EQ(s.OriginX, 20);
  // Row draws 14 pixels down from y = 30, so the bottom is 43 and the origin 49. The same 6 goes
  // into the string height, 22 in all.
  EXPECT_EQ(s.OriginY, 43 + 6) << "no descender: the baseline lies 6 below the bottom";
  EXPECT_EQ(s.StringHeight, 14 + 6 + 2);
}

class OcrSettingsDialogTest : public testsupport::ScriptedTest {};

struct SizeTextCase {
  const char* why;
  const char* text;
  int32_t size;
};
// Text that yields no positive number falls back to 48. A minus sign makes the whole entry
// invalid: -20 becomes neither 20 nor a negative limit.
constexpr SizeTextCase kSizeTexts[] = {
    {"a number", "30", 30},
    {"0 gives 48", "0", 48},
    {"not a number gives 48", "abc", 48},
    {"empty gives 48", "", 48},
    {"a minus sign is no digit", "-20", 48},
};

TEST_F(OcrSettingsDialogTest, SizeBoxSetsAllThreeLimits) {
  for (const auto& c : kSizeTexts) {
    SCOPED_TRACE(c.why);
    auto d = ocr::OpenOcrSettingsDialog();
    ocr::OcrSettingsFieldChanged(d, ocr::kSizeBox, c.text);
    EXPECT_EQ(ocr::gOcrSettings.CharSizeMax, c.size);
    EXPECT_EQ(ocr::gOcrSettings.MaxCharWidth, c.size);
    EXPECT_EQ(ocr::gOcrSettings.MaxCharHeight, c.size);
  }
}

// Edits reach the global settings at once, and the dialog keeps the values it was opened with.
// Cancel therefore has to write them back, including the two limits that were changed through the
// size box.
TEST_F(OcrSettingsDialogTest, MinimumIsHeldAndCancelPutsEverythingBack) {
  auto& s = ocr::gOcrSettings;
  auto d = ocr::OpenOcrSettingsDialog();
  EXPECT_EQ(d.SizeText, "48");
  EXPECT_EQ(d.MinimumText, "10");
  ocr::OcrSettingsFieldChanged(d, ocr::kMinimumBox, "150");
  // The minimum is held within 0 to 100: 150 becomes 100 and -5 becomes 0.
  EXPECT_EQ(s.RecognitionMin, 100);
  ocr::OcrSettingsFieldChanged(d, ocr::kMinimumBox, "-5");
  EXPECT_EQ(s.RecognitionMin, 0);
  ocr::OcrSettingsFieldChanged(d, ocr::kSizeBox, "20");
  ocr::OcrSettingsButton(d, ocr::kUserButton, true);
  EXPECT_EQ(s.UserCharSet, 1);
  // The two character sets exclude each other, so ticking one clears the other.
  EXPECT_EQ(s.StandardCharSet, 0);
  EXPECT_FALSE(ocr::OcrSettingsButtonTicked(ocr::kStandardButton));
  ocr::OcrSettingsButton(d, ocr::kRotateAutoButton, true);
  EXPECT_EQ(s.OcrRotation, -1);
  ocr::OcrSettingsButton(d, ocr::kCharsButton, true);
  EXPECT_TRUE(ocr::OcrSettingsDisplayModeChanged(d));
  ocr::OcrSettingsCancel(d);
  EXPECT_EQ(s.RecognitionMin, 10);
  EXPECT_EQ(s.CharSizeMax, 48);
  EXPECT_EQ(s.MaxCharWidth, 48);
  EXPECT_EQ(s.StandardCharSet, 1);
  EXPECT_EQ(s.UserCharSet, 0);
  EXPECT_EQ(s.OcrRotation, 0);
  // The display mode is compared with the one at opening, so it counts as unchanged again after
  // Cancel.
  EXPECT_FALSE(ocr::OcrSettingsDisplayModeChanged(d));
}

TEST_F(OcrSettingsDialogTest, FunctionKeysSetTheRotation) {
  constexpr int32_t kAngles[] = {0, 90, 180, 270};
  for (int i = 0; i < 4; ++i) {
    // The four commands have consecutive numbers, so the offset from the first one selects the
    // angle: offset 2 gives 180.
    ocr::RotationCommand(ocr::kRotationCommandFirst + i);
    EXPECT_EQ(ocr::gOcrSettings.OcrRotation, kAngles[i]);
  }
}

}  // namespace

namespace {

// Block capitals of a 5 x 7 grid, drawn with square cells of `cell` pixels.
const std::map<char, std::vector<std::string>> kBlockFont = {
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
};

// Letters are 5 cells wide and start 7 cells apart, which leaves a gap of 2 cells. With cells of 5
// pixels, LEFT drawn from x = 20 starts its letters at 20, 55, 90 and 125. A character that the
// font lacks makes at() throw.
void DrawBlockText(const std::string& text, int32_t x, int32_t y, int32_t cell) {
  for (char ch : text) {
    const auto& rows = kBlockFont.at(ch);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (rows[std::size_t(r)][std::size_t(c)] == '#')
          ocrtest::FillRect(x + c * cell, y + r * cell, x + c * cell + cell - 1, y + r * cell + cell - 1);
    x += 7 * cell;
  }
}

class ShippedNetworksTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    refine::gRefineState.Enabled = 0;  // these cases pin the classic rules
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    // Both checks are fatal, so a failed load ends the test before its reading is judged.
    ASSERT_EQ(ocr::LoadNetworks(), 0);
    ASSERT_EQ(ocr::gOcrSettings.StandardNetsLoaded, 1);
  }
  // Returns an empty text when no string was made, so the caller's comparison fails with a
  // readable message.
  std::string FirstString() {
    if (ocr::gStringTable.LastStringIndex < 0) return "";
    const auto& s = ocr::Strings()[0];
    std::string t;
    EXPECT_TRUE(ocr::ReadTempText(s.TextOffset, s.TextLength, t));
    return t;
  }
};

// The shipped networks read plain lettering after the run's thinning, in
// every rotation.
TEST_F(ShippedNetworksTest, ReadBlockLettersInEveryRotation) {
  constexpr struct {
    int32_t setting, angle;
  } kTurns[] = {{0, 0}, {90, 2700}, {180, 1800}, {270, 900}};
  for (const auto& t : kTurns) {
    SCOPED_TRACE(t.angle);
    ocr::ResetTextTables();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    // Drawn upright, then turned as text of that angle stands.
    ocrtest::BlankImage(240, 240);
    DrawBlockText("LEFT", 20, 20, 5);
    auto upright = raster::gRasterImage.Bits;
    if (t.angle != 0) {
      // A set bit is white, so 0xFF starts a white page and each black pixel clears one bit. The
      // turned page is a buffer of its own, because turning in place would overwrite pixels that
      // are still to be read.
      std::vector<uint8_t> turned(upright.size(), 0xFF);
      auto& img = raster::gRasterImage;
      for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 240; ++x) {
          if (!raster::PixelIsBlack(img, x, y)) continue;
          int32_t tx = x, ty = y;
          // The image is square, so a turned pixel stays inside it and the stride still fits. For
          // 900 the corner (20, 20) goes to (20, 219), which puts the start of the word at the
          // bottom.
          if (t.angle == 900) tx = y, ty = 239 - x;
          if (t.angle == 1800) tx = 239 - x, ty = 239 - y;
          if (t.angle == 2700) tx = 239 - y, ty = x;
          // The leftmost pixel of a byte is its highest bit: x = 10 is byte 1 with mask 0x20.
          turned[std::size_t(ty) * std::size_t(img.Stride) + std::size_t(tx / 8)] &= uint8_t(~(0x80u >> (tx % 8)));
        }
      img.Bits = turned;
    }
    (void)raster::ThinImage(5, raster::kThinThenInterior, 0);
    ocr::gOcrSettings.OcrRotation = t.setting;
    EXPECT_EQ(ocr::RecogniseText(), 0);
    EXPECT_EQ(FirstString(), "LEFT");
    EXPECT_EQ(ocr::Strings()[0].Angle, t.angle);
  }
}

}  // namespace

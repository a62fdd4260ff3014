/*
 * Tests the refined text reading at two levels. Tables of cases pin the small decisions one by
 * one: spaces from gaps, look-alike characters, symbols, signs told by their shape, the merging of
 * two readings, and junk. When the glyph support is built in, whole labels are also drawn from a
 * font, turned, prepared and recognised, with each engine in turn. Those tests share one route
 * through the global raster, its buffers and the string table, and that route depends on the order
 * of its steps.
 */
#include "ocr/refined_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ocr/engine.h"
#include "ocr/line_separation.h"
#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/recognition.h"
#include "ocr/symbols.h"
#include "ocr/text_tables.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/text_masking.h"
#include "vectors/vectors_file.h"

#ifdef DRAWMILL_TEST_GLYPHS
#include "glyphs.h"
#include "ocr_pipeline.h"
#endif

namespace {

class RefinedTextTest : public testsupport::ScriptedTest {};

// SplitGaps returns one code per gap: 0 for none, 1 for a space, 2 for the start of a new string
// and 3 for a space that holds whatever the other reading says.
TEST_F(RefinedTextTest, WordGapsGiveOneSpaceAndFarGapsANewString) {
  struct Case {
    const char* why;
    std::vector<int32_t> gaps;
    int32_t height;
    std::vector<int32_t> want;
  };
  // A gap is judged against both the line height and the other gaps. At height 30 half the height
  // is 15, so a gap of 14 among nines and tens stays a letter gap while 15 beside 16 and 3 is a
  // space. A single gap has only the height to go by: 12 at height 20 is a space and 4 is not.
  const Case cases[] = {
      {"letter gaps only: no space", {3, 4, 2, 5, 3}, 30, {0, 0, 0, 0, 0}},
      {"one word gap among letter gaps", {3, 4, 16, 3, 4}, 30, {0, 0, 1, 0, 0}},
      {"mostly word gaps (2 x 45): the lower quartile is the letter gap",
       {15, 16, 3}, 30, {1, 1, 0}},
      {"a gap of several heights parts two labels", {3, 100, 4}, 30, {0, 2, 0}},
      {"a gap of most of a height is a space whatever Tesseract reads", {3, 26, 4}, 30, {0, 3, 0}},
      {"gaps under half the height are letter gaps", {9, 10, 9, 14}, 30, {0, 0, 0, 0}},
      {"one gap, narrow", {4}, 20, {0}},
      {"one gap, a word space: a line of word gaps still has spaces", {12}, 20, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::SplitGaps(c.gaps, c.height), c.want);
  }
}

TEST_F(RefinedTextTest, ZeroAndOFollowTheirNeighbours) {
  struct Case {
    const char* why;
    const char* in;
    const char* want;
  };
  // The same character may go either way, depending on what stands beside it: RO.5 becomes R0.5
  // because of the point, and N0 becomes NO because of the letter. X changes only between numbers,
  // or between a number and a diameter sign, so both sides are needed: SECTION X 2 keeps its
  // capital.
  const Case cases[] = {
      {"0 after a capital before a digit stays a digit", "R0.5", "R0.5"},
      {"O read for a zero in a number", "RO.5", "R0.5"},
      {"0 after digits before a capital", "100N", "100N"},
      {"O between digits", "1O0", "100"},
      {"zero among letters is O", "DWG N0 4471", "DWG NO 4471"},
      {"O in a word stays", "SECTION", "SECTION"},
      {"a lone O stays", "O", "O"},
      {"zero before a decimal point", "O.02", "0.02"},
      {"Q read for a zero in a number", "RQ.5", "R0.5"},
      {"Q in a word stays", "QUOTE", "QUOTE"},
      {"S after a decimal point is 5", "10.S", "10.5"},
      {"I between digits is 1", "1I5", "115"},
      {"S and B beside letters stay", "A3 BS 6 HOLES", "A3 BS 6 HOLES"},
      {"a capital X between numbers is the multiplication x", "2 X 45", "2 x 45"},
      {"X between a count and a diameter sign", "2X\u2300" "8", "2x\u2300" "8"},
      {"X after a word stays", "VIEW X", "VIEW X"},
      {"X before a number but after a word stays", "SECTION X 2", "SECTION X 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::ZeroAndOInText(c.in), c.want);
  }
}

TEST_F(RefinedTextTest, SymbolsBecomeDxfControlCodes) {
  struct Case {
    const char* why;
    std::string in, dxf;
  };
  // In DXF text, %%c, %%d and %%p stand for diameter, degree and plus-minus. A real percent sign
  // is written %%%, so the two in 50%%c come out as six, and the c after them stays a letter.
  const Case cases[] = {
      {"diameter", "\u2300" "8 H7", "%%c8 H7"},
      {"the letter O with stroke read for a diameter", "\u00d8" "20", "%%c20"},
      {"degree and plus-minus", "45\u00b0 \u00b1" "0.1", "45%%d %%p0.1"},
      {"a literal double percent cannot start a code", "50%%c", "50%%%%%%c"},
      {"plain text unchanged", "M8 x 1.25", "M8 x 1.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::DxfSymbols(c.in), c.dxf);
  }
  // Normalising stops one step earlier: both cases of the stroked O become the one diameter sign,
  // with no control code yet.
  EXPECT_EQ(ocr::NormaliseSymbols("\u00d8" "5 \u00f8" "6"), "\u2300" "5 \u2300" "6");
}

// A shape from a picture ('#' ink); pictures drawn as a thinned run
// leaves them, one pixel strokes.
ocr::Shape ShapeFrom(const std::vector<std::string>& rows) {
  ocr::Shape s;
  s.Height = int32_t(rows.size());
  // Ink is stored row after row, so every row must be as long as the first, or later pixels would
  // shift sideways.
  s.Width = int32_t(rows[0].size());
  for (const auto& r : rows)
    for (char c : r) s.Ink.push_back(c == '#' ? 1 : 0);
  return s;
}

// A ring of radius r in a square of side 2r + 1, with a rising stroke
// from corner to corner (`slash`), a falling one too (`cross`), or a
// horizontal bar across its middle.
std::vector<std::string> Ring(int r, bool slash, bool cross, bool bar) {
  // The side is odd, so there is a true middle pixel at r: radius 10 gives a square of 21.
  const int n = 2 * r + 1;
  std::vector<std::string> rows(std::size_t(n), std::string(std::size_t(n), '.'));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x - r, y - r);
      // The circle runs one pixel inside the square. For r = 10 it takes the pixels between 8.25
      // and 9.75 from the centre, so a diagonal stroke sticks out beyond it at the corners, as in
      // a real diameter sign.
      if (std::abs(d - (r - 1)) < 0.75) rows[std::size_t(y)][std::size_t(x)] = '#';
      // y counts downwards, so the rising stroke is the diagonal where x = n - 1 - y; the falling
      // one has x = y.
      if (slash && std::abs((n - 1 - y) - x) <= 0) rows[std::size_t(y)][std::size_t(x)] = '#';
      if (cross && y == x) rows[std::size_t(y)][std::size_t(x)] = '#';
      if (bar && y == r) rows[std::size_t(y)][std::size_t(x)] = '#';
    }
  return rows;
}

TEST_F(RefinedTextTest, DiameterSignByShape) {
  struct Case {
    const char* why;
    std::vector<std::string> rows;
    bool diameter;
  };
  // Needed together are a ring, one rising stroke and enough size: a side of 15 passes and a side
  // of 11 does not. The last two pictures also have enclosed white and a rising stroke, yet are no
  // ring cut in two, so testing for those features alone would accept an 8 or a 4.
  const Case cases[] = {
      {"a ring crossed by a rising stroke", Ring(10, true, false, false), true},
      {"a small one", Ring(7, true, false, false), true},
      {"too small to tell from an O", Ring(5, true, false, false), false},
      {"a ring alone (O, 0)", Ring(10, false, false, false), false},
      {"a ring with both diagonals (X in O)", Ring(10, true, true, false), false},
      {"a ring with a bar (theta)", Ring(10, false, false, true), false},
      {"an 8 whose waist rises: two bowls one above the other",
       {"....######....", "...#......#...", "..#........#..", "..#........#..", "..#.......#...",
        "...#.....#....", "....#...#.....", "....#..#......", "....#.#.......", "...#.#........",
        "..#...##......", ".#.......#....", "#..........#..", "#...........#.", ".#.........#..",
        "..#########..."},
       false},
      {"a 4: a closed triangle and a rising stroke",
       {"........#.", ".......##.", "......#.#.", ".....#..#.", "....#...#.", "...#....#.",
        "..#.....#.", ".#......#.", "##########", "........#.", "........#.", "........#."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::LooksLikeDiameter(ShapeFrom(c.rows)), c.diameter);
  }
}

TEST_F(RefinedTextTest, DegreeSignIsASmallRingAtTheTop) {
  // The arguments after the shape are its box, the top of the capitals and the cap height. The
  // ring's 9 rows are under a third of 30 but three quarters of 12, which is why the same box
  // fails on the lower line. Rows 121 to 129 end on the last row of capitals that start at 100.
  const ocr::Shape ring = ShapeFrom(Ring(4, false, false, false));  // 9 x 9
  // A line of cap height 30 whose caps start at y = 100.
  EXPECT_TRUE(ocr::LooksLikeDegree(ring, {200, 100, 208, 108}, 100, 30));
  EXPECT_FALSE(ocr::LooksLikeDegree(ring, {200, 121, 208, 129}, 100, 30)) << "at the baseline: o";
  EXPECT_FALSE(ocr::LooksLikeDegree(ring, {200, 100, 208, 108}, 100, 12)) << "as tall as the line";
  // Small and at the top like a degree sign, but it encloses no white pixel.
  const ocr::Shape dot = ShapeFrom({"###", "###", "###"});
  EXPECT_FALSE(ocr::LooksLikeDegree(dot, {200, 100, 202, 102}, 100, 30)) << "no hole: a mark";
}

TEST_F(RefinedTextTest, TesseractReadingKeepsOnlyTheSpacesBothReadingsSee) {
  struct Case {
    const char* why;
    const char* reading;
    const char* nets;
    const char* want;
  };
  // The characters come from the first reading, and a space in it survives only where the networks
  // have one too. Two spaces from the networks force one even if the first reading has none.
  const Case cases[] = {
      {"a space inside a word the networks put after a narrow letter", "DETAIL B", "DETAI L B",
       "DETAIL B"},
      {"a space only Tesseract sees", "2x 45", "2x45", "2x45"},
      {"a wide gap the networks mark with two spaces stands", "SCALE1:2", "SCALE  1:2", "SCALE 1:2"},
      {"the networks' characters never replace the reading's", "DETAIL B", "DETAlL B",
       "DETAIL B"},
      {"different character counts, no symbol: the reading as it is", "M8 x 1.25", "M8x1.2",
       "M8 x 1.25"},
      {"a multi-byte symbol counts as one character", "\u2300 20", "a 20", "\u2300 20"},
      {"the networks' symbols replace Tesseract's letters", "2xa8,80", "2x\u2300" "8,80",
       "2x\u2300" "8,80"},
      {"counts differ: a symbol replaces the character it lines up with", "2x28,80 H8",
       "?\u2300" "8,m H8", "2x\u2300" "8,80 H8"},
      {"the networks' colon where Tesseract read one dot", "SCALE 1.2", "SCALE 1:2",
       "SCALE 1:2"},
      {"Tesseract's colon stands", "SCALE 1:2", "SCALE 1;2", "SCALE 1:2"},
      {"degree and plus-minus too", "45o +0.1", "45\u00b0 \u00b1" "0.1", "45\u00b0 \u00b1" "0.1"},
      {"the networks' digit where Tesseract read a look-alike after a letter", "AS", "A3", "A3"},
      {"the networks' digits beside a decimal point", "RO.S", "R0.5", "R0.5"},
      {"the networks' digit inside a number", "M1O 44S1", "M10 4451", "M10 4451"},
      {"a look-alike digit inside a word does not replace Tesseract's letter", "SECTION",
       "5ECT1ON", "SECTION"},
      {"nor at the end of a longer word", "6 HOLES", "6 HOLE5", "6 HOLES"},
      {"a digit that does not look like the letter is no evidence", "AK", "A3", "AK"},
  };
  // Symbols and digits are the exceptions to that. In 2x28,80 H8 against ?⌀8,m H8 the counts
  // differ, 9 characters to 7 without spaces, so the sign is placed by its neighbours: it precedes
  // the 8 and therefore replaces the 2. A digit wins only if it resembles the letter read and its
  // surroundings support a number: AS becomes A3, AK stays, and SECTION keeps its letters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::RespaceReading(c.reading, c.nets), c.want);
  }
}

// A probe holds the text, a score up to 100, the number of letters and digits, and the number of
// characters without spaces; SECTION A-A has 9 and 10.
TEST_F(RefinedTextTest, LineWorkIsJunkAndLabelsAreNot) {
  struct Case {
    const char* why;
    ocr::JunkProbe probe;
    bool junk;
  };
  // Neither the score nor the text decides alone. A plus is junk at 55 and kept at 92. L----4--
  // scores 70, but just 2 of its 8 characters are letters or digits, so it goes.
  const Case cases[] = {
      {"nothing counted", {"", 0, 0, 0}, true},
      {"only unread characters", {"??", 5, 0, 2}, true},
      {"a weak mark from a centre line", {")", 40, 0, 1}, true},
      {"a crosshair read as a plus, weakly", {"+", 55, 0, 1}, true},
      {"a weak single letter", {"m", 45, 1, 1}, true},
      {"mostly unread", {"?a?", 50, 1, 3}, true},
      {"a dash-dot centre line read as dashes", {"L----4--", 70, 2, 8}, true},
      {"a confident digit", {"3", 95, 1, 1}, false},
      {"a label", {"SECTION A-A", 85, 9, 10}, false},
      {"a confident sign", {"+", 92, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ocr::IsJunk(c.probe), c.junk);
  }
}

#ifdef DRAWMILL_TEST_GLYPHS

// Labels drawn with an ISO 3098 lettering font, read as a conversion run
// of the mechanical preset reads them, with the rotation left to the
// recognition.
class RefinedLabelTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    settings::gDataFolder = DRAWMILL_DATA;
    settings::gVectorSettings.RasterLineWidth = 10;
    ASSERT_EQ(ocr::LoadNetworks(), 0);
    // The font comes from a fixed system path. If it cannot be loaded, the fatal check below stops
    // the test before anything is drawn.
    font_ = glyphs::LoadFont("/usr/share/fonts/truetype/osifont/osifont.ttf");
    ASSERT_TRUE(font_.Valid);
  }

  // The label drawn at cap height 32 with stroke 3, a leader line touching
  // it when `leaderAt` is 'F' (first character) or 'L' (last), turned by
  // `degrees`; returns the strings found, joined by " | ".
  std::string Read(const std::string& text, int degrees, char leaderAt) {
    // A label split in two comes back with " | " in it. Comparing the result with the bare text
    // thus also checks that exactly one string was found.
    glyphs::Style st;
    st.CapHeight = 32;
    st.Stroke = 3;
    int32_t baseline = 0;
    glyphs::Bitmap b = glyphs::Draw(font_, text, st, 80, &baseline);
    // The bounds start crossed over, so the first ink pixel sets both. They are measured before
    // any line is added, because a leader or a frame would widen them.
    int32_t x0 = b.Width, x1 = -1;
    for (int32_t y = 0; y < b.Height; ++y)
      for (int32_t x = 0; x < b.Width; ++x)
        if (b.At(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x);
    if (leaderAt == 'B' || leaderAt == 'U') {
      // A frame whose left edge touches the first character ('B'), or an
      // underline the text sits on ('U'); 3 pixels wide.
      int32_t y0 = b.Height, y1 = -1;
      for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x)
          if (b.At(x, y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
      auto rect = [&](int32_t l, int32_t t, int32_t r, int32_t btm) {
        for (int32_t y = t; y <= btm; ++y)
          for (int32_t x = l; x <= r; ++x) b.Set(x, y);
      };
      if (leaderAt == 'B') {
        // The left edge covers columns x0 - 1 to x0 + 1 and so overlaps the first two ink columns.
        // The other three sides keep clear of the text, which leaves the first character as the
        // only one touched.
        rect(x0 - 1, y0 - 12, x0 + 1, y1 + 12);
        rect(x0 - 1, y0 - 12, x1 + 14, y0 - 10);
        rect(x0 - 1, y1 + 10, x1 + 14, y1 + 12);
        rect(x1 + 12, y0 - 12, x1 + 14, y1 + 12);
      } else {
        // Starts on y1, the lowest row of ink, so the bottoms of the letters merge with the line.
        // It runs 30 pixels past the text at both ends.
        rect(x0 - 30, y1, x1 + 30, y1 + 2);
      }
    } else if (leaderAt != 0) {
      // A leader from the character's lower part out and down, 3 pixels wide.
      const double sx = leaderAt == 'F' ? x0 + 2 : x1 - 2, sy = baseline - 8;
      const double ex = leaderAt == 'F' ? 2 : b.Width - 3, ey = b.Height - 3;
      // Drawn with a round pen: every pixel within 1.5 of the segment.
      const double vx = ex - sx, vy = ey - sy, len2 = vx * vx + vy * vy;
      for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x) {
          // t is the nearest point on the segment as a fraction of its length; holding it within 0
          // to 1 gives the round ends. The 0.5 measures from pixel centres, and 2.25 below is 1.5
          // squared.
          const double t = std::clamp(((x + 0.5 - sx) * vx + (y + 0.5 - sy) * vy) / len2, 0.0, 1.0);
          const double dx = sx + t * vx - x - 0.5, dy = sy + t * vy - y - 0.5;
          if (dx * dx + dy * dy <= 2.25) b.Set(x, y);
        }
    }
    // Read is called repeatedly within one test, so the strings and records of the previous label
    // must go first.
    ocr::ResetTextTables();
    (void)vectors::Reset();
    ocr::gOcrSettings.OcrRotation = ocr::kAutoRotation;
    pipeline::LoadRaster(glyphs::Turn(b, degrees));
    // The order matters: UndoCopy must hold the raster as loaded and PreparedCopy the raster after
    // Prepare. Taken at the same point, the two would be identical and the run would lose one of
    // its two views of the label.
    raster::gRasterBuffers.UndoCopy = raster::gRasterImage.Bits;
    pipeline::Prepare(settings::gVectorSettings.RasterLineWidth);
    raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
    EXPECT_EQ(ocr::RecogniseText(), 0);
    std::string out;
    for (int32_t i = 0; i <= ocr::gStringTable.LastStringIndex; ++i) {
      const auto& e = ocr::Strings()[std::size_t(i)];
      std::string t;
      // Entries without text are passed over, so they add no separator to the result.
      if (e.TextLength > 0 && ocr::ReadTempText(e.TextOffset, e.TextLength, t))
        out += (out.empty() ? "" : " | ") + t;
    }
    return out;
  }

  glyphs::Font font_;
};

struct LabelCase {
  const char* why;
  const char* text;
  int degrees;
  // 0 for the bare label, F or L for a leader at the first or last character, B for a frame, U for
  // an underline.
  char leaderAt;
  bool tesseractOnly;  // read by the Tesseract engine only
};
constexpr LabelCase kLabels[] = {
    {"upright, two words", "DETAIL B", 0, 0, false},
    {"reading upwards", "SECTION A-A", 90, 0, false},
    {"upside down", "DWG NO 4471", 180, 0, false},
    {"reading downwards, three words", "PART NO 123", 270, 0, false},
    {"digits beside capitals", "R0.5", 0, 0, false},
    {"a short label upside down", "A3", 180, 0, false},
    {"the multiplication x between numbers", "2 x 45", 90, 0, false},
    {"a leader touching the last character", "SCALE 1:2", 0, 'L', false},
    {"a leader touching the first character", "M10", 0, 'F', false},
    {"a leader on turned text", "VIEW X", 90, 'L', false},
    {"a frame touching the first character (the networks misread the 4 it cuts)", "45", 0, 'B',
     true},
};
// Not read yet: the degree sign (the networks have no class for it, and
// Tesseract reads this font's ring as a letter); text sitting on an
// underline loses the bottom bars that merge with the line (E reads F).
constexpr LabelCase kNotYetRead[] = {
    {"the degree sign", "45\u00b0", 0, 0, true},
    {"an underline the text sits on", "NOTE 1", 0, 'U', false},
    {"an underline on turned text", "DETAIL B", 270, 'U', false},
};

void ReadAll(const LabelCase* cases, std::size_t n, bool tesseract,
             const std::function<std::string(const LabelCase&)>& read) {
  for (std::size_t i = 0; i < n; ++i) {
    const LabelCase& c = cases[i];
    // Such a case is skipped, not failed, when the networks do the reading.
    if (c.tesseractOnly && !tesseract) continue;
    SCOPED_TRACE(c.why);
    // A non-fatal check, so one misread label does not hide the results of those after it.
    EXPECT_EQ(read(c), c.text);
  }
}

TEST_F(RefinedLabelTest, EachLabelIsOneExactStringWithTesseract) {
  ocr::gOcrEngine.Engine = ocr::kEngineTesseract;
  // Must come before the first read: without Tesseract the run falls back to the networks, and
  // this test would then judge the wrong engine.
  if (!ocr::TesseractReady()) GTEST_SKIP() << "no Tesseract in this build";
  ReadAll(kLabels, std::size(kLabels), true,
          [&](const LabelCase& c) { return Read(c.text, c.degrees, c.leaderAt); });
}

TEST_F(RefinedLabelTest, EachLabelIsOneExactStringWithTheNetworks) {
  ocr::gOcrEngine.Engine = ocr::kEngineNets;
  // Passing false leaves out the framed 45, which the networks misread.
  ReadAll(kLabels, std::size(kLabels), false,
          [&](const LabelCase& c) { return Read(c.text, c.degrees, c.leaderAt); });
}

// GoogleTest skips a test with this prefix unless disabled tests are asked for, but it is still
// compiled, so the known gaps keep up with the interface.
TEST_F(RefinedLabelTest, DISABLED_LabelsNotReadYet) {
  ocr::gOcrEngine.Engine = ocr::kEngineTesseract;
  ReadAll(kNotYetRead, std::size(kNotYetRead), ocr::TesseractReady(),
          [&](const LabelCase& c) { return Read(c.text, c.degrees, c.leaderAt); });
}

TEST_F(RefinedLabelTest, MaskingTakesTheLettersAndLeavesTheLeaderWhole) {
  ocr::gOcrEngine.Engine = ocr::kEngineNets;
  for (char at : {'F', 'L'}) {
    SCOPED_TRACE(at == 'F' ? "leader at the first character" : "leader at the last character");
    // Also sets the scene: Read leaves behind the prepared raster, the strings and the parted copy
    // that the rest of the loop works on.
    ASSERT_EQ(Read("M10", 0, at), "M10");
    // The skeleton of the leader: on the prepared raster, parted off the copy
    // the characters were found on.
    const auto& img = raster::gRasterImage;
    const auto& parted = ocr::PartedCopy();
    // Both buffers are addressed with the same stride below, so their sizes have to agree.
    ASSERT_EQ(parted.size(), img.Bits.size());
    auto black = [&](const std::vector<uint8_t>& bits, int32_t x, int32_t y) {
      // A cleared bit is black, and the highest bit of a byte is its leftmost pixel.
      return (bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &
              (0x80u >> (x % 8))) == 0;
    };
    std::vector<std::pair<int32_t, int32_t>> leader;
    int32_t letterPixels = 0;
    for (int32_t y = 0; y < img.Height; ++y)
      for (int32_t x = 0; x < img.Width; ++x) {
        // The parted copy lacks the leader, so ink found in the raster but not there belongs to
        // the leader, and ink in the copy belongs to a letter. The leader's pixels are listed now,
        // because masking rewrites the raster.
        if (black(img.Bits, x, y) && !black(parted, x, y)) leader.emplace_back(x, y);
        if (black(parted, x, y)) ++letterPixels;
      }
    // Without these two checks an empty leader or missing letters would satisfy the comparisons at
    // the end without proving anything.
    ASSERT_GT(leader.size(), 60u);
    ASSERT_GT(letterPixels, 0);
    vectorise::MaskOcrText();
    int32_t kept = 0, lettersLeft = 0;
    // img refers to the live raster, so black now sees the masked bits, while the list still holds
    // the positions from before.
    for (const auto& [x, y] : leader) kept += black(img.Bits, x, y) ? 1 : 0;
    for (int32_t y = 0; y < img.Height; ++y)
      for (int32_t x = 0; x < img.Width; ++x)
        if (black(img.Bits, x, y) && black(parted, x, y)) ++lettersLeft;
    EXPECT_EQ(kept, int32_t(leader.size())) << "every pixel of the leader is traced";
    EXPECT_EQ(lettersLeft, 0) << "no pixel of a letter is left to be traced";
    // Swapping with an empty vector also releases the memory, which clear() need not do, and the
    // next pass starts with no parted copy.
    std::vector<uint8_t>().swap(ocr::PartedCopy());
  }
}

TEST_F(RefinedLabelTest, MissingLanguageFileFallsBackToTheNetworksWithOneMessage) {
  ocr::gOcrEngine.Engine = ocr::kEngineTesseract;
  // Points at a folder without language data, so the engine fails to start even in a build that
  // has Tesseract.
  ocr::gOcrEngine.TessDataFolder = testsupport::ScratchDir() + "/no-tessdata";
  EXPECT_EQ(Read("DETAIL B", 0, 0), "DETAIL B");
  // The second read makes the same fallback but must stay silent, which is why exactly one message
  // is expected for two labels.
  EXPECT_EQ(Read("M10", 0, 0), "M10");
  const std::vector<std::string> m = testsupport::Messages();
  ASSERT_EQ(m.size(), 1u);
#ifdef DRAWMILL_HAVE_TESSERACT
  EXPECT_EQ(m[0],
            "OCR Engine|Tesseract cannot load its English language file (eng.traineddata); the "
            "text is read by the networks.");
#else
  EXPECT_EQ(m[0], "OCR Engine|This build has no Tesseract; the text is read by the networks.");
#endif
}

#endif  // DRAWMILL_TEST_GLYPHS

}  // namespace

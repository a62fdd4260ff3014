// Thinning, ortho thinning, outline and the Edit Raster commands.
#include "raster/thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectorise/sheet.h"

namespace {

using raster::ThinImage;
using Rows = std::vector<std::string>;

// Draws small pictures through the sheet helpers, runs one raster operation on the engine's global
// image and window, and reads back the pixels, the prepared copy or the recorded status lines.
// Thinning is also held against Model, a slow version of the same rules that works on rows of text
// with its own deletion table, so both have to reach the same pixels and the same return value.
// Ortho thinning and outlining are compared with pictures drawn or computed in the tests. Image,
// window, settings and progress hook are global and outlive a test, so the fixture resets the
// thinning state first and removes the hook last.
class Thinning : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    raster::ResetThinning();
  }
  void TearDown() override {
    // A hook left in place would go on pressing Escape in whichever test runs next.
    platform::script::SetProgressHook(nullptr);
    ScriptedTest::TearDown();
  }
};

// The transcript is not cleared between calls here, so lines from earlier calls in the same test
// are included.
std::vector<std::string> StatusTexts() {
  std::vector<std::string> out;
  for (const auto& e : platform::script::EventsOf(platform::script::EventKind::Status))
    out.push_back(e.text);
  return out;
}
// The whole text has to match, padding and trailing blanks included: pass 1 of 4 reads "Image Pass
// 1 of  4 ..  " because both numbers are padded to two places.
bool Shown(const std::string& text) {
  const auto s = StatusTexts();
  return std::find(s.begin(), s.end(), text) != s.end();
}

// --- A plain model of the thinning, pixel by pixel on whole snapshots -------

// The deletion table's codes, one octal digit per row of the 3 x 3
// neighbourhood (0400 upper left .. 01 lower right).
const std::set<int> kDeletable = {
    0023, 0026, 0027, 0031, 0032, 0033, 0036, 0037, 0062, 0063, 0064, 0066, 0067, 0072, 0073, 0076,
    0077, 0130, 0131, 0132, 0133, 0136, 0137, 0172, 0173, 0176, 0177, 0230, 0231, 0232, 0233, 0236,
    0237, 0260, 0262, 0263, 0264, 0266, 0267, 0270, 0271, 0272, 0273, 0274, 0275, 0276, 0277, 0320,
    0330, 0331, 0332, 0333, 0336, 0337, 0360, 0362, 0363, 0364, 0366, 0367, 0370, 0371, 0372, 0373,
    0374, 0375, 0376, 0377, 0460, 0462, 0463, 0464, 0466, 0467, 0472, 0473, 0476, 0477, 0572, 0573,
    0576, 0577, 0620, 0630, 0631, 0632, 0633, 0636, 0637, 0660, 0662, 0663, 0664, 0666, 0667, 0670,
    0671, 0672, 0673, 0674, 0675, 0676, 0677, 0720, 0730, 0731, 0732, 0733, 0736, 0737, 0760, 0762,
    0763, 0764, 0766, 0767, 0770, 0771, 0772, 0773, 0774, 0775, 0776, 0777};

// Rows are strings with '#' for black. The members are filled by position when a test builds a
// model, so their order matters.
struct Model {
  Rows img;
  // Thin writes here only with finalFlag 1, and then it needs the same size as img.
  Rows prepared;
  raster::WorkWindow w;

  // Everything outside the window counts as white. The window test comes first because callers ask
  // for neighbours at -1 or one past the edge, where r[y][x] must not be read.
  bool B(const Rows& r, int x, int y) const {
    return x >= w.Left && x <= w.Right && y >= w.Top && y <= w.Bottom && r[y][x] == '#';
  }
  // Shifts the nine pixels in row by row, so the upper left ends as 0400, the centre as 020 and
  // the lower right as 01. A pixel with black neighbours only to the east and south gives rows
  // 000, 011, 010, which is 0032.
  int Code(const Rows& r, int x, int y) const {
    int c = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) c = (c << 1) | (B(r, x + dx, y + dy) ? 1 : 0);
    return c;
  }

  // Returns what the last pass run removed, not the total: 0 means the picture had settled, or
  // that only the interior pass did any work, since its pixels are not counted.
  int Thin(int passCount, int mode, int finalFlag) {
    // Mode 2 gets one extra pass, so passCount 3 makes 4 passes with the interior pass in the
    // third. Mode 4 ignores passCount; its 2 passes make p == passes - 1 true in the first.
    const int passes = mode == 4 ? 2 : mode == 2 ? passCount + 1 : passCount;
    std::vector<int> changed(img.size(), 0);
    int removed = 0;
    for (int p = 1; p <= passes; ++p) {
      std::vector<std::pair<int, int>> bands;
      if (p == 1) {
        bands.push_back({w.Top, w.Bottom});
      } else {
        // Closes gaps of one row between changed rows, so flags on 6 and 8 also set 7, while a gap
        // of two rows stays open. The top row has no row above and follows the one below it.
        for (int y = w.Top; y <= w.Bottom - 1; ++y)
          if (!changed[y] &&
              ((y == w.Top && changed[y + 1]) || (y > w.Top && changed[y - 1] && changed[y + 1])))
            changed[y] = 1;
        for (int y = w.Top; y <= w.Bottom; ++y) {
          if (!changed[y]) continue;
          int r1 = y;
          while (r1 + 1 <= w.Bottom && changed[r1 + 1]) ++r1;
          // The band reaches two rows past the changed run, cut to the window. Rows 6 to 8 give
          // the band 4 to 10; the sub-passes take u + 2 to v - 2, which is 6 to 8 again, and the
          // interior pass takes 5 to 9.
          bands.push_back({std::max(y - 2, w.Top), std::min(r1 + 2, w.Bottom)});
          y = r1;
        }
      }
      // The flags have been turned into bands; from here on they collect only this pass's changes
      // for the next one.
      std::fill(changed.begin(), changed.end(), 0);
      removed = 0;
      if (mode != 4)
        for (auto [u, v] : bands)
          for (int mask : {0200, 02, 040, 010}) {
            // Each sub-pass decides on the picture as it stood when that sub-pass began. Reading
            // img directly would let a removed pixel expose the one below it to the north
            // sub-pass, and a thick stroke could vanish from one side in a single sweep.
            const Rows snap = img;
            for (int y = u + 2; y <= v - 2; ++y)
              for (int x = w.Left; x <= w.Right; ++x) {
                const int c = Code(snap, x, y);
                // The pixel must be black, its neighbour on the side of this sub-pass white, and
                // its code in the table. The masks run north, south, west, east, and the order
                // affects which pixels remain.
                if ((c & 020) && !(c & mask) && kDeletable.count(c)) {
                  img[y][x] = '.';
                  ++removed;
                  changed[y] = 1;
                }
              }
          }
      // Thinning that removed nothing in this pass gets no interior pass. Mode 4 never thins, so
      // its count is always 0 and it has to be let through separately.
      if ((mode == 2 || mode == 4) && p == passes - 1 && (removed > 0 || mode == 4)) {
        // Taken afresh after the four sub-passes, so a pixel counts as interior only if its four
        // side neighbours survived them. Without the copy, hollowing one pixel would turn the next
        // into border.
        const Rows snap = img;
        for (auto [u, v] : bands)
          for (int y = u + 1; y <= v - 1; ++y)
            for (int x = w.Left + 1; x <= w.Right - 1; ++x) {
              if (!B(snap, x, y)) continue;
              if (B(snap, x - 1, y) && B(snap, x + 1, y) && B(snap, x, y - 1) &&
                  B(snap, x, y + 1)) {
                img[y][x] = '.';
                // Flags the row for the next pass's bands but leaves removed alone, so the return
                // value speaks of thinning only.
                changed[y] = 1;
              } else if (finalFlag == 1) {
                prepared[y][x] = '.';
              }
            }
      }
      if (removed == 0) break;
    }
    return removed;
  }
};

// --- ThinImage ----------------------------------------------------------------

int Components(const Rows& r);

// End points and the points of straight one-pixel lines are not in the
// deletion table. (The corner pixel of a one-pixel L and the middle of a T
// are: they go to a diagonal, and the right-angle passes mend the joint.)
TEST_F(Thinning, OnePixelLinesSurvive) {
  // Two blank rows above and below keep the strokes out of the outer two rows, which no sub-pass
  // treats and where they would survive without proving anything.
  const Rows pictures[] = {
      {"..........", "..........", "..######..", "..........", ".........."},
      {".......", ".......", "...#...", "...#...", "...#...", "...#...", ".......", "......."},
      {"........", "........", "..#.....", "...#....", "....#...", ".....#..", "........",
       "........"},
      {"..........", "..........", "...####...", "..#....#..", "..#....#..", "...####...",
       "..........", ".........."},
      {".....", ".....", "..#..", ".....", "....."},
  };
  for (const auto& rows : pictures) {
    SCOPED_TRACE(rows[2]);
    sheet::Load(rows);
    EXPECT_EQ(ThinImage(5, raster::kThinOnly, 0), 0);
    EXPECT_EQ(sheet::Rows(), rows);
  }
  sheet::Load(
      {".........", ".........", "..#......", "..#......", "..#####..", ".........", "........."});
  EXPECT_EQ(ThinImage(5, raster::kThinOnly, 0), 0);  // pass 2 removed nothing more
  // The corner has black neighbours to the north and east, code 0230. The north sub-pass must skip
  // it, and the south one removes it.
  EXPECT_FALSE(sheet::At(2, 4));
  // The two arms now touch only diagonally, at (2, 3) and (3, 4), so this holds because Components
  // counts diagonal contact.
  EXPECT_EQ(Components(sheet::Rows()), 1);
}

// 8-connected components of the black pixels.
int Components(const Rows& r) {
  // Needs at least one row, and rows of equal length.
  const int h = int(r.size()), w = int(r[0].size());
  std::vector<int> seen(std::size_t(w) * h, 0);
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (r[y][x] != '#' || seen[y * w + x]) continue;
      ++n;
      std::vector<std::pair<int, int>> stack{{x, y}};
      // A pixel is marked when it is pushed, not when it is popped, so no pixel gets onto the
      // stack twice.
      seen[y * w + x] = 1;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || r[ny][nx] != '#' || seen[ny * w + nx])
              continue;
            seen[ny * w + nx] = 1;
            stack.push_back({nx, ny});
          }
      }
    }
  return n;
}

TEST_F(Thinning, ThickRectangleBecomesAOnePixelSkeletonAlongItsMiddle) {
  sheet::Blank(70, 50);
  sheet::Fill(10, 10, 59, 14);  // top bar, rows 10..14
  sheet::Fill(10, 35, 59, 39);  // bottom bar
  sheet::Fill(10, 10, 14, 39);  // left bar, columns 10..14
  sheet::Fill(55, 10, 59, 39);  // right bar
  const Rows before = sheet::Rows();
  // How many pixels the last pass takes is not the point here; the check only rules out a negative
  // result.
  EXPECT_GE(ThinImage(3, raster::kThinOnly, 0), 0);
  const Rows after = sheet::Rows();
  EXPECT_EQ(Components(after), 1);
  // Stops one short in both directions because the block test reads the pixel to the right and the
  // row below.
  for (int y = 0; y + 1 < 50; ++y)
    for (int x = 0; x + 1 < 70; ++x) {
      ASSERT_TRUE(after[y][x] != '#' || before[y][x] == '#') << "new pixel " << x << "," << y;
      const bool block = after[y][x] == '#' && after[y][x + 1] == '#' && after[y + 1][x] == '#' &&
                         after[y + 1][x + 1] == '#';
      // Four black pixels in a square would mean a stroke is still two pixels thick there.
      ASSERT_FALSE(block) << "2 x 2 block at " << x << "," << y;
    }
  // Away from the corners each bar keeps exactly one pixel per cross-section,
  // in its middle row or column (12 or 37, give or take one).
  for (int x = 20; x <= 50; ++x) {
    int top = 0, bottom = 0;
    for (int y = 10; y <= 14; ++y) top += after[y][x] == '#';
    for (int y = 35; y <= 39; ++y) bottom += after[y][x] == '#';
    EXPECT_EQ(top, 1) << x;
    EXPECT_EQ(bottom, 1) << x;
    EXPECT_TRUE(after[11][x] == '#' || after[12][x] == '#' || after[13][x] == '#') << x;
  }
  // Thinning further changes nothing.
  EXPECT_EQ(ThinImage(3, raster::kThinOnly, 0), 0);
  // A finished skeleton must be a fixed point, otherwise each repeated command would wear the
  // drawing down further.
  EXPECT_EQ(sheet::Rows(), after);
}

TEST_F(Thinning, TwoRowsAtTheWindowsTopAndBottomNeverChange) {
  sheet::Blank(30, 20);
  raster::gWorkWindow = {4, 3, 25, 16};
  sheet::Fill(4, 3, 25, 16);  // the whole window black
  const Rows before = sheet::Rows();
  (void)ThinImage(6, raster::kThinOnly, 0);
  const Rows after = sheet::Rows();
  // With the window on rows 3 to 16, the sub-passes treat rows 5 to 14 only. Later bands are cut
  // to the window and keep the same margin.
  for (int y : {3, 4, 15, 16}) EXPECT_EQ(after[y], before[y]) << y;
  // Makes sure the thinning did run. Row 9 is eaten from its ends: the pixel at column 4 has white
  // to the west and code 0333, which the table holds.
  EXPECT_NE(after[9], before[9]);
}

TEST_F(Thinning, MatchesThePixelByPixelModelOnRandomWindows) {
  // The fixed seed gives the same rounds on each run, so a round number in a failure message can
  // be reproduced.
  std::mt19937 rng(7031);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int w = 3 + int(rng() % 45), h = 3 + int(rng() % 30);
    sheet::Blank(w, h);
    const int kind = int(rng() % 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Kind 0 is noise, kind 1 a checkerboard of 6 by 5 cells with about one pixel in 13
        // flipped, and kind 2 a grid of bars 4 columns and 3 rows thick.
        const bool on = kind == 0   ? rng() % 100 < 55
                        : kind == 1 ? ((x / 6 + y / 5) % 2 == 0) != (rng() % 13 == 0)
                                    : (x % 9 < 4 || y % 7 < 3);
        if (on) sheet::Set(x, y);
      }
    auto& win = raster::gWorkWindow;
    win.Left = int(rng() % 3) == 0 ? 0 : int(rng() % w);
    // Counted from Left, so the window is never empty or past the edge: with w 10 and Left 7,
    // Right falls on 7, 8 or 9. Windows of one or two rows do occur and leave nothing to treat.
    win.Right = int(rng() % 3) == 0 ? w - 1 : win.Left + int(rng() % (w - win.Left));
    win.Top = int(rng() % 3) == 0 ? 0 : int(rng() % h);
    win.Bottom = int(rng() % 3) == 0 ? h - 1 : win.Top + int(rng() % (h - win.Top));
    const int modes[] = {raster::kThinOnly, raster::kThinThenInterior, raster::kInteriorOnly};
    const int mode = modes[rng() % 3];
    const int passes = 1 + int(rng() % 5), finalFlag = int(rng() % 2);

    // Copies the picture and window before the engine runs, since ThinImage works on the sheet in
    // place.
    Model m{sheet::Rows(), {}, win};
    // Both sides start with a prepared copy equal to the image, so any later difference comes from
    // the border marks.
    raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
    m.prepared = m.img;
    const int want = m.Thin(passes, mode, finalFlag);
    EXPECT_EQ(ThinImage(passes, mode, finalFlag), want);
    ASSERT_EQ(sheet::Rows(), m.img);
    if (finalFlag == 1) {
      // The sheet helpers read the engine's image, so the prepared copy is swapped in to be
      // compared and swapped back afterwards.
      raster::gRasterImage.Bits.swap(raster::gRasterBuffers.PreparedCopy);
      EXPECT_EQ(sheet::Rows(), m.prepared);
      raster::gRasterImage.Bits.swap(raster::gRasterBuffers.PreparedCopy);
    }
  }
}

TEST_F(Thinning, ModeTwoRunsOneMorePassWithTheInteriorPassBeforeTheLast) {
  sheet::Blank(40, 40);
  sheet::Fill(5, 5, 34, 34);
  EXPECT_GE(ThinImage(3, raster::kThinThenInterior, 0), 0);
  const auto s = StatusTexts();
  EXPECT_TRUE(Shown("Image Pass  1 of  4 ..  "));
  // The loop ends after a pass that removes nothing, so this line also shows that pass 3 still
  // found pixels to thin.
  EXPECT_TRUE(Shown("Image Pass  4 of  4 ..  "));
  EXPECT_FALSE(sheet::At(20, 20));  // the interior went after pass 3

  // Four passes of plain thinning leave the middle black.
  sheet::Blank(40, 40);
  sheet::Fill(5, 5, 34, 34);
  // The same four passes as above but without the interior pass, so the white middle in the first
  // half can only come from that pass.
  EXPECT_GE(ThinImage(4, raster::kThinOnly, 0), 0);
  EXPECT_TRUE(sheet::At(20, 20));
}

TEST_F(Thinning, ModeFourRemovesTheInteriorOnceAndRecordsTheBorder) {
  sheet::Blank(20, 20);
  sheet::Fill(4, 4, 13, 13);
  raster::gRasterBuffers.PreparedCopy = raster::gRasterImage.Bits;
  // The 8 x 8 interior goes, yet the result is 0 because the interior pass does not add to the
  // count.
  EXPECT_EQ(ThinImage(1, raster::kInteriorOnly, 1), 0);
  // The image keeps the border; the prepared copy keeps the interior.
  for (int y = 4; y <= 13; ++y)
    for (int x = 4; x <= 13; ++x) {
      const bool border = x == 4 || x == 13 || y == 4 || y == 13;
      EXPECT_EQ(sheet::At(x, y), border) << x << "," << y;
    }
  raster::gRasterImage.Bits.swap(raster::gRasterBuffers.PreparedCopy);
  for (int y = 4; y <= 13; ++y)
    for (int x = 4; x <= 13; ++x) {
      const bool border = x == 4 || x == 13 || y == 4 || y == 13;
      // The exact opposite of the image: border pixels are cleared in the copy and the interior
      // stays, so the two together make up the original block.
      EXPECT_EQ(sheet::At(x, y), !border) << x << "," << y;
    }
  EXPECT_TRUE(Shown("Image Pass  1 of  2 ..  "));
  // Two passes are announced, but the first one counts no removals and ends the loop.
  EXPECT_FALSE(Shown("Image Pass  2 of  2 ..  "));
}

TEST_F(Thinning, NoBufferMeansAMessageAndAnUntouchedImage) {
  sheet::Blank(20, 20);
  sheet::Fill(4, 4, 13, 13);
  const Rows before = sheet::Rows();
  common::FailAllocationAfter(1);
  EXPECT_EQ(ThinImage(3, raster::kThinOnly, 0), raster::kThinNoBuffer);
  // The buffers are taken before the first pass, so a failure cannot leave a half-thinned picture.
  EXPECT_EQ(sheet::Rows(), before);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  // Title and text are joined by a bar.
  EXPECT_EQ(testsupport::Messages()[0],
            "Raster File Error|c:/scans/sheet.bmp \nUnable to allocate Image memory");
  common::FailAllocationAfter(1);
  EXPECT_EQ(raster::OutlineImage(3), raster::kThinNoBuffer);
  EXPECT_EQ(sheet::Rows(), before);
}

// --- OrthoThinImage -----------------------------------------------------------

struct OrthoCase {
  // Names the case in a failure message.
  const char* why;
  Rows before, after;
};

// In the last case the run covers columns 5 to 8 of row 2; 5 and 8 go, and 6 and 7 stay as a run
// of 2, which the first case shows is left alone.
TEST_F(Thinning, OrthoThinTrimsRunEndsBesideParallelStrokes) {
  const OrthoCase cases[] = {
      {"a run of 2 is never trimmed",
       {"..........", "......#...", ".....##...", "..........", ".....#....", ".........."},
       {"..........", "......#...", ".....##...", "..........", ".....#....", ".........."}},
      {"a run of 3 loses its start; its end is then not treated",
       {"..........", ".....#.#..", ".....###..", "..........", "......#...", ".........."},
       {"..........", ".....#.#..", "......##..", "..........", "......#...", ".........."}},
      {"a run of 4 loses both ends",
       {"...........", "......##...", ".....####..", "...........", "......##...", "..........."},
       {"...........", "......##...", "......##...", "...........", "......##...", "..........."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    sheet::Load(c.before);
    // Set before each call so the check afterwards has a known value to compare with.
    settings::gVectorSettings.Orthogonality = 0;
    (void)raster::OrthoThinImage(1, 2);
    EXPECT_EQ(sheet::Rows(), c.after);
    EXPECT_EQ(settings::gVectorSettings.Orthogonality, 0);  // given back
  }
}

// --- OutlineImage --------------------------------------------------------------

TEST_F(Thinning, OutlineOfThicknessThreeLeavesAHollowSquare) {
  sheet::Blank(30, 30);
  sheet::Fill(5, 5, 24, 24);
  // The square is 20 pixels wide and keeps 3 on each side, so the hole measures 20 - 2 * 3 = 14,
  // columns and rows 8 to 21.
  EXPECT_EQ(raster::OutlineImage(3), 14 * 14);  // met in the third pass
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inSquare = x >= 5 && x <= 24 && y >= 5 && y <= 24;
      const bool inHole = x >= 8 && x <= 21 && y >= 8 && y <= 21;
      EXPECT_EQ(sheet::At(x, y), inSquare && !inHole) << x << "," << y;
    }
}

// --- Commands ------------------------------------------------------------------

struct FieldCase {
  const char* why;
  const char* field;
  int32_t value;
};
// A field counts only as a whole: "4x" gives 0, not 4. The 0 for bad text is the same count that
// makes the commands below do nothing.
constexpr FieldCase kFieldCases[] = {
    {"a whole number", "12", 12},
    {"spaces around it", " 7 ", 7},
    {"not a number", "abc", 0},
    {"empty", "", 0},
    {"a sign is not an unsigned number", "-3", 0},
    {"trailing text", "4x", 0},
};

TEST_F(Thinning, DialogFieldIsAnUnsignedWholeNumberOrZero) {
  for (const auto& c : kFieldCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(raster::DialogCountFromField(c.field), c.value);
  }
}

TEST_F(Thinning, CancelledDialogMakesTheCommandDoNothing) {
  sheet::Blank(20, 20);
  sheet::Fill(4, 4, 13, 13);
  const Rows before = sheet::Rows();
  raster::ThinImageCommand(0);
  raster::OrthoThinImageCommand(0);
  raster::OutlineImageCommand(0);
  EXPECT_EQ(sheet::Rows(), before);
  EXPECT_EQ(raster::gThinSettings.ThinPasses, 0);
  EXPECT_EQ(raster::gThinSettings.OutlineThickness, 0);
  // With nothing changed there is nothing to undo, so neither an undo copy nor the changed mark
  // may appear.
  EXPECT_TRUE(raster::gRasterBuffers.UndoCopy.empty());
  EXPECT_FALSE(raster::gRasterImage.RasterChanged);
}

TEST_F(Thinning, ThinCommandTakesTheUndoCopyThenRepairsRightAngles) {
  sheet::Blank(40, 30);
  sheet::Fill(5, 5, 34, 8);
  const auto before = raster::gRasterImage.Bits;
  raster::ThinImageCommand(2);
  EXPECT_TRUE(raster::gRasterImage.RasterChanged);
  EXPECT_TRUE(platform::MenuItemEnabled(280));
  // Without a visible change the undo check below would pass even if the command had done nothing.
  EXPECT_NE(raster::gRasterImage.Bits, before);
  EXPECT_TRUE(Shown("Identify Right Angle Pixels 1"));
  EXPECT_TRUE(Shown("Identify Right Angle Pixels 2"));
  EXPECT_EQ(raster::RestoreUndo(), raster::kOk);
  // Equality with the starting bits shows that the undo copy was taken before the first pixel was
  // removed.
  EXPECT_EQ(raster::gRasterImage.Bits, before);
}

TEST_F(Thinning, EscapeStopsAtTheNextPassAndSkipsTheRightAnglePasses) {
  sheet::Blank(60, 60);
  sheet::Fill(5, 5, 54, 54);
  // Escape is pressed from within pass 1, at its progress calls. It is polled before a pass, so
  // pass 1 still runs to its end and pass 2 never starts.
  platform::script::SetProgressHook([](int) { platform::script::PressEscape(); });
  raster::ThinImageCommand(10);
  platform::script::SetProgressHook(nullptr);
  EXPECT_TRUE(Shown("Image Pass  1 of 10 ..  "));
  EXPECT_FALSE(Shown("Image Pass  2 of 10 ..  "));
  EXPECT_FALSE(Shown("Identify Right Angle Pixels 1"));
  // The flag stays set after the command returns, so the stop can still be seen afterwards.
  EXPECT_EQ(vectorise::gRunState.AbortFlag, 1);
  EXPECT_TRUE(sheet::At(30, 30));  // pass 1 only peeled the outside
}

TEST_F(Thinning, OutlineCommandOfThicknessOneKeepsTheCentreLineOfTheBorder) {
  sheet::Blank(30, 30);
  sheet::Fill(6, 6, 23, 23);
  raster::OutlineImageCommand(1);
  EXPECT_TRUE(raster::gRasterBuffers.PreparedCopy.empty());  // released
  EXPECT_TRUE(Shown("Thickening thin lines in BitMap ..  "));
  EXPECT_TRUE(Shown("Separating edges in BitMap "));
  EXPECT_FALSE(sheet::At(15, 15));  // hollow
  int border = 0;
  // Row 15 lies far from the corners of the square, which spans rows 6 to 23, so it crosses only
  // the left and right sides.
  for (int x = 0; x < 30; ++x) border += sheet::At(x, 15);
  EXPECT_EQ(border, 2);  // one pixel on each side
}

// Every operation stays inside its window, also when the window touches
// the image's edges or is narrower than five pixels.
TEST_F(Thinning, OperationsNeverTouchPixelsOutsideTheWindow) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 25);
    sheet::Blank(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rng() % 100 < 60) sheet::Set(x, y);
    auto& win = raster::gWorkWindow;
    win.Left = int(rng() % w);
    // One to six columns wide, cut at the image edge; about half the rounds then stretch the
    // window to that edge instead.
    win.Right = std::min(w - 1, win.Left + int(rng() % 6));
    if (rng() % 2) win.Right = w - 1;
    win.Top = int(rng() % h);
    win.Bottom = rng() % 2 ? h - 1 : std::min(h - 1, win.Top + int(rng() % 6));
    const Rows before = sheet::Rows();
    // Taking turns by round number gives each of the four operations 50 of the 200 rounds.
    switch (round % 4) {
      case 0:
        (void)ThinImage(3, raster::kThinThenInterior, 0);
        break;
      case 1:
        (void)raster::OrthoThinImage(2, 2);
        break;
      case 2:
        (void)raster::OutlineImage(2);
        break;
      case 3:
        raster::OutlineImageCommand(1);
        break;
    }
    const Rows after = sheet::Rows();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!raster::InWindow(win, x, y)) {
          // Pixels inside the window are free to change; only those outside are compared with the
          // picture before the call.
          ASSERT_EQ(after[y][x], before[y][x]) << x << "," << y;
        }
  }
}

}  // namespace

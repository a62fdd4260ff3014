/*
 * Draws small pictures into the global raster, runs `ThickenThinLines` or `SeparateEdges` on them
 * and reads the raster back as text. `Load` sizes and paints the image and opens all of it as the
 * window, so a test that wants a smaller window sets it afterwards. `SeparateEdges` is also
 * steered by a second image, the prepared copy. `Prepared` fills that copy using the size and
 * stride of the loaded raster, so it has to come after `Load`.
 */
#include "vectorise/preparation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace {

using Picture = std::vector<std::string>;  // '#' black, anything else white

class PreparationTest : public testsupport::ScriptedTest {
 protected:
  // A white image of w x h pixels, all of it in the window.
  void Blank(int32_t w, int32_t h) {
    auto& img = raster::gRasterImage;
    img.Width = w;
    img.Height = h;
    // The size is set first, since `AllocateImage` takes no arguments. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::ResetWorkWindow();
  }
  // An image the size of the picture, painted from it.
  void Load(const Picture& p) {
    Blank(int32_t(p[0].size()), int32_t(p.size()));
    for (int32_t y = 0; y < int32_t(p.size()); ++y)
      for (int32_t x = 0; x < int32_t(p[y].size()); ++x)
        if (p[y][x] == '#') raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, x, y);
  }
  // The raster as a picture of the given size.
  static Picture Show() {
    const auto& img = raster::gRasterImage;
    // Covers the entire image, not just the window, so a pixel set outside the window shows up
    // too.
    Picture out(img.Height, std::string(img.Width, '.'));
    for (int32_t y = 0; y < img.Height; ++y)
      for (int32_t x = 0; x < img.Width; ++x)
        if (raster::PixelIsBlack(img, x, y)) out[y][x] = '#';
    return out;
  }
  static std::string Join(const Picture& p) {
    // With one row per line, gtest reports a mismatch as a line-by-line difference instead of two
    // long lists.
    std::string s = "\n";
    for (const auto& row : p) s += row + "\n";
    return s;
  }
  // The run's prepared copy painted from a picture of the image's size.
  static void Prepared(const Picture& p) {
    auto& img = raster::gRasterImage;
    auto& prepared = raster::gRasterBuffers.PreparedCopy;
    // A set bit is white, so 0xFF bytes make the copy all white.
    prepared.assign(img.Bits.size(), 0xFF);
    // Clears one bit per '#', the leftmost pixel being the high bit of its byte. For column 4 the
    // mask 0x80 >> 4 is 0x08, which takes the row's first byte from 0xFF to 0xF7.
    for (int32_t y = 0; y < int32_t(p.size()); ++y)
      for (int32_t x = 0; x < int32_t(p[y].size()); ++x)
        if (p[y][x] == '#')
          prepared[std::size_t(y) * img.Stride + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
  }
};

struct ThickenCase {
  const char* why;
  Picture in, out;
};

// Strokes grow across, not along: the five-pixel line stays five pixels long. In the diagonal case
// the pixel (2, 1) and the run (3, 2) to (4, 2) together fill columns 2 to 4 of rows 1 to 3.
const ThickenCase kThickenCases[] = {
    {"a one-pixel horizontal line becomes three pixels high",
     {"...........",
      "...........",
      "...#####...",
      "...........",
      "..........."},
     {"...........",
      "...#####...",
      "...#####...",
      "...#####...",
      "..........."}},
    {"a one-pixel vertical line becomes three pixels wide",
     {".......",
      "...#...",
      "...#...",
      "...#...",
      "...#...",
      "......."},
     {".......",
      "..###..",
      "..###..",
      "..###..",
      "..###..",
      "......."}},
    {"a lone pixel becomes a 3 x 3 block",
     {".......",
      ".......",
      "...#...",
      ".......",
      "......."},
     {".......",
      "..###..",
      "..###..",
      "..###..",
      "......."}},
    {"a stroke three pixels thick both ways is left as it is",
     {"..........",
      ".######...",
      ".######...",
      ".######...",
      "....###...",
      "....###...",
      ".........."},
     {"..........",
      ".######...",
      ".######...",
      ".######...",
      "....###...",
      "....###...",
      ".........."}},
    {"at a diagonal step the pixel grows towards the run below, the run towards the pixel",
     {"........",
      "..#.....",
      "...##...",
      "........"},
     {"........",
      "..###...",
      "..###...",
      "..###..."}},
};

TEST_F(PreparationTest, ThickenMakesStrokesThreePixelsAcross) {
  for (const auto& c : kThickenCases) {
    SCOPED_TRACE(c.why);
    Load(c.in);
    vectorise::ThickenThinLines();
    EXPECT_EQ(Join(Show()), Join(c.out));
  }
}

// A one-pixel diagonal comes out thick enough for one thinning pass: every
// run of black pixels across it, both ways, is at least three pixels long.
TEST_F(PreparationTest, ThickenCoversADiagonalThreeAcross) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense == 1 ? "falling diagonal" : "rising diagonal");
    Blank(40, 40);
    // Both diagonals span columns and rows 10 to 29, falling from (10, 10) or rising from (10,
    // 29), so the same checks serve for both.
    for (int32_t i = 0; i < 20; ++i)
      raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, 10 + i,
                        sense == 1 ? 10 + i : 29 - i);
    vectorise::ThickenThinLines();
    const Picture p = Show();
    // Rows 10, 11, 28 and 29 are left out: the diagonal ends there, and its run may be shorter.
    for (int32_t y = 12; y <= 27; ++y) {
      int32_t run = 0, longest = 0;
      for (char c : p[y]) {
        run = c == '#' ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      EXPECT_GE(longest, 3) << "row " << y << Join(p);
    }
    for (int32_t x = 12; x <= 27; ++x) {
      int32_t run = 0, longest = 0;
      for (int32_t y = 0; y < 40; ++y) {
        run = p[y][x] == '#' ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      EXPECT_GE(longest, 3) << "column " << x << Join(p);
    }
  }
}

TEST_F(PreparationTest, ThickenNeverSetsPixelsOutsideTheWindow) {
  Load({"..........",
        "..........",
        "..######..",
        "..........",
        ".........."});
  // Set after `Load`, which resets the window. The bounds are inclusive: columns 3 to 6 of rows 2
  // and 3. Row 1 is outside, so the line cannot grow upwards; its own pixels at columns 2 and 7
  // are outside too and must stay black.
  raster::gWorkWindow = {3, 2, 6, 3};  // the line lies on the window's top row
  vectorise::ThickenThinLines();
  const Picture p = Show();
  EXPECT_EQ(p[0], "..........");
  EXPECT_EQ(p[1], "..........");
  EXPECT_EQ(p[4], "..........");
  EXPECT_EQ(p[2], "..######..");
  // Columns 3 to 6 of this row are in the window and go unchecked; those on either side must stay
  // white.
  EXPECT_EQ(p[3].substr(0, 3), "...");
  EXPECT_EQ(p[3].substr(7), "...");
  auto status = platform::script::EventsOf(platform::script::EventKind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().text, "Thickening thin lines in BitMap ..  ");
}

// `raster` is what gets changed, `prepared` marks the junction and the corners already taken, and
// `out` is the raster afterwards.
struct SeparateCase {
  const char* why;
  Picture raster, prepared, out;
};

// In the first case the prepared copy is black at the junction (4, 4): the arm pixel (4, 3) turns
// white, and (3, 3) and (5, 3) turn black. In the second, (5, 3) is black in the prepared copy, so
// only (3, 3) is set, yet (4, 3) is still cleared.
const SeparateCase kSeparateCases[] = {
    {"an arm from above moves into both open upper corners",
     {".........", "....#....", "....#....", "....#....", ".#######.", ".........", "........."},
     {".........", ".........", ".........", ".........", "....#....", ".........", "........."},
     {".........", "....#....", "....#....", "...#.#...", ".#######.", ".........", "........."}},
    {"a corner black in the prepared copy is not open",
     {".........", "....#....", "....#....", "....#....", ".#######.", ".........", "........."},
     {".........", ".........", ".........", ".....#...", "....#....", ".........", "........."},
     {".........", "....#....", "....#....", "...#.....", ".#######.", ".........", "........."}},
    {"an arm from below moves into the open lower corners",
     {".........", ".........", ".#######.", "....#....", "....#....", "....#....", "........."},
     {".........", ".........", "....#....", "...#.....", ".........", ".........", "........."},
     {".........", ".........", ".#######.", ".....#...", "....#....", "....#....", "........."}},
    {"an arm from the left moves into the open left corners",
     {".........", ".....#...", ".....#...", "..####...", ".....#...", ".....#...", "........."},
     {".........", ".........", ".........", ".....#...", ".........", ".........", "........."},
     {".........", ".....#...", "....##...", "..##.#...", "....##...", ".....#...", "........."}},
    {"an arm from the right moves into the open right corners",
     {".........", "...#.....", "...#.....", "...####..", "...#.....", "...#.....", "........."},
     {".........", ".........", ".........", "...#.....", "....#....", ".........", "........."},
     {".........", "...#.....", "...##....", "...#.##..", "...#.....", "...#.....", "........."}},
    {"nothing happens where the prepared copy is white",
     {".........", "....#....", "....#....", "....#....", ".#######.", ".........", "........."},
     {".........", ".........", ".........", ".........", ".........", ".........", "........."},
     {".........", "....#....", "....#....", "....#....", ".#######.", ".........", "........."}},
};

TEST_F(PreparationTest, SeparateEdgesMovesTheArmNextToAJunction) {
  for (const auto& c : kSeparateCases) {
    SCOPED_TRACE(c.why);
    Load(c.raster);
    Prepared(c.prepared);
    vectorise::SeparateEdges();
    EXPECT_EQ(Join(Show()), Join(c.out));
  }
}

}  // namespace

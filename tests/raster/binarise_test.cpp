// Binarisation: Otsu's level, the Sauvola band against a direct
// computation, the fixed level's edges, the --threshold words, and a scan
// under uneven light that only the adaptive method reads.
#include "raster/binarise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"
#include "support/scripted_test.h"

namespace {

using rastertest::Pixels;

// The answer is a range because many levels can separate the same two populations. For 30 and 225
// the midpoint is 127.5, so 126 to 128 leaves room for either rounding but not for a level sitting
// on one of the values.
struct OtsuCase {
  const char* why;
  std::vector<std::pair<int, uint64_t>> counts;  // grey value, pixels
  int32_t low, high;                             // the level lies in low..high
};

TEST(OtsuLevel, SeparatesTheTwoPopulations) {
  const OtsuCase cases[] = {
      {"two values are cut halfway", {{30, 100}, {225, 400}}, 126, 128},
      {"two clusters are cut between them", {{20, 50}, {25, 50}, {30, 50}, {200, 300}, {210, 300}},
       31, 199},
      {"an empty histogram gives the default", {}, raster::kDefaultLevel, raster::kDefaultLevel},
      {"one value gives the default", {{90, 1000}}, raster::kDefaultLevel, raster::kDefaultLevel},
      {"extremes 0 and 255", {{0, 1}, {255, 1}}, 126, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Zero-filled afresh for each case, so grey values that a case doesn't list count no pixels,
    // and the case without counts passes an all-zero histogram.
    std::array<uint64_t, 256> h{};
    for (auto [v, n] : c.counts) h[std::size_t(v)] = n;
    const int32_t level = raster::OtsuLevel(h);
    EXPECT_GE(level, c.low);
    EXPECT_LE(level, c.high);
  }
}

// Sauvola computed directly for every pixel: the reference the band's
// running sums must match.
std::vector<uint8_t> DirectSauvola(const std::vector<uint8_t>& g, int w, int h, int window) {
  // The window is meant to be odd: 7 gives a half of 3, and 3 + 1 + 3 pixels are 7 again. An even
  // 8 would cover 9.
  const int half = window / 2;
  std::vector<uint8_t> ink(g.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sum, sum of squares and number of pixels that really lie in the window. It is clipped at
      // the picture's edges, so with a window of 7 a corner pixel averages 4 x 4 = 16 pixels, not
      // 49. Dividing by the full window would darken the mean there.
      double s = 0, q = 0, n = 0;
      for (int yy = std::max(0, y - half); yy <= std::min(h - 1, y + half); ++yy)
        for (int xx = std::max(0, x - half); xx <= std::min(w - 1, x + half); ++xx) {
          const double v = g[std::size_t(yy) * w + xx];
          s += v, q += v * v, n += 1;
        }
      // On a flat patch rounding can leave the variance a hair below zero. Without the clamp the
      // square root would be NaN, and the comparison with the threshold would then be false
      // whatever the pixel.
      const double m = s / n, sd = std::sqrt(std::max(0.0, q / n - m * m));
      // With no contrast the threshold drops to m * (1 - kSauvolaK), and it reaches the mean
      // itself when the deviation equals kSauvolaRange.
      const double t = m * (1 + raster::kSauvolaK * (sd / raster::kSauvolaRange - 1));
      ink[std::size_t(y) * w + x] = g[std::size_t(y) * w + x] <= t;
    }
  return ink;
}

struct BandCase {
  const char* why;
  int width, height, window;
};
// Each shape clips the window in another way. In the 4 x 4 picture a window of 25 reaches 12
// pixels to each side, so every pixel is judged by the same 16 values.
constexpr BandCase kBandCases[] = {
    {"a picture larger than the window", 37, 29, 7},
    {"fewer rows than the window", 20, 3, 9},
    {"one column", 1, 17, 5},
    {"one row", 23, 1, 5},
    {"window wider than the picture", 4, 4, 25},
};

TEST(SauvolaBand, MatchesTheDirectComputationAtEveryEdge) {
  for (const auto& c : kBandCases) {
    SCOPED_TRACE(c.why);
    // Seeded from the size, so a failure comes back with the same picture on the next run.
    std::mt19937 rng(uint32_t(c.width * 131 + c.height));
    std::vector<uint8_t> g(std::size_t(c.width) * c.height);
    // About a third of the pixels are dark, 20 to 79, and the rest light, 150 to 249, so windows
    // hold both kinds and the deviation matters.
    for (auto& v : g) v = uint8_t(rng() % 3 == 0 ? 20 + rng() % 60 : 150 + rng() % 100);
    const std::vector<uint8_t> expected = DirectSauvola(g, c.width, c.height, c.window);

    raster::SauvolaBand band;
    ASSERT_TRUE(band.Start(c.width, c.height, c.window));
    std::vector<uint8_t> bits(std::size_t(c.width + 7) / 8);
    int pushed = 0;
    for (int y = 0; y < c.height; ++y) {
      // Input and output are interleaved: Pop is tried first and a row is pushed only when it has
      // nothing to give. With a window of 7 the rows 0 to 3 decide output row 0. Near the bottom
      // the band must go on giving rows without further input.
      while (!band.Pop(bits.data())) {
        // Must be fatal: going on would copy from beyond the end of the picture, and a band that
        // never gives a row would keep the loop running.
        ASSERT_LT(pushed, c.height) << "the band asked for more rows than there are";
        // The row is written into the band's own buffer first, and Push then takes it in.
        std::copy_n(g.begin() + long(pushed) * c.width, c.width, band.NextInput());
        band.Push();
        ++pushed;
      }
      for (int x = 0; x < c.width; ++x) {
        // A clear bit is ink and the leftmost pixel is the high bit: x = 9 is mask 0x40 of byte 1.
        const bool ink = (bits[std::size_t(x / 8)] & (0x80 >> (x % 8))) == 0;
        ASSERT_EQ(ink, expected[std::size_t(y) * c.width + x] != 0) << "x " << x << ", y " << y;
      }
      // Width 37 takes 5 bytes, which leaves x = 37 to 39, masks 0x04, 0x02 and 0x01. Fewer than
      // eight bits are ever left over, so they all lie in the last byte.
      for (int x = c.width; x < int(bits.size()) * 8; ++x)
        EXPECT_NE(bits.back() & (0x80 >> (x % 8)), 0) << "bits past the width are paper";
    }
    EXPECT_FALSE(band.Pop(bits.data())) << "nothing after the last row";
  }
}

TEST(PackAtLevel, GreyAboveTheLevelIsPaperAndTheTailStaysWhite) {
  // Ten pixels fill one byte and start a second, and the values sit on both sides of each level
  // tested.
  const uint8_t grey[10] = {0, 1, 127, 128, 254, 255, 0, 200, 100, 255};
  struct Case {
    const char* why;
    int32_t level;
    uint8_t first, second;  // packed bytes; the second holds 2 pixels and 6 tail bits
  };
  // At level 127 the first eight pixels are ink, ink, ink, paper, paper, paper, ink, paper, or
  // 00011101 = 0x1D. Then 100 is ink and 255 paper, and six set tail bits make 0x7F. A pixel equal
  // to the level is ink.
  const Case cases[] = {
      {"level 0: only black is ink", 0, 0x7D, 0xFF},
      {"level 127 splits at the middle", 127, 0x1D, 0x7F},
      {"level 254: only white is paper", 254, 0x04, 0x7F},
      {"level 255: everything is ink", 255, 0x00, 0x3F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Filled with alternating bits, so a bit that PackAtLevel merely leaves alone shows up: the
    // tail would keep its zeros.
    uint8_t bits[2] = {0x55, 0x55};
    raster::PackAtLevel(grey, 10, c.level, bits);
    EXPECT_EQ(bits[0], c.first);
    EXPECT_EQ(bits[1], c.second);
  }
}

TEST(ParseThreshold, TakesTheMethodsAndLevelsOnly) {
  struct Case {
    const char* why;
    const char* text;
    bool ok;
    raster::ThresholdMethod method;
    int32_t level;
  };
  const Case cases[] = {
      {"otsu", "otsu", true, raster::ThresholdMethod::Otsu, raster::kDefaultLevel},
      {"any case", "Sauvola", true, raster::ThresholdMethod::Sauvola, raster::kDefaultLevel},
      {"lowest level", "0", true, raster::ThresholdMethod::Fixed, 0},
      {"highest level", "255", true, raster::ThresholdMethod::Fixed, 255},
      {"above the range", "256", false, raster::kDefaultMethod, raster::kDefaultLevel},
      {"negative", "-1", false, raster::kDefaultMethod, raster::kDefaultLevel},
      {"a fraction", "12.5", false, raster::kDefaultMethod, raster::kDefaultLevel},
      {"empty", "", false, raster::kDefaultMethod, raster::kDefaultLevel},
      {"another word", "niblack", false, raster::kDefaultMethod, raster::kDefaultLevel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A new choice for each text, so a level from an earlier case can't pass for this one's. After
    // a refused text it must hold the defaults.
    raster::BinariseChoice choice;
    EXPECT_EQ(raster::ParseThreshold(c.text, choice), c.ok);
    EXPECT_EQ(choice.Method, c.method);
    EXPECT_EQ(choice.Level, c.level);
    if (c.ok) {
      raster::BinariseChoice again;
      EXPECT_TRUE(raster::ParseThreshold(raster::ThresholdName(choice), again)) << "names read back";
      EXPECT_EQ(again.Method, choice.Method);
    }
  }
}

// Two millimetres at 300 dpi are 23.6 pixels, at 600 dpi 47.2 and at 50 dpi 3.9. The expected 25,
// 47 and 5 agree with rounding to a whole pixel and then going up to an odd number. A resolution
// of 0 stands for an unknown one and uses kAssumedDpi.
TEST(SauvolaWindow, IsAboutTwoMillimetresAndOdd) {
  EXPECT_EQ(raster::SauvolaWindow(300), 25);  // 23.6 pixels
  EXPECT_EQ(raster::SauvolaWindow(0), raster::SauvolaWindow(raster::kAssumedDpi));
  EXPECT_EQ(raster::SauvolaWindow(600), 47);
  EXPECT_EQ(raster::SauvolaWindow(50), 5);
}

class UnevenLight : public testsupport::ScriptedTest {};

// A page lit from the left: paper falls from 250 to 90 across it, ink is
// 70 darker than the paper around it. One level for the whole page loses
// either the faint ink on the left or the paper on the right; Sauvola reads
// the lines everywhere.
TEST_F(UnevenLight, OnlyTheAdaptiveMethodReadsTheWholePage) {
  const int w = 600, h = 120;
  Pixels ink(h, std::vector<uint8_t>(w, 0));
  // Lines three pixels thick, across every 40 rows and down every 50 columns. They cover about 13%
  // of the page, so a result without any ink would also exceed the 5% limit below.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ink[y][x] = (y % 40 >= 18 && y % 40 < 21) || (x % 50 >= 20 && x % 50 < 23);
  std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Ink is 180 at the left edge, brighter than the paper's 90 at the right. At level 127 ink
      // is lost left of column 199, and paper turns to ink from column 461 on.
      const int paper = 250 - 160 * x / (w - 1);
      s += char(ink[y][x] ? paper - 70 : paper);
    }
  const std::string path = testsupport::ScratchDir() + "/lit.pgm";
  testsupport::WriteFileBytes(path, s);

  struct Case {
    const char* why;
    const char* threshold;
    double worstError;  // most pixels allowed wrong, as a share of the page
    bool mustFail;      // the method is expected to lose more than that
  };
  const Case cases[] = {
      {"sauvola reads it", "sauvola", 0.005, false},
      {"otsu's one level fails", "otsu", 0.05, true},
      {"a fixed level fails", "127", 0.05, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // LoadRaster takes only a path, so the method reaches it through the global gBinarise, which
    // has to be set before the load.
    ASSERT_TRUE(raster::ParseThreshold(c.threshold, raster::gBinarise));
    ASSERT_EQ(raster::LoadRaster(path), raster::kOk);
    const Pixels got = rastertest::PixelsOf(raster::gRasterImage);
    long wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += got[y][x] != ink[y][x];
    // The page has 72000 pixels: 0.005 allows 360 wrong ones, 0.05 is 3600.
    const double share = double(wrong) / (w * h);
    // The failing methods are held to a minimum loss, which proves that the page is hard enough
    // for the Sauvola result to mean something.
    if (c.mustFail)
      EXPECT_GT(share, c.worstError);
    else
      EXPECT_LE(share, c.worstError);
  }
}

}  // namespace

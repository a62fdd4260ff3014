// The thinning against its earlier pixel-by-pixel implementation
// (thinning_reference.cpp): the same pixels, the same result, the same
// status and progress calls, on random pictures and windows, with one
// thread and with several.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "raster/thinning_reference.h"
#include "support/scripted_test.h"
#include "vectorise/sheet.h"

namespace {

// What one run leaves: the whole image memory (bits outside the window
// and past the width included), the prepared copy, the result and the
// transcript.
struct Outcome {
  std::vector<uint8_t> bits, prepared;
  int32_t result = 0;
  std::vector<platform::script::Event> events;
};

class ThinningDifferential : public testsupport::ScriptedTest {
 protected:
  void TearDown() override {
    unsetenv("DRAWMILL_THREADS");
    ScriptedTest::TearDown();
  }

  // Runs `thin` on a fresh copy of `start`, with the prepared copy set
  // to the start image.
  template <typename Thin>
  Outcome Run(const std::vector<uint8_t>& start, Thin thin) {
    auto& img = raster::gRasterImage;
    img.Bits = start;
    raster::gRasterBuffers.PreparedCopy = start;
    platform::script::ClearTranscript();
    Outcome o;
    o.result = thin();
    o.bits = img.Bits;
    o.prepared = raster::gRasterBuffers.PreparedCopy;
    o.events = platform::script::Transcript();
    return o;
  }

  void ExpectSame(int32_t passes, int mode, int finalFlag) {
    const std::vector<uint8_t> start = raster::gRasterImage.Bits;
    const Outcome want =
        Run(start, [&] { return reference::ReferenceThinImage(passes, mode, finalFlag); });
    const Outcome got = Run(start, [&] { return raster::ThinImage(passes, mode, finalFlag); });
    EXPECT_EQ(got.result, want.result);
    ASSERT_EQ(got.bits.size(), want.bits.size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < want.bits.size(); ++i)
      if (got.bits[i] != want.bits[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first differing byte " << first << " (row "
                             << first / std::size_t(raster::gRasterImage.Stride) << ")";
    EXPECT_TRUE(got.prepared == want.prepared);
    ASSERT_EQ(got.events.size(), want.events.size());
    for (std::size_t i = 0; i < want.events.size(); ++i) {
      EXPECT_EQ(int(got.events[i].kind), int(want.events[i].kind)) << i;
      EXPECT_EQ(got.events[i].text, want.events[i].text) << i;
      EXPECT_EQ(got.events[i].value, want.events[i].value) << i;
    }
  }
};

// Random pictures of three kinds: noise, strokes of drawing-like
// thickness, and solid blocks with holes.
void Paint(std::mt19937& rng, int32_t w, int32_t h) {
  const int kind = int(rng() % 3);
  if (kind == 0) {
    const unsigned density = 20 + rng() % 70;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (rng() % 100 < density) sheet::Set(x, y);
    return;
  }
  const int strokes = 2 + int(rng() % 12);
  for (int s = 0; s < strokes; ++s) {
    const int32_t t = 1 + int32_t(rng() % 9);
    const int32_t x0 = int32_t(rng() % unsigned(w)), y0 = int32_t(rng() % unsigned(h));
    const int32_t len = 1 + int32_t(rng() % unsigned(std::max(w, h)));
    const int dir = int(rng() % 4);  // across, down, diagonal, block
    for (int32_t i = 0; i < len; ++i)
      for (int32_t j = 0; j < t; ++j) {
        int32_t x = x0, y = y0;
        if (dir == 0) x += i, y += j;
        if (dir == 1) x += j, y += i;
        if (dir == 2) x += i + j, y += i;
        if (dir == 3) x += i % (4 * t), y += i / (4 * t) + j;
        if (x < w && y < h) sheet::Set(x, y);
      }
  }
  if (kind == 2)
    for (int32_t n = 0; n < w * h / 40; ++n)
      sheet::Set(int32_t(rng() % unsigned(w)), int32_t(rng() % unsigned(h)), false);
}

// Widths around the byte and word edges, and any.
int32_t PickWidth(std::mt19937& rng) {
  constexpr int32_t kEdges[] = {1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200, 257};
  return rng() % 2 == 0 ? kEdges[rng() % std::size(kEdges)] : 1 + int32_t(rng() % 330);
}

raster::WorkWindow PickWindow(std::mt19937& rng, int32_t w, int32_t h) {
  raster::WorkWindow win;
  win.Left = rng() % 3 == 0 ? 0 : int32_t(rng() % unsigned(w));
  win.Right = rng() % 3 == 0 ? w - 1 : win.Left + int32_t(rng() % unsigned(w - win.Left));
  win.Top = rng() % 3 == 0 ? 0 : int32_t(rng() % unsigned(h));
  win.Bottom = rng() % 3 == 0 ? h - 1 : win.Top + int32_t(rng() % unsigned(h - win.Top));
  return win;
}

TEST_F(ThinningDifferential, MatchesTheReferenceOnRandomPicturesAndWindows) {
  struct Case {
    const char* threads;
    int rounds;
    const char* why;
  };
  constexpr Case kCases[] = {
      {"1", 150, "everything on the calling thread"},
      {"3", 150, "pieces cut across bands on a few threads"},
      {"16", 150, "more pieces than bands, small pieces"},
  };
  std::mt19937 rng(22);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    setenv("DRAWMILL_THREADS", c.threads, 1);
    for (int round = 0; round < c.rounds; ++round) {
      const int32_t w = PickWidth(rng), h = 1 + int32_t(rng() % 170);
      sheet::Blank(w, h);
      Paint(rng, w, h);
      raster::gWorkWindow = PickWindow(rng, w, h);
      const int modes[] = {raster::kThinOnly, raster::kThinThenInterior, raster::kInteriorOnly};
      const int mode = modes[rng() % 3];
      const int32_t passes = 1 + int32_t(rng() % 7);
      const int finalFlag = int(rng() % 2);
      const auto& win = raster::gWorkWindow;
      SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(w) + " x " +
                   std::to_string(h) + ", window " + std::to_string(win.Left) + "," +
                   std::to_string(win.Top) + " - " + std::to_string(win.Right) + "," +
                   std::to_string(win.Bottom) + ", mode " + std::to_string(mode) + ", passes " +
                   std::to_string(passes));
      ExpectSame(passes, mode, finalFlag);
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }
}

// Every neighbourhood code once, each in its own 3 x 3 block on white,
// so the first sub-pass decides every entry of the deletion table.
TEST_F(ThinningDifferential, MatchesTheReferenceOnEveryNeighbourhood) {
  constexpr int32_t kColumns = 32, kCell = 4, kMargin = 3;
  for (const char* threads : {"1", "16"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    setenv("DRAWMILL_THREADS", threads, 1);
    for (int32_t shift = 0; shift < 3; ++shift) {  // blocks across word edges too
      sheet::Blank(kMargin * 2 + kColumns * kCell + shift, kMargin * 2 + 512 / kColumns * kCell);
      for (int32_t code = 0; code < 512; ++code) {
        const int32_t bx = kMargin + shift + code % kColumns * kCell,
                      by = kMargin + code / kColumns * kCell;
        for (int32_t bit = 0; bit < 9; ++bit)
          if (code & (0400 >> bit)) sheet::Set(bx + bit % 3, by + bit / 3);
      }
      ExpectSame(1, raster::kThinOnly, 0);
      ExpectSame(4, raster::kThinThenInterior, 0);
    }
  }
}

// A sheet large enough for many pieces per band, with drawing-like
// strokes, and a window cut off at odd columns on both sides.
TEST_F(ThinningDifferential, MatchesTheReferenceOnALargerDrawing) {
  setenv("DRAWMILL_THREADS", "8", 1);
  std::mt19937 rng(9933);
  sheet::Blank(1001, 700);
  for (int i = 0; i < 6; ++i) Paint(rng, 1001, 700);
  raster::gWorkWindow = {37, 5, 990, 689};
  ExpectSame(4, raster::kThinThenInterior, 0);
}

}  // namespace

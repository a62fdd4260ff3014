// The right-angle passes against their earlier implementation
// (right_angle_reference.cpp), whose scans went pixel by pixel: the same
// pixels and the same status and progress calls on random skeletons and
// windows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "raster/thinning.h"
#include "support/scripted_test.h"
#include "vectorise/right_angle.h"
#include "vectorise/right_angle_reference.h"
#include "vectorise/sheet.h"

namespace {

class RightAngleDifferential : public testsupport::ScriptedTest {};

// Strokes 1 to 7 pixels thick across, down, diagonal and as steps, thinned
// to a skeleton when `thin`; else left as drawn, with noise.
void Draw(std::mt19937& rng, int32_t w, int32_t h, bool thin) {
  sheet::Blank(w, h);
  const int strokes = 3 + int(rng() % 14);
  for (int s = 0; s < strokes; ++s) {
    const int32_t t = 1 + int32_t(rng() % 7);
    const int32_t x0 = int32_t(rng() % unsigned(w)), y0 = int32_t(rng() % unsigned(h));
    const int32_t len = 2 + int32_t(rng() % unsigned(std::max(w, h)));
    const int dir = int(rng() % 4);
    // `i` runs along the stroke and `j` across it. Direction 3 drops one row every five columns,
    // so i = 12 lies two rows below the start.
    for (int32_t i = 0; i < len; ++i)
      for (int32_t j = 0; j < t; ++j) {
        int32_t x = x0, y = y0;
        if (dir == 0) x += i, y += j;
        if (dir == 1) x += j, y += i;
        if (dir == 2) x += i + j, y += i;
        if (dir == 3) x += i + j, y += i / 5;
        // Coordinates only grow from a start inside the image, so the right and bottom edges are
        // the only ones to clip at.
        if (x < w && y < h) sheet::Set(x, y);
      }
  }
  if (thin) {
    (void)raster::ThinImage(4, raster::kThinThenInterior, 0);
  } else {
    // One try per thirty pixels, 260 for 130 x 60; a try may hit a pixel that is already black.
    for (int32_t n = 0; n < w * h / 30; ++n)
      sheet::Set(int32_t(rng() % unsigned(w)), int32_t(rng() % unsigned(h)));
  }
}

TEST_F(RightAngleDifferential, MatchesTheReferenceOnRandomSkeletonsAndWindows) {
  // The fixed seed repeats the same cases on each run of a build, so a failing round can be
  // reproduced.
  std::mt19937 rng(2011);
  constexpr int32_t kWidths[] = {9, 15, 63, 64, 65, 130, 257};
  for (int round = 0; round < 300; ++round) {
    const int32_t w = round % 2 == 0 ? kWidths[rng() % std::size(kWidths)]
                                     : 9 + int32_t(rng() % 300);
    const int32_t h = 9 + int32_t(rng() % 120);
    const bool thin = rng() % 4 != 0;
    Draw(rng, w, h, thin);
    auto& win = raster::gWorkWindow;
    if (rng() % 2 == 0) {
      // The offsets cannot turn the window inside out: for w = 9 the left side is 0 to 2 and the
      // right side 5 to 8. Sizes of at least 9 also keep w / 3 and h / 3 from becoming zero
      // divisors.
      win.Left = int32_t(rng() % unsigned(w / 3));
      win.Top = int32_t(rng() % unsigned(h / 3));
      win.Right = w - 1 - int32_t(rng() % unsigned(w / 3 + 1));
      win.Bottom = h - 1 - int32_t(rng() % unsigned(h / 3 + 1));
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(w) + " x " +
                 std::to_string(h) + (thin ? " skeleton" : " strokes and noise") + ", window " +
                 std::to_string(win.Left) + "," + std::to_string(win.Top) + " - " +
                 std::to_string(win.Right) + "," + std::to_string(win.Bottom));
    // Both implementations change the raster in place, so the second must be given these starting
    // pixels again.
    const std::vector<uint8_t> start = raster::gRasterImage.Bits;
    platform::script::ClearTranscript();
    reference::ReferenceRightAnglePass1();
    reference::ReferenceRightAnglePass2();
    const std::vector<uint8_t> want = raster::gRasterImage.Bits;
    // `auto` takes a copy here, which is needed because the transcript is cleared before the
    // second run.
    const auto wantEvents = platform::script::Transcript();

    raster::gRasterImage.Bits = start;
    platform::script::ClearTranscript();
    vectorise::RightAnglePass1();
    vectorise::RightAnglePass2();
    // Pictures first, for a readable difference; then every byte.
    const std::vector<uint8_t> result = raster::gRasterImage.Bits;
    const auto gotRows = sheet::Rows();
    // `sheet::Rows` takes no argument and reads the global raster, so the reference's pixels go
    // back there to be turned into rows.
    raster::gRasterImage.Bits = want;
    ASSERT_EQ(gotRows, sheet::Rows());
    EXPECT_TRUE(result == want);
    const auto& got = platform::script::Transcript();
    // The loop below indexes both lists by `got`'s length, so unequal lengths must stop the test.
    ASSERT_EQ(got.size(), wantEvents.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(int(got[i].kind), int(wantEvents[i].kind)) << i;
      EXPECT_EQ(got[i].text, wantEvents[i].text) << i;
      EXPECT_EQ(got[i].value, wantEvents[i].value) << i;
    }
  }
}

}  // namespace

/*
 * Checks how `TrackScanlines` turns horizontal runs of black pixels in the work window into vector
 * records, lines for longer runs and points for single pixels. `SetUp` prepares the image, a
 * window smaller than it and an empty vectors file. `Row` then paints, the tracker appends its
 * records, and `Records` reads the file back as `Rec` values for comparison.
 */
#include "vectorise/scanline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/vectors_file.h"

namespace {

using vectors::VectorRecord;

struct Rec {
  int16_t kind;
  double x1, y1, x2, y2;
  bool operator==(const Rec&) const = default;
};
// gtest prints `Rec` values through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.kind << ", " << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2 << "}";
}

class ScanlineTest : public testsupport::ScriptedTest {
 protected:
  // A white 40 x 4 image whose window is columns 4 .. 20 of rows 1 .. 2.
  void SetUp() override {
    ScriptedTest::SetUp();
    auto& img = raster::gRasterImage;
    img.Width = 40;
    img.Height = 4;
    img.Stride = raster::StrideFor(img.Width);
    img.ImageBytes = int64_t(img.Stride) * img.Height;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::gWorkWindow = {kX1, 1, kX2, 2};
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
  }
  // Paints row y from a picture: '#' black, anything else white; column 0
  // of the picture is image column 0.
  void Row(int32_t y, const std::string& picture) {
    // Clears the bits directly, without consulting the window, so a test can also put black pixels
    // outside it.
    for (int32_t x = 0; x < int32_t(picture.size()); ++x)
      if (picture[x] == '#')
        raster::gRasterImage.Bits[std::size_t(y) * raster::gRasterImage.Stride + x / 8] &=
            uint8_t(~(0x80u >> (x % 8)));
  }
  std::vector<Rec> Records() {
    std::vector<Rec> out;
    VectorRecord r;
    for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i) {
      EXPECT_TRUE(vectors::ReadRecordAt(i, r));
      // `Rec` does not carry the link, so it is checked here for each record read.
      EXPECT_EQ(r.Link, 1);
      out.push_back({r.Kind, r.X1, r.Y1, r.X2, r.Y2});
    }
    return out;
  }
  static constexpr int32_t kX1 = 4, kX2 = 20;
};

constexpr int16_t L = vectors::kLine, Pt = vectors::kPoint;

struct RowCase {
  const char* why;
  const char* picture;  // row 1; columns 4 .. 20 are the window
  std::vector<Rec> out;
};

// A run of several pixels that reaches column 20 yields two lines: black from 7 to 20 gives 7 to
// 19, then 7 to 20. From edge to edge the second line starts at 5, not 4. A run that ends earlier,
// such as 6 to 8, gives one.
const RowCase kRowCases[] = {
    {"black from edge to edge gives two overlapping lines",
     "    #################", {{L, 4, 1, 19, 1}, {L, 5, 1, 20, 1}}},
    {"black from x1 + 3 to x2: the second run reaches back over the first",
     "       ##############", {{L, 7, 1, 19, 1}, {L, 7, 1, 20, 1}}},
    {"only x2 black: one point", "                    #", {{Pt, 20, 1, 20, 1}}},
    {"only x1 black: one point", "    #", {{Pt, 4, 1, 4, 1}}},
    {"a single pixel inside: one point", "          #", {{Pt, 10, 1, 10, 1}}},
    {"two runs, across a byte boundary", "      ###   ###### ",
     {{L, 6, 1, 8, 1}, {L, 12, 1, 17, 1}}},
    {"pixels outside the window are not seen", "####                 ####", {}},
    {"an all-white row appends nothing", "", {}},
};

TEST_F(ScanlineTest, EachRunBecomesALineOrAPoint) {
  for (const auto& c : kRowCases) {
    SCOPED_TRACE(c.why);
    // gtest has called this once for the test; calling it again gives each case a white image and
    // an empty vectors file.
    SetUp();
    Row(1, c.picture);
    vectorise::TrackScanlines();
    EXPECT_EQ(Records(), c.out);
  }
}

TEST_F(ScanlineTest, AppendsAfterExistingRecordsRowByRow) {
  vectors::AppendRecord(L, 0, 0, 1, 1, 1);
  Row(1, "      ##");
  Row(2, "         #");
  Row(3, "      ####");  // below the window
  vectorise::TrackScanlines();
  // The earlier record stays first, row 1 comes before row 2, and row 3 leaves nothing.
  EXPECT_EQ(Records(), (std::vector<Rec>{{L, 0, 0, 1, 1}, {L, 6, 1, 7, 1}, {Pt, 9, 2, 9, 2}}));
  auto status = platform::script::EventsOf(platform::script::EventKind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().text, "Tracking Scanlines in BitMap ..  ");
  auto steps = platform::script::EventsOf(platform::script::EventKind::Progress);
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.back().value, 0) << "the bar is reset at the end";
}

}  // namespace

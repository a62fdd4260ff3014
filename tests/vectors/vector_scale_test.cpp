/*
 * Checks how a drawing scale, a resolution and a unit become gDxfScale, the factor that turns
 * pixels into DXF coordinates: the denominator divided by the pixels per unit. SetDxfScale puts
 * all three in force at once or refuses them together. The dialog works in steps: BeginScaleDialog
 * fills its state, the handlers change it, and the factor follows only with ScaleDialogOk,
 * although a typed scale is stored immediately. These values are program-wide, so a test that
 * loops over cases has to allow for what the previous round left. The last test saves a drawing
 * and compares the coordinates that ezdxf reads with the pixel values times the factor.
 */
#include "vectors/vector_scale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ocr/text_tables.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class VectorScaleTest : public testsupport::ScriptedTest {};

struct UnitCase {
  const char* why;
  int32_t units;
  double pixelsPerUnit;  // at 300 dpi
};

// Each value builds on 300 pixels to the inch: a foot is 12 * 300 = 3600, a yard 3 * 3600 = 10800,
// a mile 1760 * 10800 = 19008000. A centimetre is 300 / 2.54 = 118.11, and the other metric units
// are powers of ten of it.
constexpr UnitCase kUnitCases[] = {
    {"pixels ignore the resolution", vectors::kPixels, 1},
    {"inches: the resolution", vectors::kInches, 300},
    {"feet: 12 inches", vectors::kFeet, 3600},
    {"yards: 3 feet", vectors::kYards, 10800},
    {"miles: 1760 yards", vectors::kMiles, 19008000},
    {"millimetres", vectors::kMillimetres, 11.811023622047244},
    {"centimetres", vectors::kCentimetres, 118.11023622047243},
    {"metres", vectors::kMetres, 11811.023622047243},
    {"kilometres", vectors::kKilometres, 11811023.622047243},
};

TEST_F(VectorScaleTest, PixelsPerUnitAt300Dpi) {
  for (const auto& c : kUnitCases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(vectors::PixelsPerUnitFor(c.units, 300), c.pixelsPerUnit);
    ASSERT_EQ(vectors::SetDxfScale(2, 300, c.units), vectors::kScaleOk);
    // The denominator 2 shows which way the division goes: for inches the factor is 2 / 300, not
    // 300 / 2.
    EXPECT_DOUBLE_EQ(vectors::gDxfScale, 2 / c.pixelsPerUnit);
    EXPECT_EQ(vectors::gVectorScale.Units, c.units);
  }
}

TEST_F(VectorScaleTest, OneToFiftyInMillimetresThroughTheDialog) {
  raster::gRasterImage.Resolution = 300;
  vectors::ScaleDialogState s;
  vectors::BeginScaleDialog(s);
  EXPECT_EQ(s.ScaleText, "1.000");
  EXPECT_EQ(s.DpiText, "300");
  vectors::ScaleTextChanged(s, "50");
  vectors::UnitButtonClicked(s, vectors::kMillimetres);
  EXPECT_EQ(vectors::gDxfScale, 1.0) << "nothing is in force before OK";
  ASSERT_TRUE(vectors::ScaleDialogOk(s));
  EXPECT_NEAR(vectors::gVectorScale.PixelsPerUnit, 11.81, 0.005);
  // 0.3937 is the inches in a centimetre and 0.1 the step to millimetres, so 300 dpi gives 11.811
  // pixels per millimetre and the factor is 50 / 11.811 = 4.233.
  EXPECT_DOUBLE_EQ(vectors::gDxfScale, 50 / (300 * 0.39370078740157477 * 0.1));
  EXPECT_NEAR(vectors::gDxfScale, 4.233, 0.001) << "about 4.23 mm per pixel";
}

struct ScaleTextCase {
  const char* why;
  const char* text;
  double denominator;
};

// Only the first six characters count, so "1234567" gives 123456, while "9e9999" is read whole and
// overflows. Text that gives no usable scale falls back to 1.
constexpr ScaleTextCase kScaleTextCases[] = {
    {"a plain number", "50", 50},
    {"a fraction in the C locale", "2.5", 2.5},
    {"0 is no scale", "0", 1},
    {"letters are no scale", "abc", 1},
    {"a negative scale is no scale", "-20", 1},
    {"only 6 characters are read", "1234567", 123456},
    {"a number followed by text", "75 feet", 75},
    {"an infinite value is no scale", "inf", 1},
    {"too large for a double is no scale", "9e9999", 1},
};

// The check comes without an OK, since the denominator is stored as it is typed. A refused text
// must replace the previous row's value by 1: "0" comes after 2.5 and may not leave 2.5 in place.
TEST_F(VectorScaleTest, ScaleTextIsStoredAtOnce) {
  for (const auto& c : kScaleTextCases) {
    SCOPED_TRACE(c.why);
    vectors::ScaleDialogState s;
    vectors::BeginScaleDialog(s);
    vectors::ScaleTextChanged(s, c.text);
    EXPECT_EQ(vectors::gVectorScale.ScaleDenominator, c.denominator);
  }
}

// The denominator and the factor part ways here: after the cancelled dialog the stored scale is 20
// while the factor is still 1. The next dialog shows 20.000, and its OK puts that in force without
// any typing.
TEST_F(VectorScaleTest, CancelKeepsTheFactorButTheTypedScaleWaitsForTheNextOk) {
  vectors::ScaleDialogState s;
  vectors::BeginScaleDialog(s);
  vectors::ScaleTextChanged(s, "20");  // then Cancel: no handler runs
  EXPECT_EQ(vectors::gDxfScale, 1.0);
  vectors::ScaleDialogState again;
  vectors::BeginScaleDialog(again);
  EXPECT_EQ(again.ScaleText, "20.000");
  ASSERT_TRUE(vectors::ScaleDialogOk(again));
  EXPECT_EQ(vectors::gDxfScale, 20.0);
}

TEST_F(VectorScaleTest, AResolutionOutside50To2400ForcesPixels) {
  raster::gRasterImage.Resolution = 300;
  // 49 and 2401 are the first values outside the range on either side; the empty text and "x" hold
  // no number at all.
  for (const char* dpi : {"49", "2401", "", "x"}) {
    SCOPED_TRACE(dpi);
    vectors::ScaleDialogState s;
    vectors::BeginScaleDialog(s);
    vectors::ScaleTextChanged(s, "10");
    // Metres are chosen first, while 300 dpi still applies, so the bad resolution has a unit to
    // throw back to pixels.
    vectors::UnitButtonClicked(s, vectors::kMetres);
    EXPECT_EQ(s.WorkingUnits, vectors::kMetres);
    vectors::DpiTextChanged(s, dpi);
    EXPECT_EQ(s.WorkingResolution, 0);
    EXPECT_EQ(s.WorkingUnits, vectors::kPixels) << "Pixels is checked again";
    vectors::UnitButtonClicked(s, vectors::kInches);
    EXPECT_EQ(s.WorkingUnits, vectors::kPixels) << "no unit but pixels without a resolution";
    ASSERT_TRUE(vectors::ScaleDialogOk(s));
    EXPECT_EQ(vectors::gDxfScale, 10.0) << "the factor is the scale";
    EXPECT_EQ(raster::gRasterImage.Resolution, 0);
    // OK has just stored 0 as the resolution. Without putting 300 back, the next round could not
    // choose metres, and its first check on the units would fail.
    raster::gRasterImage.Resolution = 300;
  }
}

// The factor is a stored result, not worked out anew from the raster's resolution: it stays 1 /
// 100 after the load. A dialog opened afterwards takes up the 400, and its OK makes the factor 1 /
// 400.
TEST_F(VectorScaleTest, LoadingAResolutionDoesNotChangeTheFactor) {
  ASSERT_EQ(vectors::SetDxfScale(1, 100, vectors::kInches), vectors::kScaleOk);
  EXPECT_EQ(vectors::gDxfScale, 0.01);
  raster::gRasterImage.Resolution = 400;  // as a raster load sets it
  EXPECT_EQ(vectors::gDxfScale, 0.01);
  vectors::ScaleDialogState s;
  vectors::BeginScaleDialog(s);
  EXPECT_EQ(s.WorkingUnits, vectors::kInches);
  ASSERT_TRUE(vectors::ScaleDialogOk(s));
  EXPECT_EQ(vectors::gDxfScale, 1.0 / 400) << "it takes effect with OK";
}

struct RefusedCase {
  const char* why;
  double denominator;
  int32_t resolution, units;
};

// Except for the NaN, zero and too-large rows, which use pixels and so need no resolution, the
// rows use units that depend on one. The last row's scale is a finite number, so a test for
// infinity alone would let it through.
constexpr RefusedCase kRefusedCases[] = {
    {"an infinite scale", kInf, 300, vectors::kMillimetres},
    {"a NaN scale", std::numeric_limits<double>::quiet_NaN(), 0, vectors::kPixels},
    {"scale 0", 0, 0, vectors::kPixels},
    {"a negative scale", -5, 300, vectors::kInches},
    {"a metric unit without a resolution", 50, 0, vectors::kMillimetres},
    {"a resolution outside 50..2400", 50, 49, vectors::kInches},
    {"no such unit", 50, 300, 10},
    {"a factor too large to write", 1e300, 0, vectors::kPixels},
};

TEST_F(VectorScaleTest, ScalesThatWouldMakeCoordinatesUnusableAreRefused) {
  // Set once, before the loop, to values that are not defaults. A refused call that changed even
  // one of the three would show at its own row and at those after it.
  ASSERT_EQ(vectors::SetDxfScale(3, 200, vectors::kInches), vectors::kScaleOk);
  for (const auto& c : kRefusedCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(vectors::SetDxfScale(c.denominator, c.resolution, c.units), vectors::kScaleRefused);
    EXPECT_EQ(vectors::gDxfScale, 3.0 / 200);
    EXPECT_EQ(vectors::gVectorScale.ScaleDenominator, 3.0);
    EXPECT_EQ(raster::gRasterImage.Resolution, 200);
  }
}

TEST_F(VectorScaleTest, TheDialogRefusesAFactorTooLargeAndStaysOpen) {
  vectors::ScaleDialogState s;
  vectors::BeginScaleDialog(s);
  // Exactly six characters, so the text is read whole. It is a finite, positive number and is
  // accepted while typing; only OK, which works out the factor, turns it down.
  vectors::ScaleTextChanged(s, "1e+300");
  EXPECT_FALSE(vectors::ScaleDialogOk(s));
  EXPECT_EQ(vectors::gDxfScale, 1.0);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Vector Scale Error|The scale 1:1e+300 is too large to be written"}));
  vectors::ScaleDialogHelp();
  auto help = platform::script::EventsOf(platform::script::EventKind::Help);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].value, 17);
}

// A scale may come as "1:50" or as the bare denominator, and zero, infinity or words give no
// value. A unit may come as an abbreviation, a name, a name with its abbreviation in brackets, or
// a number, where 3 means feet.
TEST_F(VectorScaleTest, CommandLineForms) {
  EXPECT_EQ(vectors::ParseDrawingScale("1:50"), 50.0);
  EXPECT_EQ(vectors::ParseDrawingScale("2.5"), 2.5);
  EXPECT_FALSE(vectors::ParseDrawingScale("1:0"));
  EXPECT_FALSE(vectors::ParseDrawingScale("1:inf"));
  EXPECT_FALSE(vectors::ParseDrawingScale("fifty"));
  EXPECT_EQ(vectors::ParseUnits("mm"), vectors::kMillimetres);
  EXPECT_EQ(vectors::ParseUnits("Feet"), vectors::kFeet);
  EXPECT_EQ(vectors::ParseUnits("Kilometres (km)"), vectors::kKilometres);
  EXPECT_EQ(vectors::ParseUnits("3"), vectors::kFeet);
  EXPECT_FALSE(vectors::ParseUnits("parsecs"));
  EXPECT_FALSE(vectors::ParseUnits("10"));
}

// A drawing saved at 1:50 in millimetres (300 dpi), read by ezdxf: every
// coordinate, radius, height and extent is the pixel value times the factor.
TEST_F(VectorScaleTest, ADrawingSavedWithAScaleOpensScaledInEzdxf) {
  raster::gRasterImage.Width = 600;
  raster::gRasterImage.Height = 400;
  raster::gRasterImage.RasterOpen = true;
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  vectors::AppendRecord(vectors::kLine, 10, 20, 300, 200, 1);
  vectors::AppendRecord(vectors::kCircle, 100, 100, 140, 140, 1);
  vectors::AppendRecord(vectors::kArc, 400, 300, 50, 0, 1);
  vectors::AppendRecord(vectors::kArc, 450, 300, 400, 250, 3);
  const int64_t at = ocr::AppendTempText("Scaled");
  ocr::gStringTable.LastStringIndex = 0;
  // The string record takes the place that AppendTempText returned and the length 6 of "Scaled".
  // The 24 is the text height, and 50, 350 the insertion point in pixels.
  ocr::Strings()[0] = {1, at, 6, 0, 24, 50, 350, {}};
  ASSERT_EQ(vectors::SetDxfScale(50, 300, vectors::kMillimetres), vectors::kScaleOk);
  // Read only after SetDxfScale; before that call it would not be the factor the file is saved
  // with.
  const double k = vectors::gDxfScale;
  const std::string dir = testsupport::ScratchDir();
  const std::string dxf = dir + "/scaled.dxf", listing = dir + "/listing.txt";
  ASSERT_EQ(vectors::SaveVectorFile(dxf), vectors::kDxfOk);
  const std::string script =
      (std::filesystem::path(testsupport::Fixture("one_of_each.dxf")).parent_path().parent_path() /
       "vectors" / "dxf_audit.py")
          .string();
  const std::string python =
      ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  ASSERT_EQ(std::system((python + " " + script + " " + dxf + " > " + listing + " 2>&1").c_str()), 0)
      << testsupport::ReadFileBytes(listing);

  // Each listed line against its pixel values times k ("%.5g" keeps five
  // digits, so a relative 1e-4 is the writer's precision).
  struct Expect {
    const char* kind;
    std::vector<double> pixels;  // nan: a value that is not scaled (angles)
  };
  // NaN marks a value whose size is not checked but which still has to be present, because the
  // number of values is compared.
  const double angle = std::nan("");
  // DXF y runs upwards, so each y is the raster height less the pixel y: the line's 20 becomes 400
  // - 20 = 380, and the circle's centre at 120 becomes 280. The entries stand in the order in
  // which the listing prints its lines.
  const std::vector<Expect> expected = {
      {"EXTMAX", {600, 400}},
      {"LINE", {10, 380, 300, 200}},
      {"CIRCLE", {120, 280, 20}},
      {"ARC", {400, 100, 50, angle, angle}},
      {"TEXT", {50, 50, 24, angle}},
  };
  std::istringstream in(testsupport::ReadFileBytes(listing));
  std::string line;
  for (const auto& e : expected) {
    ASSERT_TRUE(std::getline(in, line));
    SCOPED_TRACE(line);
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    EXPECT_EQ(kind, e.kind);
    std::vector<double> values;
    while (words >> word) {
      // A word of the form name=value is cut down to the value. Only words that strtod reads to
      // their very end are kept, so labels and other text drop out and the numbers stay in order.
      const std::size_t eq = word.find('=');
      if (eq != std::string::npos) word = word.substr(eq + 1);
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end != word.c_str() && *end == '\0') values.push_back(v);
    }
    ASSERT_EQ(values.size(), e.pixels.size());
    // The extents are truncated after scaling: within one unit below.
    const bool extents = std::string(e.kind) == "EXTMAX";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (std::isnan(e.pixels[i])) continue;
      // With k = 4.2333, the line's x of 10 has to read 42.333, give or take 0.004. The height of
      // 400 scales to 1693.33, and the extent must be exactly 1693.
      const double want = e.pixels[i] * k;
      if (extents) EXPECT_EQ(values[i], std::trunc(want));
      else EXPECT_NEAR(values[i], want, want * 1e-4);
    }
  }
}

}  // namespace

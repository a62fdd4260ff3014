// The SVG and the PNG preview against the DXF they are made from: the SVG
// read back (Python's XML reader) against the DXF read by ezdxf, y turned
// down; the preview's pixels where the vectors and the raster lie; both at
// 1:1 pixels and under a drawing scale.
#include "vectors/svg_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/dxf_reader.h"
#include "vectors/dxf_writer.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

// The fallback is a bare name, which works because the result goes into a shell command and the
// shell searches PATH for it.
std::string Python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}
// The scripts lie in a folder "vectors" beside the fixtures folder, so the path goes up one level
// first. This needs DRAWMILL_FIXTURES without a trailing slash, since parent_path would then strip
// only the slash.
std::string Script(const std::string& name) {
  return (std::filesystem::path(DRAWMILL_FIXTURES).parent_path() / "vectors" / name).string();
}

struct ScaleCase {
  const char* why;
  double denominator;
  int32_t dpi, units;
};
// The second case makes one pixel 50 / 11.811 = 4.233 mm, so a writer that forgets the factor
// passes the first case and fails the second.
constexpr ScaleCase kScales[] = {
    {"pixels, 1:1", 1, 0, vectors::kPixels},
    {"millimetres at 1:50 from 300 dpi", 50, 300, vectors::kMillimetres},
};

class Pictures : public testsupport::ScriptedTest {
 protected:
  std::string dir_ = testsupport::ScratchDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

// The DXF and the shapes for the SVG are taken from the same open drawing under the same scale, so
// the script may compare them directly. The scale has to be set before both.
TEST_F(Pictures, TheSvgHoldsTheDxfsGeometryWithYTurnedDown) {
  for (const auto& c : kScales) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    ASSERT_EQ(vectors::OpenVectorFile(testsupport::Fixture("one_of_each.dxf")), vectors::kReadOk);
    ASSERT_EQ(vectors::SetDxfScale(c.denominator, c.dpi, c.units), vectors::kScaleOk);
    // Both rounds save to the same d.dxf, so the second one meets an existing file.
    vectors::gSkipOverwriteQuestion = true;
    ASSERT_EQ(vectors::SaveVectorFile(Path("d.dxf")), vectors::kDxfOk);
    vectors::DxfDrawing drawing;
    ASSERT_EQ(vectors::DrawingAsDxfShapes(drawing), vectors::kPictureOk);
    EXPECT_EQ(drawing.shapes.size(), 6u) << "one of each kind";
    ASSERT_EQ(vectors::WriteSvg(drawing, Path("d.svg")), vectors::kPictureOk);
    const std::string report = Path("svg.txt");
    // The script's exit status decides the test. Its error output goes into the report too, so a
    // Python traceback shows up in the failure message.
    const int rc = std::system((Python() + " " + Script("svg_check.py") + " " + Path("d.dxf") + " " +
                                Path("d.svg") + " > " + report + " 2>&1")
                                   .c_str());
    EXPECT_EQ(rc, 0) << testsupport::ReadFileBytes(report);
  }
}

// The preview decoded by netpbm: 3 bytes per pixel after the header.
struct Rgb {
  std::string bytes;
  int width = 0, height = 0;
  std::size_t start = 0;
  // Gives the pixel as 0xRRGGBB. In an 80 pixel wide image, pixel 10,10 begins 3 * (10 * 80 + 10)
  // = 2430 bytes after start. The casts to uint8_t keep bytes of 0x80 and above from being
  // sign-extended where char is signed. There is no range check, so x and y must lie inside the
  // image.
  unsigned At(int x, int y) const {
    const std::size_t at = start + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    return unsigned(uint8_t(bytes[at])) << 16 | unsigned(uint8_t(bytes[at + 1])) << 8 |
           unsigned(uint8_t(bytes[at + 2]));
  }
};

TEST_F(Pictures, ThePreviewDrawsEachKindInItsColourOverTheFaintRaster) {
  for (const auto& c : kScales) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    auto& img = raster::gRasterImage;
    img.Width = 80;
    img.Height = 60;
    ASSERT_EQ(raster::AllocateImage(), raster::kOk);
    img.RasterOpen = true;
    raster::ResetWorkWindow();
    raster::MakeBlack(img, raster::gWorkWindow, 70, 50);  // ink no vector covers
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    vectors::AppendRecord(vectors::kLine, 10, 10, 60, 10, 1);
    vectors::AppendRecord(vectors::kCircle, 20, 20, 40, 40, 1);  // centre 30, 30, radius 10
    vectors::AppendRecord(vectors::kPoint, 5, 55, 5, 55, 1);
    vectors::Flush();
    ASSERT_EQ(vectors::SetDxfScale(c.denominator, c.dpi, c.units), vectors::kScaleOk);

    vectors::DxfDrawing drawing;
    ASSERT_EQ(vectors::DrawingAsDxfShapes(drawing), vectors::kPictureOk);
    const std::string png = Path("p.png"), ppm = Path("p.ppm");
    ASSERT_EQ(vectors::WritePreviewPng(drawing, png), vectors::kPictureOk);
    ASSERT_EQ(std::system(("pngtopnm '" + png + "' > '" + ppm + "'").c_str()), 0);
    Rgb p;
    p.bytes = testsupport::ReadFileBytes(ppm);
    int used = 0;
    // %n stores how many characters were read but is not counted in the result, hence 2. One
    // whitespace byte separates the 255 from the pixel data, which is the + 1 below.
    ASSERT_EQ(std::sscanf(p.bytes.c_str(), "P6 %d %d 255%n", &p.width, &p.height, &used), 2);
    p.start = std::size_t(used) + 1;
    // The preview keeps the raster's size under either scale, so the pixel positions below hold
    // for both rounds.
    ASSERT_EQ(p.width, 80);
    ASSERT_EQ(p.height, 60);
    const unsigned red = vectors::kKindColours[vectors::DxfShape::Line];
    const unsigned blue = vectors::kKindColours[vectors::DxfShape::Circle];
    const unsigned orange = vectors::kKindColours[vectors::DxfShape::Point];
    // Both ends and the middle of the line, so an end left out by one pixel is noticed.
    EXPECT_EQ(p.At(10, 10), red);
    EXPECT_EQ(p.At(35, 10), red);
    EXPECT_EQ(p.At(60, 10), red);
    EXPECT_EQ(p.At(40, 30), blue) << "the circle's right end";
    EXPECT_EQ(p.At(30, 20), blue) << "its top";
    EXPECT_EQ(p.At(5, 55), orange);
    EXPECT_EQ(p.At(70, 50), 0xC8C8C8u) << "the raster's ink, faint";
    EXPECT_EQ(p.At(30, 30), 0xFFFFFFu) << "paper";
    EXPECT_EQ(p.At(35, 12), 0xFFFFFFu) << "nothing beside the line";
  }
}

}  // namespace

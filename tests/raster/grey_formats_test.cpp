// Grey and colour scans: PNG, JPEG, PBM/PGM/PPM and TIFF beyond one bit,
// written by netpbm, ImageMagick and libtiff's tools at odd widths, read
// back through the file layer and binarised at a fixed level; the
// resolution each format holds; multi-page TIFF; damaged and truncated
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/text.h"
#include "platform/headless/script.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "raster_file_support.h"
#include "support/scripted_test.h"

namespace {

using rastertest::Pixels;
using rastertest::PixelsOf;
using rastertest::PixelDiff;
using rastertest::Quote;
using rastertest::RandomPixels;
using rastertest::RunTool;

// Ink and paper of the pictures the tools are given: far enough from the
// middle level that lossy coding (JPEG at quality 100, CMYK round trips)
// keeps every pixel on its side.
constexpr uint8_t kInkGrey = 30, kPaperGrey = 225;
// No ink channel is above 60 and no paper channel below 210, so any weighted mean of the three
// stays on its side of 127. With the usual luma weights they come to about 28 and 228, close to
// the grey pair.
constexpr uint8_t kInkRgb[3] = {60, 10, 40}, kPaperRgb[3] = {240, 225, 210};

// Needs at least one row, and rows of equal length, because the width is taken from the first. One
// byte follows for each pixel, without row padding.
void WritePgm(const std::string& path, const Pixels& p) {
  const std::size_t h = p.size(), w = p[0].size();
  std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (const auto& row : p)
    for (uint8_t ink : row) s += char(ink ? kInkGrey : kPaperGrey);
  testsupport::WriteFileBytes(path, s);
}

// The same picture in colour, three bytes to a pixel in the order red, green, blue.
void WritePpm(const std::string& path, const Pixels& p) {
  const std::size_t h = p.size(), w = p[0].size();
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (const auto& row : p)
    for (uint8_t ink : row)
      for (int k = 0; k < 3; ++k) s += char(ink ? kInkRgb[k] : kPaperRgb[k]);
  testsupport::WriteFileBytes(path, s);
}

// The inputs, the steps between and the results of one test share a single scratch directory,
// which is also handed to Filled.
class GreyFormats : public testsupport::ScriptedTest {
 protected:
  std::string dir_ = testsupport::ScratchDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

// How each case is made: a shell command from in.pbm, in.pgm or in.ppm (the
// picture as ink/paper) to the file named `out`.
struct MadeFile {
  const char* why;
  const char* out;
  const char* command;  // {pbm} {pgm} {ppm} {out} {tif} are replaced
};

// Without -force pnmtopng may pick a smaller form for a two-colour picture, which the 1-bit
// palette case relies on and the deeper ones must prevent. A 1x1 sampling factor keeps the colours
// of neighbouring ink and paper from blending. Forms that pamtotiff isn't asked for directly go
// through {tif} and are rewritten by tiffcp. Files of one format mostly share one output name.
constexpr MadeFile kMadeFiles[] = {
    {"plain PBM (P1)", "x.pbm", "pnmtopnm -plain {pbm} > {out}"},
    {"raw PBM (P4)", "x.pbm", "pnmtopnm {pbm} > {out}"},
    {"plain PGM (P2)", "x.pgm", "pnmtopnm -plain {pgm} > {out}"},
    {"raw PGM, maxval 255 (P5)", "x.pgm", "pnmtopnm {pgm} > {out}"},
    {"raw PGM, maxval 65535", "x.pgm", "pamdepth 65535 {pgm} > {out}"},
    {"plain PPM (P3)", "x.ppm", "pnmtopnm -plain {ppm} > {out}"},
    {"raw PPM (P6)", "x.ppm", "pnmtopnm {ppm} > {out}"},
    {"raw PPM, maxval 65535", "x.ppm", "pamdepth 65535 {ppm} > {out}"},
    {"PNG, 1-bit grey", "x.png", "pnmtopng {pbm} > {out}"},
    {"PNG, 8-bit grey", "x.png", "pnmtopng -force {pgm} > {out}"},
    {"PNG, 16-bit grey", "x.png", "pamdepth 65535 {pgm} | pnmtopng -force > {out}"},
    {"PNG, 4-bit grey", "x.png", "convert {pgm} -depth 4 PNG:{out}"},
    {"PNG, interlaced grey", "x.png", "pnmtopng -force -interlace {pgm} > {out}"},
    {"PNG, interlaced 16-bit RGB", "x.png", "pamdepth 65535 {ppm} | pnmtopng -force -interlace > {out}"},
    {"PNG, interlaced palette", "x.png", "convert {ppm} -interlace PNG PNG8:{out}"},
    {"PNG, 1-bit palette", "x.png", "pnmtopng {ppm} > {out}"},
    {"PNG, 8-bit palette", "x.png", "convert {ppm} PNG8:{out}"},
    {"PNG, 8-bit RGB", "x.png", "pnmtopng -force {ppm} > {out}"},
    {"PNG, 16-bit RGB", "x.png", "pamdepth 65535 {ppm} | pnmtopng -force > {out}"},
    {"PNG, RGBA (opaque)", "x.png", "convert {ppm} -alpha opaque PNG32:{out}"},
    {"JPEG, baseline grey", "x.jpg", "convert {pgm} -quality 100 {out}"},
    {"JPEG, baseline colour", "x.jpg", "convert {ppm} -quality 100 -sampling-factor 1x1 {out}"},
    {"JPEG, progressive colour", "x.jpeg",
     "convert {ppm} -quality 100 -sampling-factor 1x1 -interlace Plane {out}"},
    {"JPEG, CMYK", "x.jpg", "convert {ppm} -colorspace CMYK -quality 100 {out}"},
    {"TIFF, 1-bit LZW", "x.tif", "pamtotiff -lzw {pbm} > {out}"},
    {"TIFF, 1-bit tiled", "x.tif", "pamtotiff -g4 {pbm} > {tif} && tiffcp -t {tif} {out}"},
    {"TIFF, 8-bit grey LZW", "x.tif", "pamtotiff -lzw {pgm} > {out}"},
    {"TIFF, 8-bit grey Deflate", "x.tif", "pamtotiff {pgm} > {tif} && tiffcp -c zip {tif} {out}"},
    {"TIFF, 8-bit grey JPEG", "x.tif", "pamtotiff {pgm} > {tif} && tiffcp -r 16 -c jpeg:100 {tif} {out}"},
    {"TIFF, 8-bit grey tiled", "x.tif", "pamtotiff {pgm} > {tif} && tiffcp -t -c lzw {tif} {out}"},
    {"TIFF, 16-bit grey", "x.tif", "pamdepth 65535 {pgm} | pamtotiff > {out}"},
    {"TIFF, 4-bit grey, min-is-white", "x.tif", "pamdepth 15 {pgm} | pamtotiff -miniswhite > {out}"},
    {"TIFF, 8-bit RGB", "x.tif", "pamtotiff -truecolor {ppm} > {out}"},
    {"TIFF, 16-bit RGB", "x.tif", "pamdepth 65535 {ppm} | pamtotiff -truecolor > {out}"},
    {"TIFF, RGB separate planes", "x.tif",
     "pamtotiff -truecolor {ppm} > {tif} && tiffcp -p separate {tif} {out}"},
    {"TIFF, RGB JPEG (YCbCr)", "x.tif",
     "pamtotiff -truecolor {ppm} > {tif} && tiffcp -r 16 -c jpeg:100:r {tif} {out}"},
    {"TIFF, RGBA", "x.tif", "convert {ppm} -alpha opaque TIFF:{out}"},
    {"TIFF, palette (netpbm)", "x.tif", "pamtotiff {ppm} > {out}"},
    {"TIFF, palette (ImageMagick)", "x.tif", "convert {ppm} -type Palette TIFF:{out}"},
    {"TIFF, CMYK", "x.tif", "convert {ppm} -colorspace CMYK TIFF:{out}"},
};

std::string Filled(std::string command, const std::string& dir, const std::string& out) {
  // Paths are quoted before they go in, so the commands in the table carry no quotes of their own.
  const std::pair<const char*, std::string> names[] = {
      {"{pbm}", Quote(dir + "/in.pbm")}, {"{pgm}", Quote(dir + "/in.pgm")},
      {"{ppm}", Quote(dir + "/in.ppm")}, {"{tif}", Quote(dir + "/step.tif")},
      {"{out}", Quote(out)}};
  // Searches from the start again until the name is gone, since {tif} stands twice in the two-step
  // commands. This ends because the values put in hold no placeholder themselves.
  for (const auto& [name, value] : names)
    for (std::size_t at; (at = command.find(name)) != std::string::npos;)
      command.replace(at, std::string(name).size(), value);
  return command;
}

TEST_F(GreyFormats, EveryFormatAndDepthOpensWithItsPixelsAtOddWidths) {
  // Three narrow widths and a long one that isn't a multiple of 8, so the last byte of a packed
  // row is always partly filled. The long picture has 11 rows, the others 5.
  for (const int width : {1, 7, 9, 1001}) {
    const Pixels picture = RandomPixels(width, width == 1001 ? 11 : 5, uint32_t(width));
    // One picture in three forms. Each command starts from one of them, so a single expectation
    // serves the whole table.
    rastertest::WritePbm(Path("in.pbm"), picture);
    WritePgm(Path("in.pgm"), picture);
    WritePpm(Path("in.ppm"), picture);
    for (const auto& c : kMadeFiles) {
      SCOPED_TRACE(std::string(c.why) + ", width " + std::to_string(width));
      const std::string out = Path(c.out);
      // Many cases write the same name, x.png for instance. A tool that made nothing would
      // otherwise leave the previous case's file to be read, and the case would pass on it.
      std::remove(out.c_str());
      ASSERT_TRUE(RunTool(Filled(c.command, dir_, out))) << Filled(c.command, dir_, out);
      // Ink and paper lie far apart, so the fixed level and the one Otsu finds must give the same
      // pixels.
      for (const char* level : {"127", "otsu"}) {
        SCOPED_TRACE(level);
        testsupport::ResetProgram();
        // Set after the reset and before the load, which reads the choice from gBinarise.
        ASSERT_TRUE(raster::ParseThreshold(level, raster::gBinarise));
        ASSERT_EQ(raster::LoadRaster(out), raster::kOk) << testing::PrintToString(testsupport::Messages());
        EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), picture), "");
        EXPECT_TRUE(testsupport::Messages().empty());
        EXPECT_EQ(raster::gRasterImage.Width, width);
      }
    }
  }
}

TEST_F(GreyFormats, AlphaIsLaidOnWhitePaper) {
  const Pixels picture = RandomPixels(9, 4, 3);
  WritePpm(Path("in.ppm"), picture);
  struct Case {
    const char* why;
    const char* command;
  };
  // The commands set alpha to 0 for all pixels and keep their colours. A reader that ignored alpha
  // would therefore still show the dark ink.
  const Case cases[] = {
      {"PNG", "convert {ppm} -alpha set -channel A -evaluate set 0 +channel PNG32:{out}"},
      {"PNG interlaced",
       "convert {ppm} -alpha set -channel A -evaluate set 0 +channel -interlace PNG PNG32:{out}"},
      {"TIFF", "convert {ppm} -alpha set -channel A -evaluate set 0 +channel TIFF:{out}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // The index makes the names differ: clear0.png, clear1.png and clear2.tif. The extension
    // follows from the first letter of the case's name.
    const std::string out = Path(std::string("clear") + std::to_string(&c - cases) + "." +
                                 (c.why[0] == 'P' ? "png" : "tif"));
    ASSERT_TRUE(RunTool(Filled(c.command, dir_, out)));
    // Only the method is set here; the level is the one gBinarise holds after the reset.
    raster::gBinarise.Method = raster::ThresholdMethod::Fixed;
    ASSERT_EQ(raster::LoadRaster(out), raster::kOk);
    // Nine pixels by four rows, the size of the picture, with 0 for paper throughout.
    const Pixels blank(4, std::vector<uint8_t>(9, 0));
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), blank), "") << "transparent ink is paper";
  }
}

TEST_F(GreyFormats, TheResolutionComesFromTheFile) {
  const Pixels picture = RandomPixels(16, 4, 9);
  WritePgm(Path("in.pgm"), picture);
  struct Case {
    const char* why;
    const char* out;
    const char* command;
    int32_t dpi;
  };
  // Units per centimetre are multiplied by 2.54: 80 gives 203.2, expected as 203, and 118.11 gives
  // 299.9994, expected as 300. Cutting off the fraction would make that 299, so the reader has to
  // round. A format without a resolution leaves 0.
  const Case cases[] = {
      {"PNG pHYs per metre", "r.png", "convert {pgm} -units PixelsPerInch -density 300 {out}", 300},
      {"JPEG JFIF per inch", "r.jpg", "convert {pgm} -units PixelsPerInch -density 400 {out}", 400},
      {"JPEG JFIF per cm", "r2.jpg", "convert {pgm} -units PixelsPerCentimeter -density 80 {out}",
       203},
      {"TIFF per inch", "r.tif", "convert {pgm} -units PixelsPerInch -density 600 {out}", 600},
      {"TIFF per cm", "r2.tif", "convert {pgm} -units PixelsPerCentimeter -density 118.11 {out}",
       300},
      {"PGM holds none", "r.pgm", "cp {pgm} {out}", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    ASSERT_TRUE(RunTool(Filled(c.command, dir_, Path(c.out))));
    ASSERT_EQ(raster::LoadRaster(Path(c.out)), raster::kOk);
    EXPECT_EQ(raster::gRasterImage.Resolution, c.dpi);
  }
}

TEST_F(GreyFormats, APageOfAMultiPageTiffIsChosen) {
  // Same size but different seeds, so reading the wrong page shows in the pixels and not in the
  // dimensions.
  const Pixels first = RandomPixels(33, 6, 1), second = RandomPixels(33, 6, 2);
  rastertest::WritePbm(Path("one.pbm"), first);
  WritePgm(Path("two.pgm"), second);
  // The order of the files given to tiffcp is the order of the pages: the G4 bilevel page first,
  // the LZW grey one second. The steps are joined with &&, so any that fails stops the test here.
  ASSERT_TRUE(RunTool("pamtotiff -g4 " + Quote(Path("one.pbm")) + " > " + Quote(Path("one.tif")) +
                      " && pamtotiff -lzw " + Quote(Path("two.pgm")) + " > " +
                      Quote(Path("two.tif")) + " && tiffcp " + Quote(Path("one.tif")) + " " +
                      Quote(Path("two.tif")) + " " + Quote(Path("pages.tif"))));
  struct Case {
    const char* why;
    int32_t page;
    const Pixels* expected;  // nullptr: refused
  };
  const Case cases[] = {
      {"page 1 by default is the bilevel one", 1, &first},
      {"page 2 is the grey one", 2, &second},
      {"there is no page 3", 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // Pages count from 1.
    raster::gBinarise.Page = c.page;
    const int code = raster::LoadRaster(Path("pages.tif"));
    if (c.expected == nullptr) {
      // This code goes with a refusal that the reader has already put into words, so there must be
      // one message and no second, general one.
      EXPECT_EQ(code, raster::kReadReported);
      EXPECT_EQ(testsupport::Messages(),
                std::vector<std::string>{"Raster File Error|" + common::Lower(Path("pages.tif")) +
                                         " \nTIFF file has no page 3 (it holds 2)"});
      EXPECT_FALSE(raster::gRasterImage.RasterOpen);
      // Skips the comparison below, which would follow the null pointer.
      continue;
    }
    ASSERT_EQ(code, raster::kOk);
    EXPECT_EQ(PixelDiff(PixelsOf(raster::gRasterImage), *c.expected), "");
  }
}

TEST_F(GreyFormats, DamagedAndTruncatedFilesAreRefusedNamingTheFile) {
  // Large enough that the cuts at 2000 and 3000 bytes fall in the picture data and not in a
  // header.
  const Pixels picture = RandomPixels(300, 200, 4);
  WritePgm(Path("in.pgm"), picture);
  WritePpm(Path("in.ppm"), picture);
  // The whole files are made once and stay untouched. Each case reads one of them and writes its
  // own damaged copy.
  ASSERT_TRUE(RunTool(Filled("pnmtopng {pgm} > {out}", dir_, Path("whole.png")) + " && " +
                      Filled("convert {ppm} -quality 90 {out}", dir_, Path("whole.jpg")) + " && " +
                      Filled("convert {ppm} -quality 90 -interlace Plane {out}", dir_,
                             Path("whole.prog.jpg")) +
                      " && " + Filled("pamtotiff -lzw {pgm} > {out} 2>/dev/null", dir_, Path("whole.tif"))));
  struct Case {
    const char* why;
    std::string file;
    std::size_t keep;  // bytes kept of `file`; 0: the text "not a picture"
    bool garble;       // instead of cutting, bytes from `keep` on are spoilt
    const char* says;  // what the message holds after the file name
  };
  // The PGM header takes 15 bytes, so 3000 leave 2985 for rows of 300: nine whole rows and part of
  // the tenth, the row named in the message. Five bytes of the PPM are "P6", a line end and "30",
  // so the width breaks off and no height follows. Twenty bytes of a PNG end inside its first
  // chunk, before the height.
  const Case cases[] = {
      {"PNG cut in its image data", "whole.png", 400, false, "PNG file is damaged or truncated"},
      {"PNG cut in its header", "whole.png", 20, false, "PNG file is damaged"},
      {"text named .png", "whole.png", 0, false, "is not a PNG file"},
      {"JPEG cut in its scan", "whole.jpg", 2000, false, "JPEG file is damaged or truncated"},
      {"progressive JPEG cut", "whole.prog.jpg", 2000, false, "JPEG file is damaged or truncated"},
      {"text named .jpg", "whole.jpg", 0, false, "is not a readable JPEG file"},
      {"PGM cut in its rows", "in.pgm", 3000, false, "netpbm file is damaged or truncated at row 10"},
      {"PPM cut in its header", "in.ppm", 5, false, "netpbm file has a damaged header"},
      {"text named .pgm", "in.pgm", 0, false, "is not a PBM, PGM or PPM file"},
      {"grey TIFF with spoilt LZW strips", "whole.tif", 2000, true,
       "TIFF file is damaged or truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    const std::string whole = testsupport::ReadFileBytes(Path(c.file));
    // A file no longer than the cut would be copied whole, and the case would then test an
    // undamaged picture.
    ASSERT_GT(whole.size(), c.keep);
    // Takes the text from the last dot on, so whole.prog.jpg gives .jpg.
    const std::string ext = c.file.substr(c.file.rfind('.'));
    // Capitals and a blank in the name show how the message prints it: in lower case and with the
    // blank kept.
    const std::string bad = Path("Bad Scan" + ext);
    std::string spoilt = whole;
    // Bytes 2000 to 4999 become 0xFF while the length stays the same, so the strips can still be
    // found but their codes no longer decode to the picture.
    if (c.garble) std::fill(spoilt.begin() + long(c.keep), spoilt.begin() + long(c.keep) + 3000, '\xff');
    // The count of 0 is tested first, since cutting at 0 would give an empty file and not one with
    // foreign text.
    testsupport::WriteFileBytes(bad, c.keep == 0  ? "not a picture\n"
                                     : c.garble ? spoilt
                                                : whole.substr(0, c.keep));
    const int code = raster::LoadRaster(bad);
    // Any code but kOk will do, as the formats may differ in it; the wording of the message is
    // what is fixed.
    EXPECT_NE(code, raster::kOk);
    EXPECT_FALSE(raster::gRasterImage.RasterOpen);
    EXPECT_EQ(rastertest::CountDialogs("FILEERROR"), 0) << "the mono-file dialog misleads here";
    const std::string named = "Raster File Error|" + common::Lower(bad) + " \n" + c.says;
    bool found = false;
    // Looks for a message that begins with the expected text. More may follow it, and other
    // messages may stand beside it, so "PNG file is damaged" also accepts the longer "damaged or
    // truncated".
    for (const auto& m : testsupport::Messages()) found = found || m.rfind(named, 0) == 0;
    EXPECT_TRUE(found) << testing::PrintToString(testsupport::Messages());
  }
}

}  // namespace

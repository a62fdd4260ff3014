// drawmill-cli on grey and colour scans: --threshold and --page, and the
// DXF of a grey scan against the DXF of the same drawing in 1 bit; the
// pictures for looking without a CAD program: OUT.svg and --preview.
#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"
#include "support/scripted_test.h"

namespace {

// Gives the tests a scratch folder and a way to run shell commands. Run is true when the shell
// exits with 0, and for a pipeline that is the status of its last command, so a failing first
// stage shows up in the output compared later. Paths go into commands inside single quotes.
class GreyCli : public testsupport::ScriptedTest {
 protected:
  std::string dir_ = testsupport::ScratchDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
};

// The sample as an 8-bit grey PNG and an RGB TIFF (LZW), both holding
// only black and white: every method must find exactly the 1-bit pixels,
// so the DXF is the one the BMP gives, byte for byte.
TEST_F(GreyCli, AGreyCopyOfTheSampleConvertsToTheSameDxfWithEveryMethod) {
  const std::string bmp = testsupport::DataFile("samples/schematic.bmp");
  // The PNG defines keep the file at 8-bit grey. Without them ImageMagick may store a two-colour
  // picture in 1 bit, and the grey path would go untested. TrueColor does the same for the TIFF.
  ASSERT_TRUE(Run("convert '" + bmp + "' -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 '" + Path("g.png") +
                  "' && convert '" + bmp + "' -type TrueColor -compress lzw '" + Path("c.tif") +
                  "'"));
  const RunResult reference = RunCli("convert --quiet '" + bmp + "' '" + Path("ref.dxf") + "'");
  ASSERT_EQ(reference.status, 0) << reference.output;
  const std::string expected = testsupport::ReadFileBytes(Path("ref.dxf"));
  for (const char* input : {"g.png", "c.tif"})
    for (const char* threshold : {"otsu", "sauvola", "127"}) {
      SCOPED_TRACE(std::string(input) + " --threshold " + threshold);
      // The name holds both input and method, for example g.png.otsu.dxf, so no run is compared
      // with a file left by another.
      const std::string out = Path(std::string(input) + "." + threshold + ".dxf");
      const RunResult r = RunCli("convert --quiet --threshold " + std::string(threshold) + " '" +
                                 Path(input) + "' '" + out + "'");
      ASSERT_EQ(r.status, 0) << r.output;
      // Compared as a bool, because EXPECT_EQ would print both whole files on a mismatch.
      EXPECT_TRUE(testsupport::ReadFileBytes(out) == expected) << "the DXF differs";
      EXPECT_EQ(testsupport::AuditDxf(out), 0);
    }
}

TEST_F(GreyCli, RasterWritesTheChosenPageBinarisedAtTheChosenLevel) {
  // Page 1 is white, page 2 a grey ramp 0..255 over 256 columns.
  std::string ramp = "P5\n256 2\n255\n";
  // Two equal rows in which the grey value is the column number. From 128 on char(x) may be
  // negative, but the byte written is the same.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 256; ++x) ramp += char(x);
  testsupport::WriteFileBytes(Path("ramp.pgm"), ramp);
  testsupport::WriteFileBytes(Path("white.pgm"), "P5\n256 2\n255\n" + std::string(512, '\xff'));
  // tiffcp keeps the order of its inputs, so the white picture becomes page 1 and the ramp page 2.
  ASSERT_TRUE(Run("pamtotiff -lzw '" + Path("white.pgm") + "' > '" + Path("a.tif") +
                  "' 2>/dev/null && pamtotiff -lzw '" + Path("ramp.pgm") + "' > '" +
                  Path("b.tif") + "' 2>/dev/null && tiffcp '" + Path("a.tif") + "' '" +
                  Path("b.tif") + "' '" + Path("pages.tif") + "'"));
  struct Case {
    const char* why;
    const char* options;
    int inkColumns;  // columns 0 .. inkColumns - 1 come out black
  };
  // The level itself counts as black: at 100 the columns 0 to 100 are ink, which makes 101, and at
  // 0 column 0 is still black. The first case gives no --page and so also checks that page 1 is
  // the default.
  const Case cases[] = {
      {"page 1 is white", "--threshold 100", 0},
      {"page 2 at level 100", "--page 2 --threshold 100", 101},
      {"page 2 at level 0", "--page 2 --threshold 0", 1},
      {"page 2 at level 255", "--page 2 --threshold 255", 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string out = Path("out.bmp"), pbm = Path("out.pbm");
    // --force is needed because the cases write the same out.bmp one after another.
    const RunResult r = RunCli("raster --quiet --force " + std::string(c.options) + " '" +
                               Path("pages.tif") + "' '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    // Plain PBM spells pixels as the characters 0 and 1, with 1 for black, as in the expected row.
    ASSERT_TRUE(Run("bmptopnm '" + out + "' 2>/dev/null | pnmtopnm -plain > '" + pbm + "'"));
    std::string row;
    for (int x = 0; x < 256; ++x) row += x < c.inkColumns ? '1' : '0';
    std::string plain = testsupport::ReadFileBytes(pbm), digits;
    // Reading starts behind the size, since the 1 of the "P1" magic would otherwise count as a
    // pixel. The filter drops the line breaks that plain PBM puts inside rows.
    for (char ch : plain.substr(plain.find("256 2") + 5))
      if (ch == '0' || ch == '1') digits += ch;
    EXPECT_EQ(digits, row + row);
  }
}

TEST_F(GreyCli, BadThresholdAndPageOptionsAreUsageErrors) {
  struct Case {
    const char* why;
    const char* options;
    const char* says;
  };
  // Level 256 and page 0 lie just outside their ranges, so an off-by-one in either check shows
  // here.
  const Case cases[] = {
      {"level above 255", "--threshold 256", "--threshold needs otsu, sauvola or a level"},
      {"unknown method", "--threshold niblack", "--threshold needs otsu, sauvola or a level"},
      {"no value", "--threshold", "--threshold needs"},
      {"page 0", "--page 0", "--page needs a whole number from 1"},
  };
  const std::string bmp = testsupport::DataFile("samples/schematic.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* command : {"convert", "raster"}) {
      // The output's extension has to fit the command, or the run could fail for a reason other
      // than the option under test.
      const std::string out = Path(std::string("x.") + (command[0] == 'c' ? "dxf" : "bmp"));
      // The option last, so that a missing value is missing.
      const RunResult r =
          RunCli(std::string(command) + " '" + bmp + "' '" + out + "' " + c.options);
      EXPECT_EQ(r.status, 2) << command << ": " << r.output;
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
  }
}

TEST_F(GreyCli, SvgOutputAndPreviewShowTheDxfsGeometry) {
  const std::string bmp = testsupport::DataFile("samples/schematic.bmp");
  const RunResult dxf = RunCli("convert --quiet '" + bmp + "' '" + Path("s.dxf") + "'");
  ASSERT_EQ(dxf.status, 0) << dxf.output;
  // Run without --quiet, because the two "written to" lines are checked below.
  const RunResult svg = RunCli("convert --preview '" + Path("s.png") + "' '" + bmp + "' '" +
                               Path("s.svg") + "'");
  ASSERT_EQ(svg.status, 0) << svg.output;
  EXPECT_NE(svg.output.find("SVG written to " + Path("s.svg")), std::string::npos) << svg.output;
  EXPECT_NE(svg.output.find("Preview written to " + Path("s.png")), std::string::npos);
  const std::string python = "/usr/bin/python3 ";
  const std::string check = std::string(DRAWMILL_FIXTURES) + "/../vectors/svg_check.py";
  EXPECT_TRUE(Run(python + check + " '" + Path("s.dxf") + "' '" + Path("s.svg") + "'"));
  // The preview has the scan's size and holds the faint raster and colours.
  ASSERT_TRUE(Run("pngtopnm '" + Path("s.png") + "' | ppmhist -noheader > '" + Path("hist.txt") +
                  "' && bmptopnm '" + bmp + "' 2>/dev/null | head -c 20 > '" + Path("bmp.txt") +
                  "' && pngtopnm '" + Path("s.png") + "' | head -c 20 > '" + Path("png.txt") + "'"));
  const std::string bmpHead = testsupport::ReadFileBytes(Path("bmp.txt"));
  const std::string pngHead = testsupport::ReadFileBytes(Path("png.txt"));
  // Skips the three bytes of magic and newline and takes the rest up to the next newline: "P6\n640
  // 480\n" gives "640 480". The magic may differ between the two pictures, so it is left out of
  // the comparison.
  EXPECT_EQ(pngHead.substr(3, pngHead.find('\n', 3) - 3), bmpHead.substr(3, bmpHead.find('\n', 3) - 3))
      << "the preview is as large as the scan";
  const std::string hist = testsupport::ReadFileBytes(Path("hist.txt"));
  // The runs of spaces are the padding of ppmhist's columns and must stay as they are for the
  // search to match.
  for (const char* colour : {"208    16    16", "200   200   200", "255   255   255"})
    EXPECT_NE(hist.find(colour), std::string::npos) << colour << " in\n" << hist;

  const RunResult bad = RunCli("convert --preview '" + Path("p.jpg") + "' '" + bmp + "' '" +
                               Path("x.dxf") + "'");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("--preview needs a file ending in .png"), std::string::npos);
}

}  // namespace

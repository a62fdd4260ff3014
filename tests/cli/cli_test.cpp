// End-to-end checks of drawmill-cli: exit status, messages on stderr, and
// that a failed conversion leaves no output behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_cli.h"
#include "support/scripted_test.h"

namespace {

// "" when the two DXF texts have the same lines, apart from the values of
// arc angles (group codes 50 and 51); else the first line that differs.
// An arc's end points are read back from its angles and the writer drops
// the fraction of their y before it measures the angles again, so those
// values move by up to the angle one pixel subtends.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // i and j are the starts of the current line in a and b. The loop runs while either text has
  // something left, so a longer file is noticed.
  std::size_t i = 0, j = 0;
  std::string code;
  for (int line = 1; i < a.size() || j < b.size(); ++line) {
    // On a last line without '\n' find gives npos, and npos - i still makes substr take the rest
    // of the text. A text already used up yields an empty line.
    std::size_t ei = a.find('\n', i), ej = b.find('\n', j);
    std::string la = a.substr(i, ei - i), lb = b.substr(j, ej - j);
    // Lines are cut at '\n' alone, so the '\r' of the DXF line ending is still there and belongs
    // in the comparison. Looking at a's code is enough, since a differing code line has already
    // returned.
    bool angle = code == " 50\r" || code == " 51\r";
    if (la != lb && !angle) return "line " + std::to_string(line) + ": '" + la + "' vs '" + lb + "'";
    if (ei == std::string::npos || ej == std::string::npos)
      return ei == ej ? "" : "line " + std::to_string(line) + ": one file ends";
    // Clearing the code after a value line keeps a value that happens to read " 50\r" from
    // excusing the line after it.
    code = line % 2 == 1 ? la : "";  // group codes stand on odd lines
    i = ei + 1;
    j = ej + 1;
  }
  return "";
}

// stat follows symbolic links, so a link to nothing counts as absent, as does a path whose folder
// is missing. A folder counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A 1-bit 8 x 2 BMP with a 40-byte header (black first in the colour table).
std::string TinyBmp(int bitsPerPixel) {
  std::string b;
  // Both helpers append the low byte first, the byte order of BMP: le16(0x4D42) gives 42 4D, the
  // letters "BM".
  auto le16 = [&](int v) { b.push_back(char(v & 255)); b.push_back(char((v >> 8) & 255)); };
  auto le32 = [&](long v) { for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 255)); };
  // The sizes follow from the parts: 14 bytes of file header, 40 of info header, 8 of colour table
  // and 8 of pixels make 70, and the pixels start at 14 + 40 + 8 = 62. Change these numbers
  // together with the layout.
  le16(0x4D42); le32(70); le16(0); le16(0); le32(62);
  // bitsPerPixel changes this header field alone. With 8 the colour table and the rows stay those
  // of the 1-bit image, which is enough for a case that expects the depth to be refused.
  le32(40); le32(8); le32(2); le16(1); le16(bitsPerPixel); le32(0); le32(8);
  le32(0); le32(0); le32(2); le32(0);
  le32(0x000000); le32(0x00FFFFFF);
  // Low byte first, each row is FF 00 00 00: eight pixels of colour 1, white, then three bytes
  // that pad the row to a multiple of four. The page is therefore blank.
  le32(0x000000FFL); le32(0x000000FFL);  // two rows, each 4 bytes
  return b;
}

class Cli : public testsupport::ScriptedTest {
 protected:
  // googletest builds a new fixture object for each test, so this initialiser runs again for each
  // one.
  std::string dir = testsupport::ScratchDir();
};

TEST_F(Cli, HelpDocumentsTheCommands) {
  auto r = RunCli("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"convert", "--preset", "--settings", "--ocr", "--poly", "--force",
                           "--quiet", "--tile"})
    EXPECT_NE(r.output.find(word), std::string::npos) << word;
}

struct FailureCase {
  const char* why;
  const char* input;   // file name in the scratch folder, written unless "missing"
  // 0 means that no input is written. The test goes by this number, not by the file name.
  int bitsPerPixel;    // of the BMP written
  const char* output;  // relative to the scratch folder
  const char* expectInMessage;
};

constexpr FailureCase kFailureCases[] = {
    {"missing input", "missing.bmp", 0, "out.dxf", "Raster File has not been opened"},
    {"not one bit per pixel", "grey.bmp", 8, "out.dxf",
     "Drawmill converts mono (black and white) images."},
    {"unwritable output folder", "ok.bmp", 1, "no/such/folder/out.dxf",
     "Vector File has not been opened"},
};

TEST_F(Cli, FailuresExitNonZeroWithMessageAndNoOutput) {
  for (const auto& c : kFailureCases) {
    SCOPED_TRACE(c.why);
    std::string in = dir + "/" + c.input, out = dir + "/" + c.output;
    if (c.bitsPerPixel) testsupport::WriteFileBytes(in, TinyBmp(c.bitsPerPixel));
    auto r = RunCli("convert --quiet " + in + " " + out);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(c.expectInMessage), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(out));
  }
}

TEST_F(Cli, ExistingOutputIsRefusedWithoutForce) {
  std::string in = dir + "/ok.bmp", out = dir + "/taken.dxf";
  testsupport::WriteFileBytes(in, TinyBmp(1));
  // The text stands in for a user's file. Comparing its content afterwards shows more than Exists
  // could, which would also be true of an overwritten file.
  testsupport::WriteFileBytes(out, "keep me");
  auto r = RunCli("convert --quiet " + in + " " + out);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("--force"), std::string::npos) << r.output;
  EXPECT_EQ(testsupport::ReadFileBytes(out), "keep me");

  r = RunCli("convert --quiet --force " + in + " " + out);
  EXPECT_EQ(r.status, 0) << r.output;
  // A DXF opens with the group code line " 0", so these four bytes show that the old text was
  // replaced.
  EXPECT_EQ(testsupport::ReadFileBytes(out).substr(0, 4), " 0\r\n");
}

TEST_F(Cli, ConvertsTheSampleAndReportsStatistics) {
  std::string out = dir + "/schematic.dxf";
  // Run without --quiet, since the report itself is checked below.
  auto r = RunCli("convert " + testsupport::DataFile("samples/schematic.bmp") + " " + out);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DXF written to " + out), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Lines "), std::string::npos) << r.output;
  EXPECT_EQ(testsupport::AuditDxf(out), 0) << "ezdxf cannot read the DXF or its audit found errors";
}

struct ScaleCase {
  const char* why;
  const char* options;
  // 1 is a run that failed, 2 a command line that was refused. "--units mm" is well formed and
  // fails with 1 because the sample brings no resolution; "--dpi 20" is refused by its value
  // alone.
  int status;
  const char* expect;  // in the DXF (status 0) or in the messages
};

// The sample is 1728 pixels wide with no resolution in its file.
constexpr ScaleCase kScaleCases[] = {
    {"1:50 in mm at 200 dpi", "--scale 1:50 --units mm --dpi 200", 0,
     "$EXTMAX\r\n 10\r\n10972\r\n"},
    {"pixels need no resolution", "--scale 1:2", 0, "$EXTMAX\r\n 10\r\n3456\r\n"},
    {"a unit without resolution is refused", "--units mm", 1, "give --dpi"},
    {"resolution out of range", "--dpi 20", 2, "--dpi needs"},
    {"a raster factor is no drawing scale", "--scale 0", 2, "--scale needs"},
};

TEST_F(Cli, DrawingScaleAndUnits) {
  for (const auto& c : kScaleCases) {
    SCOPED_TRACE(c.why);
    std::string out = dir + "/scaled.dxf";
    auto r = RunCli(std::string("convert --quiet --force ") + c.options + " " +
                    testsupport::DataFile("samples/schematic.bmp") + " " + out);
    EXPECT_EQ(r.status, c.status) << r.output;
    if (c.status == 0) {
      // The text looked for is the x of the drawing's upper limit. 1728 pixels at 200 dpi are
      // 219.456 mm, times 50 is 10972.8, and 10972 is expected: the fraction is dropped. Without
      // units 1:2 gives 1728 x 2 = 3456. The closing line break in the pattern rules out a longer
      // number with the same first digits.
      EXPECT_NE(testsupport::ReadFileBytes(out).find(c.expect), std::string::npos);
    } else {
      EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output;
      EXPECT_FALSE(Exists(out));
    }
    // The cases share one path. A DXF left by a case that succeeds would make the Exists check
    // fail in the refused case after it.
    std::remove(out.c_str());
  }
}

TEST_F(Cli, DxfOpenMergeAndWriteAgain) {
  std::string a = dir + "/a.dxf", twice = dir + "/twice.dxf", again = dir + "/again.dxf";
  auto r = RunCli("convert --quiet " + testsupport::DataFile("samples/schematic.bmp") + " " + a);
  ASSERT_EQ(r.status, 0) << r.output;
  r = RunCli("dxf --quiet " + a + " " + again);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(FirstDifference(testsupport::ReadFileBytes(a), testsupport::ReadFileBytes(again)), "")
      << "a DXF the program wrote reads back and writes the same";
  // The last path is the output, the ones before it are inputs. Merging a drawing with itself
  // gives every entity a twin; the audit checks that the result is still valid, not how many
  // entities it has.
  r = RunCli("dxf --quiet --merge " + a + " " + a + " " + twice);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(testsupport::AuditDxf(twice), 0);
  r = RunCli("dxf --quiet " + dir + "/none.dxf " + dir + "/x.dxf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Vector File has not been opened"), std::string::npos) << r.output;
}

// A batch file: tasks of (raster, DXF), each with the architectural values.
std::string BatchFile(const std::vector<std::pair<std::string, std::string>>& tasks) {
  // A task takes twelve lines: raster, DXF, settings name and nine values. The EOF line closes the
  // list, and an empty list gives that line alone.
  std::string b;
  for (const auto& [raster, dxf] : tasks)
    b += raster + "\n" + dxf + "\narch.set\n14\n0\n75\n2\n5\n5\n1\n0\n0\n";
  return b + "EOF\n";
}

struct BatchCase {
  const char* why;
  const char* options;
  // The third task is good but stands after the failing second, so its DXF tells whether the batch
  // went on.
  bool thirdWritten;
};

constexpr BatchCase kBatchCases[] = {
    {"stops at the failed task", "", false},
    {"--continue goes on", "--continue", true},
    {"--jobs 2 with --continue runs every other task", "--jobs 2 --continue", true},
};

TEST_F(Cli, BatchReportsEachTaskAndFailsWhenOneFails) {
  std::string good = dir + "/ok.bmp";
  testsupport::WriteFileBytes(good, TinyBmp(1));
  for (const auto& c : kBatchCases) {
    SCOPED_TRACE(c.why);
    // With a folder shared between the cases, 1.dxf from an earlier case would satisfy the check
    // in a later one.
    std::string sub = testsupport::ScratchDir();
    std::string rbt = sub + "/jobs.rbt";
    testsupport::WriteFileBytes(rbt, BatchFile({{good, sub + "/1.dxf"},
                                                {sub + "/missing.bmp", sub + "/2.dxf"},
                                                {good, sub + "/3.dxf"}}));
    auto r = RunCli(std::string("batch ") + c.options + " " + rbt);
    // Going on after a failure does not hide it: the status is 1 with --continue too.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Exists(sub + "/1.dxf"));
    EXPECT_FALSE(Exists(sub + "/2.dxf"));
    EXPECT_EQ(Exists(sub + "/3.dxf"), c.thirdWritten) << r.output;
    EXPECT_NE(r.output.find("Task 2: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("FAILED"), std::string::npos) << r.output;
  }
}

TEST_F(Cli, BatchOfGoodTasksSucceedsInParallel) {
  std::string good = dir + "/ok.bmp";
  testsupport::WriteFileBytes(good, TinyBmp(1));
  std::string rbt = dir + "/good.rbt";
  // Three tasks for three jobs, all reading the same raster. It has no black pixel, yet each DXF
  // must still pass the audit.
  testsupport::WriteFileBytes(rbt, BatchFile({{good, dir + "/a.dxf"}, {good, dir + "/b.dxf"},
                                              {good, dir + "/c.dxf"}}));
  auto r = RunCli("batch --jobs 3 " + rbt);
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* f : {"/a.dxf", "/b.dxf", "/c.dxf"}) {
    EXPECT_TRUE(Exists(dir + f)) << f;
    EXPECT_EQ(testsupport::AuditDxf(dir + f), 0) << f;
  }
}

TEST_F(Cli, OcrWritesTextEntitiesAndTheTextFile) {
  std::string out = dir + "/halter.dxf", txt = dir + "/halter.txt";
  // --ocr is not given: --text alone is expected to put the text into the DXF as well as into the
  // text file.
  auto r = RunCli("convert --quiet --text " + txt + " " +
                  testsupport::TestData("mechanical/edocr2_halter_1bit.tif") + " " + out);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string dxf = testsupport::ReadFileBytes(out);
  // An entity of type TEXT followed by group code 8, its layer, here "Text". The line break in
  // front makes TEXT a whole line, so MTEXT does not match.
  EXPECT_NE(dxf.find("\r\nTEXT\r\n 8\r\nText\r\n"), std::string::npos);
  std::string text = testsupport::ReadFileBytes(txt);
  // One character other than blanks and line ends is enough. The recognised words are not
  // compared.
  EXPECT_NE(text.find_first_not_of(" \r\n"), std::string::npos) << "the text file holds strings";
  EXPECT_EQ(testsupport::AuditDxf(out), 0);
}

TEST_F(Cli, NetworkMaintenanceRefusesMissingFiles) {
  auto r = RunCli("net-binary " + dir + "/none.net " + dir + "/out.net");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(Exists(dir + "/out.net"));
  // The step count is valid, so the missing net gives 1, a failed run, and not the 2 of a usage
  // error.
  r = RunCli("train --net " + dir + "/none.net --folder " + dir + " --steps 10");
  EXPECT_EQ(r.status, 1) << r.output;
}

TEST_F(Cli, ParallelBatchOfRealDrawingsMatchesTheSerialRun) {
  const char* scans[] = {"fax_ccitt/CCITT_2.TIF", "fax_ccitt/CCITT_3.TIF",
                         "mechanical/edocr2_halter_1bit.tif"};
  std::string serial = testsupport::ScratchDir(), parallel = testsupport::ScratchDir();
  // Both lists name the same scans in the same order and differ in the output folder alone, so
  // equal numbers can be compared below.
  for (const std::string& out : {serial, parallel}) {
    std::vector<std::pair<std::string, std::string>> tasks;
    for (int i = 0; i < 3; ++i)
      tasks.push_back({testsupport::TestData(scans[i]), out + "/" + std::to_string(i) + ".dxf"});
    testsupport::WriteFileBytes(out + "/three.rbt", BatchFile(tasks));
  }
  auto r = RunCli("batch " + serial + "/three.rbt");
  ASSERT_EQ(r.status, 0) << r.output;
  r = RunCli("batch --jobs 3 " + parallel + "/three.rbt");
  ASSERT_EQ(r.status, 0) << r.output;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(scans[i]);
    std::string a = serial + "/" + std::to_string(i) + ".dxf";
    std::string b = parallel + "/" + std::to_string(i) + ".dxf";
    EXPECT_EQ(testsupport::AuditDxf(a), 0);
    std::string bytes = testsupport::ReadFileBytes(a);
    // Requires at least one line entity, so two equally empty drawings cannot pass as a match.
    EXPECT_NE(bytes.find("\r\nLINE\r\n"), std::string::npos);
    // Compared byte for byte, without the allowance for arc angles in FirstDifference. EXPECT_TRUE
    // is used because EXPECT_EQ would print both whole files on a mismatch.
    EXPECT_TRUE(bytes == testsupport::ReadFileBytes(b)) << "the parallel run writes the same DXF";
  }
}

// The files named here are not created by the test. A missing input gives 1 elsewhere, so 2 shows
// that the arguments were refused before a file was opened.
TEST_F(Cli, UsageErrors) {
  EXPECT_EQ(RunCli("").status, 2);
  EXPECT_EQ(RunCli("frobnicate").status, 2);
  EXPECT_EQ(RunCli("convert only-one-arg").status, 2);
  EXPECT_EQ(RunCli("convert --tile 0,1 a.bmp b.dxf").status, 2);
  EXPECT_EQ(RunCli("convert --bogus a.bmp b.dxf").status, 2);
  EXPECT_EQ(RunCli("batch --jobs 0 x.rbt").status, 2);
  EXPECT_EQ(RunCli("batch").status, 2);
  EXPECT_EQ(RunCli("convert --ocr-rotation 45 a.bmp b.dxf").status, 2);
  EXPECT_EQ(RunCli("train --steps 0").status, 2);
}

}  // namespace

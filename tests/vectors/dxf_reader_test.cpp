/*
 * Feeds DXF text to `OpenVectorFile` and `MergeVectorFile` and checks the state they leave:
 * records in the work file, strings in the OCR table, canvas and window sizes, return codes and
 * message boxes. The input is text put together by the helpers here, a fixture, files saved by
 * `SaveVectorFile`, and files made by a Python script with ezdxf. All of that state is global, so
 * a test that walks a table of cases either resets the program for each row or relies on an open
 * replacing the drawing. DXF y grows upwards and record y downwards, so an expected y is the
 * height less the file's y.
 */
#include "vectors/dxf_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/dxf_writer.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using vectors::VectorRecord;

std::string Python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}
std::string TestScript(const std::string& name) {
  // The fixture's path is only a starting point: two steps up leave the fixture's own directory,
  // and the script is then looked up in the `vectors` directory next to it.
  return (std::filesystem::path(testsupport::Fixture("one_of_each.dxf")).parent_path().parent_path() /
          "vectors" / name)
      .string();
}

// The head the writer puts before the entities, for a W x H drawing, with
// LF line ends; `Dxf` adds the entities and the tail.
std::string Head(const std::string& w, const std::string& h) {
  // Width and height are taken as text so that a case can state an extent that no integer could
  // give, such as "100.5".
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1006\n9\n$EXTMAX\n10\n" + w + "\n20\n" + h +
         "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
}
std::string Head(int w, int h) { return Head(std::to_string(w), std::to_string(h)); }
std::string Dxf(const std::string& head, const std::string& entities) {
  return head + entities + "0\nENDSEC\n0\nEOF\n";
}
std::string Dxf(int w, int h, const std::string& entities) { return Dxf(Head(w, h), entities); }
std::string Line(const char* x1, const char* y1, const char* x2, const char* y2) {
  return std::string("0\nLINE\n8\nLine\n10\n") + x1 + "\n20\n" + y1 + "\n11\n" + x2 + "\n21\n" + y2 +
         "\n";
}
// Height and angle are text too, which lets a case pass "nan". Both points of the entity are at 5,
// 5, so under a height of 400 the origin's y must read back as 395.
std::string Text(const std::string& value, const char* h = "10", const char* angle = "0") {
  return std::string("0\nTEXT\n8\nText\n40\n") + h + "\n41\n0.70000\n72\n0\n50\n" + angle +
         "\n  1\n" + value + "\n10\n5\n20\n5\n11\n5\n21\n5\n";
}

// Expects bare LF line ends; a text that already had CRs would come out with two before each LF.
std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Stops at the first record that cannot be read, so a damaged work file shows up as a list that is
// too short rather than as stale values from `r`.
std::vector<VectorRecord> Records() {
  std::vector<VectorRecord> out;
  VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount && vectors::ReadRecordAt(i, r); ++i)
    out.push_back(r);
  // Leaves the work file at its end instead of at the last record read, since callers such as the
  // hostile cases merge another file right after taking this list.
  vectors::SeekEnd();
  return out;
}

// Doubles are compared exactly, with no tolerance. Expected coordinates are either whole pixels or
// values such as 20.25 and 10.4 that must come through unchanged.
bool Same(const VectorRecord& a, const VectorRecord& b) {
  return a.Kind == b.Kind && a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2 &&
         a.Link == b.Link;
}
std::string Show(const std::vector<VectorRecord>& rs) {
  std::string out;
  for (const auto& r : rs)
    out += common::FormatC("{%d, %g,%g - %g,%g, link %d} ", r.Kind, r.X1, r.Y1, r.X2, r.Y2, r.Link);
  return out;
}
// The sizes are compared before the loop, which keeps `i` inside both lists. A mismatch prints the
// two lists in full, because the first differing record alone seldom shows whether one was lost or
// shifted.
void ExpectRecords(const std::vector<VectorRecord>& expected) {
  auto got = Records();
  bool same = got.size() == expected.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = Same(got[i], expected[i]);
  EXPECT_TRUE(same) << "records: " << Show(got) << "\nexpected: " << Show(expected);
}

std::string StringText(int32_t index) {
  const auto& e = ocr::Strings()[std::size_t(index)];
  std::string text;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. A failed
  // read marks the test as failed and the text is returned as it stands.
  EXPECT_TRUE(ocr::ReadTempText(e.TextOffset, e.TextLength, text));
  return text;
}

class DxfReaderTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    dir_ = testsupport::ScratchDir();
  }
  // The counter gives each call a new name, so a test can write a second input without replacing
  // the first.
  std::string Write(const std::string& bytes) {
    std::string path = dir_ + "/in" + std::to_string(++files_) + ".dxf";
    testsupport::WriteFileBytes(path, bytes);
    return path;
  }
  std::string NewPath(const std::string& name) { return dir_ + "/" + name; }
  // Sets the size and the open flag and allocates no pixels, which is enough here: a save takes
  // the drawing's size from these fields, so one made after `OpenRaster(200, 100)` reads back as a
  // 200 x 100 canvas.
  static void OpenRaster(int32_t w, int32_t h) {
    raster::gRasterImage.Width = w;
    raster::gRasterImage.Height = h;
    raster::gRasterImage.RasterOpen = true;
  }
  // An open drawing of one line with one string on a 300 x 300 canvas.
  void OpenSmallDrawing() {
    // A failed ASSERT returns from this helper only; the calling test goes on and then fails on
    // its own checks.
    ASSERT_EQ(vectors::OpenVectorFile(Write(Dxf(300, 300, Line("1", "2", "3", "4") + Text("old")))),
              vectors::kReadOk);
    // Drops the events of this open, so that the messages, status texts and progress steps a test
    // looks at later come from its own calls.
    platform::script::ClearTranscript();
  }
  std::string dir_;
  // Shared by `Write` and by the tests that build their own names. `ResetProgram` does not touch
  // it, so names stay distinct across the rows of a table.
  int files_ = 0;
};

// ---- Record-level round trip -------------------------------------------

struct RoundTripCase {
  const char* why;
  // When true, a raster of another height is open during the read, which tells the file's height
  // apart from the raster's as the source of the flip.
  bool rasterWhenReading;
  VectorRecord written[3];
  // The arrays have a fixed size and their unused tail is zero-filled; only the first `count`
  // records are written and the first `readCount` expected.
  int count;
  VectorRecord read[4];
  int readCount;
};

// An arc takes two records: centre, radius and a 0 in the first, start and end points in the
// second. The last member is 1 on an object's first record. On later ones it reads back as 2 even
// where 3 or 4 was written, as the two arcs show, so that number does not survive a save.
constexpr RoundTripCase kRoundTripCases[] = {
    {"a line comes back as it was", false,
     {{vectors::kLine, 10, 20, 30, 40, 1}}, 1,
     {{vectors::kLine, 10, 20, 30, 40, 1}}, 1},
    {"a circle comes back as the same bounding square", false,
     {{vectors::kCircle, 40, 10, 60, 30, 1}}, 1,
     {{vectors::kCircle, 40, 10, 60, 30, 1}}, 1},
    {"an arc keeps centre and radius; its end points are rounded to whole pixels", false,
     {{vectors::kArc, 100.5, 50, 20.25, 0, 1}, {vectors::kArc, 100.5, 29.75, 80.25, 50.6, 4}},
     2,
     {{vectors::kArc, 100.5, 50, 20.25, 0, 1}, {vectors::kArc, 100, 30, 80, 50, 2}}, 2},
    {"an arc crossing the top edge keeps its end point above the image", false,
     {{vectors::kArc, 50, 5, 10, 0, 1}, {vectors::kArc, 60, 5, 50, -5, 3}}, 2,
     {{vectors::kArc, 50, 5, 10, 0, 1}, {vectors::kArc, 60, 5, 50, -4, 2}}, 2},
    {"a polyline gains a zero-length first segment", false,
     {{vectors::kPolySegment, 0, 0, 10, 0, 1}, {vectors::kPolySegment, 10, 0, 10, 10, 2}}, 2,
     {{vectors::kPolySegment, 0, 0, 0, 0, 1},
      {vectors::kPolySegment, 0, 0, 10, 0, 2},
      {vectors::kPolySegment, 10, 0, 10, 10, 2}},
     3},
    {"a point comes back as it was", false,
     {{vectors::kPoint, 77, 33, 77, 33, 1}}, 1,
     {{vectors::kPoint, 77, 33, 77, 33, 1}}, 1},
    {"with a raster open the file's own height flips y", true,
     {{vectors::kLine, 10, 20, 30, 40, 1}}, 1,
     {{vectors::kLine, 10, 20, 30, 40, 1}}, 1},
};

TEST_F(DxfReaderTest, WrittenRecordsReadBackAsTheFormatAllows) {
  for (const auto& c : kRoundTripCases) {
    SCOPED_TRACE(c.why);
    // Clears the drawing, the canvas and the messages of the row before; the checks for an empty
    // message list and for a canvas width of 0 depend on it.
    testsupport::ResetProgram();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    // The writer needs a size for $EXTMAX and for turning y up, and takes it from this raster. The
    // 100 here is the height that must turn y back down on reading.
    OpenRaster(200, 100);
    for (int k = 0; k < c.count; ++k) vectors::AppendRecord(c.written[k]);
    const std::string path = NewPath(std::string("rt") + std::to_string(++files_) + ".dxf");
    ASSERT_EQ(vectors::SaveVectorFile(path), vectors::kDxfOk);
    // Reading with a taller raster open: the file's $EXTMAX y (100), not
    // the raster's height, turns y back down.
    if (c.rasterWhenReading) OpenRaster(200, 250);
    else raster::gRasterImage.RasterOpen = false;
    ASSERT_EQ(vectors::OpenVectorFile(path), vectors::kReadOk);
    ExpectRecords(std::vector<VectorRecord>(c.read, c.read + c.readCount));
    EXPECT_TRUE(testsupport::Messages().empty());
    if (c.rasterWhenReading) {
      EXPECT_EQ(vectors::gCanvasWidth, 0) << "a raster open: the canvas is left alone";
    } else {
      EXPECT_EQ(vectors::gCanvasWidth, 200);
      EXPECT_EQ(vectors::gCanvasHeight, 100);
      // The window's edges are inclusive, so a canvas of 200 x 100 ends at 199 and 99.
      EXPECT_EQ(raster::gWorkWindow.Right, 199);
      EXPECT_EQ(raster::gWorkWindow.Bottom, 99);
    }
  }
}

struct DirectCase {
  const char* why;
  const char* entity;  // one entity of a 100 x 100 file
  VectorRecord read[2];
  int readCount;
};

constexpr DirectCase kDirectCases[] = {
    {"fractions are dropped toward zero before the flip",
     "0\nLINE\n8\nLine\n10\n-0.7\n20\n-0.7\n11\n3.9\n21\n96.9\n",
     {{vectors::kLine, 0, 100, 3, 4, 1}}, 1},
    {"codes in another order read the same",
     "0\nLINE\n8\nLine\n10\n1\n11\n3\n20\n2\n21\n4\n",
     {{vectors::kLine, 1, 98, 3, 96, 1}}, 1},
    {"a circle's square is rounded from its right and bottom edges",
     "0\nCIRCLE\n8\nLine\n10\n50.3\n20\n50.6\n40\n10.3\n",
     {{vectors::kCircle, 40, 39, 61, 60, 1}}, 1},
    {"an arc keeps its centre and radius; its end points are rounded",
     "0\nARC\n8\nLine\n10\n50\n20\n50\n40\n10.4\n50\n0\n51\n90\n",
     {{vectors::kArc, 50, 50, 10.4, 0, 1}, {vectors::kArc, 60, 50, 50, 40, 2}}, 2},
};

TEST_F(DxfReaderTest, EntitiesBecomeRecordsAsTheFormatSays) {
  for (const auto& c : kDirectCases) {
    SCOPED_TRACE(c.why);
    // No reset is needed between rows: opening replaces the previous row's records, and as no
    // raster is open the canvas follows the file.
    ASSERT_EQ(vectors::OpenVectorFile(Write(Dxf(100, 100, c.entity))), vectors::kReadOk);
    ExpectRecords(std::vector<VectorRecord>(c.read, c.read + c.readCount));
  }
  // Checked once after the loop, as messages pile up over the rows; a warning from one row would
  // still be here.
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(DxfReaderTest, TextFieldsComeBackIntoTheStringTable) {
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  OpenRaster(200, 100);
  const int64_t at = ocr::AppendTempText("Room 12");
  // The index of the last string, not a count: 0 means that one string is held.
  ocr::gStringTable.LastStringIndex = 0;
  auto& s = ocr::Strings()[0];
  s.TextOffset = at;
  s.TextLength = 7;
  s.StringHeight = 12;
  // Angles are held in tenths of a degree. 455 is 45.5 degrees, is saved as 45 and comes back as
  // 450.
  s.Angle = 455;
  s.OriginX = 61;
  s.OriginY = 70;
  // Filled with values other than 0, so that the later check for a zero `XMax` can tell a fresh
  // entry from the one left over here.
  s.StringBox = {1, 2, 3, 4};
  const std::string path = NewPath("text.dxf");
  ASSERT_EQ(vectors::SaveVectorFile(path), vectors::kDxfOk);
  raster::gRasterImage.RasterOpen = false;
  // Starts at 0 so that the change to 1 made by reading a file with strings can be seen.
  ocr::gOcrSettings.TextDisplayMode = 0;
  ASSERT_EQ(vectors::OpenVectorFile(path), vectors::kReadOk);
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 0);
  const auto& e = ocr::Strings()[0];
  EXPECT_EQ(StringText(0), "Room 12");
  EXPECT_EQ(e.StringHeight, 12);
  EXPECT_EQ(e.Angle, 450) << "the file holds whole degrees";
  EXPECT_EQ(e.OriginX, 61);
  EXPECT_EQ(e.OriginY, 70);
  EXPECT_EQ(e.EntryFlag, 1);
  EXPECT_EQ(e.StringBox.XMax, 0) << "no character box comes from a file";
  EXPECT_EQ(ocr::gOcrSettings.TextDisplayMode, 1) << "strings are shown";
}

// Write, read, write: the same file but for the arc's angles, whose end
// points the read rounded to whole pixels.
TEST_F(DxfReaderTest, WriteReadWriteGivesTheSameFileButTheArcAngles) {
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  OpenRaster(201, 101);
  // Reading a line drops its fractions, so an end such as 10.7 gives equal files only if the first
  // save already wrote it whole. A fraction left in the first file would show up as one more
  // differing line at the end.
  constexpr VectorRecord kRecords[] = {
      {vectors::kLine, 10.7, 20.2, 150.9, 80.5, 1},
      {vectors::kLine, 30, 30, 30, 30, 1},
      {vectors::kCircle, 40, 10, 60, 30, 1},
      {-vectors::kLine, 1, 2, 3, 4, 1},
      {vectors::kArc, 100.5, 50, 20.25, 0, 1},
      {vectors::kArc, 100.5, 29.75, 80.25, 50.6, 4},
      {vectors::kPolySegment, 10, 90, 10, 90, 1},
      {vectors::kPolySegment, 10, 90, 50, 95, 2},
      {vectors::kPolySegment, 50, 95, 90, 60.7, 2},
      {vectors::kPoint, 77.9, 33.3, 77.9, 33.3, 1},
  };
  for (const auto& r : kRecords) vectors::AppendRecord(r);
  const int64_t at = ocr::AppendTempText("Hello");
  ocr::gStringTable.LastStringIndex = 0;
  // The values are positional and follow the order of the struct's fields: flag, text offset,
  // length 5 for "Hello", angle in tenths, height, origin and an empty box. Reordering the fields
  // would change what this line sets.
  ocr::Strings()[0] = {1, at, 5, 455, 12, 61, 70, {}};
  const std::string first = NewPath("first.dxf"), second = NewPath("second.dxf");
  ASSERT_EQ(vectors::SaveVectorFile(first), vectors::kDxfOk);
  raster::gRasterImage.RasterOpen = false;
  ASSERT_EQ(vectors::OpenVectorFile(first), vectors::kReadOk);
  ASSERT_EQ(vectors::SaveVectorFile(second), vectors::kDxfOk);

  // Splits at CRLF only, the line end the writer uses. Anything after the last CRLF is not
  // returned, so the file's final line must end in one to be compared.
  auto split = [](const std::string& s) {
    std::vector<std::string> lines;
    std::size_t at = 0, end;
    while ((end = s.find("\r\n", at)) != std::string::npos) {
      lines.push_back(s.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  };
  const auto a = split(testsupport::ReadFileBytes(first));
  const auto b = split(testsupport::ReadFileBytes(second));
  // Fatal, because the loop below indexes both lists with the same `i`.
  ASSERT_EQ(a.size(), b.size());
  // A DXF value follows its group code on the next line, so each difference is labelled with the
  // line before it, which tells what the value is.
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) differing.push_back(a[i - 1] + ": " + a[i] + " -> " + b[i]);
  // The arc's start was read back as 100, 30 with the centre at 100.5, 50, which is 0.5 to the
  // left and 20 up. The angle written the second time is therefore 90 + atan(0.5 / 20) = 91.432
  // degrees.
  EXPECT_EQ(differing, (std::vector<std::string>{" 50: 90.0000000000027 -> 91.4320961841674"}))
      << "only the arc's angles may differ";
}

TEST_F(DxfReaderTest, LfAndCrlfFilesReadTheSame) {
  const std::string lf =
      Dxf(100, 100, Line("1", "2", "3", "4") + "0\nCIRCLE\n8\nLine\n10\n50\n20\n50\n40\n5\n" +
                        Text("two words") + "0\nPOLYLINE\n8\nPoly\n66\n 1\n0\nVERTEX\n8\nPoly\n10\n1\n"
                        "20\n1\n0\nVERTEX\n8\nPoly\n10\n9\n20\n1\n0\nSEQEND\n8\nPoly\n");
  ASSERT_EQ(vectors::OpenVectorFile(Write(lf)), vectors::kReadOk);
  const auto fromLf = Records();
  // Taken before the second open, which replaces the string table along with the records.
  const std::string textLf = StringText(0);
  ASSERT_EQ(vectors::OpenVectorFile(Write(Crlf(lf))), vectors::kReadOk);
  const auto fromCrlf = Records();
  // One record for the line, one for the circle and two for the polyline's two vertices; the text
  // goes into the string table and adds none.
  ASSERT_EQ(fromLf.size(), 4u);
  ASSERT_EQ(fromCrlf.size(), fromLf.size());
  for (std::size_t i = 0; i < fromLf.size(); ++i) EXPECT_TRUE(Same(fromLf[i], fromCrlf[i])) << i;
  EXPECT_EQ(textLf, "two words");
  EXPECT_EQ(StringText(0), "two words") << "no CR is left in the text";
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(DxfReaderTest, EzdxfFilesReadAndWriteBackWithinOneUnit) {
  const std::string made = NewPath("ezdxf.dxf"), back = NewPath("back.dxf");
  const std::string script = TestScript("ezdxf_r12.py");
  ASSERT_EQ(std::system((Python() + " " + script + " make " + made).c_str()), 0)
      << "python3-ezdxf must be installed";
  ASSERT_EQ(vectors::OpenVectorFile(made), vectors::kReadOk);
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_EQ(vectors::gCanvasWidth, 640);
  EXPECT_EQ(vectors::gCanvasHeight, 480);
  ASSERT_EQ(vectors::SaveVectorFile(back), vectors::kDxfOk);
  const std::string report = NewPath("compare.txt");
  // The script gives its verdict as an exit status. Its output, errors included, goes to a file so
  // that a failure can show which entity was off.
  const int rc =
      std::system((Python() + " " + script + " compare " + made + " " + back + " > " + report +
                   " 2>&1")
                      .c_str());
  EXPECT_EQ(rc, 0) << testsupport::ReadFileBytes(report);
}

struct ForeignCase {
  const char* why;
  const char* makeA;  // options of `ezdxf_r12.py make` for the file opened
  // With a second file the saved drawing is compared with both sources together.
  const char* makeB;  // and for the file merged into it; nullptr: none
  int32_t width, height;  // the canvas after both
  // One element for each file that gives a warning, in the order read. The causes found in one
  // file share a box and are separated by a line break.
  std::vector<std::string> warnings;  // the warning boxes' texts after the path
};

// Files as CAD programs write them: extents left undefined (-1e20),
// LWPOLYLINE, and kinds the program does not hold.
TEST_F(DxfReaderTest, EzdxfFilesWithUndefinedExtentsOpenMergeAndSaveWithinOneUnit) {
  const std::string note = "The file gives no usable drawing extents ($EXTMAX): ";
  // The canvas is the larger of the two files' sizes in each direction. In the fourth row 301 x
  // 401 merged with 351 x 401 gives 351 x 401; in the last row 640 x 480 is already larger than
  // 301 x 401 and stays. The last row expects a single warning, since its first file has usable
  // extents and only known kinds.
  const ForeignCase cases[] = {
      {"R12, undefined extents", "--undefined", nullptr, 301, 401,
       {note + "301 x 401 was taken from its entities"}},
      {"R2000, undefined extents", "--version R2000 --undefined", nullptr, 301, 401,
       {note + "301 x 401 was taken from its entities"}},
      {"R2000 with LWPOLYLINE, INSERT, SPLINE and HATCH", "--version R2000 --undefined --extras",
       nullptr, 351, 401,
       {note + "351 x 401 was taken from its entities\n3 entities of kinds this program does not "
               "hold were left out (INSERT 1, SPLINE 1, HATCH 1)"}},
      {"R12 with extras, merged with R2000 with extras", "--undefined --extras",
       "--version R2000 --undefined --extras", 351, 401,
       {note + "301 x 401 was taken from its entities\n2 entities of kinds this program does not "
               "hold were left out (INSERT 1, SOLID 1)",
        note + "351 x 401 was taken from its entities\n3 entities of kinds this program does not "
               "hold were left out (INSERT 1, SPLINE 1, HATCH 1)"}},
      {"R2000 with defined extents merged with R12 without", "--version R2000",
       "--undefined --extras", 640, 480,
       {note + "301 x 401 was taken from its entities\n2 entities of kinds this program does not "
               "hold were left out (INSERT 1, SOLID 1)"}},
  };
  const std::string script = TestScript("ezdxf_r12.py");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    // One number serves all three files of a row, so `a`, `b` and `back` of the same row belong
    // together.
    const std::string n = std::to_string(files_++);
    const std::string a = NewPath("a" + n + ".dxf"), b = NewPath("b" + n + ".dxf"),
                      back = NewPath("back" + n + ".dxf");
    ASSERT_EQ(std::system((Python() + " " + script + " make " + a + " " + c.makeA).c_str()), 0);
    if (c.makeB != nullptr)
      ASSERT_EQ(std::system((Python() + " " + script + " make " + b + " " + c.makeB).c_str()), 0);
    ASSERT_EQ(vectors::OpenVectorFile(a), vectors::kReadOk);
    if (c.makeB != nullptr) ASSERT_EQ(vectors::MergeVectorFile(b), vectors::kReadOk);
    EXPECT_EQ(vectors::gCanvasWidth, c.width);
    EXPECT_EQ(vectors::gCanvasHeight, c.height);
    std::vector<std::string> warnings;
    // Cuts off the title and the path, which differs from run to run, and keeps the text after the
    // first space and line break. In a message without that pair `find` gives `npos`, which wraps
    // to 1 here, so nearly the whole message stays and the comparison fails visibly.
    for (const auto& m : testsupport::Messages())
      warnings.push_back(m.substr(m.find(" \n") + 2));
    EXPECT_EQ(warnings, c.warnings);
    ASSERT_EQ(vectors::SaveVectorFile(back), vectors::kDxfOk);
    const std::string report = NewPath("compare.txt");
    const std::string sources = a + (c.makeB != nullptr ? " " + b : "");
    // The expected extents are passed in because the sources state none that the script could
    // compare with, or state different ones.
    const int rc = std::system((Python() + " " + script + " compare " + sources + " " + back +
                                " --extmax " + std::to_string(c.width) + "," +
                                std::to_string(c.height) + " > " + report + " 2>&1")
                                   .c_str());
    EXPECT_EQ(rc, 0) << testsupport::ReadFileBytes(report);
    // The audit is separate from the comparison: a file may hold the right entities and still
    // break the format's rules.
    EXPECT_EQ(testsupport::AuditDxf(back), 0);
  }
}

TEST_F(DxfReaderTest, LwPolylinesAreReadAsPolylinesAndClosedOnesCloseUp) {
  // Code 70 with the value 1 closes the outline. Three vertices therefore give four records: a
  // zero-length one at the first vertex, two sides, and a last side from 50, 60 back to 10, 90.
  const std::string closed = "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n10\n20\n10\n10\n50\n20\n"
                             "10\n10\n50\n20\n40\n";
  // Has no code 70 and so stays open: its two vertices give two records and no closing side.
  const std::string open = "0\nLWPOLYLINE\n8\n0\n20\n99\n10\n1\n20\n2\n42\n0.5\n10\n3\n20\n4\n";
  ASSERT_EQ(vectors::OpenVectorFile(Write(Dxf(100, 100, closed + open))), vectors::kReadOk);
  ExpectRecords({{vectors::kPolySegment, 10, 90, 10, 90, 1},
                 {vectors::kPolySegment, 10, 90, 50, 90, 2},
                 {vectors::kPolySegment, 50, 90, 50, 60, 2},
                 {vectors::kPolySegment, 50, 60, 10, 90, 2},
                 // a y before the first x is passed over; the bulge is not held
                 {vectors::kPolySegment, 1, 98, 1, 98, 1},
                 {vectors::kPolySegment, 1, 98, 3, 96, 2}});
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(DxfReaderTest, KindsNotHeldAreCountedInOneWarningAndTheDrawingsOwnFilesGiveNone) {
  const std::string insert = "0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n1\n";
  const std::string hatch = "0\nHATCH\n8\n0\n10\n0\n20\n0\n";
  // The two INSERTs are split by other entities, which shows that the warning counts by kind and
  // lists the kinds in the order they first appear.
  const std::string path = Write(Dxf(100, 100, insert + Line("1", "1", "2", "2") + hatch + insert));
  ASSERT_EQ(vectors::OpenVectorFile(path), vectors::kReadOk);
  ExpectRecords({{vectors::kLine, 1, 99, 2, 98, 1}});
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Vector File Warning|" + common::Lower(path) +
                                      " \n3 entities of kinds this program does not hold were "
                                      "left out (INSERT 2, HATCH 1)"}));

  // Without this the warning from the first file would still be in the list when the second one is
  // checked.
  platform::script::ClearTranscript();
  ASSERT_EQ(vectors::OpenVectorFile(testsupport::Fixture("one_of_each.dxf")), vectors::kReadOk);
  EXPECT_TRUE(testsupport::Messages().empty()) << "the program's own file holds only what it reads";
}

// ---- Opening and merging -----------------------------------------------

TEST_F(DxfReaderTest, OpenReplacesTheDrawingAndMergeAppendsWithTheCombinedCanvas) {
  OpenSmallDrawing();
  // No raster is open, so the file's own height of 200 flips the line: 10 becomes 190 and 20
  // becomes 180.
  ASSERT_EQ(vectors::OpenVectorFile(Write(Dxf(300, 200, Line("5", "10", "6", "20") + Text("A")))),
            vectors::kReadOk);
  ExpectRecords({{vectors::kLine, 5, 190, 6, 180, 1}});
  EXPECT_EQ(ocr::gStringTable.LastStringIndex, 0) << "the old string is gone";
  EXPECT_EQ(vectors::gCanvasHeight, 200) << "open takes the file's size even when smaller";

  // This file is narrower but taller than the drawing, so the width of 300 comes from the drawing
  // and the height of 400 from the file. The line already held keeps its y of 190 and 180; only
  // what is merged uses the new height, as 400 - 10 = 390 shows.
  ASSERT_EQ(vectors::MergeVectorFile(Write(Dxf(200, 400, "0\nPOINT\n8\nLine\n10\n7\n20\n10\n" +
                                                            Text("B")))),
            vectors::kReadOk);
  EXPECT_EQ(vectors::gCanvasWidth, 300);
  EXPECT_EQ(vectors::gCanvasHeight, 400);
  EXPECT_EQ(raster::gWorkWindow.Bottom, 399);
  // The merged point flips with the combined height.
  ExpectRecords({{vectors::kLine, 5, 190, 6, 180, 1}, {vectors::kPoint, 7, 390, 7, 390, 1}});
  ASSERT_EQ(ocr::gStringTable.LastStringIndex, 1);
  EXPECT_EQ(StringText(0), "A");
  EXPECT_EQ(StringText(1), "B");
  EXPECT_EQ(ocr::Strings()[1].OriginY, 395);
  // The transcript was last cleared before the open, so its first status belongs to the open and
  // its last to the merge.
  auto status = platform::script::EventsOf(EventKind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front().text, "Reading Vector File ..  ");
  EXPECT_EQ(status.back().text, "Vector files merged");
}

TEST_F(DxfReaderTest, MergeWithARasterOpenKeepsTheCanvasAndFlipsWithTheFile) {
  OpenSmallDrawing();
  // The three heights in play all differ: 300 for the canvas, 500 for the raster and 50 for the
  // file. The point's y of 50 - 10 = 40 can come from the file's alone.
  OpenRaster(500, 500);
  ASSERT_EQ(vectors::MergeVectorFile(Write(Dxf(100, 50, "0\nPOINT\n8\nLine\n10\n7\n20\n10\n"))),
            vectors::kReadOk);
  EXPECT_EQ(vectors::gCanvasHeight, 300);
  EXPECT_EQ(Records().back().Y1, 40);
  std::vector<int> steps;
  for (const auto& e : platform::script::EventsOf(EventKind::Progress)) steps.push_back(e.value);
  // Fatal, because the slices below take two steps from each end; with four or more they neither
  // overlap nor leave the list.
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::vector<int>(steps.end() - 2, steps.end()), (std::vector<int>{2, 0}));
  EXPECT_LE(steps.size(), 13u) << "at most ten cells between empty and full";
}

TEST_F(DxfReaderTest, ARefusedOpenLeavesTheOpenDrawingAsItWas) {
  OpenSmallDrawing();
  const auto before = Records();
  // A copy, so the later checks compare with the window as it was before the refused open.
  const auto window = raster::gWorkWindow;
  // The width of 400 is usable and the height of 70000 is over the limit. Both must be judged
  // before either is stored, or the canvas would be left with a new width and the old height.
  EXPECT_EQ(vectors::OpenVectorFile(Write(Dxf(Head("400", "70000"), Line("1", "1", "2", "2")))),
            vectors::kReadRefused);
  ExpectRecords(before);
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
  EXPECT_EQ(ocr::gStringTable.LastStringIndex, 0);
  EXPECT_EQ(StringText(0), "old");
  EXPECT_EQ(vectors::gCanvasWidth, 300) << "the good width was not taken";
  EXPECT_EQ(raster::gWorkWindow.Right, window.Right);
  EXPECT_EQ(raster::gWorkWindow.Bottom, window.Bottom);
}

TEST_F(DxfReaderTest, MergeWithoutADrawingSaysSo) {
  // The file itself is well formed, so the refusal can only come from the missing drawing.
  const std::string path = Write(Dxf(100, 100, ""));
  EXPECT_EQ(vectors::MergeVectorFile(path), vectors::kReadRefused);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Vector File Error|Vector File not currently opened"}));
}

TEST_F(DxfReaderTest, MissingFileAndOcrTempFileErrorsHaveTheirMessages) {
  // The capitals matter: the message shows the path in lower case, while the temp file's path is
  // shown as it is.
  const std::string missing = NewPath("Gone.DXF");
  EXPECT_EQ(vectors::OpenVectorFile(missing), vectors::kReadRefused);
  const std::string temp = ocr::OcrTempPath();
  // The temp file exists by now, so removing it must succeed. A directory put in its place makes
  // the open fail for root too, which taking away permissions would not do.
  ASSERT_EQ(::unlink(temp.c_str()), 0);
  ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);  // cannot be opened for appending
  const int r = vectors::OpenVectorFile(Write(Dxf(100, 100, Line("1", "1", "2", "2"))));
  ::rmdir(temp.c_str());
  EXPECT_EQ(r, vectors::kReadTempFile);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "Vector File Error|" + common::Lower(missing) + " \nVector File has not been opened",
                "Vector File Error|" + temp + " has not been opened"}));
  // The progress bar must be cleared on the failing path as well, not only after a complete read.
  EXPECT_EQ(platform::script::EventsOf(EventKind::Progress).back().value, 0);
  EXPECT_FALSE(vectors::gVectorsWorkFile.VectorsOpen);
}

// ---- Hostile input -----------------------------------------------------

struct HostileCase {
  const char* why;
  std::string bytes;
  // 0 for a merge that went through, with or without a warning, and -1 for a refusal, which must
  // add nothing and show the message about an incompatible file.
  int result;
  std::vector<VectorRecord> added;  // records the merge appends
  int strings;                      // strings the merge adds
  const char* warning;              // second line of the warning box, or nullptr
};

// Longer than the 255 characters a token may have, yet made of digits only, so no stray letter
// accounts for its being turned down.
const std::string kGarbageWord(300, '7');

std::vector<HostileCase> HostileCases() {
  const char* kUnusable = "1 entity with unusable values was left out";
  const char* kEarly = "The file ends early: the entities before its end were read";
  // The size is 1 x 1 both for a file holding just the point at 1, 1 and for one with no entities
  // at all, as the rows without an ENTITIES section show.
  const char* kFromEntities =
      "The file gives no usable drawing extents ($EXTMAX): 1 x 1 was taken from its entities";
  // Both causes go into one warning box, with the early end named first.
  const char* kEarlyFromNothing =
      "The file ends early: the entities before its end were read\n"
      "The file gives no usable drawing extents ($EXTMAX): 1 x 1 was taken from its entities";
  // Merged into the 300 x 300 canvas: y flips with 300.
  const VectorRecord kGood{vectors::kPoint, 1, 299, 1, 299, 1};
  // Stands after the bad entity in the rows that leave one out, which proves that reading picks up
  // again behind it. In the rows that end early it stands before the break and must be kept. There
  // the complete line right before a broken code is lost as well, because no readable code 0 marks
  // its end.
  const std::string good = "0\nPOINT\n8\nLine\n10\n1\n20\n1\n";
  return {
      {"not a DXF at all", "This is a letter, not a drawing.\nRegards\n", -1, {}, 0, nullptr},
      {"shorter than 20 bytes", "0\nSECTION\n", -1, {}, 0, nullptr},
      {"a first number other than 0", "999\nSECTION\n2\nHEADER\n0\nENDSEC\n", -1, {}, 0, nullptr},
      // Extents that cannot be used: the canvas comes from the entities
      // (the point at 1, 1 takes 1 x 1; the merge keeps the larger canvas).
      {"no $EXTMAX", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + good +
                         "0\nENDSEC\n0\nEOF\n",
       0, {kGood}, 0, kFromEntities},
      {"fractional extents", Dxf(Head("100.5", "100"), good), 0, {kGood}, 0, kFromEntities},
      {"extents not a number", "0\nSECTION\n2\nHEADER\n9\n$EXTMAX\n10\nnan\n20\n100\n0\nENDSEC\n"
                               "0\nEOF\n",
       0, {}, 0, kEarlyFromNothing},
      {"infinite extents", "0\nSECTION\n2\nHEADER\n9\n$EXTMAX\n10\n100\n20\n1e999\n0\nENDSEC\n"
                           "0\nEOF\n",
       0, {}, 0, kEarlyFromNothing},
      {"width beyond the extent limit", Dxf(70000, 100, good), -1, {}, 0, nullptr},
      {"height 0 after a good width: the canvas must not grow", Dxf(900, 0, good), 0, {kGood}, 0,
       kFromEntities},
      {"negative extents", Dxf(-5, 100, good), 0, {kGood}, 0, kFromEntities},
      {"entities beyond the extent limit when the extents must come from them",
       Dxf(Head("1.5", "1"), Line("1", "1", "70000", "2")), -1, {}, 0, nullptr},
      {"a line with a NaN end", Dxf(100, 100, Line("nan", "1", "2", "2") + good), 0, {kGood}, 0,
       kUnusable},
      {"a line far outside the drawing", Dxf(100, 100, Line("1e300", "1", "2", "2") + good), 0,
       {kGood}, 0, kUnusable},
      {"a number too large for a double", Dxf(100, 100, Line("1e999", "1", "2", "2") + good), 0,
       {kGood}, 0, kUnusable},
      {"a value that is no number", Dxf(100, 100, Line("12abc", "1", "2", "2") + good), 0,
       {kGood}, 0, kUnusable},
      {"a token longer than 255 characters as a value",
       Dxf(100, 100, Line(kGarbageWord.c_str(), "1", "2", "2") + good), 0, {kGood}, 0, kUnusable},
      {"a circle of radius 0", Dxf(100, 100, "0\nCIRCLE\n8\nLine\n10\n5\n20\n5\n40\n0\n" + good),
       0, {kGood}, 0, kUnusable},
      {"a circle of negative radius",
       Dxf(100, 100, "0\nCIRCLE\n8\nLine\n10\n5\n20\n5\n40\n-3\n" + good), 0, {kGood}, 0,
       kUnusable},
      {"an arc of NaN radius",
       Dxf(100, 100, "0\nARC\n8\nLine\n10\n5\n20\n5\n40\nnan\n50\n0\n51\n90\n" + good), 0,
       {kGood}, 0, kUnusable},
      {"an arc with an infinite angle",
       Dxf(100, 100, "0\nARC\n8\nLine\n10\n5\n20\n5\n40\n3\n50\ninf\n51\n90\n" + good), 0,
       {kGood}, 0, kUnusable},
      {"a polyline with one bad vertex is left out whole",
       Dxf(100, 100, "0\nPOLYLINE\n8\nPoly\n66\n 1\n0\nVERTEX\n8\nPoly\n10\n1\n20\n1\n0\nVERTEX\n"
                     "8\nPoly\n10\ninf\n20\n1\n0\nSEQEND\n8\nPoly\n" + good),
       0, {kGood}, 0, kUnusable},
      {"a text with a NaN height", Dxf(100, 100, Text("x", "nan") + good), 0, {kGood}, 0,
       kUnusable},
      {"the file ends inside a line", Head(100, 100) + good + "0\nLINE\n8\nLine\n10\n1\n20\n", 0,
       {kGood}, 0, kEarly},
      {"the file ends before SEQEND",
       Head(100, 100) + good + "0\nPOLYLINE\n8\nPoly\n66\n 1\n0\nVERTEX\n8\nPoly\n10\n1\n20\n1\n",
       0, {kGood}, 0, kEarly},
      {"a code line that is no number", Head(100, 100) + good + Line("1", "1", "2", "2") + "zz\nLINE\n", 0, {kGood}, 0,
       kEarly},
      {"a code line longer than 255 characters", Head(100, 100) + good + Line("1", "1", "2", "2") + kGarbageWord + "\n1\n",
       0, {kGood}, 0, kEarly},
      {"a code line too large for int32", Head(100, 100) + good + Line("1", "1", "2", "2") + "99999999999\nx\n0\nEOF\n", 0,
       {kGood}, 0, kEarly},
      {"an over-long text is cut and the rest of its line is not read as codes",
       Dxf(100, 100, Text(std::string(1100, 'a') + " 0 LINE 10 1 20 2 11 3 21 4") + good), 0,
       {kGood}, 1, nullptr},
      {"no ENTITIES section", "0\nSECTION\n2\nHEADER\n9\n$EXTMAX\n10\n100\n20\n100\n0\nENDSEC\n", 0,
       {}, 0, kEarly},
  };
}

TEST_F(DxfReaderTest, HostileFilesAreRefusedOrTheirBadPartsLeftOut) {
  for (const auto& c : HostileCases()) {
    SCOPED_TRACE(c.why);
    // Each row merges into a fresh 300 x 300 drawing, so records or messages from the row before
    // cannot hide a failure.
    testsupport::ResetProgram();
    OpenSmallDrawing();
    const auto before = Records();
    const int32_t stringsBefore = ocr::gStringTable.LastStringIndex;
    const std::string path = Write(c.bytes);
    EXPECT_EQ(vectors::MergeVectorFile(path), c.result);
    auto expected = before;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    ExpectRecords(expected);
    for (const auto& r : Records())
      EXPECT_TRUE(std::isfinite(r.X1) && std::isfinite(r.Y1) && std::isfinite(r.X2) &&
                  std::isfinite(r.Y2));
    EXPECT_EQ(ocr::gStringTable.LastStringIndex, stringsBefore + c.strings);
    // An accepted file is at most 100 x 100 or falls back to 1 x 1, so the larger canvas stays.
    // The row with a width of 900 and a height of 0 would show a width taken before the height was
    // checked.
    EXPECT_EQ(vectors::gCanvasWidth, 300);
    EXPECT_EQ(vectors::gCanvasHeight, 300);
    const auto messages = testsupport::Messages();
    // A refusal shows this one box and no warning beside it, whatever made the file unusable.
    if (c.result != 0) {
      EXPECT_EQ(messages, (std::vector<std::string>{
                              "Vector File Error|" + common::Lower(path) +
                              " \nVector File is not compatible\nwith this version of Drawmill"}));
    } else if (c.warning != nullptr) {
      EXPECT_EQ(messages, (std::vector<std::string>{"Vector File Warning|" + common::Lower(path) +
                                                    " \n" + c.warning}));
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST_F(DxfReaderTest, AnOverLongTextIsCutAt1023Characters) {
  OpenSmallDrawing();
  // The trailing letters lie past the cut and must not turn up in the text; index 1 is the merged
  // string, as 0 holds "old".
  ASSERT_EQ(vectors::MergeVectorFile(Write(Dxf(100, 100, Text(std::string(1100, 'a') + "bbb")))),
            vectors::kReadOk);
  EXPECT_EQ(StringText(1), std::string(1023, 'a'));
}

TEST_F(DxfReaderTest, TextsBeyondTheTableAreLeftOutWithAWarning) {
  std::string texts;
  // Makes one text more than fits, named "t0" to "t8000", so the name tells which ones were kept:
  // the last entry must be "t7999" and "t8000" is the one left out.
  for (int i = 0; i < ocr::kMaxStrings + 1; ++i) texts += Text(common::FormatC("t%d", i));
  const std::string path = Write(Dxf(100, 100, texts));
  ASSERT_EQ(vectors::OpenVectorFile(path), vectors::kReadOk);
  EXPECT_EQ(ocr::gStringTable.LastStringIndex, ocr::kMaxStrings - 1);
  EXPECT_EQ(StringText(ocr::kMaxStrings - 1), "t7999") << "the 8000th stays";
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Vector File Warning|" + common::Lower(path) +
                                      " \n1 text was left out: the text table holds 8000 strings"}));
}

}  // namespace

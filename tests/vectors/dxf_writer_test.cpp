/*
 * Drives the DXF writer by filling the global vector work file and OCR string table, saving to a
 * scratch folder and comparing the result with expected text. The fixture opens an empty work
 * file; tests then set the raster or canvas size and the scale, append records and strings, and
 * call SaveVectorFile, which reads all of this from shared globals. Saved bytes are split into
 * lines, and the part between the fixed head and tail is compared as one joined string. Dialogs
 * and progress are checked through the scripted platform's event transcript, where an answer must
 * be queued before the save that asks for it. The failure tests also compare the old target and
 * the folder listing, to show that a failed save changes nothing on disk.
 */
#include "vectors/dxf_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "ocr/text_tables.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lines of the fixed head (the first " 0" up to "ENTITIES").
constexpr std::size_t kHeadLines = 116;

// One work file record, with fields in the argument order of AppendRecord. A negated kind marks a
// deleted record. A link of 1 starts an entity, and higher values belong to a record that
// continues one, so an arc takes two records and a polyline takes one per segment.
struct Rec {
  int16_t kind;
  double x1, y1, x2, y2;
  int16_t link;
};

// Splits a DXF at CR LF; a bare LF or CR anywhere fails the test.
std::vector<std::string> DxfLines(const std::string& bytes) {
  // Empty input gives an empty list without a failure. For "ab\r\n" the break is found at 2, the
  // line is "ab" and the scan resumes at 4. An unterminated last line is reported and dropped from
  // the result.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the file does not end with CR LF";
      break;
    }
    std::string line = bytes.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a line break inside: " << line;
    out.push_back(line);
    at = end + 2;
  }
  return out;
}

// The lines between the head and the tail, joined with "|".
std::string EntityLines(const std::vector<std::string>& lines) {
  EXPECT_GE(lines.size(), kHeadLines + 4);
  // EXPECT_GE doesn't stop the function, so this return keeps the indexing and the tail iterators
  // below within bounds.
  if (lines.size() < kHeadLines + 4) return {};
  EXPECT_EQ(lines[kHeadLines - 1], "ENTITIES");
  std::string out;
  // The bound leaves out the four tail lines: with exactly 116 + 4 = 120 lines the loop never runs
  // and the result is empty, which is what a drawing without entities gives.
  for (std::size_t i = kHeadLines; i + 4 < lines.size(); ++i) {
    if (!out.empty()) out += "|";
    out += lines[i];
  }
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{" 0", "ENDSEC", " 0", "EOF"}));
  return out;
}

// Files in `dir` (to see that no temporary file was left behind).
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so sorting is what makes the list comparable with a
  // literal one.
  std::sort(out.begin(), out.end());
  return out;
}

// The python with ezdxf: Debian's, which the package installs into.
std::string Python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

class DxfWriterTest : public testsupport::ScriptedTest {
 protected:
  // The base set-up runs first, then the work file is emptied, flagged open and positioned at its
  // end for the appends that follow. A failed ASSERT here makes googletest skip the test body.
  void SetUp() override {
    ScriptedTest::SetUp();
    dir_ = testsupport::ScratchDir();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    vectors::SeekEnd();
  }
  // A raster of this size is open (the writer reads only its size).
  static void OpenRaster(int32_t w, int32_t h) {
    raster::gRasterImage.Width = w;
    raster::gRasterImage.Height = h;
    raster::gRasterImage.RasterOpen = true;
  }
  // Values go in unchanged, fractions and non-finite numbers included, so truncating or rejecting
  // them is left to the save.
  static void Add(const Rec& r) { vectors::AppendRecord(r.kind, r.x1, r.y1, r.x2, r.y2, r.link); }
  // Appends a string whose text goes to the OCR temp file.
  static void AddString(const std::string& text, int32_t height, int32_t angle, int32_t x,
                        int32_t y) {
    // The text has to be in the temp file before the table entry is filled, because the entry
    // holds just its offset and byte length. The index is raised before use: the first string
    // after a reset lands in entry 0, as BuildOneOfEach relies on. Angles are in tenths of a
    // degree, and the origin is in pixels with y pointing down.
    int64_t at = ocr::AppendTempText(text);
    ASSERT_GE(at, 0);
    auto& t = ocr::gStringTable;
    ++t.LastStringIndex;
    auto& e = ocr::Strings()[std::size_t(t.LastStringIndex)];
    e.TextOffset = at;
    e.TextLength = int32_t(text.size());
    e.StringHeight = height;
    e.Angle = angle;
    e.OriginX = x;
    e.OriginY = y;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Saves to `name` in the scratch folder; the bytes written.
  std::string SaveAndRead(const std::string& name = "out.dxf") {
    // A failed save is recorded but doesn't stop the helper, so the caller's comparison still runs
    // and shows what was on disk.
    EXPECT_EQ(vectors::SaveVectorFile(Path(name)), vectors::kDxfOk);
    return testsupport::ReadFileBytes(Path(name));
  }
  // Each call writes a new file, so no existing-data question comes up.
  std::string Entities() {
    return EntityLines(DxfLines(SaveAndRead("case" + std::to_string(++saves_) + ".dxf")));
  }
  // Values come in the order they were shown. A closing 0 means the progress display was cleared,
  // which the error tests check through back().
  std::vector<int> ProgressSteps() {
    std::vector<int> out;
    for (const auto& e : platform::script::EventsOf(EventKind::Progress)) out.push_back(e.value);
    return out;
  }

  // The drawing of the checked-in one_of_each.dxf: 201 x 101 pixels at
  // 0.5 units per pixel; one entity of each kind with fractions that the
  // writer must truncate, a zero-length line, a deleted line, a text-area
  // outline, a deleted string and one string.
  void BuildOneOfEach() {
    OpenRaster(201, 101);
    vectors::gDxfScale = 0.5;
    // A circle is stored as its bounding square: 40,10 to 60,30 means centre 50,20 and radius 10.
    // An arc's first record holds centre x, centre y and radius, and its second holds the start
    // point and then the end point. Polyline segments repeat the previous end as their start.
    constexpr Rec kRecords[] = {
        {vectors::kLine, 10.7, 20.2, 150.9, 80.5, 1},
        {vectors::kLine, 30, 30, 30, 30, 1},  // zero length: not written
        {vectors::kCircle, 40, 10, 60, 30, 1},
        {-vectors::kLine, 1, 2, 3, 4, 1},  // deleted
        {vectors::kArc, 100.5, 50, 20.25, 0, 1},
        {vectors::kArc, 100.5, 29.75, 80.25, 50.6, 4},
        {vectors::kPolySegment, 10, 90, 10, 90, 1},  // zero-length first segment
        {vectors::kPolySegment, 10, 90, 50, 95, 2},
        {vectors::kPolySegment, 50, 95, 90, 60.7, 2},
        {vectors::kPoint, 77.9, 33.3, 77.9, 33.3, 1},
        {vectors::kTextArea, 5, 5, 25, 5, 1},
        {vectors::kTextArea, 25, 5, 25, 15, 2},
        {vectors::kTextArea, 25, 15, 5, 15, 2},
        {vectors::kTextArea, 5, 15, 5, 5, 2},
    };
    for (const Rec& r : kRecords) Add(r);
    AddString("abc", 9, 0, 1, 1);
    // A negative length marks a string as deleted while its entry stays in the table, so the
    // writer has to step over entry 0 and still reach "Hello" in entry 1.
    ocr::Strings()[0].TextLength = -3;  // deleted: not written
    AddString("Hello", 12, 455, 61, 70);
  }

  std::string dir_;
  // Googletest builds a new fixture for each test, so the numbering starts again at case1.dxf in
  // that test's scratch folder.
  int saves_ = 0;
};

TEST_F(DxfWriterTest, OneOfEachMatchesTheCheckedInFileByteForByte) {
  BuildOneOfEach();
  const std::string written = SaveAndRead();
  EXPECT_EQ(written, testsupport::ReadFileBytes(testsupport::Fixture("one_of_each.dxf")));
  EXPECT_TRUE(testsupport::Messages().empty());
  auto status = platform::script::EventsOf(EventKind::Status);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text, "Writing Vector File ..  ");
  // 14 records, a step of (14 + 10) / 10 = 2: one cell at the start, one
  // more whenever i / 2 passes the cells shown (the arc and the polyline
  // read ahead, so i jumps 4 -> 6 -> 9 and two checks are skipped).
  EXPECT_EQ(ProgressSteps(), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 2, 0}));
  EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"out.dxf"})) << "no temporary file is left";
}

// The byte comparison can't tell whether the checked-in file is itself valid DXF, so a separate
// DXF library parses the output here and lists what it understood.
TEST_F(DxfWriterTest, EzdxfReadsAndAuditsTheFileWithTheExpectedGeometry) {
  BuildOneOfEach();
  ASSERT_EQ(vectors::SaveVectorFile(Path("out.dxf")), vectors::kDxfOk);
  // Two parent steps drop the file name and its folder, so the script is looked up in a "vectors"
  // folder beside the fixture folder.
  const std::string script = (
      std::filesystem::path(testsupport::Fixture("one_of_each.dxf")).parent_path().parent_path() /
      "vectors" / "dxf_audit.py").string();
  const std::string report = Path("ezdxf.txt");
  // Standard output is redirected first and standard error is then joined to it, so a Python
  // traceback also lands in the report and shows up in the failure message.
  const std::string command =
      Python() + " " + script + " " + Path("out.dxf") + " > " + report + " 2>&1";
  const int rc = std::system(command.c_str());
  const std::string listing = testsupport::ReadFileBytes(report);
  ASSERT_EQ(rc, 0) << "ezdxf failed or its audit found errors (python3-ezdxf must be installed):\n"
                   << listing;
  // With height 101 and scale 0.5, the line's start 10.7,20.2 becomes 10 * 0.5 = 5 and (101 - 20)
  // * 0.5 = 40.5. The arc's end y of 50.6 truncates to 50, level with the centre, which gives
  // exactly 180 degrees. The polyline has 5,5.5 twice because a first segment of zero length still
  // writes both of its ends.
  EXPECT_EQ(listing,
            "EXTMAX 100 50\n"
            "LINE Line 5 40.5 75 10.5\n"
            "CIRCLE Line 25 40.5 5\n"
            "ARC Line 50.25 25.5 10.125 90 180\n"
            "POLYLINE Poly 5,5.5 5,5.5 25,3 45,20.5\n"
            "POINT Line 38.5 34\n"
            "TEXT Text Hello 30.5 15.5 h=6 rot=45\n");
}

// A German process locale has the decimal comma; the DXF must not change.
TEST_F(DxfWriterTest, GermanLocaleWritesTheSameBytes) {
  BuildOneOfEach();
  // The returned pointer refers to storage that a later setlocale call may overwrite, so the name
  // is copied into a string before the locale changes.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  ASSERT_NE(set, nullptr) << "the locale de_DE.UTF-8 is missing; make it with "
                             "'localedef -i de_DE -f UTF-8 de_DE.UTF-8' (scripts/install-deps "
                             "does): this test must not pass without it";
  char probe[16];
  // Formatted while the new locale is in force. Without this check, a locale that kept the decimal
  // point would let the test pass without proving anything.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  const std::string written = SaveAndRead();
  // The locale belongs to the whole process, so it is put back right after the save, before the
  // comparisons and before other tests can run under it.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_STREQ(probe, "0,5") << "the locale is in force, so a plain printf would differ";
  EXPECT_EQ(written, testsupport::ReadFileBytes(testsupport::Fixture("one_of_each.dxf")));
}

TEST_F(DxfWriterTest, EmptyWorkFileGivesHeadAndTailOnly) {
  OpenRaster(201, 101);
  vectors::gDxfScale = 0.5;
  const auto lines = DxfLines(SaveAndRead());
  // The head depends on raster size and scale, so the fixture's head can be reused just because
  // both are set here to the values BuildOneOfEach uses. Cutting at kHeadLines removes its
  // entities and tail.
  auto expected = DxfLines(testsupport::ReadFileBytes(testsupport::Fixture("one_of_each.dxf")));
  expected.resize(kHeadLines);
  for (const char* s : {" 0", "ENDSEC", " 0", "EOF"}) expected.push_back(s);
  EXPECT_EQ(lines, expected);
}

TEST_F(DxfWriterTest, CanvasStandsInForTheRasterAndWideExtentsTakeExponentForm) {
  // No raster is opened in this test, so the size has to come from the canvas. A width of 100000
  // has six integer digits and prints as 1e+05, while the height of 50 stays plain and gives y =
  // 50 - 10 = 40.
  vectors::gCanvasWidth = 100000;
  vectors::gCanvasHeight = 50;
  Add({vectors::kLine, 45.6, 10, 50, 10.9, 1});
  const auto lines = DxfLines(SaveAndRead());
  // Guards the fixed indexes below. A header variable's name is followed by pairs of group code
  // and value, so x stands two lines after the name and y four.
  ASSERT_GE(lines.size(), kHeadLines);
  EXPECT_EQ(lines[21], "$EXTMAX");
  EXPECT_EQ(lines[23], "1e+05");
  EXPECT_EQ(lines[25], "50");
  EXPECT_EQ(lines[33], "$LIMMAX");
  EXPECT_EQ(lines[35], "1e+05");
  EXPECT_EQ(EntityLines(lines), " 0|LINE| 8|Line| 10|45| 20|40| 11|50| 21|40")
      << "the y flip uses the canvas height";
}

// One conversion rule with its input and exact output. The array has room for four records, and
// count says how many are real; the rest are zero-filled and must not be appended.
struct EntityCase {
  const char* why;
  int32_t width, height, tileX, rowsBelow;
  double scale;
  Rec records[4];
  int count;
  const char* entities;  // lines between head and tail, joined with "|"
};

// Coordinates follow x = (trunc(x) + tileX) * scale and y = (height - trunc(y) + rowsBelow) *
// scale, so y = 2 in the tile case gives 100 - 2 + 500 = 598. Arc centres and radii skip the
// truncation. T in the last cases is the number of entities the loop expects, counted from records
// with link 1. A stray run isn't counted as written, and a zero-length line raises T without being
// written, so in both cases reading goes on past the point where it would otherwise stop.
constexpr EntityCase kEntityCases[] = {
    {"45.6 is truncated to 45 before scaling; y flips", 100, 100, 0, 0, 1.0,
     {{vectors::kLine, 45.6, 10, 50, 10.9, 1}}, 1,
     " 0|LINE| 8|Line| 10|45| 20|90| 11|50| 21|90"},
    {"tile offsets shift x right and y up", 100, 100, 1000, 500, 1.0,
     {{vectors::kLine, 1, 2, 3, 4, 1}}, 1,
     " 0|LINE| 8|Line| 10|1001| 20|598| 11|1003| 21|596"},
    {"six integer digits take exponent form, a fraction below 0 gives 0", 10, 10, 0, 0, 1.0,
     {{vectors::kLine, -0.5, 0, 123456, 5, 1}}, 1,
     " 0|LINE| 8|Line| 10|0| 20|10| 11|1.2346e+05| 21|5"},
    {"the scale applies after truncation", 100, 100, 0, 0, 2.5,
     {{vectors::kPoint, 3.9, 0.9, 3.9, 0.9, 1}}, 1, " 0|POINT| 8|Line| 10|7.5| 20|250"},
    {"circle from its bounding square, scaled", 100, 100, 0, 0, 2.0,
     {{vectors::kCircle, 10, 20, 30, 40, 1}}, 1,
     " 0|CIRCLE| 8|Line| 10|40| 20|140| 40|20"},
    {"arc keeps its fractions; the angles truncate y but not x", 100, 100, 0, 0, 1.0,
     {{vectors::kArc, 10.1, 20.2, 3.3, 0, 1}, {vectors::kArc, 13.4, 20, 10.1, 16.9, 3}}, 2,
     " 0|ARC| 8|Line| 10|10.1| 20|79.8| 40|3.3| 50|3.4682292589173| 51|90.0000000000027"},
    {"arc centre shifted by the tile, its angles are not", 100, 100, 7, 3, 2.0,
     {{vectors::kArc, 10, 50, 5, 0, 1}, {vectors::kArc, 15, 50, 5, 50, 3}}, 2,
     " 0|ARC| 8|Line| 10|34| 20|106| 40|10| 50|0| 51|180.000000000005"},
    {"a lone second arc record is skipped", 100, 100, 0, 0, 1.0,
     {{vectors::kArc, 1, 2, 3, 4, 2}, {vectors::kPoint, 5, 5, 5, 5, 1}}, 2,
     " 0|POINT| 8|Line| 10|5| 20|95"},
    {"later zero-length segments: first vertex, closed at the first segment's end", 100, 100,
     0, 0, 1.0,
     {{vectors::kPolySegment, 0, 0, 10, 0, 1},
      {vectors::kPolySegment, 10, 0, 10, 0, 2},
      {vectors::kPolySegment, 10, 0, 10, 0, 2}},
     3,
     " 0|POLYLINE| 8|Poly| 66| 1| 0|VERTEX| 8|Poly| 10|0| 20|100| 0|VERTEX| 8|Poly| 10|10| "
     "20|100| 0|SEQEND| 8|Poly"},
    {"a polyline's run takes records of any kind and ends at the next first record", 100,
     100, 0, 0, 1.0,
     {{vectors::kPolySegment, 0, 0, 10, 0, 1},
      {-vectors::kPolySegment, 10, 0, 20, 0, 2},
      {vectors::kPoint, 5, 5, 5, 5, 1}},
     3,
     " 0|POLYLINE| 8|Poly| 66| 1| 0|VERTEX| 8|Poly| 10|0| 20|100| 0|VERTEX| 8|Poly| 10|10| "
     "20|100| 0|VERTEX| 8|Poly| 10|20| 20|100| 0|SEQEND| 8|Poly| 0|POINT| 8|Line| 10|5| "
     "20|95"},
    {"the loop stops after T entities: a trailing stray segment is never read", 100, 100, 0,
     0, 1.0,
     {{vectors::kLine, 0, 0, 1, 1, 1}, {vectors::kPolySegment, 2, 2, 3, 3, 2}}, 2,
     " 0|LINE| 8|Line| 10|0| 20|100| 11|1| 21|99"},
    {"a stray segment run is written but does not count, so the last line still comes", 100,
     100, 0, 0, 1.0,
     {{vectors::kPolySegment, 2, 2, 3, 3, 2}, {vectors::kLine, 0, 0, 1, 1, 1}}, 2,
     " 0|POLYLINE| 8|Poly| 66| 1| 0|VERTEX| 8|Poly| 10|2| 20|98| 0|VERTEX| 8|Poly| 10|3| 20|97| "
     "0|SEQEND| 8|Poly| 0|LINE| 8|Line| 10|0| 20|100| 11|1| 21|99"},
    {"a zero-length line counts in T, so the loop reads on to the end", 100, 100, 0, 0, 1.0,
     {{vectors::kLine, 4, 4, 4, 4, 1},
      {vectors::kLine, 0, 0, 1, 1, 1},
      {vectors::kPolySegment, 2, 2, 3, 3, 2}},
     3,
     " 0|LINE| 8|Line| 10|0| 20|100| 11|1| 21|99| 0|POLYLINE| 8|Poly| 66| 1| 0|VERTEX| "
     "8|Poly| 10|2| 20|98| 0|VERTEX| 8|Poly| 10|3| 20|97| 0|SEQEND| 8|Poly"},
};

TEST_F(DxfWriterTest, EntitiesFollowTheConversionRules) {
  for (const auto& c : kEntityCases) {
    SCOPED_TRACE(c.why);
    // Clears the records of the previous case. Size, tile offsets and scale are set again for each
    // case as well, so no row depends on the one before it.
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    OpenRaster(c.width, c.height);
    raster::gRasterImage.TileOffsetX = c.tileX;
    raster::gRasterImage.TileRowsBelow = c.rowsBelow;
    vectors::gDxfScale = c.scale;
    for (int k = 0; k < c.count; ++k) Add(c.records[k]);
    EXPECT_EQ(Entities(), c.entities);
  }
}

// One entity with a NaN or infinity in a single role. The third array slot is spare, since these
// entities take one or two records.
struct NonFiniteCase {
  const char* why;
  Rec records[3];
  int count;
};

// For arcs and polylines the bad value may sit in either record, and the good record must vanish
// too. A half-written polyline would leave vertices without a proper sequence around them.
constexpr NonFiniteCase kNonFiniteCases[] = {
    {"line", {{vectors::kLine, kNaN, 0, 1, 1, 1}}, 1},
    {"circle", {{vectors::kCircle, 0, 0, kInf, 2, 1}}, 1},
    {"arc radius", {{vectors::kArc, 5, 5, kNaN, 0, 1}, {vectors::kArc, 6, 5, 5, 4, 3}}, 2},
    {"arc end point", {{vectors::kArc, 5, 5, 1, 0, 1}, {vectors::kArc, 6, 5, 5, -kInf, 3}}, 2},
    {"polyline vertex",
     {{vectors::kPolySegment, 0, 0, 1, 1, 1}, {vectors::kPolySegment, 1, 1, kNaN, 2, 2}},
     2},
    {"point", {{vectors::kPoint, 1, kInf, 1, kInf, 1}}, 1},
};

TEST_F(DxfWriterTest, EntitiesWithNonFiniteValuesAreLeftOutWhole) {
  for (const auto& c : kNonFiniteCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    OpenRaster(100, 100);
    for (int k = 0; k < c.count; ++k) Add(c.records[k]);
    // Proves that the reader moved past all records of the rejected entity. The expected y of 95
    // is 100 - 5 at a scale of 1.
    Add({vectors::kPoint, 5, 5, 5, 5, 1});  // the next entity is still written
    EXPECT_EQ(Entities(), " 0|POINT| 8|Line| 10|5| 20|95");
  }
}

// The length is given apart from the text because a C string would end at an embedded NUL, and one
// row needs the bytes behind it.
struct TextCase {
  const char* why;
  const char* text;
  std::size_t length;
  int32_t height, angle, x, y;
  double scale;
  const char* entities;
};

// The angle is divided by ten as an integer, so 455 gives 45 and -455 gives -45, not -46. CR and
// LF each turn into one space, so "A\r\n 0\nLINE" becomes "A   0 LINE" with three spaces after the
// A. In the first row y is (100 - 30) * 2 = 140, and the origin is written twice, under codes
// 10/20 and 11/21.
constexpr TextCase kTextCases[] = {
    {"455 tenths are written as 45 degrees; height and origin scaled", "Room 12", 7, 10, 455,
     20, 30, 2.0,
     " 0|TEXT| 8|Text| 40|20| 41|0.70000| 72|0| 50|45|  1|Room 12| 10|40| 20|140| 11|40| 21|140"},
    {"a negative angle drops its remainder toward zero", "A", 1, 8, -455, 0, 0, 1.0,
     " 0|TEXT| 8|Text| 40|8| 41|0.70000| 72|0| 50|-45|  1|A| 10|0| 20|100| 11|0| 21|100"},
    {"line breaks in a text cannot start lines of their own", "A\r\n 0\nLINE", 10, 8, 0, 1, 1,
     1.0,
     " 0|TEXT| 8|Text| 40|8| 41|0.70000| 72|0| 50|0|  1|A   0 LINE| 10|1| 20|99| 11|1| 21|99"},
    {"a text ends at a NUL byte", "AB\0CD", 5, 8, 0, 1, 1, 1.0,
     " 0|TEXT| 8|Text| 40|8| 41|0.70000| 72|0| 50|0|  1|AB| 10|1| 20|99| 11|1| 21|99"},
};

TEST_F(DxfWriterTest, TextsComeFromTheStringTableAndTheTempFile) {
  for (const auto& c : kTextCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(vectors::Reset(), vectors::kOk);  // empties the string table too
    OpenRaster(100, 100);
    vectors::gDxfScale = c.scale;
    AddString(std::string(c.text, c.length), c.height, c.angle, c.x, c.y);
    EXPECT_EQ(Entities(), c.entities);
  }
}

// Both failures must be reported before anything is created. Messages show the path in lower case,
// while the file system keeps the case given, hence Lower() in the expected text.
TEST_F(DxfWriterTest, MissingFolderOrAFolderAsTargetIsNotOpened) {
  const std::string missing = Path("NoSuchDir/Out.DXF");
  EXPECT_EQ(vectors::SaveVectorFile(missing), vectors::kDxfFailed);
  const std::string folder = Path("Drawings");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  EXPECT_EQ(vectors::SaveVectorFile(folder), vectors::kDxfFailed);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "Vector File Error|" + common::Lower(missing) + " \nVector File has not been opened",
                "Vector File Error|" + common::Lower(folder) + " \nVector File has not been opened"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"Drawings"}));
}

TEST_F(DxfWriterTest, NoToTheExistingDataQuestionLeavesTheFileUnchanged) {
  Add({vectors::kLine, 0, 0, 1, 1, 1});
  const std::string target = Path("Old.DXF");
  testsupport::WriteFileBytes(target, "OLD DATA");
  // "OLD DATA" is 8 bytes, long enough to bring up the question, and the queued false is the
  // answer No. Refusing returns kDxfFailed but shows no error message.
  platform::script::QueueAnswer(false);
  EXPECT_EQ(vectors::SaveVectorFile(target), vectors::kDxfFailed);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "OLD DATA");
  auto questions = platform::script::EventsOf(EventKind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, "Vector File - Existing Data ?");
  EXPECT_EQ(questions[0].text,
            common::Lower(target) +
                "\nDestination Vector File contains existing data that will be overwritten.\n"
                "Do you wish to continue ?");
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"Old.DXF"}));
}

struct ExistingCase {
  const char* why;
  std::size_t bytes;
  bool skipQuestion;
  bool asks;
};

// The limit lies between 3 and 4 bytes: shorter files count as holding no data worth asking about.
// The skip flag overrides the size.
constexpr ExistingCase kExistingCases[] = {
    {"1 byte is overwritten without a question", 1, false, false},
    {"3 bytes are overwritten without a question", 3, false, false},
    {"4 bytes ask first", 4, false, true},
    {"a long file asks first", 5000, false, true},
    {"SkipOverwriteQuestion overwrites a long file without a question", 5000, true, false},
};

TEST_F(DxfWriterTest, ExistingFilesAreOverwrittenAfterTheQuestionWhenItIsDue) {
  Add({vectors::kPoint, 1, 1, 1, 1, 1});
  for (const auto& c : kExistingCases) {
    SCOPED_TRACE(c.why);
    // Events pile up in the transcript, so without this the question count would include those of
    // earlier rows. The single point added above serves all rows, since saving doesn't use up the
    // work file.
    platform::script::ClearTranscript();
    const std::string target = Path("existing.dxf");
    testsupport::WriteFileBytes(target, std::string(c.bytes, 'x'));
    vectors::gSkipOverwriteQuestion = c.skipQuestion;
    if (c.asks) platform::script::QueueAnswer(true);
    EXPECT_EQ(vectors::SaveVectorFile(target), vectors::kDxfOk);
    vectors::gSkipOverwriteQuestion = false;
    EXPECT_EQ(platform::script::EventsOf(EventKind::Question).size(), c.asks ? 1u : 0u);
    const std::string now = testsupport::ReadFileBytes(target);
    // The old content was all 'x', so the leading " 0" line shows that the file was replaced from
    // its start.
    EXPECT_EQ(now.substr(0, 4), " 0\r\n");
    EXPECT_NE(now.find("POINT"), std::string::npos);
  }
}

TEST_F(DxfWriterTest, OcrTempFileErrorShowsBothMessagesAndLeavesTheTargetAlone) {
  Add({vectors::kLine, 0, 0, 1, 1, 1});
  AddString("lost", 8, 0, 1, 1);
  // The string table still points into the temp file when it is removed, so the save starts
  // normally and fails once it needs the text. That is why two messages appear: one for the temp
  // file and one for the drawing.
  ASSERT_EQ(::unlink(ocr::OcrTempPath().c_str()), 0);
  const std::string target = Path("Keep.dxf");
  testsupport::WriteFileBytes(target, "PREVIOUS DRAWING");
  vectors::gSkipOverwriteQuestion = true;
  EXPECT_EQ(vectors::SaveVectorFile(target), vectors::kDxfFailed);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "OCR Temp File Error|" + ocr::OcrTempPath() + " has not been opened",
                "Vector File Error|" + common::Lower(target) +
                    " \nVector File write error\nCheck disk space"}));
  EXPECT_EQ(ProgressSteps().back(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "PREVIOUS DRAWING");
  EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"Keep.dxf"}));
}

// The first write is the first line; the 60th lies in the middle of the
// head; both must fail the save without touching the previous file.
TEST_F(DxfWriterTest, WriteErrorsFailTheSaveAndKeepThePreviousFile) {
  Add({vectors::kLine, 0, 0, 1, 1, 1});
  const std::string target = Path("Keep.dxf");
  for (int failingWrite : {1, 60}) {
    SCOPED_TRACE(failingWrite);
    platform::script::ClearTranscript();
    testsupport::WriteFileBytes(target, "PREV");
    // "PREV" is exactly 4 bytes, so the overwrite question comes up in both rounds and needs a Yes
    // before any write can fail.
    platform::script::QueueAnswer(true);
    // Armed last, directly before the save, and switched off with 0 straight after it, so that the
    // later file operations of the test aren't affected.
    common::FailWriteAfter(failingWrite);
    EXPECT_EQ(vectors::SaveVectorFile(target), vectors::kDxfFailed);
    common::FailWriteAfter(0);
    EXPECT_EQ(testsupport::Messages(),
              (std::vector<std::string>{"Vector File Error|" + common::Lower(target) +
                                        " \nVector File write error\nCheck disk space"}));
    EXPECT_EQ(ProgressSteps().back(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(target), "PREV");
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"Keep.dxf"}));
  }
}

TEST_F(DxfWriterTest, WithNoWorkFileOpenAnEmptyFileIsWritten) {
  // Differs from an open but empty work file, which still gives the head and tail: with none open,
  // the save succeeds and leaves a file of 0 bytes.
  vectors::ResetVectorsStore();  // closes the work file
  const std::string target = Path("empty.dxf");
  EXPECT_EQ(vectors::SaveVectorFile(target), vectors::kDxfOk);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(DxfWriterTest, ALinkedTargetIsReplacedThroughTheLink) {
  Add({vectors::kPoint, 1, 1, 1, 1, 1});
  const std::string real = Path("real.dxf"), link = Path("link.dxf");
  // One byte is below the size that triggers the question, so no answer has to be queued.
  testsupport::WriteFileBytes(real, "x");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  EXPECT_EQ(vectors::SaveVectorFile(link), vectors::kDxfOk);
  // Moving a finished file onto the link's own path would turn the link into a regular file and
  // leave real.dxf at its old "x". Both checks together show that the link was resolved first.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(testsupport::ReadFileBytes(real).find("POINT"), std::string::npos);
}

}  // namespace

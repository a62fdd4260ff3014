/*
 * Tests batch conversion from both ends: reading and running a batch file, and the setup steps
 * that write one. Small inputs are built in a scratch folder, the settings functions are called
 * directly, and the checks look at returned codes, files on disk and the transcript of messages,
 * titles and questions kept by the headless platform. File choices, dialogs and answers have to be
 * queued before the call that asks for them, in the order it asks. Settings, presets, hooks and
 * run state are global, so what one run leaves behind can reach the next unless it is reset.
 */
#include "settings/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace {

using platform::script::EventKind;
using settings::BatchTask;
using settings::Preset;
using settings::TaskStatus;
using settings::VectorSettings;

// A 1-bit BMP of `w` x `h` pixels, white, with a black horizontal line
// across row h / 2: the header fields one by one, rows bottom-up, each
// padded to four bytes, palette entry 0 black and 1 white.
std::string TinyBmp(int w, int h) {
  // A row is rounded up to whole 32-bit words, as BMP requires: 40 pixels give (40 + 31) / 32 = 2
  // words, so 8 bytes, the last 3 of them padding.
  const int rowBytes = (w + 31) / 32 * 4;
  // File header, info header and two 4-byte palette entries put the first pixel at byte 62. The
  // file size below uses this sum too, so a 40 x 20 image is 62 + 8 * 20 = 222 bytes.
  const int dataOffset = 14 + 40 + 8;
  std::string b;
  auto u16 = [&b](int v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  auto u32 = [&b](int v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  b += "BM";
  u32(dataOffset + rowBytes * h), u16(0), u16(0), u32(dataOffset);
  u32(40), u32(w), u32(h), u16(1), u16(1), u32(0), u32(rowBytes * h), u32(2835), u32(2835),
      u32(2), u32(2);
  u32(0x000000), u32(0xFFFFFF);
  // A positive height in the header means the bottom row is stored first, so y counts down while h
  // / 2 is still measured from the top.
  for (int y = h - 1; y >= 0; --y) {
    std::string row(std::size_t(rowBytes), char(0xFF));
    // The leftmost pixel is the high bit of its byte: x = 10 falls in byte 1 and clears 0x80 >> 2
    // = 0x20. Two white pixels stay at either end, so at width 40 the line covers x = 2 to 37.
    if (y == h / 2)
      for (int x = 2; x < w - 2; ++x) row[std::size_t(x / 8)] &= char(~(0x80 >> (x % 8)));
    b += row;
  }
  return b;
}

bool Same(const VectorSettings& a, const VectorSettings& b) {
  VectorSettings x = a, y = b;
  auto fx = settings::FieldsOf(x), fy = settings::FieldsOf(y);
  for (std::size_t i = 0; i < fx.size(); ++i)
    if (*fx[i] != *fy[i]) return false;
  return true;
}

// The twelve lines of one task.
std::string TaskLines(const std::string& raster, const std::string& vector,
                      const std::string& name, const char* values) {
  std::string out = raster + "\n" + vector + "\n" + name + "\n";
  std::string v = values;
  // Blanks become line ends in the values alone, so a name such as "My Arch.set" keeps its blank.
  // The string has to hold nine values for the task to come out at twelve lines.
  for (char& c : v)
    if (c == ' ') c = '\n';
  return out + v + "\n";
}

// Gives a test two loadable rasters in a scratch folder. The upper-case name TWO.BMP lets a test
// tell a path used as written from the lower-case form shown in titles and messages.
class BatchTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    dir_ = testsupport::ScratchDir();
    testsupport::WriteFileBytes(dir_ + "/one.bmp", TinyBmp(40, 20));
    testsupport::WriteFileBytes(dir_ + "/TWO.BMP", TinyBmp(64, 30));
  }
  void TearDown() override {
    // Tests hang lambdas on these hooks; one left in place, such as the one that sets AbortFlag,
    // would act on the runs of later tests.
    vectorise::gRunHooks = vectorise::RunHooks{};
    ScriptedTest::TearDown();
  }
  std::string Batch(const std::string& text) {
    testsupport::WriteFileBytes(dir_ + "/jobs.rbt", text);
    return dir_ + "/jobs.rbt";
  }
  // An empty string stands for no event of that kind, so a comparison with expected text fails
  // instead of back() being called on an empty list.
  std::string Last(EventKind kind) {
    auto e = platform::script::EventsOf(kind);
    return e.empty() ? std::string() : e.back().text;
  }
  std::string dir_;
};

// --- reading ---

struct ReadCase {
  const char* why;
  const char* text;
  int tasks;
  const char* lastRaster;
};
// Cases with a task give the values 1 to 9 in order, because the test compares the last task's
// settings with exactly those. The nine may stand on lines of their own or share one, as in the
// second case. The end marker has to be the whole line, blanks and case aside, so
// /home/geoff/plan.bmp is still a path. In the empty-line case c.bmp is not reached.
constexpr ReadCase kReadCases[] = {
    {"first line EOF runs no task", "EOF\na.bmp\nb.dxf\narch.set\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", 0,
     ""},
    {"the end marker in lower case with blanks", "a.bmp\nb.dxf\narch.set\n1 2 3 4 5 6 7 8 9\n  eof \n",
     1, "a.bmp"},
    {"without EOF the file runs to its end",
     "a.bmp\nb.dxf\narch.set\n1\n2\n3\n4\n5\n6\n7\n8\n9\nc.pcx\nd.dxf\nmap.set\n1\n2\n3\n4\n5\n6\n7\n8\n9",
     2, "c.pcx"},
    {"a path containing the letters eof is a task",
     "/home/geoff/plan.bmp\nb.dxf\narch.set\n1\n2\n3\n4\n5\n6\n7\n8\n9\nEOF\n", 1,
     "/home/geoff/plan.bmp"},
    {"CRLF line ends", "a.bmp\r\nb.dxf\r\narch.set\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nEOF\r\n",
     1, "a.bmp"},
    {"an empty line where a raster path should be ends the batch",
     "a.bmp\nb.dxf\narch.set\n1\n2\n3\n4\n5\n6\n7\n8\n9\n\nc.bmp\nd.dxf\nx\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
     1, "a.bmp"},
    {"an empty file", "", 0, ""},
};

TEST_F(BatchTest, ReadFindsTasksUpToTheEndMarker) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.why);
    std::vector<BatchTask> tasks;
    ASSERT_EQ(settings::ReadBatchFile(Batch(c.text), tasks, VectorSettings{}), settings::kOk);
    ASSERT_EQ(int(tasks.size()), c.tasks);
    if (c.tasks > 0) {
      EXPECT_EQ(tasks.back().RasterPath, c.lastRaster);
      EXPECT_EQ(tasks.back().Number, c.tasks);
      EXPECT_TRUE(Same(tasks.back().Settings, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
  }
}

// Values are matched by position. Of the second task's five, 1, 0 and 0 are taken, x leaves the
// first task's 2, and the next 0 replaces its 5; the four missing ones stay 5, 1, 0 and 0.
TEST_F(BatchTest, ReadKeepsTheFieldsAndTheValuesATaskDoesNotGive) {
  std::vector<BatchTask> tasks;
  const std::string text =
      TaskLines("/d/Plan.TIF", "/d/Out.dxf", "My Arch.set", "14 0 75 2 5 5 1 0 0") +
      "/d/b.bmp\n/d/b.dxf\nScanLine\n1 0 0 x 0\n";  // short and damaged values
  ASSERT_EQ(settings::ReadBatchFile(Batch(text), tasks, VectorSettings{}), settings::kOk);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].VectorPath, "/d/Out.dxf");
  EXPECT_EQ(tasks[0].SettingsName, "My Arch.set");
  EXPECT_TRUE(Same(tasks[1].Settings, {1, 0, 0, 2, 0, 5, 1, 0, 0}))
      << "a word or a missing value keeps the previous task's value";
}

// A batch file that cannot be opened gives an error code, no results and one message. The
// overwrite question must be on after this early exit as well, or later saves would replace files
// unasked.
TEST_F(BatchTest, MissingBatchFileIsReported) {
  const std::string path = dir_ + "/Gone.RBT";
  auto r = settings::RunBatchFile(path);
  EXPECT_EQ(r.Code, settings::kFileError);
  EXPECT_TRUE(r.Tasks.empty());
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Batch File Error|" + common::Lower(path) +
                                     " \nBatch File has not been opened"});
  EXPECT_FALSE(vectors::gSkipOverwriteQuestion);
}

struct NameCase {
  const char* why;
  const char* name;
  Preset preset;
};
// The keys include their dot, so archive.set does not match Arch although it starts with the same
// letters. Where two keys occur, the order of the table decides and not the place in the name:
// elec.arch.set gives Arch, not Elec.
constexpr NameCase kNameCases[] = {
    {"a preset's own file", "arch.set", Preset::Arch},
    {"upper case", "ELEC.SET", Preset::Elec},
    {"a key anywhere in the name", "house_mech.set", Preset::Mech},
    {"the first key in table order wins", "elec.arch.set", Preset::Arch},
    {"map", "map.set", Preset::Map},
    {"sketch", "sketch.set", Preset::Sketch},
    {"outline", "outline.set", Preset::Outline},
    {"the CNC preset's file runs as User", "cnc.set", Preset::User},
    {"a key needs its dot", "archive.set", Preset::User},
    {"the name ScanLine tasks carry", "ScanLine", Preset::ScanLine},
    {"a scanline settings file", "scanline.set", Preset::ScanLine},
    {"anything else", "mine.set", Preset::User},
};

TEST_F(BatchTest, SettingsNameChoosesThePresetFlag) {
  for (const auto& c : kNameCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(settings::PresetOfSettingsName(c.name), c.preset);
  }
}

struct TypeCase {
  const char* why;
  const char* path;
  const char* type;
};
// An empty type means that the raster is not known. The last extension of the file name decides,
// with .tiff and .jpeg cut to three letters, so neither a folder called scans.pcx nor .bmp before
// .bak counts.
constexpr TypeCase kTypeCases[] = {
    {"lower-case extension", "/d/plan.bmp", "BMP"},
    {"mixed case", "/d/Plan.Tif", "TIF"},
    {"four-letter TIFF", "/d/plan.tiff", "TIF"},
    {"pcx", "plan.PCX", "PCX"},
    {"img", "plan.img", "IMG"},
    {"a type in a folder name does not count", "/d/scans.pcx/plan.gif", ""},
    {"grey and colour scans", "/d/plan.Png", "PNG"},
    {"four-letter JPEG", "/d/plan.jpeg", "JPG"},
    {"netpbm", "/d/plan.pgm", "PGM"},
    {"a type before another extension does not count", "/d/plan.bmp.bak", ""},
    {"no extension", "/d/plan", ""},
};

TEST_F(BatchTest, RasterTypeComesFromTheExtension) {
  for (const auto& c : kTypeCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(settings::RasterTypeOf(c.path), c.type);
  }
}

// --- running ---

TEST_F(BatchTest, RunConvertsEveryTaskWithItsOwnSettings) {
  // The first output exists already: a batch never asks before overwriting.
  testsupport::WriteFileBytes(dir_ + "/one.dxf", "old drawing data");
  // Static, so that the hook below can reach it without a capture, and cleared because a static
  // outlives one run of the test.
  static std::vector<int32_t> ocrDuringRun;
  ocrDuringRun.clear();
  // Runs once for each task while that task's settings are in force. The flag it records is the
  // eighth value of the task lines below: 0, 1 and 0.
  vectorise::gRunHooks.RunFinished = [] {
    ocrDuringRun.push_back(settings::gVectorSettings.OcrOn);
  };
  vectorise::gRunState.ResultsMessageOff = 0;
  const std::string text =
      TaskLines(dir_ + "/one.bmp", dir_ + "/one.dxf", "elec.set", "8 0 80 2 3 3 1 0 0") +
      TaskLines(dir_ + "/TWO.BMP", dir_ + "/two.dxf", "ScanLine", "1 0 0 0 0 5 0 1 0") +
      TaskLines(dir_ + "/one.bmp", dir_ + "/three.dxf", "cnc.set", "6 0 85 1 3 2 0 0 1") +
      "EOF\n";
  auto r = settings::RunBatchFile(Batch(text));
  EXPECT_EQ(r.Code, settings::kOk);
  ASSERT_EQ(r.Tasks.size(), 3u);
  for (const auto& t : r.Tasks) EXPECT_EQ(t.Status, TaskStatus::Done) << t.Reason;
  for (const char* out : {"/one.dxf", "/two.dxf", "/three.dxf"}) {
    // The old text in one.dxf does not contain AC1006, a DXF version mark, so finding it there
    // proves that the file was replaced.
    std::string dxf = testsupport::ReadFileBytes(dir_ + out);
    EXPECT_NE(dxf.find("AC1006"), std::string::npos) << out;
  }
  EXPECT_EQ(ocrDuringRun, (std::vector<int32_t>{0, 1, 0})) << "the task's OCR flag decides";
  EXPECT_TRUE(Same(settings::gVectorSettings, {6, 0, 85, 1, 3, 2, 0, 0, 1}))
      << "the last task's settings stay in force";
  EXPECT_EQ(settings::ActivePreset(), Preset::User);
  EXPECT_EQ(settings::gPresets.SettingsName, "cnc.set");
  EXPECT_TRUE(raster::gRasterImage.RasterOpen);
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);
  EXPECT_EQ(Last(EventKind::Status), "Batch Processing Completed .. ");
  EXPECT_EQ(Last(EventKind::Title), "Drawmill  -  " + common::Lower(dir_) + "/one.bmp >> " +
                                        common::Lower(dir_) + "/three.dxf");
  auto titles = platform::script::EventsOf(EventKind::Title);
  // Guards the index that follows. The title at index 1 belongs to the second task and carries the
  // batch mark, which the final title no longer has.
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles[1].text, "Drawmill [Batch Processing] " + common::Lower(dir_) +
                                "/two.bmp >> " + common::Lower(dir_) + "/two.dxf");
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_FALSE(vectors::gSkipOverwriteQuestion);
  EXPECT_EQ(vectorise::gRunState.ResultsMessageOff, 0) << "put back after the batch";
}

// Values typed into the dialog are not range-checked there, so the engine
// takes them clamped: the extremes convert without overflow (the sanitizer
// build would stop at one) and draw what the range ends draw.
TEST_F(BatchTest, ExtremeSettingsRunAsTheirRangeEnds) {
  struct Case {
    const char* why;
    VectorSettings wild, ends;
  };
  constexpr int32_t kMax = settings::kMaxSettingValue;
  // The first value has 1 as its lower end, while the next five go down to -kMax. The last three
  // are equal in both columns, so a difference between the drawings can come only from the values
  // to be clamped.
  const Case cases[] = {
      {"largest values", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1, 0, 0},
       {kMax, kMax, kMax, kMax, kMax, kMax, 1, 0, 0}},
      {"smallest values", {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 1, 0, 0},
       {1, -kMax, -kMax, -kMax, -kMax, -kMax, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string drawn[2];
    for (int k = 0; k < 2; ++k) {
      BatchTask t;
      t.Number = 1;
      t.RasterPath = dir_ + "/TWO.BMP";
      t.VectorPath = testsupport::ScratchDir() + "/extreme" + std::to_string(k) + ".dxf";
      t.SettingsName = "user.set";
      t.Settings = k == 0 ? c.wild : c.ends;
      const auto r = settings::RunBatchTask(t);
      EXPECT_EQ(r.Status, TaskStatus::Done) << r.Reason;
      drawn[k] = testsupport::ReadFileBytes(t.VectorPath);
    }
    // Two drawings without content would be equal as well, so something must have been drawn
    // before the comparison means anything.
    EXPECT_NE(drawn[0].find("LINE"), std::string::npos);
    EXPECT_EQ(drawn[0], drawn[1]);
  }
}

TEST_F(BatchTest, ScanLineTaskRunsUnderTheScanLineFlag) {
  // Neither 0 nor 1, so a hook that was not called fails the check below instead of passing by
  // chance.
  static int32_t scanLineDuringRun = -1;
  vectorise::gRunHooks.RunFinished = [] { scanLineDuringRun = settings::gPresets.ScanLineType; };
  auto r = settings::RunBatchFile(
      Batch(TaskLines(dir_ + "/one.bmp", dir_ + "/one.dxf", "ScanLine", "1 0 0 0 0 5 0 0 0")));
  ASSERT_EQ(r.Tasks.size(), 1u);
  EXPECT_EQ(scanLineDuringRun, 1);
  EXPECT_TRUE(platform::MenuItemChecked(settings::kScanLineMenuId));
}

TEST_F(BatchTest, FirstLineEofStillCompletes) {
  auto r = settings::RunBatchFile(Batch("EOF\n"));
  EXPECT_EQ(r.Code, settings::kOk);
  EXPECT_TRUE(r.Tasks.empty());
  EXPECT_EQ(Last(EventKind::Status), "Batch Processing Completed .. ");
}

// The bad task stands between two good ones, and each case runs both ways. The code is
// kBatchStopped even when the batch goes on to its end; the number of results, the status line and
// the presence of c.dxf tell the two ways apart.
TEST_F(BatchTest, AFailedTaskStopsTheBatchAndSaysWhere) {
  // The 260 letters alone exceed the limit of 259, so the case does not depend on how long the
  // scratch folder's path is.
  const std::string longPath = dir_ + "/" + std::string(260, 'p') + ".bmp";
  struct Case {
    const char* why;
    std::string raster;
    TaskStatus status;
    std::string message;
  };
  const Case cases[] = {
      {"a raster type that is not known", dir_ + "/Scan.GIF", TaskStatus::Refused,
       "Batch File Error|" + common::Lower(dir_) + "/scan.gif \nRaster file type is not known"},
      {"a raster that cannot be loaded", dir_ + "/missing.bmp", TaskStatus::NotOpened,
       "Batch File Error|" + common::Lower(dir_) + "/b.dxf \nFile has not been opened"},
      {"a path longer than the file allows", longPath, TaskStatus::Refused,
       "Batch File Error|" + common::Lower(longPath) + " \nPath is longer than 259 characters"},
  };
  for (const auto& c : cases) {
    for (bool goOn : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (goOn ? ", going on" : ", stopping"));
      testsupport::ResetProgram();
      const std::string text =
          TaskLines(dir_ + "/one.bmp", dir_ + "/a.dxf", "arch.set", "14 0 75 2 5 5 1 0 0") +
          TaskLines(c.raster, dir_ + "/b.dxf", "arch.set", "14 0 75 2 5 5 1 0 0") +
          TaskLines(dir_ + "/TWO.BMP", dir_ + "/c.dxf", "arch.set", "14 0 75 2 5 5 1 0 0") +
          "EOF\n";
      // The combinations share one folder, and a pass that goes on leaves c.dxf behind, which
      // would make the next stopping pass fail. Removing a file that is not there is no error and
      // returns false.
      std::filesystem::remove(dir_ + "/c.dxf");
      settings::BatchOptions options;
      options.ContinueAfterFailure = goOn;
      auto r = settings::RunBatchFile(Batch(text), options);
      EXPECT_EQ(r.Code, settings::kBatchStopped);
      ASSERT_EQ(r.Tasks.size(), goOn ? 3u : 2u);
      EXPECT_EQ(r.Tasks[0].Status, TaskStatus::Done);
      EXPECT_EQ(r.Tasks[1].Status, c.status);
      EXPECT_FALSE(r.Tasks[1].Reason.empty());
      EXPECT_EQ(std::filesystem::exists(dir_ + "/c.dxf"), goOn);
      auto messages = testsupport::Messages();
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), c.message);
      EXPECT_EQ(Last(EventKind::Status), goOn ? "Batch Completed, 1 of 3 Tasks Failed .. "
                                              : "Batch Processing Stopped at Task 2 .. ");
      EXPECT_FALSE(vectors::gSkipOverwriteQuestion);
      // A headless FILEERROR dialog is not a question; nothing else was asked.
      EXPECT_EQ(platform::script::UnexpectedCount(), 0);
    }
  }
}

// Setting AbortFlag as the first run finishes plays the part of the Escape key. The drawing made
// so far is still written, but its task counts as Aborted, and the second task gets no result
// entry.
TEST_F(BatchTest, EscapeWritesTheCurrentDrawingAndStartsNoFurtherTask) {
  vectorise::gRunHooks.RunFinished = [] { vectorise::gRunState.AbortFlag = 1; };
  settings::BatchOptions goOn;
  goOn.ContinueAfterFailure = true;  // Escape stops all the same
  auto r = settings::RunBatchFile(
      Batch(TaskLines(dir_ + "/one.bmp", dir_ + "/a.dxf", "arch.set", "14 0 75 2 5 5 1 0 0") +
            TaskLines(dir_ + "/TWO.BMP", dir_ + "/b.dxf", "arch.set", "14 0 75 2 5 5 1 0 0")),
      goOn);
  ASSERT_EQ(r.Tasks.size(), 1u);
  EXPECT_EQ(r.Tasks[0].Status, TaskStatus::Aborted);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/a.dxf"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.dxf"));
  EXPECT_EQ(Last(EventKind::Status), "Batch Processing Stopped at Task 1 .. ");
  EXPECT_FALSE(vectors::gSkipOverwriteQuestion);
}

// --- setup ---

class BatchSetupTest : public BatchTest {
 protected:
  // One "Add Task" answered in full: raster, settings dialog (OK), DXF.
  void QueueTask(const std::string& raster, const std::string& dxf) {
    // Adding a task asks for these three in this order. The dialog handler returns true for OK and
    // changes nothing, so the task takes the settings already in force.
    platform::script::QueueFileChoice(raster);
    platform::script::QueueDialogAs<settings::SettingsDialogState>(
        "SETTINGS", [](settings::SettingsDialogState&) { return true; });
    platform::script::QueueFileChoice(dxf);
  }
  std::size_t FilesIn(const std::string& dir) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
  }
};

// Goes from opening a batch file to reading the saved one back. Answers are queued for six tasks
// while seven are requested, so a seventh that asked anything would find none prepared.
TEST_F(BatchSetupTest, SixTasksAreWrittenAndTheSeventhDoesNothing) {
  const std::string out = dir_ + "/Night Run.RBT";
  platform::script::QueueFileChoice(out);
  settings::BatchSetupState s;
  ASSERT_TRUE(settings::BatchSetupOpen(s));
  EXPECT_EQ(s.Caption, "Batch Setup  >>  night run.rbt");
  // Has to come before the tasks are added: their dialogs are confirmed unchanged, so they store
  // what is in force here, ScanLine with 1 0 0 0 0 5 0 0 0.
  settings::SelectScanLine();
  for (int i = 1; i <= 6; ++i)
    QueueTask(dir_ + "/Plan" + std::to_string(i) + ".BMP", dir_ + "/Plan" + std::to_string(i) + ".DXF");
  for (int i = 1; i <= 7; ++i) settings::BatchSetupAddTask(s);  // the seventh asks nothing
  EXPECT_EQ(s.TaskCount, 6);
  EXPECT_EQ(s.Rows[5].RasterName, "plan6.bmp");
  EXPECT_EQ(s.Rows[5].SettingsName, "scanline");
  EXPECT_EQ(s.Rows[5].VectorName, "plan6.dxf");
  EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is in place before Save";
  settings::BatchSetupSave(s);

  std::vector<BatchTask> tasks;
  ASSERT_EQ(settings::ReadBatchFile(out, tasks, VectorSettings{}), settings::kOk);
  ASSERT_EQ(tasks.size(), 6u);
  EXPECT_EQ(tasks[0].RasterPath, dir_ + "/Plan1.BMP");
  EXPECT_EQ(tasks[0].VectorPath, dir_ + "/Plan1.DXF");
  EXPECT_EQ(tasks[0].SettingsName, "ScanLine");
  EXPECT_TRUE(Same(tasks[0].Settings, {1, 0, 0, 0, 0, 5, 0, 0, 0}));
  // The raw bytes are checked too, since the reader also accepts a file without an end marker. Six
  // tasks of 12 lines and the marker make 73 line ends.
  const std::string bytes = testsupport::ReadFileBytes(out);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "EOF\n");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6 * 12 + 1);
}

TEST_F(BatchSetupTest, SettingsLoadedInTheDialogAreStoredWithTheirName) {
  const std::string set = dir_ + "/Mill.SET";
  testsupport::WriteFileBytes(set, "3 0 90 1 1 1 0 1 1\n");
  platform::script::QueueFileChoice(dir_ + "/a.rbt");
  settings::BatchSetupState s;
  ASSERT_TRUE(settings::BatchSetupOpen(s));
  std::string caption;
  platform::script::QueueFileChoice(dir_ + "/one.bmp");
  platform::script::QueueDialogAs<settings::SettingsDialogState>(
      "SETTINGS", [&](settings::SettingsDialogState& d) {
        settings::SettingsLoad(d);
        caption = d.Caption;
        return false;  // Cancel: the loaded values are still used
      });
  // SettingsLoad in the handler asks for a file of its own, after the raster and before the DXF,
  // so its answer is queued between those two.
  platform::script::QueueFileChoice(set);
  platform::script::QueueFileChoice(dir_ + "/one.dxf");
  settings::BatchSetupAddTask(s);
  EXPECT_EQ(caption, "Vectorisation Settings  [ mill.set ]");
  EXPECT_EQ(settings::gPresets.BatchSetupMode, 0) << "batch mode ends with the dialog";
  settings::BatchSetupSave(s);
  std::vector<BatchTask> tasks;
  ASSERT_EQ(settings::ReadBatchFile(dir_ + "/a.rbt", tasks, VectorSettings{}), settings::kOk);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].SettingsName, "mill.set");
  EXPECT_TRUE(Same(tasks[0].Settings, {3, 0, 90, 1, 1, 1, 0, 1, 1}));
}

TEST_F(BatchSetupTest, NothingIsLeftBehindOrDestroyedWithoutATaskSaved) {
  struct Case {
    const char* why;
    bool existing;  // an older batch file is there
    int tasks;
    bool save;      // "Save" (else "Cancel")
    bool fileAfter;
  };
  constexpr Case cases[] = {
      {"Cancel leaves no new file", false, 1, false, false},
      {"Save with no task leaves no file", false, 0, true, false},
      {"Cancel keeps the older file as it was", true, 2, false, true},
      {"Save with no task keeps the older file", true, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The batch file gets a folder apart from the rasters and drawings, so the count at the end
    // covers just that file and whatever setup may have left beside it.
    const std::string folder = testsupport::ScratchDir();
    const std::string out = folder + "/jobs.rbt";
    if (c.existing) testsupport::WriteFileBytes(out, "EOF\n");
    platform::script::QueueFileChoice(out);
    settings::BatchSetupState s;
    ASSERT_TRUE(settings::BatchSetupOpen(s));
    for (int i = 0; i < c.tasks; ++i) {
      QueueTask(dir_ + "/one.bmp", dir_ + "/one.dxf");
      settings::BatchSetupAddTask(s);
    }
    if (c.save) settings::BatchSetupSave(s);
    else settings::BatchSetupCancel(s);
    EXPECT_EQ(std::filesystem::exists(out), c.fileAfter);
    if (c.fileAfter) {
      EXPECT_EQ(testsupport::ReadFileBytes(out), "EOF\n");
    }
    EXPECT_EQ(FilesIn(folder), c.fileAfter ? 1u : 0u) << "no temporary file is left";
  }
}

// The first attempt ends at the raster choice, so no dialog is queued for it; the second passes
// the settings and ends at the DXF choice. Neither counts as a task, and saving with a count of 0
// creates no file.
TEST_F(BatchSetupTest, CancelledStepsWriteNothing) {
  platform::script::QueueFileChoice(dir_ + "/a.rbt");
  settings::BatchSetupState s;
  ASSERT_TRUE(settings::BatchSetupOpen(s));
  platform::script::QueueFileCancel();  // no raster chosen
  settings::BatchSetupAddTask(s);
  platform::script::QueueFileChoice(dir_ + "/one.bmp");
  platform::script::QueueDialogAs<settings::SettingsDialogState>(
      "SETTINGS", [](settings::SettingsDialogState&) { return true; });
  platform::script::QueueFileCancel();  // no DXF chosen
  settings::BatchSetupAddTask(s);
  EXPECT_EQ(s.TaskCount, 0);
  settings::BatchSetupSave(s);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.rbt"));
}

// Cancelling the file dialog is silent, while a path that cannot be opened gives a message; the
// result is false either way.
TEST_F(BatchSetupTest, OpeningFailsWithoutAFile) {
  settings::BatchSetupState s;
  platform::script::QueueFileCancel();
  EXPECT_FALSE(settings::BatchSetupOpen(s));
  EXPECT_TRUE(testsupport::Messages().empty());

  const std::string bad = dir_ + "/No Folder/Jobs.rbt";
  platform::script::QueueFileChoice(bad);
  EXPECT_FALSE(settings::BatchSetupOpen(s));
  EXPECT_EQ(testsupport::Messages(),
            std::vector<std::string>{"Batch File Error|" + common::Lower(bad) +
                                     " \nBatch File has not been opened"});
  auto files = platform::script::EventsOf(EventKind::FileDialog);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].title, "Open Batch File");
}

// Both questions need a reason: a changed raster and open vectors. The raster question comes
// first, and nothing is closed until both have been answered with Yes.
TEST_F(BatchSetupTest, PrepareAsksBeforeLosingWorkAndClosesBoth) {
  ASSERT_EQ(raster::LoadRaster(dir_ + "/one.bmp"), raster::kOk);
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  vectors::gVectorsWorkFile.VectorsOpen = true;
  raster::gRasterImage.RasterChanged = true;

  platform::script::QueueAnswer(false);
  EXPECT_FALSE(settings::BatchSetupPrepare());
  EXPECT_TRUE(raster::gRasterImage.RasterOpen) << "No changes nothing";

  platform::script::QueueAnswer(true);
  platform::script::QueueAnswer(false);
  EXPECT_FALSE(settings::BatchSetupPrepare());
  EXPECT_TRUE(vectors::gVectorsWorkFile.VectorsOpen);

  platform::script::QueueAnswer(true);
  platform::script::QueueAnswer(true);
  EXPECT_TRUE(settings::BatchSetupPrepare());
  EXPECT_FALSE(raster::gRasterImage.RasterOpen);
  EXPECT_FALSE(vectors::gVectorsWorkFile.VectorsOpen);
  auto questions = platform::script::EventsOf(EventKind::Question);
  // One question from the first call and two from each of the others. The third call asks about
  // the raster again because the Yes in the second closed nothing. Index 2 is therefore the vector
  // question of the second call.
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_EQ(questions[0].text, "Raster image changes will be lost.\n\n      Continue Batch Setup ?");
  EXPECT_EQ(questions[0].title, "Raster File Warning");
  EXPECT_EQ(questions[2].text,
            "Vectors not previously saved will be lost.\n\n             Continue Batch Setup ?");
  EXPECT_EQ(questions[2].title, "Vector File Warning");

  settings::BatchSetupFinish();
  EXPECT_EQ(Last(EventKind::Title), "Drawmill");
  settings::BatchSetupHelp(settings::BatchSetupState{});
  EXPECT_EQ(platform::script::EventsOf(EventKind::Help).back().value, 109);
}

}  // namespace

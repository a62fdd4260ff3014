/*
 * Tests how the program's defaults are formatted, parsed, read at start-up and written at exit.
 * The file is plain text of 42 lines in a fixed order, so values are found by line, and element n
 * of a split file is line n + 1. Some tests use the parser alone; others go through the calls that
 * also move values between the file and the global settings, OCR, raster and run state. That state
 * is shared, so it is reset around tests, and a preset file has to exist before a read that
 * selects it.
 */
#include "settings/defaults_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "ocr/ocr_settings.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "settings/settings.h"
#include "support/scripted_test.h"
#include "vectorise/run.h"

namespace {

using platform::script::EventKind;
using settings::DefaultsValues;
using settings::Preset;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final line break adds no empty element, so a complete file gives 42. With CRLF input each
  // element would keep its CR.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class DefaultsTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    settings::ResetDefaults();
    ocr::ResetOcrSettings();
    dir_ = testsupport::ScratchDir();
  }
  void TearDown() override {
    settings::ResetDefaults();
    ScriptedTest::TearDown();
  }
  // A defaults file in the scratch folder whose first line names itself
  // and whose presets lie in the scratch folder too; `edit` changes it.
  std::string WriteDefaultsFile(const std::function<void(DefaultsValues&)>& edit) {
    DefaultsValues v;
    v.DefaultsPath = dir_ + "/defaults.ini";
    for (int i = 0; i < settings::kFilePresets; ++i)
      v.PresetPaths[std::size_t(i)] = dir_ + "/" + settings::kPresetTable[i].fileName;
    // Comes after the paths are filled in, so it can override them. An empty std::function would
    // throw when called, hence the check. The file goes to dir_ even if the edit changes
    // DefaultsPath.
    if (edit) edit(v);
    testsupport::WriteFileBytes(dir_ + "/defaults.ini", settings::FormatDefaults(v));
    return dir_ + "/defaults.ini";
  }
  void WritePreset(const char* name, const std::string& text) {
    testsupport::WriteFileBytes(dir_ + "/" + name, text);
  }
  std::string dir_;
};

// Goes once round: state in force, file, reset, read, and file again. A value that was dropped or
// swapped on the way shows up because the ones set here differ from the initial ones.
TEST_F(DefaultsTest, RoundTripKeepsEveryValueAndAlwaysStartsShowingStrings) {
  WritePreset("elec.set", "8 0 80 2 3 3 1 0 0\n");
  // Values in force at exit, each away from its initial value.
  settings::gPresets.PresetPaths[1] = dir_ + "/elec.set";
  ASSERT_EQ(settings::SelectPreset(Preset::Elec), settings::kOk);
  // A reference to the global, as v is below, so the checks after the reset and the read see the
  // new state and not a copy.
  auto& ocr = ocr::gOcrSettings;
  ocr.NetPaths = {dir_ + "/a.net", dir_ + "/b.net", dir_ + "/c.net"};
  ocr.CharSizeMax = 60;
  ocr.RecognitionMin = 33;
  ocr.StandardCharSet = 0;
  ocr.UserCharSet = 1;
  ocr.ContextRules = 0;
  ocr.OcrRotation = 270;
  ocr.TextDisplayMode = 0;
  vectorise::gRunState.ResultsMessageOff = 1;
  auto& v = settings::gDefaults.Values;
  v.DefaultsPath = dir_ + "/defaults.ini";
  v.GuideLineCursor = 1, v.LineColours = 1, v.GrabPointsShown = 1, v.PolylineGrabPoints = 1;
  v.GrabPointSize = 4, v.TextExtents = 0, v.PenSize = 3, v.GrabSnap = 8, v.AttachGrabPoints = 0;
  // The two extents differ, so the limit found after reading tells which of them was used: 40001
  // is ExtentOther + 1.
  v.RasterSaveInterval = 20, v.VectorSaveInterval = 30, v.ExtentWin9x = 30000,
  v.ExtentOther = 40000;
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);

  const std::string text = testsupport::ReadFileBytes(dir_ + "/defaults.ini");
  auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[0], dir_ + "/defaults.ini");
  EXPECT_EQ(lines[2], dir_ + "/elec.set");
  EXPECT_EQ(lines[1], settings::gDataFolder + "/arch.set") << "a default path is written out";
  EXPECT_EQ(lines[10], "1") << "line 11: ElecType";
  EXPECT_EQ(lines[20], dir_ + "/c.net");
  EXPECT_EQ(lines[26], "270");
  EXPECT_EQ(lines[27], "1") << "line 28 is always 1";
  EXPECT_EQ(lines[41], "40000");

  // Back to the start-up state, then read it.
  testsupport::ResetProgram();
  settings::ResetDefaults();
  ocr::ResetOcrSettings();
  ASSERT_EQ(settings::ReadDefaults(dir_ + "/defaults.ini"), settings::kOk);
  EXPECT_EQ(settings::ActivePreset(), Preset::Elec);
  EXPECT_EQ(settings::gVectorSettings.ArcDeviation, 80);
  EXPECT_EQ(settings::gPresets.SettingsTitle, "Vectorisation Settings  [elec.set]");
  EXPECT_EQ(ocr.NetPaths[2], dir_ + "/c.net");
  EXPECT_EQ(ocr.CharSizeMax, 60);
  EXPECT_EQ(ocr.MaxCharWidth, 48) << "the applied limits are not taken from the file";
  EXPECT_EQ(ocr.MaxCharHeight, 48);
  EXPECT_EQ(ocr.RecognitionMin, 33);
  EXPECT_EQ(ocr.StandardCharSet, 0);
  EXPECT_EQ(ocr.UserCharSet, 1);
  EXPECT_EQ(ocr.ContextRules, 0);
  EXPECT_EQ(ocr.OcrRotation, 270);
  EXPECT_EQ(ocr.TextDisplayMode, 1);
  EXPECT_EQ(vectorise::gRunState.ResultsMessageOff, 1);
  EXPECT_EQ(raster::gDrawingExtentLimit, 40001);
  EXPECT_EQ(v.GrabSnap, 8);
  EXPECT_EQ(v.VectorSaveInterval, 30);
  EXPECT_EQ(settings::gDefaults.SettingsFolder, dir_ + "/");
  EXPECT_TRUE(testsupport::Messages().empty());

  // Written again unchanged, the file is the same.
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ + "/defaults.ini"), text);
}

// Start-up carries on with the built-in Architectural values and remembers the path it could not
// open, so the write at exit creates the file in that place.
TEST_F(DefaultsTest, MissingFileStartsWithTwoWarningsAndWritesANewOneAtExit) {
  const std::string path = dir_ + "/defaults.ini";
  // Values unlike the Architectural ones and a set flag show that the fallback really replaces
  // what was in force.
  settings::gVectorSettings = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  settings::gPresets.SettingsLoaded = 1;
  settings::LoadStartUpDefaults(path);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{
                "Drawmill - Defaults File Error|Defaults.ini file could not be opened",
                "Drawmill - Defaults File Error|Default Architectural settings used."}));
  EXPECT_EQ(settings::ActivePreset(), Preset::Arch);
  EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, 14);
  EXPECT_EQ(settings::gVectorSettings.PassThroSnap, 5);
  EXPECT_EQ(settings::gPresets.SettingsLoaded, 0);
  EXPECT_EQ(settings::gDefaults.SettingsFolder, "");
  EXPECT_EQ(ocr::gOcrSettings.NetPaths[0], "StandPt1.net");

  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  auto lines = Lines(testsupport::ReadFileBytes(path));
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], path);
  EXPECT_EQ(lines[9], "1") << "Architectural is saved as active";
}

TEST_F(DefaultsTest, SavedPresetDecidesTheStartUpMessages) {
  struct Case {
    const char* why;
    std::vector<int> flags;  // indices of lines 10 .. 18 that hold `value`
    int32_t value;
    bool writeFiles;
    Preset active;
    const char* title;
    std::vector<std::string> messages;  // each the start of a "title|text"
  };
  const std::string noSettings =
      "Drawmill - Default Settings Error|Could not load settings file.\n"
      "Default Architectural settings used.";
  // Flags are looked at in file order, except that ScanLine at position 8 comes before User at 7.
  // With 1, 7 and 8 set, Elec is chosen; with 7 and 8, ScanLine. The fallback title has blanks
  // inside its brackets, [ arch.set ], unlike the title of a preset loaded from its file, so the
  // title alone tells the two apart.
  const Case cases[] = {
      {"ScanLine alone starts in ScanLine mode without a message", {8}, 1, true,
       Preset::ScanLine, "Vectorisation Settings  [ScanLine]", {}},
      {"no flag: the settings message and Architectural", {}, 1, true, Preset::Arch,
       "Vectorisation Settings  [ arch.set ]", {noSettings}},
      {"the first flag in file order wins", {1, 8, 7}, 1, true, Preset::Elec,
       "Vectorisation Settings  [elec.set]", {}},
      {"ScanLine is looked at before User", {7, 8}, 1, true, Preset::ScanLine,
       "Vectorisation Settings  [ScanLine]", {}},
      {"User when it is the only one", {7}, 1, true, Preset::User,
       "Vectorisation Settings  [user.set]", {}},
      {"a flag other than 1 selects nothing", {1, 8}, 2, true, Preset::Arch,
       "Vectorisation Settings  [ arch.set ]", {noSettings}},
      {"a preset file that cannot be read: its message, then the fallback", {5}, 1, false,
       Preset::Arch, "Vectorisation Settings  [ arch.set ]",
       {"Settings File Error|", noSettings}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testsupport::ResetProgram();
    settings::ResetDefaults();
    for (const auto& info : settings::kPresetTable) {
      std::string path = dir_ + "/" + info.fileName;
      // The cases share one folder, so files written by earlier ones must be removed for the case
      // in which the preset cannot be read.
      if (c.writeFiles) WritePreset(info.fileName, "3 0 50 1 1 9 0 0 0\n");
      else std::filesystem::remove(path);
    }
    const std::string path = WriteDefaultsFile([&c](DefaultsValues& v) {
      for (int i : c.flags) v.PresetFlags[std::size_t(i)] = c.value;
    });
    settings::LoadStartUpDefaults(path);
    EXPECT_EQ(settings::ActivePreset(), c.active);
    EXPECT_EQ(settings::gPresets.SettingsTitle, c.title);
    auto messages = testsupport::Messages();
    // The loop indexes both lists with one counter, so their sizes must agree first. Prefixes are
    // compared because the table gives just the start of the settings file error.
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
      EXPECT_EQ(messages[i].substr(0, c.messages[i].size()), c.messages[i]);
    // ScanLine keeps its flag outside the preset table and is added separately. A 2 copied
    // straight from the file would push the sum above 1, so the case with that value is covered
    // too.
    int active = 0;
    for (const auto& info : settings::kPresetTable) active += *settings::FlagOf(info.preset);
    active += settings::gPresets.ScanLineType;
    EXPECT_EQ(active, 1) << "exactly one preset flag is set";
  }
}

// The first line names the place of the next write, and the settings folder follows that line
// rather than the file that was read.
TEST_F(DefaultsTest, FileIsReadHereButWrittenWhereItsFirstLineSays) {
  const std::string elsewhere = testsupport::ScratchDir() + "/Config/";
  std::filesystem::create_directories(elsewhere);
  const std::string target = elsewhere + "defaults.ini";
  const std::string read = WriteDefaultsFile([&](DefaultsValues& v) {
    v.DefaultsPath = target;
    // ScanLine needs no preset file, so the read succeeds although none was written. The tests
    // below set the same flag to the same effect.
    v.PresetFlags[8] = 1;
  });
  ASSERT_EQ(settings::ReadDefaults(read), settings::kOk);
  EXPECT_EQ(settings::gDefaults.SettingsFolder, elsewhere);
  const std::string before = testsupport::ReadFileBytes(read);
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  EXPECT_EQ(testsupport::ReadFileBytes(read), before) << "the file read is left alone";
  EXPECT_EQ(Lines(testsupport::ReadFileBytes(target))[0], target);
}

TEST_F(DefaultsTest, WriteFailureWarnsAndKeepsTheOldFile) {
  struct Case {
    const char* why;
    std::string path;
    int failWrite;
  };
  const std::string existing = dir_ + "/old.ini";
  testsupport::WriteFileBytes(existing, "old\n");
  const Case cases[] = {
      {"the folder does not exist", dir_ + "/no/such/defaults.ini", 0},
      {"the write fails", existing, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this the second case would also find the first one's message, and exactly one is
    // expected.
    platform::script::ClearTranscript();
    common::FailWriteAfter(c.failWrite);
    settings::gDefaults.Values.DefaultsPath = c.path;
    EXPECT_EQ(settings::WriteDefaults(), settings::kFileError);
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{
                  "Drawmill - Defaults File Error|Defaults.ini file has not been opened"});
  }
  EXPECT_EQ(testsupport::ReadFileBytes(existing), "old\n");
}

// The initial values' file, with line `line` (1-based) replaced.
std::string WithLine(int line, const std::string& text) {
  auto lines = Lines(settings::FormatDefaults(DefaultsValues{}));
  // Lines count from 1 and the vector from 0. The number must lie between 1 and 42, since
  // operator[] does not check its index.
  lines[std::size_t(line - 1)] = text;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Works on text alone, without a file or global state. A line that cannot give its value leaves
// the one already in v, and the lines after it keep their places.
TEST_F(DefaultsTest, ShortOrDamagedFilesKeepTheValuesTheyCannotGive) {
  const std::string longPath(settings::kMaxDefaultsPath + 1, 'x');
  const std::string longestPath(settings::kMaxDefaultsPath, 'y');
  struct Case {
    const char* why;
    std::string text;
    std::string defaultsPath, archPath, net1;
    int32_t archType, charSize, grabSnap, extent;
  };
  const DefaultsValues d;
  std::string crlf;
  for (const auto& l : Lines(WithLine(37, "4"))) crlf += l + "\r\n";
  const Case cases[] = {
      {"an empty file", "", d.DefaultsPath, "", d.NetPaths[0], 0, 48, 1, 65535},
      {"only the first two lines", "/a/defaults.ini\n/a/arch.set\n", "/a/defaults.ini",
       "/a/arch.set", d.NetPaths[0], 0, 48, 1, 65535},
      {"CRLF line ends: no CR in paths, numbers read", crlf, d.DefaultsPath, "", d.NetPaths[0],
       0, 48, 4, 65535},
      {"a word on a number line keeps that value only", WithLine(22, "big"), d.DefaultsPath, "",
       d.NetPaths[0], 0, 48, 1, 65535},
      {"a path line too long is refused, not cut", WithLine(2, longPath), d.DefaultsPath, "",
       d.NetPaths[0], 0, 48, 1, 65535},
      {"a path line of the greatest length is taken", WithLine(2, longestPath), d.DefaultsPath,
       longestPath, d.NetPaths[0], 0, 48, 1, 65535},
      {"an empty path line keeps the path", WithLine(19, ""), d.DefaultsPath, "",
       d.NetPaths[0], 0, 48, 1, 65535},
      {"a path with spaces is read whole", WithLine(19, "/my nets/Stand Pt1.net"),
       d.DefaultsPath, "", "/my nets/Stand Pt1.net", 0, 48, 1, 65535},
      {"numbers after a flag line still align", WithLine(10, "1") , d.DefaultsPath, "",
       d.NetPaths[0], 1, 48, 1, 65535},
      {"the last line without a line break", WithLine(42, "30000").substr(0, WithLine(42, "30000").size() - 1),
       d.DefaultsPath, "", d.NetPaths[0], 0, 48, 1, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DefaultsValues v;
    settings::ParseDefaults(c.text, v);
    EXPECT_EQ(v.DefaultsPath, c.defaultsPath);
    EXPECT_EQ(v.PresetPaths[0], c.archPath);
    EXPECT_EQ(v.NetPaths[0], c.net1);
    EXPECT_EQ(v.PresetFlags[0], c.archType);
    EXPECT_EQ(v.CharSizeMax, c.charSize);
    EXPECT_EQ(v.GrabSnap, c.grabSnap);
    EXPECT_EQ(v.ExtentOther, c.extent);
    // None of the cases touches this value, so a different number here would mean that lines had
    // slipped out of place.
    EXPECT_EQ(v.TextExtents, 1);
  }
}

TEST_F(DefaultsTest, MenusFollowTheValuesRead) {
  struct Case {
    const char* why;
    int32_t grabSize, penSize, grabSnap, rasterSave, vectorSave, attach, guide;
    std::vector<int> ticked;  // among the items of these menus
    const char* attachField;
  };
  // An interval of 0 has items of its own, 290 and 294, but 15 and -10 match none, so nothing from
  // 290 to 297 is ticked in the last case.
  const Case cases[] = {
      {"the initial values", 2, 1, 1, 0, 0, 1, 0, {165, 199, 203, 242, 249, 290, 294}, "ATON"},
      {"each value's own item", 5, 4, 8, 30, 10, 0, 1, {168, 206, 245, 250, 291, 297}, "ATOFF"},
      {"out of range: x 2, x 1, x 0 and no interval", 9, 0, 3, 15, -10, 1, 0,
       {165, 199, 202, 242, 249}, "ATON"},
  };
  std::vector<int> items = {165, 166, 167, 168, 169, 178, 198, 199, 202, 203, 204, 205, 206,
                            237, 241, 242, 243, 244, 245, 246, 249, 250, 290, 291, 292, 293,
                            294, 295, 296, 297};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Just the transcript is cleared. The menu ticks carry over, so each case also shows that the
    // items ticked by the one before are unticked.
    platform::script::ClearTranscript();
    const std::string path = WriteDefaultsFile([&c](DefaultsValues& v) {
      v.GrabPointSize = c.grabSize, v.PenSize = c.penSize;
      v.GrabSnap = c.grabSnap, v.RasterSaveInterval = c.rasterSave;
      v.VectorSaveInterval = c.vectorSave, v.AttachGrabPoints = c.attach;
      v.GuideLineCursor = c.guide, v.TextExtents = 0;
      v.PresetFlags[8] = 1;
    });
    ASSERT_EQ(settings::ReadDefaults(path), settings::kOk);
    std::vector<int> ticked;
    for (int id : items)
      if (platform::MenuItemChecked(id)) ticked.push_back(id);
    EXPECT_EQ(ticked, c.ticked);
    auto attach = platform::script::EventsOf(EventKind::Attach);
    ASSERT_FALSE(attach.empty());
    EXPECT_EQ(attach.back().text, c.attachField);
  }
}

// The limit is the extent + 1, so 32767 gives 32768. For 0, 65536 and INT32_MAX it is 65536.
// INT32_MAX + 1 does not fit an int32_t, so the range has to be tested before adding.
TEST_F(DefaultsTest, ExtentLimitTakesOnlyValuesThisHostCanHold) {
  struct Case {
    const char* why;
    int32_t extent, limit;
  };
  constexpr Case cases[] = {
      {"the 16-bit value", 32767, 32768},
      {"the initial value", 65535, 65536},
      {"beyond the image store", 65536, 65536},
      {"+ 1 would overflow", INT32_MAX, 65536},
      {"zero", 0, 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The first case leaves 32768 behind; starting again from the largest limit keeps that from
    // deciding a later case whose value is refused.
    raster::gDrawingExtentLimit = raster::kMaxImageExtent + 1;
    const std::string path = WriteDefaultsFile([&c](DefaultsValues& v) {
      v.ExtentOther = c.extent;
      v.PresetFlags[8] = 1;
    });
    ASSERT_EQ(settings::ReadDefaults(path), settings::kOk);
    EXPECT_EQ(raster::gDrawingExtentLimit, c.limit);
  }
}

// Set by the Apply hook, which has no capture and so needs a variable with static storage.
int gApplied = 0;
TEST_F(DefaultsTest, HooksApplyAfterReadingAndCollectBeforeWriting) {
  gApplied = 0;
  settings::gDefaultsHooks.Apply = [] { gApplied = settings::gDefaults.Values.PenSize; };
  settings::gDefaultsHooks.Collect = [] { settings::gDefaults.Values.PenSize = 5; };
  const std::string path = WriteDefaultsFile([](DefaultsValues& v) {
    v.PenSize = 3;
    v.PresetFlags[8] = 1;
  });
  ASSERT_EQ(settings::ReadDefaults(path), settings::kOk);
  EXPECT_EQ(gApplied, 3);
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  EXPECT_EQ(Lines(testsupport::ReadFileBytes(path))[35], "5");
}

}  // namespace

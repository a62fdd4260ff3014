/*
 * Drives the vectorisation settings code through its functions and globals: nine-number settings
 * files, the presets with their menu ticks and titles, and the settings dialog. A test typically
 * puts a known record in gVectorSettings, points gPresets at a file in a scratch folder, calls the
 * code, then compares the record, flags, titles and messages that result. Dialogs are scripted: a
 * callback queued under "SETTINGS" plays the user, and file choices queued beforehand answer the
 * load and save prompts it raises. Both must be queued before the call that opens the dialog. The
 * state is global, so loops over cases put the record or flags back before a pass.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/text.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "support/scripted_test.h"

namespace {

using platform::script::EventKind;
using settings::Preset;
using settings::SettingsDialogState;
using settings::VectorSettings;

// A record no file or preset produces, so any field a read leaves alone shows.
constexpr VectorSettings kBefore{101, 102, 103, 104, 105, 106, 107, 108, 109};

// Compares field by field, so a field added to VectorSettings must be added here too, or a
// difference in it would pass unnoticed.
bool Same(const VectorSettings& a, const VectorSettings& b) {
  return a.RasterLineWidth == b.RasterLineWidth && a.LineDeviation == b.LineDeviation &&
         a.ArcDeviation == b.ArcDeviation && a.HVSnap == b.HVSnap &&
         a.CornerSnap == b.CornerSnap && a.PassThroSnap == b.PassThroSnap &&
         a.Orthogonality == b.Orthogonality && a.OcrOn == b.OcrOn && a.PolyOn == b.PolyOn;
}

// The copy gives FieldsOf a record it can return non-const pointers into while `s` stays const.
// Values come out in the order of FieldsOf, each followed by a space, for use in failure messages.
std::string Show(const VectorSettings& s) {
  VectorSettings c = s;
  std::string out;
  for (int32_t* f : settings::FieldsOf(c)) out += std::to_string(*f) + " ";
  return out;
}

// Adds a scratch folder and preset helpers to the scripted fixture, which answers the dialogs and
// records the messages that these tests compare.
class SettingsTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    // The override replaces the base set-up, so it has to be called explicitly, and it runs before
    // this class adds its own state.
    ScriptedTest::SetUp();
    dir_ = testsupport::ScratchDir();
  }
  // Writes `text` to a file in the scratch folder and returns its path.
  std::string File(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    testsupport::WriteFileBytes(path, text);
    return path;
  }
  // Points every file-backed preset at a file of the scratch folder.
  void PresetFile(Preset p, const std::string& text) {
    // The row index in kPresetTable is also the slot in PresetPaths, so the matching row gives
    // both the file name and the place for its path. Only the slot of `p` changes; a preset
    // outside the first kFilePresets rows matches nothing and no file is written.
    for (int i = 0; i < settings::kFilePresets; ++i)
      if (settings::kPresetTable[i].preset == p)
        settings::gPresets.PresetPaths[std::size_t(i)] =
            File(settings::kPresetTable[i].fileName, text);
  }
  // The menu items of the nine presets that carry a tick.
  std::vector<int> TickedPresetItems() {
    // Collects ticks in table order with ScanLine last. Comparing the result with a one-element
    // vector therefore proves both that the new tick is set and that the previous one is gone.
    std::vector<int> out;
    for (const auto& info : settings::kPresetTable)
      if (platform::MenuItemChecked(info.menuId)) out.push_back(info.menuId);
    // ScanLine has a menu id of its own outside kPresetTable, so the loop above does not reach it.
    if (platform::MenuItemChecked(settings::kScanLineMenuId)) out.push_back(settings::kScanLineMenuId);
    return out;
  }
  std::string dir_;
};

// --- settings files ---

struct ReadCase {
  const char* why;
  const char* text;
  // The whole record expected after reading on top of kBefore; values from 101 to 109 mark fields
  // the file left alone.
  VectorSettings after;
};

// Each token uses up one field whether or not it parses. In "12abc 3" the first token is no
// number, so the first field keeps 101 and 3 goes to the second field, not the first. A number
// past 32 bits is skipped in the same way.
constexpr ReadCase kReadCases[] = {
    {"nine lines as the program writes them", "14\n0\n75\n2\n5\n5\n1\n0\n0\n",
     {14, 0, 75, 2, 5, 5, 1, 0, 0}},
    {"CRLF line ends read the same", "14\r\n0\r\n75\r\n2\r\n5\r\n5\r\n1\r\n0\r\n0\r\n",
     {14, 0, 75, 2, 5, 5, 1, 0, 0}},
    {"one line, space separated, no final line break", "14 0 75 2 5 5 1 0 0",
     {14, 0, 75, 2, 5, 5, 1, 0, 0}},
    {"tabs and blank lines are only separators", "\n\t14\t0\n\n75 2\t5 5 1 0 0\n\n",
     {14, 0, 75, 2, 5, 5, 1, 0, 0}},
    {"fewer than nine numbers change only the leading fields", "7\n8\n9\n",
     {7, 8, 9, 104, 105, 106, 107, 108, 109}},
    {"a word keeps its field and the next number goes to the next field",
     "14\nwide\n75\n2\n5\n5\n1\n0\n0\n", {14, 102, 75, 2, 5, 5, 1, 0, 0}},
    {"digits followed by letters are not a number", "12abc 3\n", {101, 3, 103, 104, 105, 106, 107, 108, 109}},
    {"a number beyond 32 bits is not taken; the range ends are kept",
     "99999999999 -1048576 1048576\n", {101, -1048576, 1048576, 104, 105, 106, 107, 108, 109}},
    {"negative and signed values are kept as written", "-1 +7 -75 0 0 0 -1 1 1",
     {-1, 7, -75, 0, 0, 0, -1, 1, 1}},
    {"anything after the ninth number is ignored", "1 2 3 4 5 6 7 8 9 10 11 garbage",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}},
};

TEST_F(SettingsTest, ReadTakesWhitespaceSeparatedNumbersInFieldOrder) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.why);
    settings::gVectorSettings = kBefore;
    // Starts at 0 so that the check after the read proves the read itself set the flag.
    settings::gPresets.SettingsLoaded = 0;
    settings::gPresets.SettingsFilePath = File("case.set", c.text);
    EXPECT_EQ(settings::ReadSettingsFile(), settings::kOk);
    EXPECT_TRUE(Same(settings::gVectorSettings, c.after)) << Show(settings::gVectorSettings);
    EXPECT_EQ(settings::gPresets.SettingsLoaded, 1);
  }
  // The transcript is not cleared inside the loop, so this one check covers every case: skipped
  // words, short files and trailing text raise no message.
  EXPECT_TRUE(testsupport::Messages().empty());
}

// Files that hold no usable settings are refused whole, with the reason
// after the path: the record stays as it was.
TEST_F(SettingsTest, ReadRefusesFilesThatCannotBeSettings) {
  struct Case {
    const char* why;
    std::string path;
    const char* reason;
  };
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so code that opened it before checking the file type would hang the test instead of
  // failing it.
  const std::string fifo = dir_ + "/pipe.set";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A value that fits in 32 bits but lies outside the range, such as 2147483647, rejects the whole
  // file, whereas one past 32 bits is merely skipped. The binary case passes its length of 8
  // because a plain literal would end at the first zero byte and look like the text "\x7f" "ELF".
  const Case cases[] = {
      {"an empty file", File("empty.set", ""), "Settings file is empty"},
      {"a binary file", File("bin.set", std::string("\x7f" "ELF\0\0\x01\x02", 8)),
       "Settings file is not a text file"},
      {"words but no number", File("words.set", "wide narrow\n"),
       "Settings file holds no settings"},
      {"a value beyond the range", File("big.set", "14 0 75 2 2147483647 5 1 0 0\n"),
       "Settings value Vector Corner Snap 2147483647 is outside -1048576 .. 1048576"},
      {"a value below the range", File("small.set", "-1048577\n"),
       "Settings value Raster Line Width -1048577 is outside -1048576 .. 1048576"},
      {"a pipe is refused at once, never opened", fifo,
       "Settings file is a pipe or device, not a file"},
      {"a device never ends", "/dev/zero", "Settings file is a pipe or device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this the messages of earlier cases would still be listed, and the exact comparison
    // below would fail.
    platform::script::ClearTranscript();
    settings::gVectorSettings = kBefore;
    // Starts at 1, the opposite of the successful cases, so that the check below proves a refused
    // file clears the flag.
    settings::gPresets.SettingsLoaded = 1;
    settings::gPresets.SettingsFilePath = c.path;
    EXPECT_EQ(settings::ReadSettingsFile(), settings::kFileError);
    EXPECT_TRUE(Same(settings::gVectorSettings, kBefore)) << Show(settings::gVectorSettings);
    EXPECT_EQ(settings::gPresets.SettingsLoaded, 0);
    // Comparing the whole vector also proves there is exactly one message. Title and text are
    // joined by "|", and the path is followed by a space and a line break before the reason.
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Settings File Error|" + common::Lower(c.path) + " \n" +
                                       c.reason});
  }
}

// Values outside the range move to the nearer limit: 1048577 and INT32_MAX both become 1048576,
// while 75 stays 75. The limits themselves are in range, so the clamped record reports no problem.
TEST(EngineValues, ClampEveryFieldAndLeaveInRangeValues) {
  const VectorSettings wild{INT32_MAX, INT32_MIN, 75, 1048577, -1048577, 5, 1, 0, 1};
  const VectorSettings clamped = settings::EngineValues(wild);
  EXPECT_TRUE(Same(clamped, {1048576, -1048576, 75, 1048576, -1048576, 5, 1, 0, 1}))
      << Show(clamped);
  EXPECT_EQ(settings::SettingsRangeProblem(clamped), "");
  // Four fields of `wild` are out of range, but the text names just the first. The file reader
  // shows the same wording after "Settings value ".
  EXPECT_EQ(settings::SettingsRangeProblem(wild),
            "Raster Line Width 2147483647 is outside -1048576 .. 1048576");
}

// A path that does not exist and a path that is a folder give the same message, so the user is
// told "not found" in both cases. The flag drops to 0 while the record stays usable.
TEST_F(SettingsTest, ReadOfMissingFileWarnsAndKeepsTheRecord) {
  struct Case {
    const char* why;
    std::string path;
  };
  const Case cases[] = {
      {"no such file (the path is shown lower-cased)", dir_ + "/Plans/ARCH.SET"},
      {"a folder opens but cannot be read", dir_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    platform::script::ClearTranscript();
    settings::gVectorSettings = kBefore;
    settings::gPresets.SettingsLoaded = 1;
    settings::gPresets.SettingsFilePath = c.path;
    EXPECT_EQ(settings::ReadSettingsFile(), settings::kFileError);
    EXPECT_TRUE(Same(settings::gVectorSettings, kBefore));
    EXPECT_EQ(settings::gPresets.SettingsLoaded, 0);
    // An assertion rather than an expectation, because the next line indexes element 0.
    ASSERT_EQ(testsupport::Messages().size(), 1u);
    EXPECT_EQ(testsupport::Messages()[0],
              "Settings File Error|" + common::Lower(c.path) +
                  " \nSettings file not found in current directory\n"
                  "Use the Vectorisation Settings Load option");
  }
}

TEST_F(SettingsTest, WriteGivesNineLinesThatReadBack) {
  settings::gVectorSettings = {-3, 0, 75, 2, 5, 5, 1, 0, 1};
  settings::gPresets.SettingsFilePath = dir_ + "/out.set";
  // The checks that follow read the file back, so there is no point in going on if it was not
  // written.
  ASSERT_EQ(settings::WriteSettingsFile(), settings::kOk);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ + "/out.set"), "-3\n0\n75\n2\n5\n5\n1\n0\n1\n");
  EXPECT_EQ(settings::gPresets.SettingsLoaded, 1);
  // Overwrites the record so that the values compared below can come only from the file.
  settings::gVectorSettings = kBefore;
  ASSERT_EQ(settings::ReadSettingsFile(), settings::kOk);
  EXPECT_TRUE(Same(settings::gVectorSettings, {-3, 0, 75, 2, 5, 5, 1, 0, 1}));
}

TEST_F(SettingsTest, WriteFailureWarnsAndLeavesTheOldFile) {
  struct Case {
    const char* why;
    std::string path;
    int failWrite;  // 0: no injected failure
  };
  // Holds 1 to 9, which differ from the record in force, so any partly written replacement would
  // show in the final comparison.
  const std::string existing = File("Keep.set", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  const Case cases[] = {
      {"the folder does not exist", dir_ + "/No/Such/Out.set", 0},
      {"a write fails half way", existing, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    platform::script::ClearTranscript();
    // The first case passes 0, so its failure comes from the folder alone; the second passes 4 to
    // make the write break off after it has begun.
    common::FailWriteAfter(c.failWrite);
    settings::gPresets.SettingsLoaded = 1;
    settings::gPresets.SettingsFilePath = c.path;
    EXPECT_EQ(settings::WriteSettingsFile(), settings::kFileError);
    EXPECT_EQ(settings::gPresets.SettingsLoaded, 0);
    EXPECT_EQ(testsupport::Messages(),
              std::vector<std::string>{"Settings File Error|" + common::Lower(c.path) +
                                       " \nSettings File has not been opened"});
  }
  // The target keeps its old nine lines after a write that broke off, so the new content must not
  // go over the old file before it is complete.
  EXPECT_EQ(testsupport::ReadFileBytes(existing), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  // The default-constructed `{}` is the end iterator, so this counts the folder's entries.
  // Keep.set must be the only one, which also shows that the folders "No/Such" were not created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
      << "no temporary file is left beside the target";
}

// --- presets ---

TEST_F(SettingsTest, SelectPresetMakesItTheOnlyActiveOneAndReadsItsFile) {
  // Makes another preset active first, so the selection below has a flag and a tick to clear.
  settings::SelectScanLine();
  PresetFile(Preset::Elec, "8 0 80 2 3 3 1 0 0\n");
  EXPECT_EQ(settings::SelectPreset(Preset::Elec), settings::kOk);
  const auto& g = settings::gPresets;
  EXPECT_EQ(settings::ActivePreset(), Preset::Elec);
  EXPECT_EQ(g.ScanLineType, 0);
  // The menu id is a literal and not taken from kPresetTable, so a changed id in the table fails
  // here.
  EXPECT_EQ(TickedPresetItems(), std::vector<int>{134});
  EXPECT_EQ(g.SettingsTitle, "Vectorisation Settings  [ elec.set ]");
  EXPECT_EQ(g.SettingsName, "elec.set");
  EXPECT_EQ(g.SettingsFilePath, dir_ + "/elec.set");
  EXPECT_TRUE(Same(settings::gVectorSettings, {8, 0, 80, 2, 3, 3, 1, 0, 0}));
}

TEST_F(SettingsTest, SelectPresetWithUnreadableFileKeepsValuesButSwitchesPreset) {
  settings::gVectorSettings = kBefore;
  settings::gPresets.PresetPaths[2] = dir_ + "/gone.set";  // Mechanical
  // The result reports the read alone. The flag and name have switched by then, so after a failure
  // the values of the previous preset are in force under the new preset's name.
  EXPECT_EQ(settings::SelectPreset(Preset::Mech), settings::kFileError);
  EXPECT_TRUE(Same(settings::gVectorSettings, kBefore));
  EXPECT_EQ(settings::ActivePreset(), Preset::Mech);
  EXPECT_EQ(settings::gPresets.SettingsName, "mech.set");
  EXPECT_EQ(testsupport::Messages().size(), 1u);
}

TEST_F(SettingsTest, EmptyPresetPathMeansTheShippedFileOrTheBareName) {
  // Shows the order of choice: a path set in PresetPaths comes first, then the file name inside
  // gDataFolder, then the bare file name when no folder is set. This first check relies on slot 4
  // still being empty.
  EXPECT_EQ(settings::PresetPathOf(Preset::Map), settings::gDataFolder + "/map.set");
  settings::gDataFolder.clear();
  EXPECT_EQ(settings::PresetPathOf(Preset::Map), "map.set");
  settings::gPresets.PresetPaths[4] = "/elsewhere/map.set";
  EXPECT_EQ(settings::PresetPathOf(Preset::Map), "/elsewhere/map.set");
  // ScanLine is backed by no file, so there is no path to give.
  EXPECT_EQ(settings::PresetPathOf(Preset::ScanLine), "");
}

TEST_F(SettingsTest, ArchitecturalDefaultsReadNoFileAndLeaveLoadedFlag) {
  // Both values are tried because a function that set the flag to a constant would pass with one
  // of them.
  for (int loaded : {0, 1}) {
    SCOPED_TRACE(loaded);
    // No such file exists, so an attempt to read it would raise a message and fail the check after
    // the loop.
    settings::gPresets.PresetPaths[0] = dir_ + "/absent.set";
    settings::gVectorSettings = kBefore;
    settings::gPresets.SettingsLoaded = loaded;
    settings::SelectScanLine();
    settings::ArchitecturalDefaults();
    EXPECT_TRUE(Same(settings::gVectorSettings, {14, 0, 75, 2, 5, 5, 1, 0, 0}));
    EXPECT_EQ(settings::ActivePreset(), Preset::Arch);
    EXPECT_EQ(settings::gPresets.SettingsLoaded, loaded);
    EXPECT_EQ(settings::gPresets.SettingsTitle, "Vectorisation Settings  [ arch.set ]");
    EXPECT_EQ(TickedPresetItems(), std::vector<int>{126});
  }
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(SettingsTest, ScanLineKeepsThePassThroSnapOfThePresetBefore) {
  // The sixth value, 17, occurs nowhere else in the line, so it can be recognised after the switch
  // to ScanLine.
  PresetFile(Preset::Sketch, "10 20 7 3 6 17 1 1 1\n");
  ASSERT_EQ(settings::SelectPreset(Preset::Sketch), settings::kOk);
  const std::string pathBefore = settings::gPresets.SettingsFilePath;
  EXPECT_EQ(settings::SelectScanLine(), settings::kOk);
  // Only the sixth field, 17, survives from Sketch; the other eight are replaced by 1 and zeros.
  // The result of choosing ScanLine thus depends on which preset came before it.
  EXPECT_TRUE(Same(settings::gVectorSettings, {1, 0, 0, 0, 0, 17, 0, 0, 0}))
      << Show(settings::gVectorSettings);
  EXPECT_EQ(settings::ActivePreset(), Preset::ScanLine);
  EXPECT_EQ(TickedPresetItems(), std::vector<int>{131});
  EXPECT_EQ(settings::gPresets.SettingsTitle, "Vectorisation Settings  [ ScanLine ]");
  EXPECT_EQ(settings::gPresets.SettingsName, "ScanLine");
  // The path still names the Sketch file, so while ScanLine is active SettingsFilePath does not
  // belong to the active preset.
  EXPECT_EQ(settings::gPresets.SettingsFilePath, pathBefore);
}

TEST_F(SettingsTest, ChoosingTheActivePresetShowsValuesInForceWithoutReread) {
  PresetFile(Preset::Arch, "14 0 75 2 5 5 1 0 0\n");
  ASSERT_EQ(settings::SelectPreset(Preset::Arch), settings::kOk);
  settings::gVectorSettings.HVSnap = 9;  // changed since the file was read
  File("arch.set", "1 1 1 1 1 1 1 1 1\n");  // a re-read would show these
  // A value no step of this test produces, so a dialog that never opened would be noticed.
  int shownHVSnap = -1;
  std::string caption;
  // The callback runs inside TypeMenuCommand, while the locals it captures by reference still
  // exist. Returning true closes the dialog as OK: the 6 typed here ends up in force although
  // SettingsOk is not called.
  platform::script::QueueDialogAs<SettingsDialogState>(
      "SETTINGS", [&](SettingsDialogState& d) {
        shownHVSnap = d.Working.HVSnap;
        caption = d.Caption;
        settings::SettingsFieldChanged(d, settings::kCornerSnapBox, "6");
        return true;
      });
  settings::TypeMenuCommand(Preset::Arch);
  EXPECT_EQ(shownHVSnap, 9);
  EXPECT_EQ(caption, "Vectorisation Settings  [ arch.set ]");
  // 14, 0 and 75 come from the first read, 9 from the direct change and 6 from the box. A second
  // read would have left 1 in every field that was not typed.
  EXPECT_TRUE(Same(settings::gVectorSettings, {14, 0, 75, 9, 6, 5, 1, 0, 0}));
  EXPECT_EQ(TickedPresetItems(), std::vector<int>{126});
}

TEST_F(SettingsTest, ChoosingAnotherPresetReadsItEvenWhenItsFileIsMissing) {
  PresetFile(Preset::Cnc, "6 0 85 1 3 2 0 0 1\n");
  VectorSettings shown{};
  platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
    shown = d.Working;
    return false;
  });
  settings::TypeMenuCommand(Preset::Cnc);
  // The dialog already showed the numbers of the file, so the read comes before the dialog opens.
  EXPECT_TRUE(Same(shown, {6, 0, 85, 1, 3, 2, 0, 0, 1}));
  EXPECT_EQ(settings::gPresets.DialogCancelled, 1);
  EXPECT_EQ(TickedPresetItems(), std::vector<int>{252});

  // A missing file: its message, then the dialog on the values in force.
  settings::gPresets.PresetPaths[7] = dir_ + "/none.set";
  platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
    shown = d.Working;
    return true;
  });
  settings::TypeMenuCommand(Preset::User);
  // The cancelled dialog did not undo the Cnc read, and the User file could not be read, so the
  // Cnc values are still the ones in force.
  EXPECT_TRUE(Same(shown, {6, 0, 85, 1, 3, 2, 0, 0, 1}));
  EXPECT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(settings::ActivePreset(), Preset::User);
  EXPECT_EQ(TickedPresetItems(), std::vector<int>{135});
}

// --- the dialog ---

TEST_F(SettingsTest, LoadThenCancelKeepsTheLoadedValues) {
  // Mixed case in the name lets the test tell SettingsName, which is lower-cased, from
  // SettingsFilePath, which keeps the spelling chosen.
  const std::string path = File("My Plans.SET", "20 1 60 3 4 5 0 1 1\n");
  settings::ArchitecturalDefaults();
  // The order matters: the pass without batch setup expects the title still to name arch.set, and
  // the batch pass replaces that title.
  for (int batch : {0, 1}) {
    SCOPED_TRACE(batch ? "batch setup: the title names the file" : "the title stays");
    settings::gPresets.BatchSetupMode = batch;
    settings::gVectorSettings = kBefore;
    VectorSettings workingAfterLoad{};
    std::string captionAfterLoad;
    platform::script::QueueDialogAs<SettingsDialogState>(
        "SETTINGS", [&](SettingsDialogState& d) {
          // Load puts the file's values in force at once as well as into the working copy. The
          // cancel that follows drops the working copy alone, so the loaded record stays.
          settings::SettingsLoad(d);
          workingAfterLoad = d.Working;
          captionAfterLoad = d.Caption;
          settings::SettingsCancel(d);
          return false;
        });
    // Queued before the dialog runs, because SettingsLoad asks for a file from inside the
    // callback.
    platform::script::QueueFileChoice(path);
    EXPECT_FALSE(settings::RunSettingsDialog());
    const VectorSettings loaded{20, 1, 60, 3, 4, 5, 0, 1, 1};
    EXPECT_TRUE(Same(settings::gVectorSettings, loaded));
    EXPECT_TRUE(Same(workingAfterLoad, loaded)) << "the controls show the loaded values";
    EXPECT_EQ(settings::gPresets.DialogCancelled, 1);
    EXPECT_EQ(settings::gPresets.SettingsName, "my plans.set");
    EXPECT_EQ(settings::gPresets.SettingsFilePath, path);
    const std::string title = batch ? "Vectorisation Settings  [ my plans.set ]"
                                    : "Vectorisation Settings  [ arch.set ]";
    EXPECT_EQ(settings::gPresets.SettingsTitle, title);
    EXPECT_EQ(captionAfterLoad, title);
  }
  auto files = platform::script::EventsOf(EventKind::FileDialog);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files[0].title, "Load Vectorisation Settings");
}

TEST_F(SettingsTest, LoadOfUnreadableFileOrCancelledChoiceChangesNothingElse) {
  settings::ArchitecturalDefaults();
  settings::gVectorSettings = kBefore;
  platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
    // 77 differs from the 104 in force, so a working copy refreshed by either failed load would
    // show.
    settings::SettingsFieldChanged(d, settings::kHVSnapBox, "77");
    settings::SettingsLoad(d);  // cancelled
    settings::SettingsLoad(d);  // a file that is not there
    EXPECT_EQ(d.Working.HVSnap, 77) << "the working copy is not refreshed";
    return false;
  });
  // Choices are used up in the order queued: the first SettingsLoad gets the cancel, the second
  // the path with no file behind it.
  platform::script::QueueFileCancel();
  platform::script::QueueFileChoice(dir_ + "/vanished.set");
  settings::RunSettingsDialog();
  EXPECT_TRUE(Same(settings::gVectorSettings, kBefore));
  EXPECT_EQ(settings::gPresets.SettingsName, "arch.set");
  // The one message belongs to the vanished file; cancelling the file choice is silent.
  EXPECT_EQ(testsupport::Messages().size(), 1u);
}

TEST_F(SettingsTest, SavePutsTheWorkingCopyInForceAndWritesIt) {
  settings::ArchitecturalDefaults();
  const std::string path = dir_ + "/saved.set";
  platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
    settings::SettingsFieldChanged(d, settings::kRasterLineWidthBox, "9");
    settings::SettingsCheckChanged(d, settings::kPolyOnCheck, true);
    // Save puts the working copy in force straight away, so returning false from the dialog
    // afterwards does not take it back.
    settings::SettingsSave(d);
    settings::SettingsSave(d);  // cancelled: nothing more happens
    return false;
  });
  platform::script::QueueFileChoice(path);
  platform::script::QueueFileCancel();
  settings::RunSettingsDialog();
  // The Architectural values with the first field changed from 14 to 9 and the last from 0 to 1;
  // the file written holds the same nine numbers.
  EXPECT_TRUE(Same(settings::gVectorSettings, {9, 0, 75, 2, 5, 5, 1, 0, 1}));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "9\n0\n75\n2\n5\n5\n1\n0\n1\n");
  EXPECT_EQ(settings::gPresets.SettingsName, "arch.set") << "Save keeps the name";
  auto files = platform::script::EventsOf(EventKind::FileDialog);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].title, "Save Vectorisation Settings");
}

struct FieldCase {
  const char* why;
  const char* text;
  // The signed field that results, holding the bits of the unsigned number in the box.
  int32_t stored;
};
// Text that is not one whole unsigned number stores 0 and does not keep the old value. 4294967295
// has all 32 bits set, which reads as -1 in a signed field. 4294967301 is 5 more than 2^32, so
// wrapping would have stored 5.
constexpr FieldCase kFieldCases[] = {
    {"letters read as 0", "abc", 0},
    {"an emptied box reads as 0", "", 0},
    {"digits then letters are not a number", "12px", 0},
    {"a minus sign is not an unsigned number", "-5", 0},
    {"two numbers are not one", "1 2", 0},
    {"blanks around a number are allowed", "  12 ", 12},
    {"leading zeros", "007", 7},
    {"the largest unsigned value is -1 bit for bit", "4294967295", -1},
    {"past 32 bits is not a number (not wrapped)", "4294967301", 0},
};

TEST_F(SettingsTest, NumberBoxTextIsAnUnsignedNumberOrZero) {
  for (const auto& c : kFieldCases) {
    SCOPED_TRACE(c.why);
    // Put back for each case, otherwise a 0 left by one case could pass for the result of the
    // next.
    settings::gVectorSettings = kBefore;
    platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
      settings::SettingsFieldChanged(d, settings::kArcDeviationBox, c.text);
      settings::SettingsOk(d);
      return true;
    });
    EXPECT_TRUE(settings::RunSettingsDialog());
    // The other eight fields are expected unchanged, so text landing in the wrong field fails too.
    VectorSettings want = kBefore;
    want.ArcDeviation = c.stored;
    EXPECT_TRUE(Same(settings::gVectorSettings, want)) << Show(settings::gVectorSettings);
  }
}

TEST_F(SettingsTest, ControlsShowTheWorkingCopy) {
  // -1 tests how a number box shows a negative value, and 2 in the last field tests a check box
  // value that is neither 0 nor 1.
  settings::gVectorSettings = {-1, 0, 75, 2, 5, 5, 1, 0, 2};
  SettingsDialogState d = settings::OpenSettingsDialog();
  EXPECT_EQ(settings::FieldText(d, settings::kRasterLineWidthBox), "4294967295");
  // Feeds the box its own text back. The unsigned text 4294967295 must parse to the same 32 bits,
  // or merely passing through the box would change a negative setting.
  settings::SettingsFieldChanged(d, settings::kRasterLineWidthBox,
                                 settings::FieldText(d, settings::kRasterLineWidthBox));
  EXPECT_EQ(d.Working.RasterLineWidth, -1) << "an untouched negative value survives OK";
  EXPECT_TRUE(settings::FieldTicked(d, settings::kOrthogonalityCheck));
  EXPECT_FALSE(settings::FieldTicked(d, settings::kOcrOnCheck));
  EXPECT_FALSE(settings::FieldTicked(d, settings::kPolyOnCheck)) << "only 1 ticks a box";
  settings::SettingsCheckChanged(d, settings::kOrthogonalityCheck, false);
  settings::SettingsCheckChanged(d, settings::kOcrOnCheck, true);
  EXPECT_EQ(d.Working.Orthogonality, 0);
  EXPECT_EQ(d.Working.OcrOn, 1);
  settings::SettingsCheckChanged(d, settings::kRasterLineWidthBox, true);  // not a check box
  EXPECT_EQ(d.Working.RasterLineWidth, -1);
  EXPECT_EQ(settings::gVectorSettings.OcrOn, 0) << "nothing is in force before OK";
}

TEST_F(SettingsTest, HelpOpensTheTopicOfTheActivePreset) {
  for (const auto& info : settings::kPresetTable) {
    SCOPED_TRACE(info.fileName);
    platform::script::ClearTranscript();
    // The flag is set by hand instead of through SelectPreset, so no file is read and the help
    // topic depends on the flag alone.
    settings::ClearPresetFlags();
    *settings::FlagOf(info.preset) = 1;
    settings::SettingsHelp(settings::OpenSettingsDialog());
    auto help = platform::script::EventsOf(EventKind::Help);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].value, info.helpTopic);
  }
  // The loop above compares the table with itself; these literals pin the actual topic numbers of
  // two of its rows.
  EXPECT_EQ(settings::kPresetTable[0].helpTopic, 88);
  EXPECT_EQ(settings::kPresetTable[7].helpTopic, 95);
  // The last pass of the loop left a help event, which would spoil the check for none below.
  platform::script::ClearTranscript();
  settings::SelectScanLine();
  settings::SettingsHelp(settings::OpenSettingsDialog());
  settings::ClearPresetFlags();
  settings::SettingsHelp(settings::OpenSettingsDialog());
  EXPECT_TRUE(platform::script::EventsOf(EventKind::Help).empty())
      << "ScanLine and no preset have no topic";
}

struct ShortenCase {
  const char* why;
  const char* name;
  // The largest size of the result in bytes, including the "~" that marks a cut.
  std::size_t limit;
  const char* shortened;
};
// A cut name is "~" plus the last limit - 1 bytes. The 40-byte project name at limit 19 keeps its
// last 18 bytes, giving "~b_level_3_arch.set". In the UTF-8 case that cut would start at \xA9, the
// second byte of a character, so this byte is dropped as well and the result is one byte under the
// limit.
constexpr ShortenCase kShortenCases[] = {
    {"a name that fits is kept", "arch.set", 31, "arch.set"},
    {"exactly at the limit", "abcdefghijklmnopqrstuvwxyz1.set", 31,
     "abcdefghijklmnopqrstuvwxyz1.set"},
    {"the end with the preset key survives", "project_2024_building_b_level_3_arch.set", 31,
     "~24_building_b_level_3_arch.set"},
    {"the title's 19 characters", "project_2024_building_b_level_3_arch.set", 19,
     "~b_level_3_arch.set"},
    {"never starts inside a UTF-8 character", "aaaa\xC3\xA9" "bbbbbbbbbbbbb.set", 19,
     "~bbbbbbbbbbbbb.set"},
};

TEST_F(SettingsTest, LongNamesKeepTheirEnd) {
  for (const auto& c : kShortenCases) {
    SCOPED_TRACE(c.why);
    std::string got = settings::ShortenName(c.name, c.limit);
    EXPECT_EQ(got, c.shortened);
    EXPECT_LE(got.size(), c.limit);
  }
}

TEST_F(SettingsTest, LoadedLongNameFitsNameAndTitle) {
  const std::string path = File("Project_2024_Building_B_Level_3_ARCH.set", "5\n");
  // In batch setup a load also puts the file name into the title, which is where the shorter limit
  // applies.
  settings::gPresets.BatchSetupMode = 1;
  platform::script::QueueDialogAs<SettingsDialogState>("SETTINGS", [&](SettingsDialogState& d) {
    settings::SettingsLoad(d);
    return true;
  });
  platform::script::QueueFileChoice(path);
  settings::RunSettingsDialog();
  const auto& g = settings::gPresets;
  EXPECT_LE(g.SettingsName.size(), settings::kMaxSettingsName);
  EXPECT_LE(g.SettingsTitle.size(), settings::kMaxSettingsTitle);
  // Upper-cased for the search because loading lower-cases the name. Cutting the front, not the
  // end, is what keeps this key.
  EXPECT_NE(common::Upper(g.SettingsName).find("ARCH."), std::string::npos);
  // The fixed text before the name takes 26 characters and " ]" takes 2, so a 19-character name
  // makes a title of 47.
  EXPECT_EQ(g.SettingsTitle, "Vectorisation Settings  [ ~b_level_3_arch.set ]");
  EXPECT_EQ(settings::gVectorSettings.RasterLineWidth, 5);
}

// --- the shipped presets ---

TEST_F(SettingsTest, ShippedPresetFilesHoldNineValuesAsWritten) {
  for (const auto& info : settings::kPresetTable) {
    SCOPED_TRACE(info.fileName);
    const std::string path = testsupport::DataFile(info.fileName);
    const std::string bytes = testsupport::ReadFileBytes(path);
    std::string_view rest = bytes;
    std::string rewritten;
    int count = 0;
    // NextToken takes each token off the front of `rest`, which is a view into `bytes`; an empty
    // token means the text is used up.
    for (std::string_view t = common::NextToken(rest); !t.empty(); t = common::NextToken(rest)) {
      auto v = common::ParseInt(t);
      // Must stop here on failure, since the next line dereferences the value.
      ASSERT_TRUE(v.has_value()) << t;
      rewritten += common::FormatC("%d\n", *v);
      ++count;
    }
    EXPECT_EQ(count, 9);
    // Formatting the parsed numbers again and comparing bytes catches what parsing forgives, such
    // as CRLF line ends, leading zeros, extra blanks or a last line without a break.
    EXPECT_EQ(bytes, rewritten) << "nine lines \"%d\\n\" and nothing else";

    // Selected from the data folder, the file is the one read.
    settings::gVectorSettings = kBefore;
    EXPECT_EQ(settings::SelectPreset(info.preset), settings::kOk);
    EXPECT_EQ(settings::gPresets.SettingsFilePath, path);
    EXPECT_EQ(settings::gPresets.SettingsLoaded, 1);
    VectorSettings fromFile = settings::gVectorSettings;
    std::string shown;
    for (int32_t* f : settings::FieldsOf(fromFile)) shown += common::FormatC("%d\n", *f);
    // Matching the file in FieldsOf order shows that every number reached its own field; a skipped
    // field would still show its value from kBefore.
    EXPECT_EQ(shown, bytes);
  }
  settings::gVectorSettings = kBefore;
  ASSERT_EQ(settings::SelectPreset(Preset::Arch), settings::kOk);
  // Ties the file to the constant: changing arch.set or kArchitecturalValues alone fails here.
  EXPECT_TRUE(Same(settings::gVectorSettings, settings::kArchitecturalValues))
      << "arch.set holds the built-in Architectural values";
  EXPECT_TRUE(testsupport::Messages().empty());
}

}  // namespace

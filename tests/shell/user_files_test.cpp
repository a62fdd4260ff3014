// user_files_test.cpp: the defaults file in the user's configuration
// folder: written silently with the shipped defaults at the first start,
// read from there at every start, left alone once it exists, and a damaged
// one still reported.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/defaults_file.h"
#include "settings/settings.h"
#include "shell/file_names.h"
#include "shell/user_files.h"
#include "shell/file_commands.h"
#include "shell_fixture.h"
#include <algorithm>

namespace {

// Follows the defaults and session files through a start, an exit and the next start, in a
// configuration folder below the scratch folder. SetUp points XDG_CONFIG_HOME there and sets the
// data folder from which the shipped settings are read. The tests call PrepareDefaultsFile for the
// path and pass it to LoadStartUpDefaults, which makes it the place that WriteDefaults writes to.
// Environment, current folder and file names belong to the whole process, so the order of saving,
// resetting and restoring them matters.
class UserFiles : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    config_ = testsupport::ScratchDir() + "/config";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    // Kept apart from saved_ because a variable set to an empty string and one not set at all both
    // leave saved_ empty.
    hadOld_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    settings::gDataFolder = testsupport::DataFile("");
  }
  void TearDown() override {
    if (hadOld_) ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    ShellTest::TearDown();
  }
  std::string config_, saved_;
  bool hadOld_ = false;
};

TEST_F(UserFiles, FirstStartWritesTheShippedDefaultsAndShowsNoMessage) {
  const std::string path = shell::PrepareDefaultsFile();
  EXPECT_EQ(path, config_ + "/drawmill/defaults.ini");
  ASSERT_TRUE(std::filesystem::exists(path));
  settings::LoadStartUpDefaults(path);
  EXPECT_TRUE(testsupport::Messages().empty());
  EXPECT_EQ(settings::gPresets.ArchType, 1);
  EXPECT_EQ(settings::gPresets.SettingsLoaded, 1) << "the shipped arch.set was read";
  EXPECT_EQ(settings::gDefaults.Values.DefaultsPath, path) << "exit writes it back there";
  // The file written is a complete defaults file.
  std::string text = testsupport::ReadFileBytes(path);
  // Counting newlines checks that the last line is terminated as well.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), settings::kDefaultsLines);
}

TEST_F(UserFiles, AnExistingFileIsKeptAndADamagedOneIsStillReported) {
  const std::string path = shell::PrepareDefaultsFile();
  testsupport::WriteFileBytes(path, "garbage\n");
  // The second call must return the same path without writing, which the damaged text read back
  // next confirms.
  EXPECT_EQ(shell::PrepareDefaultsFile(), path);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "garbage\n") << "never overwritten";
  settings::LoadStartUpDefaults(path);
  EXPECT_EQ(testsupport::Messages(),
            (std::vector<std::string>{"Drawmill - Default Settings Error|Could not load settings "
                                      "file.\nDefault Architectural settings used."}));
}

TEST_F(UserFiles, ExitWritesTheFileInTheConfigFolderNotTheCurrentFolder) {
  const auto startedIn = std::filesystem::current_path();
  std::filesystem::current_path(testsupport::ScratchDir());
  const std::string path = shell::PrepareDefaultsFile();
  settings::LoadStartUpDefaults(path);
  // Removed so that its presence after WriteDefaults proves a new write and not the one from the
  // start.
  std::filesystem::remove(path);
  ASSERT_EQ(settings::WriteDefaults(), settings::kOk);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The bare file name resolves against the current folder, which is the scratch folder here.
  EXPECT_FALSE(std::filesystem::exists(settings::kDefaultsFileName));
  // The current folder is shared by the whole process, so later tests would otherwise run in the
  // scratch folder.
  std::filesystem::current_path(startedIn);
}

TEST_F(UserFiles, RecentFilesFolderAndFiltersLastFromOneRunToTheNext) {
  for (int i = 0; i < 10; ++i) shell::RememberRecentFile("/d/f" + std::to_string(i) + ".bmp");
  shell::RememberRecentFile("/d/f3.bmp");  // again: moves to the top, not twice
  // A reference to the global, so the later checks see what ResetFileNames and LoadSession do to
  // it.
  auto& names = shell::gFileNames;
  ASSERT_EQ(names.RecentFiles.size(), shell::kMaxRecentFiles);
  // The newest name comes first: after f0 to f9 the list starts with f9, and repeating f3 puts f3
  // before it.
  EXPECT_EQ(names.RecentFiles[0], "/d/f3.bmp");
  EXPECT_EQ(names.RecentFiles[1], "/d/f9.bmp");
  EXPECT_EQ(std::count(names.RecentFiles.begin(), names.RecentFiles.end(), "/d/f3.bmp"), 1);
  names.RasterOpenFilter = 5;
  names.DxfFilter = 2;
  platform::SetFileDialogFolder("/d/scans");
  shell::SaveSession();
  // A copy, because the reset below empties the list that names refers to.
  const auto kept = names.RecentFiles;

  // Wiping the memory first means that the values checked next can come just from the session
  // file.
  shell::ResetFileNames();
  platform::SetFileDialogFolder("");
  shell::LoadSession();
  EXPECT_EQ(names.RecentFiles, kept);
  EXPECT_EQ(names.RasterOpenFilter, 5);
  EXPECT_EQ(names.DxfFilter, 2);
  EXPECT_EQ(platform::FileDialogFolder(), "/d/scans");
  // The dialogs preselect the remembered filters.
  EXPECT_EQ(shell::OpenRasterDialog().filterIndex, 5);

  // A damaged session file is ignored.
  testsupport::WriteFileBytes(config_ + "/drawmill/session", "junk\n9\n");
  // The filter is 5 at this point; resetting it lets the check for 1 show that the junk changed
  // nothing.
  shell::ResetFileNames();
  shell::LoadSession();
  EXPECT_TRUE(names.RecentFiles.empty());
  EXPECT_EQ(names.RasterOpenFilter, 1);
}

}  // namespace

// The desktop switch: the ticked Run menu item and its line in the
// program's own configuration file.
#include "shell/refine_option.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/files.h"
#include "platform/platform.h"
#include "refine/refine.h"
#include "shell/commands.h"
#include "support/scripted_test.h"

namespace {

// Points XDG_CONFIG_HOME at the scratch folder for each test, so loading and saving the option
// leaves the user's own settings alone, and puts the variable back afterwards.
class RefineOption : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    testsupport::ScriptedTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    // An unset variable and an empty one both leave saved_ empty; this flag tells TearDown whether
    // to restore or unset. It is set before the assertion below, because TearDown runs even when
    // SetUp fails there.
    hadOld_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", testsupport::ScratchDir().c_str(), 1);
    ASSERT_FALSE(common::ConfigFolder(true).empty());
    // Asked for only after the variable has changed, so that the path falls in the scratch folder.
    path_ = shell::ConfigFilePath();
    std::remove(path_.c_str());
  }
  void TearDown() override {
    std::remove(path_.c_str());
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    testsupport::ScriptedTest::TearDown();
  }
  std::string File() {
    std::string text;
    (void)common::ReadWholeFile(path_, text);
    return text;
  }
  std::string path_, saved_;
  bool hadOld_ = false;
};

struct LoadCase {
  const char* why;
  const char* file;  // nullptr: no file
  int32_t enabled;
};
constexpr LoadCase kLoadCases[] = {
    {"no file: refinement on", nullptr, 1},
    {"refine=0 turns it off", "refine=0\n", 0},
    {"CRLF lines are read", "other=3\r\nrefine=0\r\n", 0},
    {"a value that is not 0 or 1 is ignored", "refine=7\n", 1},
    {"garbage leaves it on", "refine\n=0\n", 1},
};

TEST_F(RefineOption, StartUpReadsTheFileAndTicksTheItem) {
  for (const auto& c : kLoadCases) {
    SCOPED_TRACE(c.why);
    std::remove(path_.c_str());
    if (c.file) testsupport::WriteFileBytes(path_, c.file);
    // Start from the opposite of the wanted state, so a load that changes nothing fails. For
    // refine=7 the switch starts at 0 and must become 1: a bad value gives the default, not the
    // previous state.
    refine::gRefineState.Enabled = 1 - c.enabled;
    shell::LoadRefineOption();
    EXPECT_EQ(refine::gRefineState.Enabled, c.enabled);
    EXPECT_EQ(platform::MenuItemChecked(shell::kRefinedVectorisationItem), c.enabled == 1);
  }
}

TEST_F(RefineOption, TheMenuItemFlipsAndPersistsKeepingOtherLines) {
  testsupport::WriteFileBytes(path_, "colour=2\nrefine=1\n");
  shell::LoadRefineOption();
  ASSERT_TRUE(shell::CommandAvailable(shell::kRefinedVectorisationItem));
  shell::Dispatch(shell::kRefinedVectorisationItem);
  EXPECT_FALSE(refine::RefinementOn());
  EXPECT_FALSE(platform::MenuItemChecked(shell::kRefinedVectorisationItem));
  EXPECT_EQ(File(), "colour=2\nrefine=0\n");
  // The next session starts from the file.
  refine::ResetRefineState();
  shell::LoadRefineOption();
  EXPECT_FALSE(refine::RefinementOn());
  shell::Dispatch(shell::kRefinedVectorisationItem);
  EXPECT_TRUE(refine::RefinementOn());
  // The second flip rewrites the existing refine line in place; a duplicate or reordered line
  // would fail this exact comparison.
  EXPECT_EQ(File(), "colour=2\nrefine=1\n");
}

}  // namespace

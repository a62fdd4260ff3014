// command_table_test.cpp: the command table as data: ids, menu texts,
// keys, buttons, the start state of items and buttons, and dispatching.
#include <map>
#include <set>
#include <string>

#include "display/toolbar.h"
#include "platform/platform.h"
#include "shell/command_handlers.h"
#include "shell/commands.h"
#include "shell_fixture.h"

namespace {

using shell::CommandTable;
using shell::RowKind;

// One pass in table order: a popup must have its own row before the rows that lie in it, with 0
// accepted from the start as the place that needs no row. The ids gathered here, those of rows
// outside the menus included, are then what the accelerator table is checked against.
TEST(CommandTable, IdsButtonsAndKeysAreConsistent) {
  std::set<int> ids;
  std::set<int> popupsSeen = {0};
  std::map<int, int> buttonOwner;
  for (const auto& r : CommandTable()) {
    // Separators leave the loop before the id check, so their ids are never compared as
    // duplicates.
    if (r.Kind == RowKind::Separator) {
      EXPECT_TRUE(popupsSeen.count(r.Menu)) << "separator in an unknown popup";
      continue;
    }
    EXPECT_TRUE(ids.insert(r.Id).second) << "id " << r.Id << " appears twice";
    if (r.Kind != RowKind::NoMenu)
      EXPECT_TRUE(popupsSeen.count(r.Menu)) << "id " << r.Id << " lies in a popup not yet made";
    // Added after the popup's own Menu was checked, so a popup that names itself as its parent
    // fails.
    if (r.Kind == RowKind::Popup) popupsSeen.insert(r.Id);
    if (r.Kind == RowKind::Item) EXPECT_STRNE(r.Text, "") << "id " << r.Id << " has no text";
    // A negative number means no toolbar button.
    if (r.Button >= 0) {
      EXPECT_LT(r.Button, display::kButtonCount);
      EXPECT_TRUE(buttonOwner.emplace(r.Button, r.Id).second) << "button " << r.Button << " twice";
    }
  }
  // Numbers that are distinct and below kButtonCount can only reach this count if none is left
  // out.
  EXPECT_EQ(buttonOwner.size(), std::size_t(display::kButtonCount)) << "every button has a command";
  for (const auto& a : shell::AcceleratorTable())
    EXPECT_TRUE(ids.count(a.Id)) << "key for the unknown command " << a.Id;
  // A key combination leads to one command only.
  std::set<std::pair<int, int>> keys;
  // Key and modifiers count as a pair, so T alone and Ctrl+Shift+T are two entries. The reverse is
  // allowed: M and F5 both lead to 253.
  for (const auto& a : shell::AcceleratorTable())
    EXPECT_TRUE(keys.insert({a.Key, a.Modifiers}).second) << "key " << a.Key << " twice";
}

struct TextCase {
  const char* why;
  int id;
  const char* text;
};
// The texts are compared character by character, leading and trailing blanks included. The
// ampersand marks the mnemonic, and what follows the tab is the key hint, which is plain text:
// item 298 shows none although Ctrl+L runs it.
constexpr TextCase kTexts[] = {
    {"open raster, mnemonic R", 102, "Open &Raster File..."},
    {"indented save, trailing blank", 136, "    &Save Raster "},
    {"indented save as, trailing blank", 137, "    Save Raster &As... "},
    {"indented part save", 149, "    Save Raster &Part As..."},
    {"indented close, trailing blank", 150, "    Close Raster "},
    {"indented merge", 153, "    &Merge Vector..."},
    {"Save DXF has two trailing blanks", 154, "    Save DXF  "},
    {"Save As DXF has one trailing blank", 155, "    Save As DXF... "},
    {"close vector has none", 151, "    Close Vector"},
    {"key hint after a tab", 105, "View &Raster File\tR"},
    {"zoom in shows M although M zooms about the cursor", 220, "In\tM"},
    {"zoom out shows D", 221, "Out\tD"},
    {"redraw hint is the star", 222, "ReDraw\t*"},
    {"previous on Del", 233, "Previous\tDel"},
    {"run all on F8", 212, "&All\tF8"},
    {"undo OCR with Ctrl+F6", 282, "UnDo OCR\tCtrl+F6"},
    {"grab points item", 198, "Line, Arc, Circle, Text\tG"},
    {"rotate by line has no hint although Ctrl+L runs it", 298, "Rotate Image by Line"},
    {"the two UnDo items read alike", 280, "&UnDo"},
    {"vector undo", 164, "&UnDo"},
    {"snap distance sub-menu item", 206, "x 8"},
    {"auto save interval", 293, "30"},
    {"exit", 10, "E&xit"},
    {"about", 40, "&About Drawmill"},
};

TEST(CommandTable, MenuTextsAreExact) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.why);
    const shell::CommandRow* r = shell::FindCommand(c.id);
    // Ends the test at an unknown id, before the row is dereferenced.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->Text), c.text);
  }
}

struct KeyCase {
  const char* why;
  int key, modifiers, id;
};
constexpr int kCtrl = platform::kModCtrl, kShift = platform::kModShift;
// Function keys are numbered on from kKeyF1, so F5 is kKeyF1 + 4 and F7 is kKeyF1 + 6. A modifier
// value of 0 means the key alone; two modifiers are joined with a bitwise or.
constexpr KeyCase kKeys[] = {
    {"M zooms about the cursor, not Zoom In", 'M', 0, 253},
    {"F5 zooms about the cursor too", platform::kKeyF1 + 4, 0, 253},
    {"keypad plus is Zoom In", platform::kKeyNumPlus, 0, 220},
    {"keypad minus is Zoom Out", platform::kKeyNumMinus, 0, 221},
    {"D zooms out about the cursor", 'D', 0, 284},
    {"F is Fill", 'F', 0, 239},
    {"keypad slash is Fill as well", platform::kKeyNumSlash, 0, 239},
    {"Home is Extents", platform::kKeyHome, 0, 219},
    {"Ctrl+Down pages down", platform::kKeyDown, kCtrl, 223},
    {"Page Down pages down", platform::kKeyPageDown, 0, 223},
    {"Down scrolls a line", platform::kKeyDown, 0, 227},
    {"Ctrl+Left pages left", platform::kKeyLeft, kCtrl, 229},
    {"the typed question mark flips the text display", '?', platform::kKeyChar, 247},
    {"Ctrl+Shift+T trains", 'T', kCtrl | kShift, 251},
    {"T alone shows text extents", 'T', 0, 246},
    {"Ctrl+Shift+A loads the networks", 'A', kCtrl | kShift, 288},
    {"A alone attaches grab points", 'A', 0, 199},
    {"digit 4 is snap distance x 4", '4', 0, 205},
    {"Ctrl+F7 undoes the vectorisation", platform::kKeyF1 + 6, kCtrl, 283},
    {"Z centres on the cursor", 'Z', 0, 286},
    {"Ctrl+L rotates by a line", 'L', kCtrl, 298},
};

TEST(CommandTable, AcceleratorTable) {
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.why);
    // Stays 0 when no entry matches, and 0 is no expected id, so a missing key fails. Modifiers
    // must be equal and not merely contained, which keeps T (246) apart from Ctrl+Shift+T (251).
    int found = 0;
    for (const auto& a : shell::AcceleratorTable())
      if (a.Key == c.key && a.Modifiers == c.modifiers) found = a.Id;
    EXPECT_EQ(found, c.id);
  }
}

TEST(CommandTable, ToolbarHintsFollowButtonOrder) {
  EXPECT_STREQ(shell::ButtonHint(0), "Open Raster File");
  EXPECT_STREQ(shell::ButtonHint(23), "Insert Grab Point (Split Line into 2 Vectors)");
  EXPECT_STREQ(shell::ButtonHint(30), "Vectorise + OCR Viewed Image");
  EXPECT_EQ(shell::ButtonCommand(0), 102);
  EXPECT_EQ(shell::ButtonCommand(19), 147);
  EXPECT_EQ(shell::ButtonCommand(30), 212);
}

// Adds nothing to the base fixture: the start state is what its SetUp leaves.
class StartState : public shelltest::ShellTest {};

struct ItemCase {
  const char* why;
  int id;
  bool enabled, checked;
};
constexpr ItemCase kStartItems[] = {
    {"open raster is available", 102, true, false},
    {"save raster waits for a raster", 136, false, false},
    {"close vector waits for a drawing", 151, false, false},
    {"save text file waits for text", 195, false, false},
    {"view raster starts greyed", 105, false, false},
    {"view both starts greyed", 119, false, false},
    {"negative image is an Edit Raster item", 106, false, false},
    {"OCR settings start greyed", 190, false, false},
    {"undo vectorisation starts greyed", 283, false, false},
    {"raster undo starts greyed", 280, false, false},
    {"text extents start ticked", 246, true, true},
    {"pointer cursor starts ticked", 249, true, true},
    {"grab point size x 2 starts ticked", 242, true, true},
    {"raster TIFF warnings start ticked", 148, true, true},
    {"window mode is available", 175, true, false},
    {"zoom in is available", 220, true, false},
    {"the Run popup starts greyed", shell::kRunMenu, false, false},
    {"the Edit Raster popup starts greyed", shell::kEditRasterMenu, false, false},
    {"the OCR popup starts greyed", shell::kOcrMenu, false, false},
    {"the File popup is available", shell::kFileMenu, true, false},
};

TEST_F(StartState, ItemsStartGreyedAndTickedAsListed) {
  for (const auto& c : kStartItems) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(platform::MenuItemEnabled(c.id), c.enabled);
    EXPECT_EQ(platform::MenuItemChecked(c.id), c.checked);
  }
}

TEST_F(StartState, OnlyFourButtonsStartEnabled) {
  for (int b = 0; b < display::kButtonCount; ++b) {
    SCOPED_TRACE(b);
    // Pressed and released both count as enabled here. The loop covers the disabled buttons too,
    // so a fifth enabled button fails as well as a missing one.
    const bool enabled = b == 0 || b == 1 || b == 5 || b == 6;
    EXPECT_EQ(platform::ToolbarButton(b) != platform::ButtonState::Disabled, enabled);
  }
}

TEST_F(StartState, CommandsWhoseToolsAreMissingStayGreyedAndDoNothing) {
  // The vector tools' commands count as built only while their module's
  // hooks are in place: without them enabling keeps the item grey and
  // dispatching does nothing.
  const shell::ToolHooks installed = shell::gVectorToolHooks;
  shell::gVectorToolHooks = {};
  EXPECT_FALSE(shell::CommandAvailable(267));
  shell::EnableItem(267, true);
  EXPECT_FALSE(platform::MenuItemEnabled(267));
  shell::Dispatch(267);
  EXPECT_EQ(shell::gShellFlags.ActiveTool, 0);
  // The hooks are global, so they go back for the tests that follow. Only EXPECT is used in
  // between, since a failed ASSERT would leave the test before this line.
  shell::gVectorToolHooks = installed;
  EXPECT_TRUE(shell::CommandAvailable(267));
}

// ForwardTarget returns the command to run in place of a toolbar command, or 0 for none. Command
// 147 gives 265 with the first flag set, and with the second flag gives 274 only if the third is
// set too. Command 196 gives 275 with the second flag and 0 with the first.
TEST_F(StartState, ToolbarAreaButtonSelectsTheVectorAreaToolOnlyWhenErasing) {
  EXPECT_EQ(shell::ForwardTarget(147, true, false, false), 265);
  EXPECT_EQ(shell::ForwardTarget(147, false, true, false), 0);
  EXPECT_EQ(shell::ForwardTarget(147, false, true, true), 274);
  EXPECT_EQ(shell::ForwardTarget(196, true, false, false), 0);
  EXPECT_EQ(shell::ForwardTarget(196, false, true, false), 275);
  EXPECT_EQ(shell::ForwardTarget(140, false, false, false), 0);
}

}  // namespace

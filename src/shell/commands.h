// commands.h: the command table: every menu item, accelerator key and
// toolbar button of the main window as data, and `Dispatch`, which turns a
// command id into the call of the module that does the work.
//
// Each row names its id, where it sits in the menu bar and its text there
// (exactly as shown: '&' marks the mnemonic, "\t" starts the key hint; the
// items under the two Open commands of "&File" begin with four spaces), its
// toolbar button, its handler and whether it starts greyed or ticked. Rows
// follow the menus' order. A row without a handler is a command whose
// module is not built yet: its item stays greyed, its button disabled, and
// `Dispatch` ignores it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace shell {

// Ids of the pop-up menus (outside the command id range), for greying a
// whole pop-up with `EnableMenuItem`.
inline constexpr int kFileMenu = 901, kEditRasterMenu = 902, kEditVectorMenu = 903,
                     kViewMenu = 904, kTypeMenu = 905, kOcrMenu = 906, kRunMenu = 907,
                     kBatchMenu = 908, kHelpMenu = 909, kAutoSaveVectorMenu = 910,
                     kAutoSaveRasterMenu = 911, kPenSizeMenu = 912, kGrabSnapMenu = 913,
                     kZoomMenu = 914, kGrabPointsMenu = 915, kGrabSizeMenu = 916,
                     kCursorTypeMenu = 917;

enum class RowKind : uint8_t { Popup, Item, Separator, NoMenu };
using Handler = void (*)(int id);

struct CommandRow {
  RowKind Kind;
  int Id;            // command id, popup id, or 0 for a separator
  int Menu;          // popup holding the item (0: the menu bar)
  const char* Text;  // menu text exactly as shown; "" for rows without one
  int Button;        // toolbar button, -1 for none
  Handler Run;       // nullptr: not built, greyed
  bool StartGreyed;
  bool StartChecked;
};

// The whole table, in menu order, followed by the rows that have only a key
// or a button.
std::span<const CommandRow> CommandTable();
// The row of an id (commands and popups), nullptr when there is none.
const CommandRow* FindCommand(int id);
// True when the id has a handler (its module is built).
bool CommandAvailable(int id);

// The accelerator table (key, modifiers, command).
std::span<const platform::Accelerator> AcceleratorTable();

// Toolbar: the command a button sends (0 for none) and its hint.
int ButtonCommand(int button);
const char* ButtonHint(int button);
inline constexpr std::size_t kHintSlot = 48;  // characters a hint slot holds

// The menu bar for the platform, built from the table.
std::vector<platform::MenuEntry> MenuEntries();

// Runs the command `id`: every menu item, accelerator and toolbar button
// arrives here. Ids without a handler do nothing.
void Dispatch(int id);

// Menu and button state through the table: enabling an item or button
// whose command is not built keeps it greyed.
void EnableItem(int id, bool enabled);
void CheckItem(int id, bool checked);
void EnableButtons(int first, int last);  // released, when built
void DisableButtons(int first, int last);
void PressButton(int button);
void ReleaseButton(int button);

// Puts every item, popup and button into its start state (greyed, ticked,
// disabled as the table and the toolbar's start rules say).
void ApplyStartState();

}  // namespace shell

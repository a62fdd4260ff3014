// refine_option.h: the desktop program's "Refined Vectorisation" switch.
//
// The ticked Run menu item mirrors `refine::gRefineState.Enabled`; its
// state is kept in the program's own configuration file,
// `common::ConfigFolder()`/drawmill.conf, a text file of `key=value`
// lines of which this module reads and writes `refine` (1 on, 0 off) and
// keeps every other line as it found it. The settings, defaults and batch
// files are not touched.
#pragma once
#include <string>

namespace shell {

inline constexpr int kRefinedVectorisationItem = 300;

// The configuration file's path; "" when there is no configuration folder.
std::string ConfigFilePath();

// Start-up: sets the switch from the file (on when the file or its line is
// missing or unreadable) and ticks the menu item to match.
void LoadRefineOption();

// The menu command: flips the switch, ticks the item, saves the file.
// A failed save leaves the switch flipped for this session and says so on
// the status line.
void RefinedVectorisationCommand(int id);

}  // namespace shell

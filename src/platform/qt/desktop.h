// desktop.h: starting the desktop program's window (used by main() and the
// offscreen tests).
#pragma once
#include <string>
#include <vector>

namespace platform::qt {

// A second start: when the program already runs for this user, asks that
// window to come to the front and to open `files` (absolute paths, as if
// dropped on it), and returns true (this start then ends).
bool BringRunningInstanceToFront(const std::vector<std::string>& files = {});
// The first start listens for later ones.
void ListenForLaterStarts();
// Creates the main window (hidden), the input filter and the toolbar
// bitmap; `helpFolder` holds the help pages.
void CreateMainWindow(const std::string& helpFolder);
void ShowMainWindowMaximized();

}  // namespace platform::qt

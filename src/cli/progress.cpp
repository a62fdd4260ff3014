// progress.cpp: see progress.h.
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/headless/script.h"

namespace cli {
namespace {

// Shows engine status and progress on stderr through two hooks that share one state, `gDisplay`.
// Starting resets that state and, unless quiet, installs the hooks; a new status text or bar step
// updates it and, on a terminal, rewrites the same line. Ending closes an open line and removes
// the hooks.
struct Display {
  bool terminal = false;
  bool lineOpen = false;
  int cells = 0;
  std::string status;
};
Display gDisplay;

std::string Trimmed(const std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void Redraw() {
  if (!gDisplay.terminal) return;
  std::string bar(std::size_t(gDisplay.cells), '#');
  bar.resize(10, ' ');
  // The `\r` goes back to the line start, and padding to 56 columns blanks what a longer earlier
  // status left.
  std::fprintf(stderr, "\r[%s] %-56s", bar.c_str(), gDisplay.status.c_str());
  std::fflush(stderr);
  gDisplay.lineOpen = true;
}

void OnStatus(const std::string& text) {
  std::string t = Trimmed(text);
  if (t.empty() || t == gDisplay.status) return;
  gDisplay.status = t;
  if (gDisplay.terminal) Redraw();
  else std::fprintf(stderr, "%s\n", t.c_str());
}

// Redraws only when the bar changes: stages tick many times once it is
// full, and each redraw is a write to the terminal.
void OnProgress(int step) {
  const int before = gDisplay.cells;
  if (step == 0) gDisplay.cells = 0;
  else if (step == 1 && gDisplay.cells < 10) ++gDisplay.cells;
  else if (step == 2) gDisplay.cells = 10;
  // An unopened line is drawn even when step 0 leaves the bar at 0 cells.
  if (gDisplay.cells != before || !gDisplay.lineOpen) Redraw();
}

}  // namespace

void StartProgressDisplay(bool quiet) {
  gDisplay = Display{};
  if (quiet) return;
  gDisplay.terminal = ::isatty(STDERR_FILENO) != 0;
  platform::script::SetStatusHook(OnStatus);
  platform::script::SetProgressHook(OnProgress);
}

void EndProgressDisplay() {
  if (gDisplay.lineOpen) std::fprintf(stderr, "\n");
  gDisplay.lineOpen = false;
  platform::script::SetStatusHook(nullptr);
  platform::script::SetProgressHook(nullptr);
}

}  // namespace cli

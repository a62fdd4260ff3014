// platform.h: the seam between the engine and the windowing system.
//
// Free functions that stand in for message boxes, questions, status fields,
// the busy cursor, the Escape key, file dialogs, dialogs, help, clocks and
// the private temporary folder. Declared once here, implemented twice:
// `headless/` (tests and the command line) and `qt/` (the desktop program),
// chosen at link time. Core code never includes anything else of the
// platform, and no caller tests which implementation it runs on.
//
// Dialogs take the state record of their dialog, whose rules (what OK,
// Cancel, Load or a changed field do) are core functions; a platform only
// binds widgets to those records. Each returns true for OK, false for
// Cancel.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace raster { struct TileDialogState; }
namespace settings { struct SettingsDialogState; }

namespace platform {

enum class Icon { Warning, Question, Exclamation, Information };

// Messages and questions. Every message box has an OK button; questions are
// Yes/No and return true for Yes.
void MessageBox(const std::string& text, const std::string& title,
                Icon icon = Icon::Warning);
bool AskYesNo(const std::string& text, const std::string& title,
              Icon icon = Icon::Question);

// Status fields. `StatusLine` shows at most 56 characters; `ProgressBar`
// takes step 0 (empty), 1 (one more of ten cells), 2 (all cells).
inline constexpr std::size_t kStatusLineChars = 56;
void StatusLine(const std::string& text);
void StatusPrompt(const std::string& text);
void ProgressBar(int step);
void ViewExtentField(const std::string& text);
void AttachField(const std::string& text);
void WindowTitle(const std::string& text);

// Busy state. `WaitCursor` is idempotent. `EscapePressed` is latched: a
// press seen at any time since the previous poll counts once.
void WaitCursor(bool on);
bool EscapePressed();
void EnterModal();  // a modal dialog or message box opens
void LeaveModal();
int ModalDepth();   // auto save waits while this is above 0

// Menu items and toolbar buttons: the state is kept here once for both
// platforms (menu_state.cpp); the desktop program mirrors each change.
void EnableMenuItem(int id, bool enabled);
void CheckMenuItem(int id, bool checked);
bool MenuItemEnabled(int id);  // items never touched are enabled
bool MenuItemChecked(int id);
enum class ButtonState { Released, Pressed, Disabled };
void DrawToolbarButton(int button, ButtonState state);
ButtonState ToolbarButton(int button);
void ResetMenuState();

// File dialogs. `filters` pairs a shown name with its pattern; on entry
// `filterIndex` (1-based) selects the initial filter and `path` the initial
// file; on OK they hold the user's choice.
struct FileDialog {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;
  std::string defaultExtension;  // without the dot
  int filterIndex = 1;
  std::string path;
};
bool OpenFileDialog(FileDialog& dialog);
bool SaveFileDialog(FileDialog& dialog);

// Dialog resources.
bool TileDialog(raster::TileDialogState& state);       // "TILE"
void FileErrorDialog();                                 // "FILEERROR"
bool SettingsDialog(settings::SettingsDialogState& state);  // "SETTINGS"

// Help file "Drawmill.hlp": topic 0 opens its contents.
void ShowHelp(int topic);

// Monotonic milliseconds since an arbitrary start.
int64_t ClockMs();

// A folder private to this process (created on first use, 0700, removed
// with its contents at exit) for the scratch work files.
const std::string& PrivateTempDir();

// Repaint of the main window after a message; nothing headless.
void RepaintWindow();

}  // namespace platform

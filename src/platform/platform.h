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
namespace raster { struct ThresholdDialogState; }
namespace settings { struct SettingsDialogState; }

namespace platform {

enum class Icon { Warning, Question, Exclamation, Information };

// Messages and questions. Every message box has an OK button; questions are
// Yes/No and return true for Yes.
void MessageBox(const std::string& text, const std::string& title,
                Icon icon = Icon::Warning);
bool AskYesNo(const std::string& text, const std::string& title,
              Icon icon = Icon::Question);
// The question before unsaved work would be lost: "Save", "Discard" or
// "Cancel" (Cancel also when the question is closed without an answer).
enum class Choice { Save, Discard, Cancel };
Choice AskSaveDiscardCancel(const std::string& text, const std::string& title);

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
  bool mayCreate = false;  // an open dialog that also takes a new file's name
};
bool OpenFileDialog(FileDialog& dialog);
bool SaveFileDialog(FileDialog& dialog);

// Dialog resources.
bool TileDialog(raster::TileDialogState& state);       // "TILE"
bool ThresholdDialog(raster::ThresholdDialogState& state);  // "THRESHOLD"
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

// ---------------------------------------------------------------------------
// The desktop seam: main window events, menus and accelerators, scroll bars,
// cursor, timers, the drawing surface and the shell's dialogs. The headless
// platform records the drawing calls (script.h) and ignores the rest.
namespace vectorise { struct RunStatistics; }

namespace platform {

// Keys of the accelerator table: letters and digits are their upper-case
// ASCII codes; the others are these codes. `kKeyChar` in the modifiers
// matches the typed character (`Key` is then its code, e.g. '?') whatever
// keys produced it.
inline constexpr int kKeyEscape = 0x100, kKeyF1 = 0x101;  // F1..F12 = kKeyF1 + 0..11
inline constexpr int kKeyHome = 0x110, kKeyEnd = 0x111, kKeyDelete = 0x112, kKeyInsert = 0x113,
                     kKeyUp = 0x114, kKeyDown = 0x115, kKeyLeft = 0x116, kKeyRight = 0x117,
                     kKeyPageUp = 0x118, kKeyPageDown = 0x119, kKeyNumPlus = 0x120,
                     kKeyNumMinus = 0x121, kKeyNumStar = 0x122, kKeyNumSlash = 0x123;
inline constexpr int kModCtrl = 1, kModShift = 2, kKeyChar = 4;
struct Accelerator {
  int Key = 0;
  int Modifiers = 0;  // kModCtrl | kModShift, or kKeyChar
  int Id = 0;         // command sent to `WindowEvents::Command`
};

// The menu bar as the shell's command table gives it, in order. A popup
// holds the entries whose `Parent` is its id (0 = the bar itself). An
// unavailable item stays greyed whatever `EnableMenuItem` says: its
// command is not built.
enum class MenuKind { Popup, Item, Separator };
struct MenuEntry {
  MenuKind Kind = MenuKind::Item;
  int Id = 0;
  int Parent = 0;
  std::string Text;  // exactly as shown: mnemonic '&', key hint after '\t'
  bool Available = true;
};
void BuildMenuBar(const std::vector<MenuEntry>& entries);
void SetAccelerators(const std::vector<Accelerator>& accelerators);

// Toolbar strip: button i is `ButtonWidth` x `ButtonHeight` at
// (`ButtonX`[i], `ButtonY`) in client points; its glyph is the 16 x 15
// piece of the "BUTTONS" bitmap at (`GlyphX0` + `GlyphStep` * i, `GlyphY`).
struct ToolbarLayout {
  std::vector<int32_t> ButtonX;
  int32_t ButtonY = 0, ButtonWidth = 0, ButtonHeight = 0;
  int32_t GlyphX0 = 0, GlyphStep = 0, GlyphY = 0;
  int32_t Height = 0;           // of the strip
  int32_t StatusBarHeight = 0;  // of the status bar along the bottom
  // Per button, when given: its tooltip and the command it sends (for the
  // overflow menu of buttons a narrow window cannot show).
  std::vector<std::string> Tooltips;
  std::vector<int> Commands;
};
void SetToolbarLayout(const ToolbarLayout& layout);

// What the main window reports to the shell. Coordinates are client
// points from the window's top-left corner (toolbar, view and status bar
// included). `CloseRequested` returns true when the window may close.
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb };
struct WindowEvents {
  void (*Command)(int id) = nullptr;
  void (*MouseMove)(int32_t x, int32_t y, bool leftDown) = nullptr;
  void (*LeftDown)(int32_t x, int32_t y) = nullptr;
  void (*LeftUp)(int32_t x, int32_t y) = nullptr;
  void (*LeftDoubleClick)(int32_t x, int32_t y) = nullptr;
  void (*RightDoubleClick)(int32_t x, int32_t y) = nullptr;
  // New client size and the platform's scroll bar thicknesses.
  void (*Resized)(int32_t width, int32_t height, int32_t vScrollWidth,
                  int32_t hScrollHeight) = nullptr;
  void (*Scrolled)(bool vertical, ScrollAction action, int32_t position) = nullptr;
  bool (*CloseRequested)() = nullptr;
  void (*Timer)(int id) = nullptr;
  void (*Activated)(bool active) = nullptr;
  // Navigation beyond the command table (navigation.h): wheel notches at a
  // point (positive: away from the user), a middle-button drag (phase 0
  // press, 1 move, 2 release), files dropped onto the window, and every
  // mouse position for the coordinate field (`inside` false when the mouse
  // left the window).
  void (*Wheel)(int32_t x, int32_t y, int steps) = nullptr;
  void (*PanDrag)(int phase, int32_t x, int32_t y) = nullptr;
  void (*FilesDropped)(const std::vector<std::string>& paths) = nullptr;
  void (*Hover)(int32_t x, int32_t y, bool inside) = nullptr;
};
void SetWindowEvents(const WindowEvents& events);

// Scroll bars: range 0..`maximum`, thumb at `position`.
void SetScrollBar(bool vertical, int32_t maximum, int32_t position);
// The thumb's size: `visible` of `total` rows (columns) are in view from
// `first`. A platform that draws proportional thumbs shows it so, and
// reports a dragged thumb as the position `SetScrollBar` gave moved by as
// many rows as the thumb's start moved.
void SetScrollPage(bool vertical, int32_t first, int32_t visible, int32_t total);
// The status bar's field of the mouse position (pixels and drawing units).
void CoordinateField(const std::string& text);
// The folder file dialogs open in when they are given no path with a
// folder of its own; a dialog left with OK moves it to the chosen file's
// folder. "" until set (the current folder).
void SetFileDialogFolder(const std::string& folder);
std::string FileDialogFolder();
// The File menu's list of recently used files, newest first; choosing one
// reports it through `WindowEvents::FilesDropped`.
void SetRecentFiles(const std::vector<std::string>& paths);

// Cursor over the client area. `CursorPosition` is false when the mouse
// is outside the window.
enum class CursorShape { Arrow, Invisible };
void SetCursorShape(CursorShape shape);
bool CursorPosition(int32_t& x, int32_t& y);
void MoveCursorTo(int32_t x, int32_t y);

// `StatusHint` shows a toolbar hint in the message field; any later
// `StatusLine` or `StatusPrompt` ends the hint state.
void StatusHint(const std::string& text);
bool HintShowing();

// Repeating timers, reported through `WindowEvents::Timer`.
void StartTimer(int id, int milliseconds);
void StopTimer(int id);

// Ends the message loop after the window was closed by the shell.
void CloseMainWindow();

// Drawing surface: an off-screen canvas of the client area's size that the
// window copies to the screen. Coordinates are client points; rectangles
// are inclusive unless said otherwise. Pens are solid and one point wide.
// In XOR mode every drawing call combines its colour with the canvas by
// exclusive or, so drawing the same figure twice in white restores it.
struct Rgb {
  uint8_t R = 0, G = 0, B = 0;
};
inline constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};
struct ScreenPoint {
  int32_t X = 0, Y = 0;
};
void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ResetClip();
void SetPen(Rgb colour);
void SetXorMode(bool on);
void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, Rgb colour);
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // both ends drawn
void DrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom);  // outline
void DrawEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Part of the ellipse in the box, from `startDegrees` turning by
// `spanDegrees` (counter-clockwise on the screen for a positive span).
void DrawArc(int32_t left, int32_t top, int32_t right, int32_t bottom, double startDegrees,
             double spanDegrees);
void DrawPolyline(const ScreenPoint* points, std::size_t count);
// Dotted rectangle, always drawn by inverting (a second call removes it).
void DrawFocusRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Text in the "Arial" face (or a metric-compatible sans), `height` points,
// turned by `escapement` tenths of a degree counter-clockwise, with its
// bottom-left corner at (x, y).
void DrawText(int32_t x, int32_t y, const std::string& text, int32_t height,
              int32_t escapement, Rgb colour);
void TextExtent(const std::string& text, int32_t height, int32_t& width, int32_t& textHeight);

// Scaled copy of a 1-bit image (0 bits black, rows `Stride` bytes, most
// significant bit leftmost) onto the canvas. Image column x goes to the
// screen columns from `MapToScreen`(x) up to, not including,
// `MapToScreen`(x + 1) (at least one column), rows likewise; where several
// image pixels fall on one screen pixel it is black when any of them is
// black. Copy replaces the canvas, And keeps what is black on the canvas,
// Or keeps what is white on it.
enum class BlitOp { Copy, And, Or };
struct MonoBlit {
  const uint8_t* Bits = nullptr;
  int32_t Stride = 0;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // image pixels copied, inclusive
  double Scale = 1;                                  // screen points per image pixel
  int32_t OriginX = 0, OriginY = 0;                  // image point at the screen origin
  int32_t ScreenX = 0, ScreenY = 0;                  // screen origin
  BlitOp Op = BlitOp::Copy;
};
void BlitMono(const MonoBlit& blit);
// The transform every caller shares, so that strips and vectors meet.
inline int32_t MapToScreen(double scale, int32_t origin, int32_t screenOrigin, double v) {
  double d = scale * (v - origin);
  return screenOrigin + int32_t(d >= 0 ? d + 0.5 : d - 0.5);
}
// Makes what was drawn since the last call visible.
void PresentCanvas();

// Dialogs of the shell. STATS shows the statistics until "Close";
// VECTRESULTS edits `resultsOff` live and opens help topic 135; ABOUT
// shows the name and version.
void StatsDialog(const vectorise::RunStatistics& statistics);
void ResultsMessageDialog(int32_t& resultsOff);
void AboutDialog(const std::string& name, const std::string& version);

}  // namespace platform

// More dialog resources of the desktop seam.
namespace ocr { struct OcrSettingsDialogState; }
namespace settings { struct BatchSetupState; }

namespace platform {

// The dialogs made of labelled edit fields with "OK", "Cancel" and "Help":
// SPECKLE, HOLE, ROTATE, SCALERASTER, RASTERTHIN, RASTEROUTLINE. `Changed`
// runs with the field's index and text on every change; "Help" opens
// `HelpTopic` and keeps the dialog open. On return `Texts` hold what the
// fields showed. True for OK.
struct FieldsDialogState {
  std::string Resource;  // the resource name, e.g. "ROTATE"
  std::string Caption;
  std::string Group;     // title of a group box around the fields, "" for none
  std::vector<std::string> Labels;
  std::vector<std::string> Texts;
  int HelpTopic = 0;
  void (*Changed)(FieldsDialogState& state, int field, const std::string& text) = nullptr;
};
bool FieldsDialog(FieldsDialogState& state);

// A save dialog that asks before overwriting an existing file (the raster
// save dialog; `SaveFileDialog` never asks).
bool SaveFileDialogConfirm(FileDialog& dialog);

// "OCRSETTINGS": controls bound to the state's rules (ocr_settings.h).
bool OcrSettingsDialog(ocr::OcrSettingsDialogState& state);
// "BATCHSETUP": "Add Task", "Save", "Cancel", "Help" bound to batch.h.
void BatchSetupDialog(settings::BatchSetupState& state);

}  // namespace platform

namespace vectors { struct ScaleDialogState; }

namespace platform {

// "SCALEVECTOR": the edits and unit buttons bound to vector_scale.h's
// rules. OK calls `ScaleDialogOk` and closes only when it accepts; the
// result is true then.
bool VectorScaleDialog(vectors::ScaleDialogState& state);

}  // namespace platform

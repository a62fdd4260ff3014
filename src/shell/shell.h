// shell.h: the application shell: the program-wide flags of the main
// window, start-up and exit, edit modes and tools, the View commands, and
// the handling of the window's events (mouse, toolbar, scroll bars, size).
//
// Owns `gShellFlags`. At most one tool is active; `WindowMode` is true
// exactly when none is. `RasterOpen` and `VectorsOpen` are the image's and
// the work file's own flags (raster_image.h, vectors_file.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace shell {

inline constexpr int kOk = 0;
inline constexpr int kModeRefused = 1;  // an edit mode that cannot be entered

struct ShellFlags {
  bool RasterEditMode = false;
  bool VectorEditMode = false;
  bool DrawMode = false;
  bool EraseMode = false;
  bool WindowMode = true;      // no tool: drags select zoom windows
  bool NumLockWasOn = false;   // never set here: Num Lock is left alone
  int ActiveTool = 0;          // command id of the active tool (258..275), 0 for none
  bool CharSizeWaiting = false;  // "OCR &Char Size" waits for its click
  // Which view was chosen when an edit mode was last entered.
  bool ViewedBoth = false, ViewedRaster = false;
  // Mouse: a drag in the view (tool anchor or window), a held button.
  bool DragActive = false;
  int32_t AnchorX = 0, AnchorY = 0;  // image pixel of the press
  int32_t AnchorScreenX = 0, AnchorScreenY = 0;
  int SavedTool = 0;  // the tool to restore after the reference line of 298
  int HeldButton = -1;
  int HintButton = -1;  // button whose hint is on the status line
  int32_t MouseX = 0, MouseY = 0;
  bool MouseInside = false;
};
extern ShellFlags gShellFlags;

// What the tools do with the mouse; the raster and the vector tools'
// modules fill their hooks (neither is built yet: until `Release` is set,
// their commands stay greyed). `Press` gets the anchor pixel, `Drag` and
// `Release` the anchor and the current pixel. The shell draws the rubber
// band of each tool's shape meanwhile.
struct ToolHooks {
  void (*Press)(int tool, int32_t x, int32_t y) = nullptr;
  void (*Drag)(int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) = nullptr;
  void (*Release)(int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) = nullptr;
};
extern ToolHooks gRasterToolHooks, gVectorToolHooks;

// Program name and version for the About box.
inline constexpr const char* kProgramName = "Drawmill";

// Start-up after the window exists: pens, work files, defaults, networks,
// menus, accelerators, toolbar. `dataFolder` holds the shipped presets and
// help; `version` is shown by About.
void StartUp(const std::string& dataFolder, const std::string& version);
// The version given to `StartUp`.
const std::string& Version();
// The window events for the platform.
platform::WindowEvents MakeWindowEvents();
// Exit (command 10 and the window's close request): the questions, then
// the clean-up. True when the program ends.
bool ExitProgram();

// Edit modes (kOk or kModeRefused).
int EnterRasterEditMode();
int EnterVectorEditMode();
// Commands 171, 172, 175.
void RasterEditModeCommand(int id);
void VectorEditModeCommand(int id);
void WindowModeCommand(int id);
// Ends every tool: flags, ticks and buttons.
void EndAllTools();
// A tool command (258..275): toggles the tool as the raster and vector
// tools do. Not in the menus until the tools are built.
void ToolCommand(int id);
// The draw and erase modes (276..279).
void DrawEraseModeCommand(int id);

// View commands 105, 118, 119 (apply a pending window, tick, buttons,
// redraw).
void ViewCommand(int id);

// Window events.
void MouseMove(int32_t x, int32_t y, bool leftDown);
void LeftDown(int32_t x, int32_t y);
void LeftUp(int32_t x, int32_t y);
void LeftDoubleClick(int32_t x, int32_t y);
void RightDoubleClick(int32_t x, int32_t y);
void Resized(int32_t width, int32_t height, int32_t vScrollWidth, int32_t hScrollHeight);
void Scrolled(bool vertical, platform::ScrollAction action, int32_t position);

// Fills `gRasterToolHooks` with the raster tools (raster_tool_events.cpp).
void InstallRasterToolHooks();
// The vector tools' hooks and their end with every other tool
// (vector_tool_events.cpp).
void InstallVectorTools();
void EndGrabTools();

// Hooks for the conversion run (title, menus, VECTRESULTS).
void InstallRunHooks();

// Start-up state of the whole shell (flags, names, view, display).
void ResetShell();

}  // namespace shell

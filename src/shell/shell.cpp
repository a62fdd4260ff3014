// shell.cpp: start-up and exit, edit modes and tools, the View commands.
#include "shell/refine_option.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "display/drawing.h"
#include "display/toolbar.h"
#include "display/view.h"
#include "ocr/networks.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "settings/defaults_file.h"
#include "settings/settings.h"
#include "shell/auto_save.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/file_names.h"
#include "shell/navigation.h"
#include "shell/unsaved_work.h"
#include "shell/user_files.h"
#include "vectorise/run.h"
#include "vectors/vectors_file.h"

namespace shell {

ShellFlags gShellFlags;
// The raster hooks are filled by InstallRasterToolHooks, which StartUp and ResetShell both call.
ToolHooks gRasterToolHooks, gVectorToolHooks;

namespace {

std::string gVersion;

constexpr int kRasterTools[] = {258, 259, 260, 261, 262, 263, 264, 265};
constexpr int kVectorTools[] = {267, 268, 269, 270, 271, 272, 273, 274, 275};
// Item 275 is also in kVectorTools, so it is the one vector tool that EnterVectorEditMode enables
// again by itself after GreyVectorTools.
constexpr int kVectorModifyItems[] = {275, 197, 216, 210, 213, 209, 208, 240, 235, 236};

bool RasterOpen() { return raster::gRasterImage.RasterOpen; }
bool VectorsOpen() { return vectors::gVectorsWorkFile.VectorsOpen; }

// The toolbar button of a tool command, -1 for none.
int ToolButton(int tool) {
  // Both tool families share the buttons from 12 up: 258 and 267 both give 12, while 265 gives 19
  // and 275 gives 20. What a button stands for therefore depends on the edit mode.
  if (tool >= 258 && tool <= 265) return 12 + (tool - 258);
  if (tool >= 267 && tool <= 275) return 12 + (tool - 267);
  return -1;
}

void GreyVectorTools() {
  for (int id : kVectorTools) EnableItem(id, false);
  for (int id : kVectorModifyItems) EnableItem(id, false);
}

// Notes what is on display before a mode change and unticks all three view items, so that the
// caller can tick just one. ViewedRaster means raster alone; both flags false means the view was
// neither both nor raster alone.
void RememberView() {
  const auto& d = display::gDisplay;
  gShellFlags.ViewedBoth = d.ShowBoth;
  gShellFlags.ViewedRaster = d.ShowRaster && !d.ShowBoth;
  for (int id : {105, 118, 119}) CheckItem(id, false);
}

// Values of the view and editing choices kept in the defaults file.
void ApplyDefaults() {
  const auto& v = settings::gDefaults.Values;
  auto& d = display::gDisplay;
  d.GuideLineCursor = v.GuideLineCursor == 1;
  d.LineColours = v.LineColours == 1;
  d.GrabPointsShown = v.GrabPointsShown == 1;
  d.PolylineGrabPoints = v.PolylineGrabPoints == 1;
  // Clamped so that exactly one of the five size items below gets its tick, whatever number the
  // file holds. The pen size is treated the same way.
  d.GrabPointSize = std::clamp(v.GrabPointSize, 1, 5);
  d.TextExtents = v.TextExtents == 1;
  raster::gRasterPen.PenSize = std::clamp(v.PenSize, 1, 5);
  // Taken over unclamped: a value that is not in kSnaps leaves all five snap items unticked.
  d.GrabSnap = v.GrabSnap;
  CheckItem(249, !d.GuideLineCursor);
  CheckItem(250, d.GuideLineCursor);
  CheckItem(178, d.LineColours);
  CheckItem(198, d.GrabPointsShown);
  CheckItem(237, d.PolylineGrabPoints);
  for (int i = 1; i <= 5; ++i) CheckItem(240 + i, d.GrabPointSize == i);
  CheckItem(246, d.TextExtents);
  for (int i = 1; i <= 5; ++i) CheckItem(164 + i, raster::gRasterPen.PenSize == i);
  constexpr int kSnaps[] = {0, 1, 2, 4, 8};
  // The item follows the position in kSnaps, not the snap value: a snap of 4 is at position 3 and
  // ticks item 205.
  for (int i = 0; i < 5; ++i) CheckItem(202 + i, d.GrabSnap == kSnaps[i]);
  CheckItem(199, v.AttachGrabPoints == 1);
  platform::AttachField(v.AttachGrabPoints == 1 ? "ATON" : "ATOFF");
  gAutoSave.VectorSaveInterval = v.VectorSaveInterval;
  gAutoSave.RasterSaveInterval = v.RasterSaveInterval;
  // The items stand for intervals of 0, 10, 20 and 30, so 20 ticks 292 for vectors and 296 for the
  // raster. Another value is kept but ticks none.
  for (int i = 0; i < 4; ++i) {
    CheckItem(290 + i, v.VectorSaveInterval == 10 * i);
    CheckItem(294 + i, v.RasterSaveInterval == 10 * i);
  }
  display::MakePens();
}

// The reverse of ApplyDefaults. A setting added to one must be added to the other, or it will not
// survive from one run to the next.
void CollectDefaults() {
  auto& v = settings::gDefaults.Values;
  const auto& d = display::gDisplay;
  v.GuideLineCursor = d.GuideLineCursor ? 1 : 0;
  v.LineColours = d.LineColours ? 1 : 0;
  v.GrabPointsShown = d.GrabPointsShown ? 1 : 0;
  v.PolylineGrabPoints = d.PolylineGrabPoints ? 1 : 0;
  v.GrabPointSize = d.GrabPointSize;
  v.TextExtents = d.TextExtents ? 1 : 0;
  v.PenSize = raster::gRasterPen.PenSize;
  v.GrabSnap = d.GrabSnap;
  // Read back from the tick on item 199, which ApplyDefaults sets; the tick itself holds the state
  // here.
  v.AttachGrabPoints = platform::MenuItemChecked(199) ? 1 : 0;
  v.VectorSaveInterval = gAutoSave.VectorSaveInterval;
  v.RasterSaveInterval = gAutoSave.RasterSaveInterval;
}

// The toolbar with each button's hint as its tooltip, and its command.
platform::ToolbarLayout ToolbarWithTooltips() {
  platform::ToolbarLayout t = display::MakeToolbarLayout();
  // One tooltip and one command are added per button, in button order, so that the lists can be
  // matched by index.
  for (std::size_t i = 0; i < t.ButtonX.size(); ++i) {
    t.Tooltips.emplace_back(ButtonHint(int(i)));
    t.Commands.push_back(ButtonCommand(int(i)));
  }
  return t;
}

void RunCreatedDrawing() { CreateUntitledDrawing(); }
// After a run: raster, vectors and both are shown, and the run ends in
// vector edit mode (command 172), which re-selects View Both and redraws.
void RunFinished() {
  auto& d = display::gDisplay;
  // Set before the mode command, because RememberView reads ShowBoth on the way and the command
  // then picks View Both from what it remembered.
  d.ShowRaster = d.ShowVectors = d.ShowBoth = true;
  VectorEditModeCommand(172);
}
void RunResults() { platform::ResultsMessageDialog(vectorise::gRunState.ResultsMessageOff); }

}  // namespace

// Switches flags, menu items and buttons but neither redraws nor changes which layers are shown;
// RasterEditModeCommand does that through ViewCommand. A refusal comes before anything is changed.
int EnterRasterEditMode() {
  if (!RasterOpen()) return kModeRefused;
  RememberView();
  gShellFlags.RasterEditMode = true;
  gShellFlags.VectorEditMode = false;
  EnableItem(kEditRasterMenu, true);
  EnableItem(kEditVectorMenu, true);
  EnableItem(105, true);
  if (gShellFlags.ViewedBoth) {
    EnableItem(119, true);
    CheckItem(119, true);
    PressButton(4);
  } else {
    CheckItem(105, true);
    PressButton(2);
  }
  PressButton(7);
  ReleaseButton(8);
  EnableButtons(2, 2);
  if (VectorsOpen()) EnableButtons(4, 4);
  return kOk;
}

// With a raster open but no drawing, this first makes an empty untitled drawing, so it can change
// the open work as well as the mode. It is refused when nothing is open or the vector store cannot
// be reset.
int EnterVectorEditMode() {
  bool created = false;
  if (RasterOpen() && !VectorsOpen()) {
    if (vectors::Reset() != vectors::kOk) return kModeRefused;
    vectors::gVectorsWorkFile.VectorsOpen = true;
    gFileNames.VectorPath.clear();
    CreateUntitledDrawing();
    created = true;
  }
  if (!RasterOpen() && !VectorsOpen()) return kModeRefused;
  RememberView();
  // Must follow RememberView, which would overwrite it with the view from before the drawing
  // existed.
  if (created) gShellFlags.ViewedBoth = true;
  gShellFlags.VectorEditMode = true;
  gShellFlags.RasterEditMode = false;
  EnableItem(kEditVectorMenu, true);
  for (int id : {153, 154, 155, 151, 118}) EnableItem(id, true);
  if (gShellFlags.ViewedBoth) {
    EnableItem(119, true);
    CheckItem(119, true);
    PressButton(4);
  } else {
    CheckItem(118, true);
    PressButton(3);
  }
  ReleaseButton(7);
  PressButton(8);
  EnableButtons(3, 3);
  EnableButtons(7, 8);
  EnableButtons(20, 27);
  for (int id : kVectorModifyItems) EnableItem(id, true);
  return kOk;
}

// Clears the tools of both families, since they share buttons 12 to 20. The edit mode and the draw
// and erase flags stay as they are.
void EndAllTools() {
  for (int id : kRasterTools) CheckItem(id, false);
  for (int id : kVectorTools) CheckItem(id, false);
  for (int b = 12; b <= 20; ++b) ReleaseButton(b);
  EndGrabTools();
  gShellFlags.ActiveTool = 0;
}

void RasterEditModeCommand(int) {
  if (!RasterOpen()) {
    ReleaseButton(7);
    return;
  }
  gShellFlags.WindowMode = true;
  EndAllTools();
  // Everything from 11 up is disabled first, and the steps below enable again only what the new
  // mode offers.
  DisableButtons(11, 27);
  GreyVectorTools();
  CheckItem(276, false);
  CheckItem(277, false);
  EnterRasterEditMode();
  gShellFlags.DrawMode = gShellFlags.EraseMode = false;
  EnableButtons(7, 10);
  PressButton(7);
  if (gShellFlags.ViewedBoth) ViewCommand(119);
  else if (gShellFlags.ViewedRaster) ViewCommand(105);
  if (VectorsOpen()) {
    EnableButtons(4, 4);
    EnableItem(119, true);
  }
}

void VectorEditModeCommand(int) {
  gShellFlags.WindowMode = true;
  EndAllTools();
  DisableButtons(11, 27);
  GreyVectorTools();
  CheckItem(278, false);
  CheckItem(279, false);
  // Has to be read before EnterVectorEditMode, which may create a drawing; afterwards VectorsOpen
  // would be true either way. A newly created drawing is shown together with the raster.
  const bool hadDrawing = VectorsOpen();
  // On refusal the tools are already ended and their buttons disabled; only button 8 is still to
  // be released.
  if (EnterVectorEditMode() != kOk) {
    ReleaseButton(8);
    return;
  }
  gShellFlags.DrawMode = gShellFlags.EraseMode = false;
  EnableButtons(7, 10);
  PressButton(8);
  if (gShellFlags.ViewedBoth || !hadDrawing) ViewCommand(119);
  else ViewCommand(118);
  if (RasterOpen()) {
    EnableButtons(4, 4);
    EnableItem(119, true);
  }
}

void WindowModeCommand(int) {
  gShellFlags.WindowMode = true;
  EndAllTools();
  ReleaseButton(1);
  display::EraseProgramCursor();
  platform::SetCursorShape(platform::CursorShape::Arrow);
}

void ToolCommand(int id) {
  const bool rasterTool = id >= 258 && id <= 265;
  if ((rasterTool ? EnterRasterEditMode() : EnterVectorEditMode()) != kOk) return;
  // Read before EndAllTools clears ActiveTool. Choosing the active tool again thus switches it
  // off: 260 twice leaves no tool and returns to window mode.
  const bool wasOn = gShellFlags.ActiveTool == id;
  EndAllTools();
  if (!wasOn) {
    gShellFlags.ActiveTool = id;
    CheckItem(id, true);
    int b = ToolButton(id);
    if (b >= 0) platform::DrawToolbarButton(b, platform::ButtonState::Pressed);
  }
  gShellFlags.WindowMode = gShellFlags.ActiveTool == 0;
}

void DrawEraseModeCommand(int id) {
  // The four ids are 276 raster draw, 277 raster erase, 278 vector draw and 279 vector erase.
  // Anything else would be taken as vector erase.
  const bool raster = id == 276 || id == 277;
  const bool draw = id == 276 || id == 278;
  gShellFlags.WindowMode = true;
  EndAllTools();
  if ((raster ? EnterRasterEditMode() : EnterVectorEditMode()) != kOk) return;
  // The raster family has eight tools, on buttons 12 to 19, and the vector family nine, which also
  // need button 20.
  EnableButtons(7, raster ? 19 : 20);
  gShellFlags.DrawMode = draw;
  gShellFlags.EraseMode = !draw;
  CheckItem(raster ? 276 : 278, draw);
  CheckItem(raster ? 277 : 279, !draw);
  platform::DrawToolbarButton(9, draw ? platform::ButtonState::Pressed
                                      : platform::ButtonState::Released);
  platform::DrawToolbarButton(10, draw ? platform::ButtonState::Released
                                       : platform::ButtonState::Pressed);
}

void ViewCommand(int id) {
  auto& d = display::gDisplay;
  display::ApplyPendingWindow();
  for (int item : {105, 118, 119}) CheckItem(item, item == id);
  // Disabled buttons are skipped, so that releasing the others does not alter their state.
  for (int b = 2; b <= 4; ++b)
    if (platform::ToolbarButton(b) != platform::ButtonState::Disabled) ReleaseButton(b);
  PressButton(id == 105 ? 2 : id == 118 ? 3 : 4);
  // The layer flags are set before RedrawView, so the redraw works with the new choice.
  d.ShowRaster = id == 105 || id == 119;
  d.ShowVectors = id == 118 || id == 119;
  d.ShowBoth = id == 119;
  display::RedrawView();
  display::UpdateScrollBars();
}

void InstallRunHooks() {
  vectorise::gRunHooks.VectorDrawingCreated = RunCreatedDrawing;
  vectorise::gRunHooks.RunFinished = RunFinished;
  vectorise::gRunHooks.ShowResultsMessage = RunResults;
}

void StartUp(const std::string& dataFolder, const std::string& version) {
  gVersion = version;
  settings::gDataFolder = dataFolder;
  platform::SetCursorShape(platform::CursorShape::Arrow);
  display::ResetDisplay();
  InstallVectorTools();  // before the menus: their items count as built
  platform::BuildMenuBar(MenuEntries());
  // Begin and end come from two separate calls, so AcceleratorTable must give access to one and
  // the same container each time.
  std::vector<platform::Accelerator> keys(AcceleratorTable().begin(), AcceleratorTable().end());
  for (const auto& k : StandardShortcuts()) keys.push_back(k);
  platform::SetAccelerators(keys);
  platform::SetToolbarLayout(ToolbarWithTooltips());
  ApplyStartState();
  LoadRefineOption();
  platform::AttachField("ATON");
  platform::WindowTitle("Drawmill");
  display::ShowViewExtent();
  InstallRunHooks();
  InstallRasterToolHooks();
  // Both hooks are set before the start-up defaults are loaded, so that loaded values can reach
  // the display, the pen and the menu ticks.
  settings::gDefaultsHooks.Apply = ApplyDefaults;
  settings::gDefaultsHooks.Collect = CollectDefaults;
  settings::LoadStartUpDefaults(PrepareDefaultsFile());
  LoadSession();
  (void)ocr::LoadNetworks();
}

const std::string& Version() { return gVersion; }

// Returns false when the user cancels, before anything is written or closed, so the program can
// simply carry on. The defaults and session are saved while the drawing and image are still open.
bool ExitProgram() {
  // Save, Discard or Cancel for what is unsaved; nothing asked otherwise.
  if (!ResolveUnsavedWork("exiting Drawmill")) return false;
  (void)settings::WriteDefaults();
  SaveSession();
  // The OCR temp file goes; when it cannot be deleted it is emptied.
  const std::string& temp = ocr::OcrTempPath();
  std::error_code ec;
  // remove also returns false for a file that was not there, so exists tells that case from a
  // failed delete. The error-code forms do not throw on file errors, and exit goes on even if
  // emptying fails.
  if (!std::filesystem::remove(temp, ec) && std::filesystem::exists(temp, ec))
    std::filesystem::resize_file(temp, 0, ec);
  vectors::CloseStore();
  raster::ReleaseImage();
  StopVectorTimer();
  StopRasterTimer();
  return true;
}

// Puts the shell's state back without a new StartUp. The hooks are installed again as part of it,
// while the version text stays, since StartUp alone sets it.
void ResetShell() {
  gShellFlags = ShellFlags{};
  InstallVectorTools();
  ResetFileNames();
  display::ResetView();
  display::ResetDisplay();
  ResetAutoSave();
  InstallRasterToolHooks();
}

}  // namespace shell

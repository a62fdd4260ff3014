// dispatch.cpp: the command handlers that hand a command to the module
// doing the work, with the dialogs, redraws and menu changes around it.
#include <string>

#include "common/text.h"
#include "display/drawing.h"
#include "display/view.h"
#include "ocr/networks.h"
#include "ocr/objects.h"
#include "ocr/ocr_settings.h"
#include "ocr/strings.h"
#include "ocr/text_file.h"
#include "ocr/training.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "raster/rotate_scale.h"
#include "raster/speckle.h"
#include "raster/thinning.h"
#include "settings/batch.h"
#include "settings/settings.h"
#include "shell/command_handlers.h"
#include "shell/file_names.h"
#include "shell/unsaved_work.h"
#include "shell/window_internal.h"
#include "vectorise/polylines.h"
#include "vectorise/run.h"
#include "vectors/vector_scale.h"

namespace shell {
namespace {

// Help topics of the Help menu: 0 opens the contents.
constexpr int kContentsTopic = 0, kTutorialTopic = 150;

bool RasterOpen() { return raster::gRasterImage.RasterOpen; }

// The scroll bars are updated after the view is redrawn, so both show the same window. Handlers
// use this after any change to the picture or to what part of it is shown.
void Redraw() {
  display::RedrawView();
  display::UpdateScrollBars();
}

// After a transform gave the image a new size: the pan limits follow it and
// the whole new image is in view.
void AfterTransform() {
  // The limit is the last pixel's index, so a picture 800 wide gives 799. The `max` keeps an empty
  // picture at 0 instead of -1.
  display::gView.PanLimitX = std::max(display::PictureWidth() - 1, 0);
  display::gView.PanLimitY = std::max(display::PictureHeight() - 1, 0);
  // The entries made so far refer to the image at its former size. They are dropped before the
  // push, so "Previous" has only the entry made after the transform to go to.
  display::ClearHistory();
  display::PushHistory();
  Redraw();
}

// The pixel under the mouse, or the middle of the window when the mouse is
// not over the view (a key pressed with the mouse elsewhere).
display::ImagePoint CursorPixel() {
  int32_t x = 0, y = 0;
  // `CursorPosition` has to succeed before x and y mean anything, and the `&&` keeps that order.
  if (platform::CursorPosition(x, y) && display::InViewArea(x, y))
    return display::ScreenToImage(x, y);
  const auto& w = raster::gWorkWindow;
  return {(w.Left + w.Right) / 2, (w.Top + w.Bottom) / 2};
}

// One labelled number field with OK, Cancel and Help.
platform::FieldsDialogState OneField(const char* resource, const char* caption, const char* label,
                                     std::string text, int topic) {
  // Labels and texts get one entry each, so callers read the answer from `d.Texts[0]`. `Changed`
  // is left unset; `RotateCommand` adds its own.
  platform::FieldsDialogState d;
  d.Resource = resource;
  d.Caption = caption;
  d.Labels = {label};
  d.Texts = {std::move(text)};
  d.HelpTopic = topic;
  return d;
}

// The working copies of the rotate and scale dialogs while one is open.
raster::RotateDialogState gRotateDialog;
// Kept outside the handlers because the `Changed` callbacks are lambdas without captures and can
// reach only globals. Each is filled afresh when its dialog opens.
raster::ScaleDialogState gScaleDialog;

// Size field of the speckle and hole dialogs: OK stores it, Cancel 0.
int32_t ObjectSizeFromDialog(const char* resource, const char* caption, const char* label,
                             int topic) {
  // Speckle and hole removal share this one stored size, so the field opens with whatever state
  // the other left.
  auto d = OneField(resource, caption, label, raster::ObjectSizeFieldText(), topic);
  if (platform::FieldsDialog(d)) raster::ObjectSizeDialogOk(d.Texts[0]);
  else raster::ObjectSizeDialogCancel();
  // Returns the stored limit, not the typed text, so the caller gets the value as
  // `ObjectSizeDialogOk` accepted it.
  return raster::gSpeckleState.ObjectSizeLimit;
}

// Count field of the thinning and outline dialogs: OK stores it, Cancel 0.
int32_t CountFromDialog(const char* resource, const char* caption, const char* label,
                        int32_t current, int topic) {
  auto d = OneField(resource, caption, label, common::FormatC("%d", current), topic);
  // The text is read only after OK. Nothing is stored here; the count goes to the command through
  // the return value.
  return platform::FieldsDialog(d) ? raster::DialogCountFromField(d.Texts[0]) : 0;
}

}  // namespace

bool HandlerBuilt(int id) {
  // The `Release` hook stands for the whole set: the vector tools count as built once it is
  // filled. It is read on each call, so the answer changes as soon as that happens.
  const bool vectorTools = gVectorToolHooks.Release != nullptr;
  // The nine vector tools, their draw and erase modes and the five snap distances. Their table
  // rows do have handlers, so this test alone keeps them greyed.
  if ((id >= 267 && id <= 275) || id == 278 || id == 279 || (id >= 202 && id <= 206))
    return vectorTools;
  // Also true for ids that do not exist; `CommandAvailable` looks for the row and its handler
  // before it asks here.
  return true;
}

void ExitCommand(int) {
  // A false result keeps the window, and with it the program, open.
  if (ExitProgram()) platform::CloseMainWindow();
}

// The `ocr::` prefix is needed: this handler has the same name as the function it calls.
void SaveTextFileCommand(int) { (void)ocr::SaveTextFileCommand(TextFileDialog()); }

void TiffWarningsCommand(int) { raster::ToggleTiffWarnings(); }

void ScaleVectorsCommand(int) {
  vectors::ScaleDialogState d;
  vectors::BeginScaleDialog(d);
  (void)platform::VectorScaleDialog(d);
}

void NegativeImageCommand(int) {
  // The setting flips even with no raster open; only the redraw depends on an image.
  raster::ToggleNegativeImage();
  if (RasterOpen()) Redraw();
}

void SpeckleCommand(int) {
  int32_t size = ObjectSizeFromDialog("SPECKLE", "Raster Speckle Setting", "Pixels Speckle Size",
                                      raster::kSpeckleHelpTopic);
  // A window that was dragged but not yet applied takes effect before the pass, and only after the
  // dialog has closed. The other raster passes below keep the same order.
  display::ApplyPendingWindow();
  // After Cancel the command is still called, with size 0. A negative result means no redraw; 0
  // still redraws.
  if (raster::SpeckleRemovalCommand(size) >= 0) Redraw();
}

void HoleCommand(int) {
  int32_t size = ObjectSizeFromDialog("HOLE", "Raster Hole Setting", "Pixels Hole Size",
                                      raster::kHoleHelpTopic);
  // Same steps as `SpeckleCommand`, with the size taken from the shared limit.
  display::ApplyPendingWindow();
  if (raster::HoleRemovalCommand(size) >= 0) Redraw();
}

void ThinCommand(int) {
  int32_t n = CountFromDialog("RASTERTHIN", "Raster Thinning", "Number of Thinnings",
                              raster::gThinSettings.ThinPasses, 59);
  display::ApplyPendingWindow();
  // Cancel does not skip this call; it arrives with n = 0.
  raster::ThinImageCommand(n);
  Redraw();
}

void OrthoThinCommand(int) {
  // Opens the same dialog as `ThinCommand` with the same stored count; only the help topic and the
  // pass that follows differ.
  int32_t n = CountFromDialog("RASTERTHIN", "Raster Thinning", "Number of Thinnings",
                              raster::gThinSettings.ThinPasses, 60);
  display::ApplyPendingWindow();
  raster::OrthoThinImageCommand(n);
  Redraw();
}

void OutlineCommand(int) {
  int32_t n = CountFromDialog("RASTEROUTLINE", "Raster OutLining", "OutLine Thickness",
                              raster::gThinSettings.OutlineThickness, 56);
  display::ApplyPendingWindow();
  // Here n is a thickness rather than a number of passes, and again 0 after Cancel.
  raster::OutlineImageCommand(n);
  Redraw();
}

void ThickenCommand(int) {
  display::ApplyPendingWindow();
  raster::ThickenImageCommand();
  Redraw();
}

void RotateCommand(int) {
  // Must be filled before the dialog is built, since the field's first text comes from it and the
  // callback writes to it.
  gRotateDialog = raster::OpenRotateDialog();
  auto d = OneField("ROTATE", "Raster Rotate Setting", "Degrees Rotate", gRotateDialog.Field,
                    raster::kRotateHelpTopic);
  // Each edit goes into the working copy at once. `RotateDialogOk` reads that copy and not
  // `d.Texts`, so without the callback the typed angle would be lost.
  d.Changed = [](platform::FieldsDialogState&, int, const std::string& text) {
    raster::RotateFieldChanged(gRotateDialog, text);
  };
  if (platform::FieldsDialog(d)) raster::RotateDialogOk(gRotateDialog);
  else raster::RotateDialogCancel();
  // Runs after Cancel too, with the angle the state then holds. Only a successful transform resets
  // pan limits and history.
  if (raster::RotateByDegreesCommand(raster::gRotateScaleState.RotateDegrees) ==
      raster::kTransformOk)
    AfterTransform();
}

void ScaleRasterCommand(int) {
  gScaleDialog = raster::OpenScaleDialog();
  platform::FieldsDialogState d;
  d.Resource = "SCALERASTER";
  d.Caption = "Raster Scale Settings";
  d.Group = "Scale Factors";
  d.Labels = {"Scale X", "Scale Y"};
  d.Texts = {gScaleDialog.FieldX, gScaleDialog.FieldY};
  d.HelpTopic = raster::kScaleHelpTopic;
  // Field 0 is Scale X and field 1 Scale Y, in the order of `Labels`; the flag passed on is true
  // for Y.
  d.Changed = [](platform::FieldsDialogState&, int field, const std::string& text) {
    raster::ScaleFieldChanged(gScaleDialog, field == 1, text);
  };
  if (!platform::FieldsDialog(d)) raster::ScaleDialogCancel();
  // The factors are read from the shared state once the dialog has closed, whether by OK or
  // Cancel.
  const auto& s = raster::gRotateScaleState;
  if (raster::ScaleCommand(s.ScaleX, s.ScaleY) == raster::kTransformOk) AfterTransform();
}

void RotateByLineCommand(int) {
  auto& f = gShellFlags;
  if (!RasterOpen()) return;
  // If the command is chosen again while its own tool is active, 0 is saved instead. Otherwise
  // `FinishReferenceLine` would restore the reference line tool and the user could not leave it.
  f.SavedTool = f.ActiveTool == kReferenceLineTool ? 0 : f.ActiveTool;
  f.ActiveTool = kReferenceLineTool;
  // Window mode and an active tool exclude each other; `FinishReferenceLine` turns the mode back
  // on if no tool returns.
  f.WindowMode = false;
  platform::StatusLine("Draw reference line for rotation.");
}

// Second half of `RotateByLineCommand`, called with the ends of the drawn line. Tool and mode are
// restored before the rotation, so they are right even when it fails.
void FinishReferenceLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& f = gShellFlags;
  f.ActiveTool = f.SavedTool;
  f.SavedTool = 0;
  // Derived from the restored tool, so the line above must have run: window mode comes back only
  // when no tool was active before.
  f.WindowMode = f.ActiveTool == 0;
  if (raster::RotateByLineCommand(x1, y1, x2, y2) == raster::kTransformOk) AfterTransform();
}

void GrabSnapCommand(int id) {
  constexpr int kSnaps[] = {0, 1, 2, 4, 8};
  // Ids 202..206 index the five values, so 205 gives kSnaps[3] = 4. Another id would read outside
  // the array; the table must send only these here.
  display::gDisplay.GrabSnap = kSnaps[id - 202];
  // Exactly one of the five items keeps a tick, like a group of radio buttons.
  for (int i = 202; i <= 206; ++i) CheckItem(i, i == id);
  Redraw();
}

void MakePolylinesItem(int) {
  vectorise::MakePolylinesCommand();
  Redraw();
}

void UnmakePolylinesItem(int) {
  vectorise::UnmakePolylinesCommand();
  Redraw();
}

void ZoomCommand(int id) {
  // The M and D keys send 253 and 284, which zoom about the mouse, while the menu items that show
  // those keys send 220 and 221: after a menu click the mouse position means nothing.
  switch (id) {
    case 219: display::Extents(); break;
    case 220: display::ZoomIn(); break;
    case 221: display::ZoomOut(); break;
    case 222: display::ReDraw(); break;
    case 233: display::Previous(); break;
    case 239: display::Fill(); break;
    case 253: display::ZoomInAboutCursor(CursorPixel()); break;
    case 284: display::ZoomOutAboutCursor(CursorPixel()); break;
    case 285: display::CursorZoom(CursorPixel()); break;
    case 286: display::CentreOnCursor(CursorPixel()); break;
    default: break;
  }
}

void PanCommand(int id) {
  using display::Pan;
  // Page steps come from Ctrl with an arrow key or from Page Up and Page Down, line steps from the
  // plain arrows.
  switch (id) {
    case 223: display::PanView(Pan::PageDown); break;
    case 224: display::PanView(Pan::PageUp); break;
    case 227: display::PanView(Pan::LineDown); break;
    case 228: display::PanView(Pan::LineUp); break;
    case 229: display::PanView(Pan::PageLeft); break;
    case 230: display::PanView(Pan::PageRight); break;
    case 231: display::PanView(Pan::LineLeft); break;
    case 232: display::PanView(Pan::LineRight); break;
    default: break;
  }
}

void DisplayToggleCommand(int id) {
  auto& d = display::gDisplay;
  // Any id other than 178, 198 and 237 falls through to the text extents (246), so no further row
  // can use this handler without a branch here.
  bool* flag = id == 178   ? &d.LineColours
               : id == 198 ? &d.GrabPointsShown
               : id == 237 ? &d.PolylineGrabPoints
                           : &d.TextExtents;
  *flag = !*flag;
  CheckItem(id, *flag);
  // The pens depend on the colour setting, so they are made anew before the redraw uses them.
  if (id == 178) display::MakePens();
  if (display::PictureOpen()) Redraw();
}

void GrabPointSizeCommand(int id) {
  auto& d = display::gDisplay;
  // Ids 241..245 give sizes 1 to 5.
  const int32_t size = id - 240;
  // Compared before the new size is stored; afterwards the two would always be equal.
  const bool changed = d.GrabPointSize != size;
  d.GrabPointSize = size;
  for (int i = 241; i <= 245; ++i) CheckItem(i, i == id);
  // With both kinds of grab points hidden, a new size changes nothing on the screen.
  if (changed && (d.GrabPointsShown || d.PolylineGrabPoints)) display::ReDraw();
}

void CursorTypeCommand(int id) {
  // The cursor on the screen was drawn in the old type, so it is erased before the flag changes.
  display::EraseProgramCursor();
  display::gDisplay.GuideLineCursor = id == 250;
  CheckItem(249, id == 249);
  CheckItem(250, id == 250);
}

void TextDisplayCommand(int) {
  auto& mode = ocr::gOcrSettings.TextDisplayMode;
  // Switches between 0 and 1; any other value becomes 1.
  mode = mode == 1 ? 0 : 1;
  if (display::PictureOpen()) Redraw();
}

namespace {

// Puts back the state copied before a preset's dialog was opened. Flags are cleared first, then
// replaced, and ticks are set last because they are read from the restored flags.
void RestorePresets(const settings::PresetState& before, const settings::VectorSettings& values) {
  settings::ClearPresetFlags();
  settings::gPresets = before;
  settings::gVectorSettings = values;
  for (const auto& p : settings::kPresetTable)
    if (*settings::FlagOf(p.preset) == 1) platform::CheckMenuItem(p.menuId, true);
  // The scan line type has its own menu id and is ticked apart from the preset table.
  if (before.ScanLineType == 1) platform::CheckMenuItem(settings::kScanLineMenuId, true);
}

}  // namespace

void TypeCommand(int id) {
  for (const auto& p : settings::kPresetTable) {
    if (p.menuId != id) continue;
    // Real copies, not references: `TypeMenuCommand` changes both globals, and `RestorePresets`
    // needs them as they were.
    const settings::PresetState before = settings::gPresets;
    const settings::VectorSettings values = settings::gVectorSettings;
    // Also has to be read before the call. Cancelling the dialog of the preset already in force
    // needs no restoring.
    const bool wasActive = *settings::FlagOf(p.preset) == 1;
    settings::TypeMenuCommand(p.preset);
    // Cancel on another preset's dialog, with nothing loaded or saved
    // there, puts the preset in force before back, tick and values.
    if (settings::gPresets.DialogCancelled == 1 && !wasActive &&
        settings::gPresets.SettingsFilePath == settings::PresetPathOf(p.preset))
      RestorePresets(before, values);
    if (display::PictureOpen()) Redraw();
    return;
  }
}

void ScanLineCommand(int) { (void)settings::SelectScanLine(); }

void OcrSettingsCommand(int) {
  ocr::OcrSettingsDialogState d = ocr::OpenOcrSettingsDialog();
  if (platform::OcrSettingsDialog(d)) ocr::OcrSettingsOk(d);
  else ocr::OcrSettingsCancel(d);
  // Asked after OK or Cancel has been carried out, so a redraw happens only if the display mode
  // really differs.
  if (ocr::OcrSettingsDisplayModeChanged(d) && display::PictureOpen()) Redraw();
}

void CharSizeCommand(int) {
  if (!RasterOpen()) return;
  ocr::StartCharSizeTool();
  // The handler returns at once; the tool goes on with later mouse input.
  gShellFlags.CharSizeWaiting = true;
}

void BuildStringsCommand(int) {
  ocr::BuildStringsCommand();
  if (display::PictureOpen()) Redraw();
}

void OcrRotationCommand(int id) { ocr::RotationCommand(id); }

void NetworksCommand(int id) {
  // Every id but the save command loads, so only the two network rows may point here.
  if (id == ocr::kSaveNetworksCommand) ocr::SaveNetworksBinaryCommand();
  else ocr::LoadNetworksTextCommand();
}

void TrainingCommand(int) { ocr::TrainCommand(); }

void RunCommand(int id) {
  switch (id) {
    case vectorise::kAllCommand:
    case vectorise::kVectoriseCommand:
    case vectorise::kOcrCommand:
      // A dragged window is the window the run works on.
      if (display::ApplyPendingWindow()) Redraw();
      if (id == vectorise::kAllCommand) (void)vectorise::RunAllCommand();
      else if (id == vectorise::kVectoriseCommand) (void)vectorise::RunVectoriseCommand();
      else (void)vectorise::RunOcrCommand();
      // Button 30 is the one for the full run; it is drawn released after any of the three kinds.
      ReleaseButton(30);
      break;
    case vectorise::kUndoOcrCommand:
      vectorise::UndoOcrCommand();
      Redraw();
      break;
    case vectorise::kUndoVectorisationCommand:
      vectorise::UndoVectorisationCommand();
      Redraw();
      break;
    default:
      break;
  }
}

void StatisticsCommand(int) {
  vectorise::RunStatistics s = vectorise::CollectStatistics();
  platform::StatsDialog(s);
  if (display::PictureOpen()) Redraw();
}

void BatchSetupCommand(int) {
  // Unsaved work is saved or given up first; the open files are closed
  // only once a batch file was chosen, so a Cancel anywhere keeps them.
  if (!ResolveUnsavedWork("setting up a batch")) return;
  settings::BatchSetupState s;
  // Returning here leaves the open files untouched, which is why closing them comes after.
  if (!settings::BatchSetupOpen(s)) return;
  settings::BatchSetupCloseFiles();
  SyncWithOpenFiles();
  platform::BatchSetupDialog(s);
  // The dialog may have been left without Save or Cancel: nothing is kept.
  if (s.Out) settings::BatchSetupCancel(s);
  settings::BatchSetupFinish();
  // The files behind these names are closed, so the names go too, and the second sync works from
  // the cleared state.
  gFileNames.VectorPath.clear();
  gFileNames.VectorFileName.clear();
  SyncWithOpenFiles();
  platform::WindowTitle("Drawmill");
}

void BatchRunCommand(int) {
  platform::FileDialog fd;
  fd.title = "Open Batch File";
  fd.filters = {{"*.rbt", "*.rbt"}, {"*.*", "*.*"}};
  fd.defaultExtension = "rbt";
  if (!platform::OpenFileDialog(fd)) return;
  std::vector<settings::BatchTask> tasks;
  // Read here only to learn the tasks' file names for later. A file that cannot be read ends the
  // command before anything runs.
  if (settings::ReadBatchFile(fd.path, tasks, settings::gVectorSettings) != settings::kOk) return;
  settings::BatchRunResult r = settings::RunBatchFile(fd.path);
  gFileNames.VectorPath.clear();
  gFileNames.VectorFileName.clear();
  // Task numbers count from 1, so task 3 is tasks[2]. If no task ran, the names stay empty as
  // cleared above.
  if (!r.Tasks.empty() && std::size_t(r.Tasks.back().Number) <= tasks.size()) {
    const auto& last = tasks[std::size_t(r.Tasks.back().Number - 1)];
    gFileNames.VectorPath = last.VectorPath;
    gFileNames.VectorFileName = common::FileNameOf(last.VectorPath);
    gFileNames.VectorExtension = common::ExtensionOf(last.VectorPath);
  }
  // The batch set the title itself; the rest follows what it left open.
  SyncWithOpenFiles();
  MarkDrawingSaved();  // the last task's drawing was just written
}

void HelpCommand(int id) { platform::ShowHelp(id == 289 ? kTutorialTopic : kContentsTopic); }

void AboutCommand(int) { platform::AboutDialog(kProgramName, Version()); }

void ToolbarForward(int id) {
  const auto& f = gShellFlags;
  int target = ForwardTarget(id, f.RasterEditMode, f.VectorEditMode, f.EraseMode);
  // Going through `Dispatch` applies the availability test to the target too: 140 in vector mode
  // becomes 267, which is ignored until the vector tools are built.
  if (target != 0) Dispatch(target);
}

}  // namespace shell

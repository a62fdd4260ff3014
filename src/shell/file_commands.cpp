// file_commands.cpp: see file_commands.h.
#include "shell/file_commands.h"

#include <algorithm>

#include "common/text.h"
#include "display/drawing.h"
#include "display/view.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "shell/auto_save.h"
#include "shell/commands.h"
#include "shell/file_names.h"
#include "shell/shell.h"
#include "shell/unsaved_work.h"
#include "shell/user_files.h"
#include "vectors/dxf_reader.h"
#include "vectors/dxf_writer.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace shell {

FileNames gFileNames;

void ResetFileNames() { gFileNames = FileNames{}; }

namespace {

constexpr const char* kCloseVectorQuestion =
    "Do you wish to close the current Vector file\nbefore loading a new Raster file ?";
constexpr const char* kUntitled = "untitled.dxf";

// Items "&Save Raster" .. "OCR &Build Strings" that a raster load enables and
// closing greys.
constexpr int kRasterItems[] = {136, 137, 149, 150, 105, 106, 152, 182, 176, 298,
                                187, 180, 183, 184, 181, 217, 190, 201};
// Vector tools and the modifying items of Edit Vector.
constexpr int kVectorToolItems[] = {267, 268, 269, 270, 271, 272, 273, 274, 275, 197,
                                    216, 210, 213, 209, 208, 240, 235, 236};
constexpr int kRasterToolItems[] = {258, 259, 260, 261, 262, 263, 264, 265};

bool VectorsOpen() { return vectors::gVectorsWorkFile.VectorsOpen; }
bool RasterOpen() { return raster::gRasterImage.RasterOpen; }

void SetPanLimits() {
  display::gView.PanLimitX = std::max(display::PictureWidth() - 1, 0);
  display::gView.PanLimitY = std::max(display::PictureHeight() - 1, 0);
}

void ShowOnly(bool raster, bool vectors, bool both) {
  auto& d = display::gDisplay;
  d.ShowRaster = raster || both;
  d.ShowVectors = vectors || both;
  d.ShowBoth = both;
}

void RedrawAll() {
  display::RedrawView();
  display::UpdateScrollBars();
}

// Steps 3 to 7 of closing the raster, once the store is closed or about to
// be: the view goes over to the vectors or is emptied, the raster's menus
// and buttons go grey.
void CloseRasterUi() {
  StopRasterTimer();
  raster::gRasterImage.RasterOpen = false;
  if (VectorsOpen()) {
    // The drawing keeps the raster's extent, so it stays in view and a
    // later save flips it by the same height.
    vectors::gCanvasWidth = std::max(vectors::gCanvasWidth, raster::gRasterImage.Width);
    vectors::gCanvasHeight = std::max(vectors::gCanvasHeight, raster::gRasterImage.Height);
    ShowOnly(false, true, false);
    VectorEditModeCommand(172);
  } else {
    raster::gWorkWindow = {};
    display::ClearHistory();
    EnableItem(kEditRasterMenu, false);
    EnableItem(kEditVectorMenu, false);
    DisableButtons(7, 19);
    gShellFlags.WindowMode = true;
    gShellFlags.RasterEditMode = gShellFlags.VectorEditMode = false;
    ShowOnly(false, false, false);
    platform::SetCursorShape(platform::CursorShape::Arrow);
  }
  EnableItem(kEditRasterMenu, false);
  EnableItem(kOcrMenu, false);
  EnableItem(kRunMenu, false);
  for (int id : kRasterItems) EnableItem(id, false);
  EnableItem(119, false);
  EnableItem(280, false);
  DisableButtons(2, 2);
  DisableButtons(4, 4);
  DisableButtons(7, 7);
  DisableButtons(28, 30);
  EndAllTools();
  for (int id : kRasterToolItems) EnableItem(id, false);
  DisableButtons(12, 20);
  raster::CloseRasterStore(VectorsOpen());
  SetPanLimits();
  SetTitle();
  RedrawAll();
}

void CloseVectorsUi() {
  StopVectorTimer();
  vectors::gVectorsWorkFile.VectorsOpen = false;
  if (RasterOpen()) {
    ShowOnly(true, false, false);
    RasterEditModeCommand(171);
  } else {
    raster::gWorkWindow = {};
    display::ClearHistory();
    EnableItem(kEditRasterMenu, false);
    EnableItem(kEditVectorMenu, false);
    EnableItem(kOcrMenu, false);
    gShellFlags.WindowMode = true;
    gShellFlags.RasterEditMode = gShellFlags.VectorEditMode = false;
    ShowOnly(false, false, false);
    platform::SetCursorShape(platform::CursorShape::Arrow);
  }
  for (int id : {153, 154, 155, 151, 195, 118, 119, 164, 282, 283}) EnableItem(id, false);
  EndAllTools();
  for (int id : kVectorToolItems) EnableItem(id, false);
  DisableButtons(3, 4);
  DisableButtons(21, 27);
  if (!RasterOpen()) DisableButtons(9, 20);
  gFileNames.VectorPath.clear();
  gFileNames.VectorFileName.clear();
  gFileNames.VectorExtension.clear();
  vectors::CloseStore();
  ocr::gCharTable.FirstNewChar = -1;
  ocr::gCharTable.LastCharIndex = -1;
  SetPanLimits();
  SetTitle();
  RedrawAll();
}

// The raster menus of a loaded image (LoadRaster steps 3 to 5).
void RasterLoadedUi() {
  display::ClearHistory();
  display::PushHistory();
  SetPanLimits();
  ShowOnly(true, false, false);
  EnableItem(kEditRasterMenu, true);
  EnableItem(kOcrMenu, true);
  EnableItem(kRunMenu, true);
  for (int id : kRasterItems) EnableItem(id, true);
  if (VectorsOpen()) {
    EnableItem(119, true);
    EnableButtons(4, 4);
  }
  EnterRasterEditMode();
  EnableButtons(7, 10);
  EnableButtons(28, 30);
}

std::string Lowered(const std::string& s) { return common::Lower(s); }

// `path` with its extension (after the last '.' of the file's name)
// replaced by `extension`, or `extension` added when it has none.
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasDot ? path.substr(0, dot) : path) + "." + extension;
}

// The name and extension of a chosen path.
void TakeVectorName(const std::string& path) {
  gFileNames.VectorPath = path;
  gFileNames.VectorFileName = common::FileNameOf(path);
  gFileNames.VectorExtension = common::ExtensionOf(path);
}

bool NeedsRaster() {
  if (RasterOpen()) return true;
  platform::MessageBox("Raster File not currently opened", "Raster File Error",
                       platform::Icon::Warning);
  return false;
}

bool NeedsVectors() {
  if (VectorsOpen()) return true;
  platform::MessageBox("Vector File not currently opened", "Vector File Error",
                       platform::Icon::Warning);
  return false;
}

}  // namespace

platform::FileDialog OpenRasterDialog() {
  platform::FileDialog d;
  d.title = "Open Raster File";
  d.filters = {{"*.bmp", "*.bmp"},
               {"*.pcx", "*.pcx"},
               {"*.tif", "*.tif"},
               {"*.img", "*.img"},
               {"All Raster Files", std::string("*.bmp;*.pcx;*.tif;*.img;") + raster::kGreyPatterns},
               {"*.*", "*.*"},
               // Grey and colour scans, after the original rows so that the
               // remembered filter index keeps its meaning.
               {"*.png", "*.png"},
               {"*.jpg", "*.jpg;*.jpeg"},
               {"*.pbm;*.pgm;*.ppm", "*.pbm;*.pgm;*.ppm;*.pnm"}};
  d.defaultExtension = "bmp";
  d.filterIndex = gFileNames.RasterOpenFilter;
  return d;
}

platform::FileDialog SaveRasterDialog() {
  platform::FileDialog d;
  d.title = "Save As Raster File";
  // Row n is save type n: the four TIFF rows choose the compression.
  d.filters = {{"*.bmp", "*.bmp"},
               {"*.pcx", "*.pcx"},
               {"*.tif (uncomp)", "*.tif"},
               {"*.tif (pkbits)", "*.tif"},
               {"*.tif (Gp3fax)", "*.tif"},
               {"*.tif (Gp4fax)", "*.tif"},
               {"*.img", "*.img"},
               {"All Raster Files", "*.bmp;*.pcx;*.tif;*.img"},
               {"*.* ", "*.*"}};
  d.defaultExtension = "";
  d.filterIndex = 1;
  d.path = raster::gRasterImage.RasterPath;
  return d;
}

platform::FileDialog OpenDxfDialog(const std::string& title) {
  platform::FileDialog d;
  d.title = title;
  d.filters = {{"*.dxf", "*.dxf"}, {"*.*", "*.*"}};
  d.defaultExtension = "dxf";
  d.filterIndex = gFileNames.DxfFilter;
  return d;
}

platform::FileDialog SaveDxfDialog() {
  platform::FileDialog d = OpenDxfDialog("Save As Vector File");
  d.path = gFileNames.VectorPath;
  // A drawing made from the scan is offered the scan's name.
  if (DrawingUntitled()) {
    const std::string& scan = raster::gRasterImage.RasterPath;
    d.path = scan.empty() ? std::string() : ReplaceExtension(scan, "dxf");
  }
  return d;
}

platform::FileDialog TextFileDialog() {
  platform::FileDialog d;
  d.title = "Save Ascii File";
  d.filters = {{"*.txt", "*.txt"}, {"*.doc", "*.doc"}, {"*.*", "*.*"}};
  d.defaultExtension = "txt";
  d.filterIndex = 1;  // always the first
  return d;
}

std::string FilterString(const platform::FileDialog& dialog) {
  std::string s;
  for (const auto& [name, pattern] : dialog.filters) {
    if (!s.empty()) s += "|";
    s += name + "|" + pattern;
  }
  return s;
}

std::string WindowTitleText() {
  // With nothing open the title is the program's name alone, as at start.
  if (raster::gRasterImage.RasterFileName.empty() && gFileNames.VectorFileName.empty())
    return "Drawmill";
  return "Drawmill  -  " + Lowered(raster::gRasterImage.RasterFileName) + " >> " +
         Lowered(gFileNames.VectorFileName);
}

void SetTitle() { platform::WindowTitle(WindowTitleText()); }

bool TileLoaded() {
  const auto& img = raster::gRasterImage;
  const int32_t limit = raster::gDrawingExtentLimit;
  return img.RasterOpen && (img.TileOffsetX != 0 || img.TileRowsBelow != 0 ||
                            img.Width >= limit || img.Height >= limit);
}

int LoadRaster(const std::string& path) {
  StartRasterTimer();
  // A grey or colour scan opened here asks how to binarise it.
  raster::gBinarise.AskOnOpen = true;
  int result = raster::LoadRaster(path, VectorsOpen());
  raster::gBinarise.AskOnOpen = false;
  if (result != raster::kOk) {
    CloseRasterUi();
    return result;
  }
  RasterLoadedUi();
  SetTitle();
  RedrawAll();
  ReleaseButton(0);
  RememberRecentFile(path);
  return raster::kOk;
}

void OpenRasterCommand(int) {
  // Opening over unsaved edits asks as closing does; Cancel changes nothing.
  if (!ResolveUnsavedRaster("opening another raster")) return;
  if (VectorsOpen() &&
      platform::AskYesNo(kCloseVectorQuestion, "Vector File Warning", platform::Icon::Question) &&
      CloseVectors() != kClosed)
    return;
  platform::FileDialog d = OpenRasterDialog();
  if (!platform::OpenFileDialog(d)) return;
  gFileNames.RasterOpenFilter = d.filterIndex;
  LoadRaster(d.path);
}

int CloseRaster() {
  const auto& img = raster::gRasterImage;
  if (!img.RasterOpen) {
    platform::MessageBox("Raster File not currently opened", "Raster File Error",
                         platform::Icon::Warning);
    return kClosed;
  }
  if (!ResolveUnsavedRaster("closing it")) return kCloseRefused;
  CloseRasterUi();
  return kClosed;
}

void CloseRasterCommand(int) { (void)CloseRaster(); }

int CloseVectors() {
  if (!NeedsVectors()) return kCloseRefused;
  if (!ResolveUnsavedDrawing("closing it")) return kCloseRefused;
  CloseVectorsUi();
  return kClosed;
}

void CloseVectorCommand(int) { (void)CloseVectors(); }

void OpenVectorCommand(int) {
  // Opening over a changed drawing asks first; Cancel changes nothing.
  if (!ResolveUnsavedDrawing("opening another drawing")) return;
  platform::FileDialog d = OpenDxfDialog("Open Vector File");
  if (!platform::OpenFileDialog(d)) return;
  gFileNames.DxfFilter = d.filterIndex;
  (void)OpenVectorPath(d.path);
}

bool OpenVectorPath(const std::string& path) {
  const bool hadPicture = display::PictureOpen();
  // A refused file leaves the drawing that was open as it was.
  if (vectors::OpenVectorFile(path) != vectors::kReadOk) return false;
  TakeVectorName(path);
  MarkDrawingSaved();
  StartVectorTimer();
  RememberRecentFile(path);
  if (!RasterOpen()) {
    if (!hadPicture) display::ClearHistory();
    display::PushHistory();
    SetPanLimits();
  }
  ShowOnly(false, true, false);
  EnableItem(kEditVectorMenu, true);
  for (int id : {153, 154, 155, 151, 118}) EnableItem(id, true);
  if (RasterOpen()) {
    EnableItem(119, true);
    EnableButtons(4, 4);
  }
  EnterVectorEditMode();
  EnableButtons(7, 10);
  SetTitle();
  RedrawAll();
  return true;
}

void MergeVectorCommand(int) {
  if (!NeedsVectors()) return;
  platform::FileDialog d = OpenDxfDialog("Merge Vector File");
  if (!platform::OpenFileDialog(d)) return;
  gFileNames.DxfFilter = d.filterIndex;
  if (vectors::MergeVectorFile(d.path) != vectors::kReadOk) return;
  // "Save DXF" now writes to the merged file: the title says so.
  TakeVectorName(d.path);
  if (!RasterOpen()) SetPanLimits();
  SetTitle();
  RedrawAll();
  platform::StatusLine("Vector files merged");  // after the redraw's own status
}

void SaveRasterCommand(int id) {
  if (!NeedsRaster()) return;
  // A tile is only part of its file: saving it under the file's name would
  // replace the whole image by the tile, so it takes a new name instead.
  if (TileLoaded()) {
    SaveRasterAsCommand(id);
    return;
  }
  if (raster::SaveRaster(raster::gRasterImage.RasterPath, raster::kSaveSame) == raster::kOk)
    platform::StatusLine("Raster file saved");
}

bool SaveRasterNow() {
  if (!RasterOpen()) return false;
  SaveRasterCommand(kSaveRasterCommand);
  return !raster::gRasterImage.RasterChanged;
}

void SaveRasterAsCommand(int) {
  if (!NeedsRaster()) return;
  platform::FileDialog d = SaveRasterDialog();
  if (!platform::SaveFileDialogConfirm(d)) return;
  if (raster::SaveRaster(d.path, d.filterIndex) != raster::kOk) return;
  auto& img = raster::gRasterImage;
  img.RasterPath = d.path;
  img.RasterFileName = common::FileNameOf(d.path);
  img.RasterExtension = common::ExtensionOf(d.path);
  img.RasterChanged = false;
  SetTitle();
  platform::StatusLine("Raster file saved");
}

void SaveRasterPartCommand(int) {
  if (!NeedsRaster()) return;
  display::ApplyPendingWindow();
  platform::FileDialog d = SaveRasterDialog();
  if (!platform::SaveFileDialogConfirm(d)) return;
  if (raster::SaveRasterPart(d.path, d.filterIndex) == raster::kOk)
    platform::StatusLine("Raster file saved");
}

namespace {

bool SaveDrawingTo(const std::string& path) {
  if (vectors::SaveVectorFile(path) != vectors::kDxfOk) return false;
  MarkDrawingSaved();
  RememberRecentFile(path);
  platform::StatusLine("Vector file saved");
  return true;
}

bool SaveDrawingAs() {
  platform::FileDialog d = SaveDxfDialog();
  if (!platform::SaveFileDialog(d)) return false;
  gFileNames.DxfFilter = d.filterIndex;
  // The new name is taken only once the drawing was written under it.
  if (vectors::SaveVectorFile(d.path) != vectors::kDxfOk) return false;
  TakeVectorName(d.path);
  MarkDrawingSaved();
  RememberRecentFile(d.path);
  SetTitle();
  platform::StatusLine("Vector file saved");
  return true;
}

}  // namespace

bool DrawingUntitled() {
  return gFileNames.VectorPath.empty() || gFileNames.VectorPath == kUntitled;
}

// A drawing without a file of its own goes through the save dialog rather
// than into "untitled.dxf" in whatever folder the program started in.
void SaveDxfCommand(int) {
  if (!NeedsVectors()) return;
  (void)SaveDrawingNow();
}

void SaveDxfAsCommand(int) {
  if (!NeedsVectors()) return;
  (void)SaveDrawingAs();
}

bool SaveDrawingNow() {
  if (!VectorsOpen()) return false;
  return DrawingUntitled() ? SaveDrawingAs() : SaveDrawingTo(gFileNames.VectorPath);
}

void CreateUntitledDrawing() {
  gFileNames.VectorPath = kUntitled;
  gFileNames.VectorFileName = kUntitled;
  gFileNames.VectorExtension = "DXF";
  gFileNames.SavedDrawingPrint = kEmptyDrawingPrint;
  SetTitle();
  StartVectorTimer();
}

void VectorsAppeared() {
  EnableItem(kEditVectorMenu, true);
  for (int id : {153, 154, 155, 151, 118, 119}) EnableItem(id, true);
  if (gFileNames.VectorPath.empty()) CreateUntitledDrawing();
  EnableButtons(3, 4);
  ViewCommand(119);
  display::UpdateScrollBars();
}

void SyncWithOpenFiles() {
  const bool rasterOpen = RasterOpen(), vectorsOpen = VectorsOpen();
  if (!rasterOpen && !vectorsOpen) {
    CloseRasterUi();
    return;
  }
  if (rasterOpen) {
    RasterLoadedUi();
  }
  if (vectorsOpen) {
    if (gFileNames.VectorPath.empty()) CreateUntitledDrawing();
    VectorsAppeared();
  } else {
    RedrawAll();
  }
}

}  // namespace shell

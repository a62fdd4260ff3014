// navigation.cpp: see navigation.h.
#include "shell/navigation.h"

#include <algorithm>

#include "common/text.h"
#include "display/drawing.h"
#include "display/view.h"
#include "raster/raster_image.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/shell.h"
#include "shell/unsaved_work.h"
#include "shell/user_files.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace shell {
namespace {

void (*gTableCommand)(int) = nullptr;  // the command event the table handles

// Takes the save shortcut itself and passes any other id to the table's handler. An open drawing
// wins over an open raster, and with neither open the shortcut does nothing.
void ShortcutOrTable(int id) {
  if (id == kSaveShortcutCommand) {
    if (vectors::gVectorsWorkFile.VectorsOpen) Dispatch(kSaveDxfCommand);
    else if (raster::gRasterImage.RasterOpen) Dispatch(kSaveRasterCommand);
    return;
  }
  if (gTableCommand) gTableCommand(id);
}

// The window at the middle-button press, and where it was pressed.
struct PanState {
  bool active = false;
  int32_t x = 0, y = 0;
  raster::WorkWindow start{};
};
PanState gPan;

void Hover(int32_t x, int32_t y, bool inside) {
  platform::CoordinateField(inside ? CoordinateText(x, y) : std::string());
}

// A path counts as taken even when the user cancels at the unsaved-work question, so a cancel also
// ends the loop and the remaining paths are not tried.
void Dropped(const std::vector<std::string>& paths) {
  for (const auto& p : paths)
    if (OpenDroppedFile(p)) return;  // one file: the first that can be opened
}

std::string Lower(std::string s) { return common::Lower(s); }

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  // The length test must come first: the sizes are unsigned, so the subtraction would wrap for a
  // name shorter than the tail.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::vector<platform::Accelerator> StandardShortcuts() {
  using platform::kModCtrl;
  return {{'O', kModCtrl, kOpenRasterCommand},
          {'S', kModCtrl, kSaveShortcutCommand},
          {'Z', kModCtrl, 163},
          {'Q', kModCtrl, 10}};
}

void AddNavigationEvents(platform::WindowEvents& e) {
  // The old handler has to be stored before it is replaced. Call this once per set of events: a
  // second call would store ShortcutOrTable as its own successor, and table ids would recurse
  // without end.
  gTableCommand = e.Command;
  e.Command = ShortcutOrTable;
  e.Wheel = WheelAt;
  e.PanDrag = PanDrag;
  e.FilesDropped = Dropped;
  e.Hover = Hover;
}

std::string CoordinateText(int32_t x, int32_t y) {
  if (!display::InPicture(x, y)) return {};
  const display::ImagePoint p = display::ScreenToImage(x, y);
  const auto& img = raster::gRasterImage;
  const double scale = vectors::gDxfScale;
  const double dx = (double(img.TileOffsetX) + p.X) * scale;
  // Image rows count downwards and drawing coordinates upwards, hence the subtraction. With 500
  // rows of height, none below, a column offset of 100 and a scale of 0.5, pixel 10, 20 gives
  // 55.000, 240.000.
  const double dy = (double(img.TileRowsBelow) + vectors::DrawingHeight() - p.Y) * scale;
  const int32_t units = vectors::gVectorScale.Units;
  // Units count from 1 and the table from 0. A unit outside 1 to 9 gives an empty name instead of
  // reading past the table.
  const char* name = units >= 1 && units <= 9 ? vectors::kUnitTable[units - 1].name : "";
  if (units == vectors::kPixels && scale == 1.0)
    return common::FormatC("%d, %d px", p.X, p.Y);
  return common::FormatC("%d, %d px   %.3f, %.3f %s", p.X, p.Y, dx, dy, name);
}

bool OpenDroppedFile(const std::string& path) {
  const std::string low = Lower(path);
  if (EndsWith(low, ".dxf")) {
    // False here means the user kept the current work. The file is still reported as taken, so the
    // caller does not go on to another one.
    if (!ResolveUnsavedDrawing("opening another drawing")) return true;
    return OpenVectorPath(path);
  }
  for (const char* ext : {".bmp", ".pcx", ".tif", ".tiff", ".img", ".png", ".jpg", ".jpeg",
                          ".pbm", ".pgm", ".ppm", ".pnm"}) {
    if (!EndsWith(low, ext)) continue;
    if (!ResolveUnsavedRaster("opening another raster")) return true;
    return LoadRaster(path) == raster::kOk;
  }
  return false;
}

void WheelAt(int32_t x, int32_t y, int steps) {
  if (display::WheelZoom(x, y, steps)) Hover(x, y, true);
}

void PanDrag(int phase, int32_t x, int32_t y) {
  if (phase == 0) {
    gPan.active = display::PictureOpen() && display::InViewArea(x, y);
    gPan.x = x;
    gPan.y = y;
    gPan.start = raster::gWorkWindow;
    return;
  }
  if (!gPan.active) return;
  // The offset is measured from the press and applied to the window saved there, so steps do not
  // add up rounding. A press at 100, 100 and a move to 130, 90 pass 30, -10. Phase 2 makes a last
  // move before the drag ends.
  display::DragPan(gPan.start, x - gPan.x, y - gPan.y);
  if (phase == 2) gPan.active = false;
}

}  // namespace shell

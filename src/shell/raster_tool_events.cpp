// raster_tool_events.cpp: what the raster tools do with the mouse, the
// raster draw and erase modes, and the raster undo commands.
//
// The shell's window events (window_events.cpp) hold the drag: the anchor
// pixel at the press, the rubber band of the line, rectangle and circle
// tools while the button is down, the release pixel (forced onto the
// anchor's axis for the ortho line). The hooks here act at those moments:
// the freehand and point tools take the undo copy of the whole window at
// the press, freehand draws each mouse step as it comes, the arc tool
// shows its own band during its second drag, and every other tool draws at
// the release. Each edit redraws only the rectangle it changed
// (`RedrawEdit`), so a tool keeps up with the mouse on a large image.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/drawing.h"
#include "display/view.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "shell/command_handlers.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "vectorise/arcs.h"

namespace shell {
namespace {

constexpr int kLine = 258, kOrthoLine = 259, kRectangle = 260, kCircle = 261, kArc = 262,
              kFreehand = 263, kPoint = 264, kArea = 265;
constexpr int kRasterToolItems[] = {258, 259, 260, 261, 262, 263, 264, 265};
constexpr int kUndoButton = 11;

// The arc tool's two drags: after the first, `Phase` is 1 and the chord
// is kept; the second release draws the arc. Choosing another tool or mode
// keeps the phase, as the vector arc tool does.
struct ArcDrag {
  int Phase = 0;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // the chord, image pixels
};
ArcDrag gArc;

// The previous pixel of a freehand stroke.
int32_t gLastX = 0, gLastY = 0;

void TakeInk() { raster::gRasterPen.Erase = !gShellFlags.DrawMode; }

// The circle of the arc tool through the chord's two ends and a third
// pixel, as the square and the two ends `RasterArc` takes (start to end
// counter-clockwise on the screen, through the chord's second point).
struct ArcShape {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
};
bool ArcThrough(int32_t x, int32_t y, ArcShape& a) {
  double cx = 0, cy = 0, r = 0;
  int sense = 0;
  if (vectorise::CircleFrom3Points({gArc.X1, gArc.Y1}, {gArc.X2, gArc.Y2}, {x, y}, false, cx, cy,
                                   r, sense) != vectorise::kCircleFound)
    return false;
  a.Left = int32_t(std::lround(cx - r));
  a.Top = int32_t(std::lround(cy - r));
  a.Right = int32_t(std::lround(cx + r));
  a.Bottom = int32_t(std::lround(cy + r));
  if (sense > 0) a = {a.Left, a.Top, a.Right, a.Bottom, gArc.X1, gArc.Y1, x, y};
  else a = {a.Left, a.Top, a.Right, a.Bottom, x, y, gArc.X1, gArc.Y1};
  return true;
}

platform::ScreenPoint Centre(int32_t x, int32_t y) {
  display::Cell c = display::CellOf(x, y);
  return {c.CentreX, c.CentreY};
}

void ShowArc(int32_t x, int32_t y) {
  ArcShape a;
  if (!ArcThrough(x, y, a)) {
    display::EraseRubberBand();
    return;
  }
  display::ImagePoint p = display::ImageToScreen(a.Left, a.Top);
  display::ImagePoint q = display::ImageToScreen(a.Right, a.Bottom);
  const int32_t h = display::gView.HalfCell;
  display::ShowArcBand({p.X + h, p.Y + h}, {q.X + h, q.Y + h}, Centre(a.StartX, a.StartY),
                       Centre(a.EndX, a.EndY));
}

// The circle tool: the drag from the anchor's cell centre to the release
// pixel's is a diameter on the screen; its square, taken back to image
// pixels, gives the centre and the radius.
void DrawCircle(int32_t x, int32_t y) {
  const auto& f = gShellFlags;
  const platform::ScreenPoint b = Centre(x, y);
  const double dx = b.X - f.AnchorScreenX, dy = b.Y - f.AnchorScreenY;
  const double d = std::sqrt(dx * dx + dy * dy);
  const int32_t left = f.AnchorScreenX + int32_t((dx - d) / 2 + 0.5);
  const int32_t top = f.AnchorScreenY + int32_t((dy - d) / 2 + 0.5);
  const int32_t side = int32_t(d + 0.5);
  const display::ImagePoint p1 = display::ScreenToImage(left, top);
  const display::ImagePoint p2 = display::ScreenToImage(left + side, top + side);
  const int32_t cx = (p2.X - p1.X) / 2 + p1.X, cy = (p2.Y - p1.Y) / 2 + p1.Y;
  const int32_t r = (p2.X - p1.X + 1) / 2;
  if (r <= 0) return;  // a click without a drag makes no circle
  raster::RasterArc(cx, cy, r, 0, 0, 0, 0);
  display::RedrawEdit(cx - r, cy - r, cx + r, cy + r);
}

void Press(int tool, int32_t x, int32_t y) {
  TakeInk();
  if (tool == kFreehand || tool == kPoint) {
    const auto& w = raster::gWorkWindow;
    (void)raster::SaveUndo(w.Left, w.Top, w.Right, w.Bottom);
  }
  gLastX = x;
  gLastY = y;
}

void Drag(int tool, int32_t, int32_t, int32_t x, int32_t y) {
  if (tool == kFreehand) {
    if (x == gLastX && y == gLastY) return;
    raster::RasterLine(gLastX, gLastY, x, y, false);
    display::RedrawEdit(gLastX, gLastY, x, y);
    gLastX = x;
    gLastY = y;
  } else if (tool == kArc && gArc.Phase == 1) {
    ShowArc(x, y);  // replaces the line band the shell drew
  }
}

void Release(int tool, int32_t x0, int32_t y0, int32_t x, int32_t y) {
  TakeInk();
  switch (tool) {
    case kOrthoLine:
      if (std::abs(x - x0) >= std::abs(y - y0)) y = y0;
      else x = x0;
      [[fallthrough]];
    case kLine:
      raster::RasterLine(x0, y0, x, y, true);
      display::RedrawEdit(x0, y0, x, y);
      break;
    case kRectangle:
      raster::RasterRectangle(x0, y0, x, y);
      display::RedrawEdit(x0, y0, x, y);
      break;
    case kCircle:
      DrawCircle(x, y);
      break;
    case kArc: {
      if (gArc.Phase == 0) {
        gArc = {1, x0, y0, x, y};
        break;
      }
      gArc.Phase = 0;
      ArcShape a;
      if (!ArcThrough(x, y, a)) break;
      const int32_t cx = (a.Right - a.Left) / 2 + a.Left, cy = (a.Bottom - a.Top) / 2 + a.Top;
      raster::RasterArc(cx, cy, (a.Right - a.Left + 1) / 2, a.StartX, a.StartY, a.EndX, a.EndY);
      display::RedrawEdit(a.Left, a.Top, a.Right, a.Bottom);
      break;
    }
    case kFreehand:
      raster::RasterLine(gLastX, gLastY, x, y, false);
      display::RedrawEdit(gLastX, gLastY, x, y);
      break;
    case kPoint:
      raster::RasterLine(x0, y0, x0, y0, false);
      display::RedrawEdit(x0, y0, x0, y0);
      break;
    case kArea:
      platform::WaitCursor(true);
      raster::RasterArea(x0, y0, x, y);
      display::RedrawEdit(x0, y0, x, y);
      platform::WaitCursor(false);
      break;
    default:
      break;
  }
}

// Puts back the raster undo copy and redraws what it covered; false when
// nothing was held (the message is shown).
bool UndoRaster() {
  if (raster::RestoreUndo() != raster::kOk) return false;
  platform::WaitCursor(true);
  int32_t l = 0, t = 0, r = 0, b = 0;
  raster::UndoRectangle(l, t, r, b);
  display::RedrawEdit(l, t, r, b);
  platform::WaitCursor(false);
  return true;
}

}  // namespace

void InstallRasterToolHooks() {
  gRasterToolHooks.Press = Press;
  gRasterToolHooks.Drag = Drag;
  gRasterToolHooks.Release = Release;
}

void RasterModeCommand(int id) {
  DrawEraseModeCommand(id);
  if (!gShellFlags.RasterEditMode) return;
  for (int item : kRasterToolItems) EnableItem(item, true);
  // Button 11 undoes: it is only offered while there is something to undo.
  if (!raster::UndoHeld()) DisableButtons(kUndoButton, kUndoButton);
}

void PenSizeCommand(int id) {
  raster::gRasterPen.PenSize = id - 164;
  for (int i = 165; i <= 169; ++i) CheckItem(i, i == id);
}

void RasterUndoCommand(int) {
  if (gShellFlags.RasterEditMode) (void)UndoRaster();
}

void UndoEditCommand(int) {
  if (gShellFlags.RasterEditMode && UndoRaster()) return;
  if (gShellFlags.VectorEditMode) Dispatch(164);
}

}  // namespace shell

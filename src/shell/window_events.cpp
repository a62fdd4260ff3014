// window_events.cpp: the main window's mouse, toolbar, scroll bar and size
// events.
//
// A press on an enabled toolbar button holds it until the release, which
// sends its command when the mouse is still over it. A press in the view
// starts a zoom-window drag in window mode, else a tool drag whose rubber
// band follows the mouse until the release hands both points to the tool.
#include <cmath>
#include <string>

#include "display/drawing.h"
#include "display/toolbar.h"
#include "display/view.h"
#include "ocr/objects.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/rotate_scale.h"
#include "shell/auto_save.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/shell.h"
#include "shell/navigation.h"
#include "shell/window_internal.h"
#include "vectors/vector_tools.h"

namespace shell {
namespace {

// Leaving the toolbar overwrites a hint that is still shown with 45 spaces.
const std::string kBlankHint(45, ' ');

platform::ButtonState gHeldWas = platform::ButtonState::Released;
platform::CursorShape gShape = platform::CursorShape::Arrow;

void SetShape(platform::CursorShape s) {
  if (s == gShape) return;
  gShape = s;
  platform::SetCursorShape(s);
}

bool IsRasterTool(int tool) { return tool >= 258 && tool <= 265; }

ToolHooks& HooksOf(int tool) { return IsRasterTool(tool) ? gRasterToolHooks : gVectorToolHooks; }

display::CursorKind CursorKindOf(int tool) {
  if (IsRasterTool(tool)) return display::CursorKind::RasterPen;
  if (gShellFlags.EraseMode && tool >= 267 && tool <= 275) return display::CursorKind::VectorPick;
  return display::CursorKind::Plain;
}

// The rubber band of each tool while its button is down.
display::BandShape BandOf(int tool) {
  // The arc tool's second drag shows the arc itself (vector_tool_events.cpp).
  if (tool == vectors::kArcTool && vectors::gVectorTools.ArcPhase == 1)
    return display::BandShape::None;
  switch (tool) {
    case 258: case 259: case 262: case 267: case 268: case 271: case kReferenceLineTool:
      return display::BandShape::Line;
    case 260: case 265: case 269: case 274: case 275:
      return display::BandShape::Rectangle;
    case 261: case 270:
      return display::BandShape::Ellipse;
    default:
      return display::BandShape::None;  // freehand and point draw as they go
  }
}

bool IsOrtho(int tool) { return tool == 259 || tool == 268; }

// Where a tool's band ends for a mouse position: the cell centre under it,
// forced onto the anchor's horizontal or vertical for the ortho tools.
platform::ScreenPoint BandEnd(int32_t x, int32_t y) {
  const auto& f = gShellFlags;
  display::Cell c = display::CursorCell(x, y);
  platform::ScreenPoint p{c.CentreX, c.CentreY};
  if (IsOrtho(f.ActiveTool)) {
    if (std::abs(p.X - f.AnchorScreenX) >= std::abs(p.Y - f.AnchorScreenY)) p.Y = f.AnchorScreenY;
    else p.X = f.AnchorScreenX;
  }
  return p;
}

void ShowToolBand(int32_t x, int32_t y) {
  const auto& f = gShellFlags;
  display::BandShape shape = BandOf(f.ActiveTool);
  if (shape == display::BandShape::None) return;
  platform::ScreenPoint a{f.AnchorScreenX, f.AnchorScreenY}, b = BandEnd(x, y);
  if (shape == display::BandShape::Ellipse) {
    // The drag is a diameter: the circle's square is centred on its middle.
    double dx = b.X - a.X, dy = b.Y - a.Y, d = std::sqrt(dx * dx + dy * dy);
    int32_t left = a.X + int32_t(std::lround((dx - d) / 2));
    int32_t top = a.Y + int32_t(std::lround((dy - d) / 2));
    int32_t side = int32_t(std::lround(d));
    a = {left, top};
    b = {left + side, top + side};
  }
  display::ShowRubberBand(shape, a, b);
}

void CharSizePick(int32_t x, int32_t y) {
  display::ImagePoint p = display::ScreenToImage(x, y);
  ocr::CharBox box;
  if (ocr::CharSizeClick(p.X, p.Y, box) != 0) gShellFlags.CharSizeWaiting = false;
}

}  // namespace

void MouseMove(int32_t x, int32_t y, bool leftDown) {
  auto& f = gShellFlags;
  f.MouseX = x;
  f.MouseY = y;
  f.MouseInside = true;
  if (f.HeldButton >= 0) {
    if (display::ToolbarHitTest(x, y) != f.HeldButton) {
      platform::DrawToolbarButton(f.HeldButton, gHeldWas);
      f.HeldButton = -1;
    }
    return;
  }
  int b = display::ToolbarHitTest(x, y);
  if (b >= 0) {
    if (b != f.HintButton) {
      platform::StatusHint(ButtonHint(b));
      f.HintButton = b;
    }
  } else if (f.HintButton >= 0) {
    if (platform::HintShowing()) platform::StatusLine(kBlankHint);
    f.HintButton = -1;
  }

  if (!f.WindowMode && display::InPicture(x, y)) {
    SetShape(platform::CursorShape::Invisible);
    display::DrawProgramCursor(x, y, CursorKindOf(f.ActiveTool));
  } else {
    display::EraseProgramCursor();
    SetShape(platform::CursorShape::Arrow);
  }

  if (display::gView.Dragging) {
    display::DragWindowTo(x, y);
  } else if (f.DragActive && (leftDown || !IsRasterTool(f.ActiveTool))) {
    // A vector tool's drag released outside the view follows the mouse on.
    ShowToolBand(x, y);
    ToolHooks& h = HooksOf(f.ActiveTool);
    if (h.Drag && f.ActiveTool != kReferenceLineTool) {
      display::ImagePoint p = display::ScreenToImage(x, y);
      h.Drag(f.ActiveTool, f.AnchorX, f.AnchorY, p.X, p.Y);
    }
  }
}

void LeftDown(int32_t x, int32_t y) {
  auto& f = gShellFlags;
  int b = display::ToolbarHitTest(x, y);
  if (b >= 0) {
    platform::ButtonState s = platform::ToolbarButton(b);
    if (s != platform::ButtonState::Disabled) {
      gHeldWas = s;
      f.HeldButton = b;
      platform::DrawToolbarButton(b, platform::ButtonState::Pressed);
    }
    return;
  }
  // A window drag released outside the view goes on: this press is ignored.
  if (f.DragActive || !display::InViewArea(x, y)) return;
  display::ErasePendingWindow();
  if (f.WindowMode) {
    display::BeginWindowDrag(x, y);
    f.DragActive = display::gView.Dragging;
    return;
  }
  if (!display::InPicture(x, y)) return;
  display::ImagePoint p = display::ScreenToImage(x, y);
  display::Cell c = display::CellOf(p.X, p.Y);
  f.AnchorX = p.X;
  f.AnchorY = p.Y;
  f.AnchorScreenX = c.CentreX;
  f.AnchorScreenY = c.CentreY;
  f.DragActive = true;
  ToolHooks& h = HooksOf(f.ActiveTool);
  if (h.Press && f.ActiveTool != kReferenceLineTool) h.Press(f.ActiveTool, p.X, p.Y);
}

void LeftUp(int32_t x, int32_t y) {
  auto& f = gShellFlags;
  if (f.HeldButton >= 0) {
    int b = f.HeldButton;
    f.HeldButton = -1;
    platform::DrawToolbarButton(b, gHeldWas);
    int id = ButtonCommand(b);
    if (display::ToolbarHitTest(x, y) == b && id != 0) Dispatch(id);
    return;
  }
  if (!f.DragActive) return;
  if (display::gView.Dragging) {
    if (f.CharSizeWaiting && raster::gRasterImage.RasterOpen && display::InPicture(x, y)) {
      display::gView.Dragging = false;
      display::EraseRubberBand();
      f.DragActive = false;
      CharSizePick(x, y);
      return;
    }
    display::EndWindowDrag(x, y);
    f.DragActive = display::gView.Dragging;
    return;
  }
  // A vector tool's release outside the view is ignored: the drag goes on
  // and the next release inside the view ends it.
  if (!IsRasterTool(f.ActiveTool) && f.ActiveTool != kReferenceLineTool &&
      !display::InViewArea(x, y))
    return;
  f.DragActive = false;
  platform::ScreenPoint end = BandEnd(x, y);
  display::EraseRubberBand();
  if (f.ActiveTool == kReferenceLineTool) {
    FinishReferenceLine(f.AnchorScreenX, f.AnchorScreenY, end.X, end.Y);
    return;
  }
  ToolHooks& h = HooksOf(f.ActiveTool);
  if (h.Release) {
    display::ImagePoint p = display::ScreenToImage(end.X, end.Y);
    h.Release(f.ActiveTool, f.AnchorX, f.AnchorY, p.X, p.Y);
  }
}

void LeftDoubleClick(int32_t x, int32_t y) {
  const auto& v = display::gView;
  const bool corner = x > v.ViewArea.Right && y > v.ViewArea.Bottom &&
                      y < v.ClientHeight - display::kStatusBarHeight;
  if (display::PictureOpen() && corner && !display::WholePictureShown()) {
    display::Fill();
    return;
  }
  if (gShellFlags.WindowMode && display::InViewArea(x, y)) {
    display::ErasePendingWindow();
    display::Extents();
  }
}

void RightDoubleClick(int32_t, int32_t) { display::Previous(); }

void Resized(int32_t width, int32_t height, int32_t vScrollWidth, int32_t hScrollHeight) {
  display::Layout(width, height, vScrollWidth, hScrollHeight);
  display::RedrawView();
  display::UpdateScrollBars();
}

void Scrolled(bool vertical, platform::ScrollAction action, int32_t position) {
  using display::Pan;
  switch (action) {
    case platform::ScrollAction::LineUp: display::PanView(vertical ? Pan::LineUp : Pan::LineLeft); break;
    case platform::ScrollAction::LineDown: display::PanView(vertical ? Pan::LineDown : Pan::LineRight); break;
    case platform::ScrollAction::PageUp: display::PanView(vertical ? Pan::PageUp : Pan::PageLeft); break;
    case platform::ScrollAction::PageDown: display::PanView(vertical ? Pan::PageDown : Pan::PageRight); break;
    case platform::ScrollAction::Thumb: display::ThumbTo(vertical, position); break;
  }
  // A refused move leaves the thumb where the window is.
  display::UpdateScrollBars();
}

platform::WindowEvents MakeWindowEvents() {
  platform::WindowEvents e;
  e.Command = Dispatch;
  e.MouseMove = MouseMove;
  e.LeftDown = LeftDown;
  e.LeftUp = LeftUp;
  e.LeftDoubleClick = LeftDoubleClick;
  e.RightDoubleClick = RightDoubleClick;
  e.Resized = Resized;
  e.Scrolled = Scrolled;
  e.CloseRequested = ExitProgram;
  e.Timer = OnTimer;
  AddNavigationEvents(e);
  return e;
}

}  // namespace shell

// view.h: the view transform, the zoom history, zooming and panning.
//
// Owns `gView`. The view shows the `WorkWindow` (raster_image.h) scaled to
// the view area with one scale for x and y. The picture is the raster, or,
// with no raster open, the canvas a DXF file gave (vectors::DrawingWidth /
// DrawingHeight); every operation here clamps the window to it.
// Invariants while a picture is open:
//   - `Scale` = min(`ViewWidth` / window width, `ViewHeight` / window height);
//   - image point (x, y) is screen point (MapToScreen(x), kToolbarHeight +
//     MapToScreen(y)), and pixel (x, y) covers the screen cell from its point
//     up to the point of (x + 1, y + 1), never less than one screen point;
//   - entries 1..`HistoryCount` of the history are the windows applied last,
//     entry 1 the newest (index 0 here).
#pragma once
#include <array>
#include <cstdint>

#include "raster/raster_image.h"

namespace display {

// Window layout, client points.
inline constexpr int32_t kToolbarHeight = 32, kStatusBarHeight = 26;
// Entries of the zoom history; pushing onto a full history drops the oldest.
inline constexpr int kZoomHistorySize = 10;

struct ScreenRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // inclusive
};
struct ImagePoint {
  int32_t X = 0, Y = 0;
};
// The screen cell of one image pixel: [Left, Right) x [Top, Bottom).
struct Cell {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t CentreX = 0, CentreY = 0;
};

struct ViewState {
  // Layout, recomputed by `Layout`.
  int32_t ClientWidth = 0, ClientHeight = 0;
  int32_t VScrollWidth = 0, HScrollHeight = 0;
  ScreenRect ViewArea;
  int32_t ViewWidth = 0, ViewHeight = 0;
  // Derived from the work window by `RefreshDerived`.
  int32_t WindowWidth = 0, WindowHeight = 0;
  double Scale = 1;
  // Largest column and row reachable by panning (the lowest are 0).
  int32_t PanLimitX = 0, PanLimitY = 0;
  // The rectangle dragged in window mode, screen points, not yet applied.
  ScreenRect PendingWindow;
  bool WindowPending = false;
  bool PendingShown = false;  // its focus rectangle is on the canvas
  bool Dragging = false;      // a window drag is following the mouse
  ScreenRect DragRect;        // the drag's current rectangle (start, mouse)
  std::array<raster::WorkWindow, kZoomHistorySize> ZoomHistory{};
  int HistoryCount = 0;   // 0..10
  int HistoryCursor = 1;  // 1..10
  int32_t ZoomHalf = 0;   // half side of the cursor zoom's square, pixels
  // Screen size of one pixel's cell at the current scale, and half of it.
  int32_t CellSize = 1, HalfCell = 0;
  // After every zoom and resize the window grows, at the same scale, to
  // all of the view that the picture can fill, so no part of the view
  // stays empty while the picture goes on there (`FitToView`).
  bool FillView = true;
  // A window dragged in window mode is zoomed to when the button is let
  // go (otherwise it waits for ReDraw, Zoom In or a raster operation).
  bool ZoomOnRelease = true;
};
extern ViewState gView;

// Picture size: the raster's, else the vector canvas's.
int32_t PictureWidth();
int32_t PictureHeight();
bool PictureOpen();  // a raster or a vector drawing is open
bool WholePictureShown();

// Lays the client area out: toolbar on top, status bar at the bottom, the
// scroll bars along the view's right and bottom edges.
void Layout(int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
            int32_t hScrollHeight);
// Window width and height, scale and cell size from `gWorkWindow`.
void RefreshDerived();

// Transforms (see the invariants above).
ImagePoint ImageToScreen(double x, double y);
// The pixel whose cell holds the screen point (may lie outside the picture).
ImagePoint ScreenToImage(int32_t px, int32_t py);
Cell CellOf(int32_t x, int32_t y);         // the cell of image pixel (x, y)
Cell CursorCell(int32_t px, int32_t py);   // the cell under a mouse position
bool InViewArea(int32_t px, int32_t py);
// Inside the part of the view that shows the picture.
bool InPicture(int32_t px, int32_t py);

// Swaps reversed edges and clamps the window to the picture, then refreshes
// the derived values. Done before every redraw.
void Normalise();
void PushHistory();  // the current window becomes entry 1
void ClearHistory();
// Applies a screen rectangle as the new window (corners through
// `ScreenToImage`, widened to two pixels where they meet), pushes and
// normalises it. Clears the pending window.
void ApplyRect(const ScreenRect& rect);
// Applies the pending window, if any. True when one was applied.
bool ApplyPendingWindow();
// Removes the pending window's focus rectangle and forgets it.
void ErasePendingWindow();

// Zoom commands; each redraws the view when it changes the window and
// returns true then. The cursor forms take the pixel under the mouse.
bool Extents();                      // 219
bool ZoomIn();                       // 220
bool ZoomOut();                      // 221
bool ZoomInAboutCursor(ImagePoint cursor);   // 253
bool ZoomOutAboutCursor(ImagePoint cursor);  // 284
bool CursorZoom(ImagePoint cursor);          // 285
bool Fill();                         // 239
bool Previous();                     // 233
bool CentreOnCursor(ImagePoint cursor);  // 286
bool ReDraw();                       // 222: applies a pending window, redraws

// Grows the window about its centre to the columns and rows the view
// shows at the window's scale, moved back inside the picture where it
// would leave it and clamped to it. Nothing when `FillView` is off.
void FitToView();

// Wheel zoom: `steps` notches (positive: in) about the screen point
// (px, py), which keeps the picture point under it (within one pixel).
// Each notch scales by `kWheelZoomStep`; zooming out stops at the whole
// picture, zooming in at `kMaxWheelScale` screen points per pixel. Not
// pushed onto the history. True when the window changed.
inline constexpr double kWheelZoomStep = 1.25, kMaxWheelScale = 64;
bool WheelZoom(int32_t px, int32_t py, int steps);
// Panning by dragging: the window `start` moved by (dx, dy) screen points
// (the picture follows the mouse), kept inside the picture. Not pushed.
bool DragPan(const raster::WorkWindow& start, int32_t dx, int32_t dy);

// Panning, without pushing onto the history.
enum class Pan { LineUp, LineDown, PageUp, PageDown, LineLeft, LineRight, PageLeft, PageRight };
bool PanView(Pan how);
bool ThumbTo(bool vertical, int32_t position);
int32_t ScrollPosition(bool vertical);
// Sends the ranges and positions to the platform's scroll bars.
void UpdateScrollBars();

// Window drag in window mode. `BeginWindowDrag` is ignored outside the
// picture; a release outside the view area leaves the drag following the
// mouse until a release inside it.
void BeginWindowDrag(int32_t px, int32_t py);
void DragWindowTo(int32_t px, int32_t py);
void EndWindowDrag(int32_t px, int32_t py);

// Start-up state: no layout, empty history, nothing pending.
void ResetView();

}  // namespace display

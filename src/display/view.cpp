// view.cpp: see view.h.
#include "display/view.h"

#include <algorithm>
#include <cmath>

#include "display/drawing.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace display {

// Turns zoom, pan, scroll and window-drag requests into new edges of the shared work window, and
// converts between image and screen points. The scale is derived from that window and the view
// size, so after the window changes `RefreshDerived` must run before a coordinate is converted.
// The commands set the window and finish through `Redrawn`, which clamps, fits, draws and updates
// the scroll bars in that order. A dragged rectangle waits in `gView` as the pending window until
// a command applies or drops it.
ViewState gView;

namespace {

raster::WorkWindow& Window() { return raster::gWorkWindow; }

int32_t ToScreenX(double x) {
  return platform::MapToScreen(gView.Scale, Window().Left, 0, x);
}
int32_t ToScreenY(double y) {
  return platform::MapToScreen(gView.Scale, Window().Top, kToolbarHeight, y);
}

// The image coordinate whose cell holds screen coordinate `p`: the k with
// map(k) <= p < map(k + 1), skipping cells that are empty at this scale.
template <class Map>
int32_t Inverse(int32_t p, int32_t origin, int32_t screenOrigin, Map map) {
  double s = gView.Scale > 0 ? gView.Scale : 1;
  int32_t k = origin + int32_t(std::floor(double(p - screenOrigin) / s));
  // The division is only an estimate, because the map yields whole screen points. These loops
  // settle it, at most eight steps each way; where several pixels share one point in a reduced
  // view, the second moves on towards the last of them.
  for (int i = 0; i < 8 && map(k) > p; ++i) --k;
  for (int i = 0; i < 8 && map(k + 1) <= p; ++i) ++k;
  return k;
}

// The window as it stands is the new zoom window: pushed, then normalised.
void TakeWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Window() = {left, top, right, bottom};
  // The history gets the window before it is clamped or grown to the view. That is enough, because
  // `Previous` sends the stored window through `Redrawn` again.
  PushHistory();
  Normalise();
}

// Clamped cursor pixel: a key zoom with the mouse outside the picture
// zooms about the nearest picture pixel.
ImagePoint ClampToPicture(ImagePoint p) {
  // The inner max keeps the upper bound from falling below 0 for an empty picture; `std::clamp`
  // needs ordered bounds.
  p.X = std::clamp(p.X, 0, std::max(PictureWidth() - 1, 0));
  p.Y = std::clamp(p.Y, 0, std::max(PictureHeight() - 1, 0));
  return p;
}

// Moves the window by `d` rows (vertical) or columns, keeping its size.
void MoveWindow(bool vertical, int32_t d) {
  auto& w = Window();
  if (vertical) {
    w.Top += d;
    w.Bottom += d;
  } else {
    w.Left += d;
    w.Right += d;
  }
}

// The order matters: `FitToView` needs a clamped window, drawing needs the final scale, and the
// scroll bars report the final edges. The result is true whatever `RedrawView` returns, so
// commands can return it directly.
bool Redrawn() {
  Normalise();
  FitToView();
  RedrawView();
  UpdateScrollBars();
  return true;
}

}  // namespace

int32_t PictureWidth() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Width : vectors::DrawingWidth();
}
int32_t PictureHeight() {
  return raster::gRasterImage.RasterOpen ? raster::gRasterImage.Height
                                         : vectors::DrawingHeight();
}
bool PictureOpen() {
  return raster::gRasterImage.RasterOpen || vectors::gVectorsWorkFile.VectorsOpen;
}
bool WholePictureShown() {
  const auto& w = Window();
  return w.Left == 0 && w.Top == 0 && w.Right == PictureWidth() - 1 &&
         w.Bottom == PictureHeight() - 1;
}

void Layout(int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
            int32_t hScrollHeight) {
  auto& v = gView;
  v.ClientWidth = clientWidth;
  v.ClientHeight = clientHeight;
  v.VScrollWidth = vScrollWidth;
  v.HScrollHeight = hScrollHeight;
  // The area has inclusive edges and starts one row above the picture's origin, so it is slightly
  // larger than the view size used for scaling. A client of 800 x 600 with scroll bars of 17 gives
  // an area of (0, 31) to (782, 556) but a view of 782 x 524.
  v.ViewArea = {0, kToolbarHeight - 1, clientWidth - vScrollWidth - 1,
                clientHeight - kStatusBarHeight - hScrollHeight - 1};
  v.ViewWidth = clientWidth - vScrollWidth - 1;
  v.ViewHeight = clientHeight - kStatusBarHeight - kToolbarHeight - hScrollHeight - 1;
  RefreshDerived();
  if (PictureOpen()) FitToView();
}

namespace {

// Grows [lo, hi] to `size` items about its centre, inside [0, last].
void GrowSpan(int32_t& lo, int32_t& hi, int32_t size, int32_t last) {
  const int32_t have = hi - lo + 1;
  if (size <= have || last < 0) return;
  const int32_t extra = size - have;
  // An odd surplus goes to the high side: 10..19 grown to 15 becomes 8..22. A span pushed past one
  // end is moved back, so 1..10 becomes 0..14, and one larger than the picture ends as 0..last.
  lo -= extra / 2;
  hi += extra - extra / 2;
  if (lo < 0) {
    hi -= lo;
    lo = 0;
  }
  if (hi > last) {
    lo -= hi - last;
    hi = last;
  }
  lo = std::max(lo, 0);
}

}  // namespace

void FitToView() {
  auto& v = gView;
  if (!v.FillView || !PictureOpen() || v.ViewWidth <= 0 || v.ViewHeight <= 0) return;
  // The window may have been set without a refresh, and the scale read below must belong to it.
  RefreshDerived();
  if (v.WindowWidth <= 0 || v.WindowHeight <= 0) return;
  auto& w = Window();
  // The columns and rows the view holds at this scale (a hair of slack so
  // that an exact fit is not lost to rounding).
  const int32_t cols = int32_t(std::floor(v.ViewWidth / v.Scale + 1e-6));
  const int32_t rows = int32_t(std::floor(v.ViewHeight / v.Scale + 1e-6));
  // In a 782 x 524 view, a 200 x 100 window has scale 3.91, which leaves room for 200 columns and
  // 134 rows. Only the rows grow, and since they are rounded down the width still decides the
  // scale.
  GrowSpan(w.Left, w.Right, cols, PictureWidth() - 1);
  GrowSpan(w.Top, w.Bottom, rows, PictureHeight() - 1);
  RefreshDerived();
}

namespace {

// The picture point the last wheel steps zoomed about, kept while the
// mouse stays put, so that steps in and back out return to the same view
// instead of drifting by a rounding each step.
struct WheelAnchor {
  // -1 never matches a mouse position that `WheelZoom` accepts, so the first step takes a fresh
  // anchor.
  int32_t px = -1, py = -1;
  double ix = 0, iy = 0;
  // The window as the last wheel step left it; if a pan or another zoom has changed it since, the
  // anchor is stale and is taken anew.
  raster::WorkWindow after{};
};
WheelAnchor gWheelAnchor;

bool SameWindow(const raster::WorkWindow& a, const raster::WorkWindow& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

bool WheelZoom(int32_t px, int32_t py, int steps) {
  auto& v = gView;
  if (steps == 0 || !PictureOpen() || !InViewArea(px, py) || v.ViewWidth <= 0 ||
      v.ViewHeight <= 0)
    return false;
  const auto& w = Window();
  const double s = v.Scale;
  // The picture point under the mouse, in fractional pixels.
  auto& a = gWheelAnchor;
  if (a.px != px || a.py != py || !SameWindow(a.after, w)) {
    a.px = px;
    a.py = py;
    a.ix = w.Left + px / s;
    a.iy = w.Top + (py - kToolbarHeight) / s;
  }
  const double whole = std::min(double(v.ViewWidth) / PictureWidth(),
                                double(v.ViewHeight) / PictureHeight());
  // Negative steps divide. The limits stretch to include the present scale, so a view already
  // beyond one of them is not thrown back by a step the other way; a step further out leaves
  // `wanted` equal to `s` and nothing is redrawn.
  const double wanted = std::clamp(s * std::pow(kWheelZoomStep, steps), std::min(whole, s),
                                   std::max(kMaxWheelScale, s));
  if (wanted == s) return false;
  const int32_t cols = std::max(int32_t(std::floor(v.ViewWidth / wanted)), 1);
  const int32_t rows = std::max(int32_t(std::floor(v.ViewHeight / wanted)), 1);
  // The scale those whole columns and rows are shown at.
  const double s2 = std::min(double(v.ViewWidth) / cols, double(v.ViewHeight) / rows);
  const int32_t left = int32_t(std::lround(a.ix - px / s2));
  const int32_t top = int32_t(std::lround(a.iy - (py - kToolbarHeight) / s2));
  raster::WorkWindow next{left, top, left + cols - 1, top + rows - 1};
  // Kept inside the picture by moving, not by shrinking.
  auto inside = [](int32_t& lo, int32_t& hi, int32_t last) {
    if (hi > last) { lo -= hi - last; hi = last; }
    if (lo < 0) { hi -= lo; lo = 0; }
    // Matters only for a window larger than the picture: with last = 99, -10..109 is moved to
    // 0..119 and then cut to 0..99.
    hi = std::min(hi, last);
  };
  inside(next.Left, next.Right, PictureWidth() - 1);
  inside(next.Top, next.Bottom, PictureHeight() - 1);
  ErasePendingWindow();
  Window() = next;
  Redrawn();
  // Recorded after `Redrawn`, since clamping and fitting may have altered the window that was
  // asked for.
  a.after = Window();
  return true;
}

bool DragPan(const raster::WorkWindow& start, int32_t dx, int32_t dy) {
  if (!PictureOpen()) return false;
  const double s = gView.Scale > 0 ? gView.Scale : 1;
  auto shift = [](int32_t lo, int32_t hi, int32_t d, int32_t last) {
    // Limits the shift so that neither edge leaves the picture and the size is kept. `start` must
    // already be normalised, or the bounds could be reversed.
    return std::clamp(d, -lo, std::max(last - hi, 0));
  };
  // The window moves against the mouse: 30 points to the right at scale 3 shift it 10 columns
  // left. Measuring from `start` rather than from the current window keeps rounding from adding up
  // during a drag.
  const int32_t mx = shift(start.Left, start.Right, -int32_t(std::lround(dx / s)), PictureWidth() - 1);
  const int32_t my = shift(start.Top, start.Bottom, -int32_t(std::lround(dy / s)), PictureHeight() - 1);
  raster::WorkWindow next{start.Left + mx, start.Top + my, start.Right + mx, start.Bottom + my};
  const auto& w = Window();
  if (next.Left == w.Left && next.Top == w.Top && next.Right == w.Right && next.Bottom == w.Bottom)
    return false;
  Window() = next;
  return Redrawn();
}

void RefreshDerived() {
  auto& v = gView;
  const auto& w = Window();
  // The edges are inclusive, hence the + 1. An empty window or view gets scale 1 below, so code
  // that divides by the scale still works.
  v.WindowWidth = w.Right - w.Left + 1;
  v.WindowHeight = w.Bottom - w.Top + 1;
  if (v.WindowWidth > 0 && v.WindowHeight > 0 && v.ViewWidth > 0 && v.ViewHeight > 0)
    v.Scale = std::min(double(v.ViewWidth) / v.WindowWidth, double(v.ViewHeight) / v.WindowHeight);
  else
    v.Scale = 1;
  // Rounded to the nearest point but at least 1: scale 3.91 gives 4, scale 0.3 gives 1.
  v.CellSize = std::max(1, int32_t(v.Scale + 0.5));
  v.HalfCell = v.CellSize / 2;
}

ImagePoint ImageToScreen(double x, double y) { return {ToScreenX(x), ToScreenY(y)}; }

ImagePoint ScreenToImage(int32_t px, int32_t py) {
  return {Inverse(px, Window().Left, 0, [](int32_t k) { return ToScreenX(k); }),
          Inverse(py, Window().Top, kToolbarHeight, [](int32_t k) { return ToScreenY(k); })};
}

Cell CellOf(int32_t x, int32_t y) {
  Cell c;
  c.Left = ToScreenX(x);
  c.Top = ToScreenY(y);
  // In a reduced view neighbouring pixels can map to the same point; the cell is still made one
  // point wide.
  c.Right = std::max(ToScreenX(x + 1), c.Left + 1);
  c.Bottom = std::max(ToScreenY(y + 1), c.Top + 1);
  // `Right` is exclusive, so a cell of 10..14 covers points 10 to 13 and its centre is 11.
  c.CentreX = (c.Left + c.Right - 1) / 2;
  c.CentreY = (c.Top + c.Bottom - 1) / 2;
  return c;
}

Cell CursorCell(int32_t px, int32_t py) {
  ImagePoint p = ScreenToImage(px, py);
  return CellOf(p.X, p.Y);
}

bool InViewArea(int32_t px, int32_t py) {
  const auto& a = gView.ViewArea;
  return px >= a.Left && px <= a.Right && py >= a.Top && py <= a.Bottom;
}

bool InPicture(int32_t px, int32_t py) {
  if (!InViewArea(px, py) || !PictureOpen()) return false;
  const auto& w = Window();
  return px >= ToScreenX(w.Left) && px < ToScreenX(w.Right + 1) && py >= ToScreenY(w.Top) &&
         py < ToScreenY(w.Bottom + 1);
}

void Normalise() {
  auto& w = Window();
  // Swapping comes first because the clamps treat `Left` and `Top` as the low edges: 50..-3
  // becomes -3..50 and then 0..50.
  if (w.Left > w.Right) std::swap(w.Left, w.Right);
  if (w.Top > w.Bottom) std::swap(w.Top, w.Bottom);
  w.Left = std::max(w.Left, 0);
  w.Top = std::max(w.Top, 0);
  w.Right = std::min(w.Right, PictureWidth() - 1);
  w.Bottom = std::min(w.Bottom, PictureHeight() - 1);
  RefreshDerived();
}

void PushHistory() {
  auto& v = gView;
  if (v.HistoryCount < kZoomHistorySize) ++v.HistoryCount;
  // Copied from the oldest end down, since the other direction would spread entry 0 over the whole
  // list. In a full history the last entry is overwritten.
  for (int i = v.HistoryCount - 1; i > 0; --i) v.ZoomHistory[std::size_t(i)] = v.ZoomHistory[std::size_t(i - 1)];
  v.ZoomHistory[0] = Window();
  v.HistoryCursor = 1;
}

void ClearHistory() {
  gView.HistoryCount = 0;
  gView.HistoryCursor = 1;
}

void ErasePendingWindow() {
  // The rubber band is shared with drags and tools, so it is taken down only when it marks the
  // pending window.
  if (gView.PendingShown) EraseRubberBand();
  gView.PendingShown = false;
  gView.WindowPending = false;
}

void ApplyRect(const ScreenRect& rect) {
  // `rect` may refer to `gView.PendingWindow` itself, so this call must clear the flags only and
  // leave the rectangle intact. The corners are then converted while the old window and scale
  // still hold.
  ErasePendingWindow();
  ImagePoint a = ScreenToImage(rect.Left, rect.Top);
  ImagePoint b = ScreenToImage(rect.Right, rect.Bottom);
  if (a.X == b.X) ++b.X;
  if (a.Y == b.Y) ++b.Y;
  TakeWindow(a.X, a.Y, b.X, b.Y);
}

bool ApplyPendingWindow() {
  if (!gView.WindowPending) return false;
  ApplyRect(gView.PendingWindow);
  return true;
}

bool Extents() {
  if (!PictureOpen()) return false;
  ErasePendingWindow();
  TakeWindow(0, 0, PictureWidth() - 1, PictureHeight() - 1);
  return Redrawn();
}

bool ZoomIn() {
  if (!PictureOpen()) return false;
  if (!ApplyPendingWindow()) {
    auto& w = Window();
    // A fifth comes off each side: 0..99 becomes 19..80. This change is not pushed onto the
    // history; only an applied pending window is.
    int32_t dx = (w.Right - w.Left) / 5, dy = (w.Bottom - w.Top) / 5;
    w.Left = std::min(w.Left + dx, PictureWidth() - 1);
    w.Right = std::max(w.Right - dx, 0);
    w.Top = std::min(w.Top + dy, PictureHeight() - 1);
    w.Bottom = std::max(w.Bottom - dy, 0);
  }
  return Redrawn();
}

bool ZoomOut() {
  if (!PictureOpen() || WholePictureShown()) return false;
  ApplyPendingWindow();
  auto& w = Window();
  // At least one pixel per side, so that a window too small for a fifth can still grow. It does
  // not exactly undo `ZoomIn`: 19..80 becomes 7..92.
  int32_t dx = std::max((w.Right - w.Left) / 5, 1), dy = std::max((w.Bottom - w.Top) / 5, 1);
  w.Left = std::max(w.Left - dx, 0);
  w.Right = std::min(w.Right + dx, PictureWidth() - 1);
  w.Top = std::max(w.Top - dy, 0);
  w.Bottom = std::min(w.Bottom + dy, PictureHeight() - 1);
  return Redrawn();
}

bool ZoomInAboutCursor(ImagePoint cursor) {
  if (!PictureOpen()) return false;
  const auto& w = Window();
  // Half of the shorter side sets the square's size, as `FitToView` can widen the other side
  // again. A half of 29 gives 17, a square of 35 pixels; below 5 the zoom is refused.
  int32_t h = std::min((w.Right - w.Left) / 2, (w.Bottom - w.Top) / 2);
  if (h < 5) return false;
  gView.ZoomHalf = std::max(int32_t(0.6 * h), 1);
  return CursorZoom(cursor);
}

bool ZoomOutAboutCursor(ImagePoint cursor) {
  if (!PictureOpen() || WholePictureShown()) return false;
  const auto& w = Window();
  // The floor of 4 keeps tiny windows growing: a half of 1 times 1.4 would be cut back to 1,
  // whereas 4 gives 5.
  int32_t h = std::max(std::min((w.Right - w.Left) / 2, (w.Bottom - w.Top) / 2), 4);
  gView.ZoomHalf = std::max(int32_t(1.4 * h), 1);
  return CursorZoom(cursor);
}

bool CursorZoom(ImagePoint cursor) {
  if (!PictureOpen()) return false;
  ImagePoint c = ClampToPicture(cursor);
  // Set by the two callers above; a direct call reuses the size last set. Near a border the square
  // is cut, not moved: column 3 with a half of 17 gives 0..20.
  int32_t zh = gView.ZoomHalf;
  ErasePendingWindow();
  TakeWindow(std::max(c.X - zh, 0), std::max(c.Y - zh, 0), std::min(c.X + zh, PictureWidth() - 1),
             std::min(c.Y + zh, PictureHeight() - 1));
  Redrawn();
  // Computed after the redraw, because the cell depends on the new scale. Putting the mouse on the
  // same pixel lets repeated zooms stay centred on it.
  Cell cell = CellOf(c.X, c.Y);
  platform::MoveCursorTo(cell.CentreX, cell.CentreY);
  return true;
}

bool Fill() {
  if (!PictureOpen()) return false;
  ApplyRect(gView.ViewArea);
  return Redrawn();
}

bool Previous() {
  auto& v = gView;
  if (!PictureOpen() || v.HistoryCount <= 0) return false;
  // Steps towards older entries and wraps to the newest: after a push with three entries, repeated
  // calls visit 2, 3, 1. Nothing is pushed here, as that would reset the cursor.
  v.HistoryCursor = v.HistoryCursor < v.HistoryCount ? v.HistoryCursor + 1 : 1;
  Window() = v.ZoomHistory[std::size_t(v.HistoryCursor - 1)];
  ErasePendingWindow();
  return Redrawn();
}

bool CentreOnCursor(ImagePoint cursor) {
  if (!PictureOpen()) return false;
  const auto& w = Window();
  ImagePoint c = ClampToPicture(cursor);
  int32_t hx = (w.Right - w.Left) / 2, hy = (w.Bottom - w.Top) / 2;
  int32_t left = w.Left, right = w.Right, top = w.Top, bottom = w.Bottom;
  // A window already against a border stays when the cursor lies in the half towards that border.
  // With 0..199, column 80 changes nothing, while column 150 gives 51..249.
  bool keepX = (w.Left == 0 && c.X < w.Right / 2) ||
               (w.Right == PictureWidth() - 1 && c.X > w.Left + hx);
  if (!keepX) {
    left = std::max(0, c.X - hx);
    right = std::min(PictureWidth() - 1, c.X + hx);
  }
  bool keepY = (w.Top == 0 && c.Y < w.Bottom / 2) ||
               (w.Bottom == PictureHeight() - 1 && c.Y > w.Top + hy);
  if (!keepY) {
    top = std::max(0, c.Y - hy);
    bottom = std::min(PictureHeight() - 1, c.Y + hy);
  }
  ErasePendingWindow();
  TakeWindow(left, top, right, bottom);
  return Redrawn();
}

bool ReDraw() {
  if (!PictureOpen()) return false;
  ApplyPendingWindow();
  return Redrawn();
}

bool PanView(Pan how) {
  if (!PictureOpen()) return false;
  const auto& w = Window();
  const bool vertical =
      how == Pan::LineUp || how == Pan::LineDown || how == Pan::PageUp || how == Pan::PageDown;
  const int32_t low = vertical ? w.Top : w.Left;
  const int32_t high = vertical ? w.Bottom : w.Right;
  const int32_t limit = vertical ? gView.PanLimitY : gView.PanLimitX;
  int32_t line = (high - low) / 32;
  if (line < 1) line = 4;
  // One less than the window's size, so a full page keeps one row or column in view: 0..99 moves
  // to 99..198.
  const int32_t page = high - low;
  int32_t d = 0;
  switch (how) {
    case Pan::LineUp: case Pan::LineLeft: d = -std::min(low, line); break;
    case Pan::PageUp: case Pan::PageLeft: d = -std::min(low, page); break;
    case Pan::LineDown: case Pan::LineRight: d = std::min(limit - high, line); break;
    case Pan::PageDown: case Pan::PageRight: d = std::min(limit - high, page); break;
  }
  // Up and left stop at 0, down and right at the pan limit.
  if ((d < 0 && low == 0) || (d > 0 && high >= limit) || d == 0) return false;
  MoveWindow(vertical, d);
  return Redrawn();
}

bool ThumbTo(bool vertical, int32_t position) {
  if (!PictureOpen() || WholePictureShown()) return false;
  int32_t current = ScrollPosition(vertical);
  if (position == current) return false;
  const auto& w = Window();
  // The window moves by the thumb's change, cut at the picture's edges. For 100..199 the position
  // is 149, so a thumb at 249 gives 200..299.
  int32_t d = position - current;
  if (vertical)
    d = d > 0 ? std::min(d, PictureHeight() - 1 - w.Bottom) : -std::min(-d, w.Top);
  else
    d = d > 0 ? std::min(d, PictureWidth() - 1 - w.Right) : -std::min(-d, w.Left);
  if (d == 0) return false;
  MoveWindow(vertical, d);
  return Redrawn();
}

int32_t ScrollPosition(bool vertical) {
  const auto& w = Window();
  int32_t low = vertical ? w.Top : w.Left, high = vertical ? w.Bottom : w.Right;
  int32_t last = (vertical ? PictureHeight() : PictureWidth()) - 1;
  // The ends report 0 and the last index instead of the middle, so that the thumb can reach both
  // ends of its range.
  if (low == 0) return 0;
  if (high == last) return high;
  return low + (high - low) / 2;
}

void UpdateScrollBars() {
  if (!PictureOpen()) {
    platform::SetScrollBar(true, 0, 0);
    platform::SetScrollBar(false, 0, 0);
    return;
  }
  platform::SetScrollBar(true, gView.PanLimitY, ScrollPosition(true));
  platform::SetScrollBar(false, gView.PanLimitX, ScrollPosition(false));
  // The thumbs show how much of the picture is in view.
  const auto& w = Window();
  platform::SetScrollPage(true, w.Top, w.Bottom - w.Top + 1, gView.PanLimitY + 1);
  platform::SetScrollPage(false, w.Left, w.Right - w.Left + 1, gView.PanLimitX + 1);
}

void BeginWindowDrag(int32_t px, int32_t py) {
  if (gView.Dragging || !InPicture(px, py)) return;
  ErasePendingWindow();
  gView.Dragging = true;
  // Left and top stay at the starting point while right and bottom follow the mouse, so the edges
  // may be reversed until `EndWindowDrag` orders them.
  gView.DragRect = {px, py, px, py};
  ShowRubberBand(BandShape::Focus, {px, py}, {px, py});
}

void DragWindowTo(int32_t px, int32_t py) {
  if (!gView.Dragging) return;
  gView.DragRect.Right = px;
  gView.DragRect.Bottom = py;
  ShowRubberBand(BandShape::Focus, {gView.DragRect.Left, gView.DragRect.Top}, {px, py});
}

void EndWindowDrag(int32_t px, int32_t py) {
  if (!gView.Dragging || !InViewArea(px, py)) return;
  DragWindowTo(px, py);
  gView.Dragging = false;
  const auto& r = gView.DragRect;
  // A click without movement selects nothing: the band goes and no window is left pending.
  if (r.Left == r.Right && r.Top == r.Bottom) {
    EraseRubberBand();
    return;
  }
  gView.PendingWindow = {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom),
                         std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
  gView.WindowPending = true;
  // The drag's last band stays up as the mark of the pending window; `ErasePendingWindow` relies
  // on this flag to remove it.
  gView.PendingShown = true;
  if (gView.ZoomOnRelease) ReDraw();
}

void ResetView() {
  // This also clears the layout, so `Layout` must run again before fitting or wheel zooming has
  // any effect. The work window itself is not touched.
  gView = ViewState{};
  gWheelAnchor = WheelAnchor{};
}

}  // namespace display

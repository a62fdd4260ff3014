// drawing.cpp: see drawing.h.
#include "display/drawing.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "display/text_layer.h"
#include "ocr/ocr_settings.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "shell/file_names.h"
#include "vectors/vector_undo.h"
#include "vectors/vectors_file.h"

namespace display {

// Paints the open picture into the view: white paper, raster bits, vector entities and recognised
// text, in that order. `RedrawView` repaints everything, `RedrawEdit` the surroundings of a
// change, and both go through `DrawRaster` and `DrawVectors`. The program's cursor and the rubber
// band are drawn on top by inverting pixels, and drawing the same figure again removes it. What is
// inverted at the moment is kept in `gCursor` and `gBand`, so painting must first take such a
// figure off or, when it covers the whole view, mark it as gone.
DisplayState gDisplay;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308402;
// Arc polylines: one point every 5 degrees, in a grid up to 100 times finer
// than the image so that a large radius keeps its precision.
constexpr double kArcStep = 5;
constexpr int32_t kArcGrid = 32600;
constexpr int32_t kMaxArcFactor = 100;
// Margin around the picture inside the view: the window background.
constexpr platform::Rgb kBackground{128, 128, 128};
// The pointer cursor: arms of 8 points and a diagonal of 12.
constexpr int32_t kPointerArm = 8, kPointerDiagonal = 12;

// The cursor as last inverted, in screen coordinates. A second inversion cancels the first just
// while the view, the pen size, `GrabSnap` and `GuideLineCursor` are unchanged, since
// `InvertCursor` works the figure out afresh from them.
struct CursorState {
  bool shown = false;
  int32_t px = 0, py = 0;
  CursorKind kind = CursorKind::Plain;
};
CursorState gCursor;

// The band on the canvas; shape None means there is none. `a` and `b` are opposite corners in
// either order, or the two ends of a line.
struct BandState {
  BandShape shape = BandShape::None;
  platform::ScreenPoint a, b;
  platform::ScreenPoint from, to;  // the arc's ends
};
BandState gBand;
// Whole redraws so far: whatever was inverted on the canvas before one is gone.
uint32_t gViewRedraws = 0;

const raster::WorkWindow& Window() { return raster::gWorkWindow; }

// Screen rectangle of the work window: [left, right) x [top, bottom).
ScreenRect WindowOnScreen() {
  const auto& w = Window();
  // The window's limits are inclusive, so the far edge is where the next image pixel would begin.
  ImagePoint a = ImageToScreen(w.Left, w.Top), b = ImageToScreen(w.Right + 1, w.Bottom + 1);
  // A strongly reduced window can shrink to no width or height on the screen; it keeps at least
  // one pixel.
  return {a.X, a.Y, std::max(b.X, a.X + 1), std::max(b.Y, a.Y + 1)};
}

void ClipToWindow() {
  ScreenRect r = WindowOnScreen();
  const auto& a = gView.ViewArea;
  // The clip limits are inclusive, hence the - 1 on the half-open rectangle. The top row of the
  // view area is left out.
  platform::SetClipRect(std::max(r.Left, a.Left), std::max(r.Top, a.Top + 1),
                        std::min(r.Right - 1, a.Right), std::min(r.Bottom - 1, a.Bottom));
}

// Screen point of an image point, moved by half a cell onto its centre.
platform::ScreenPoint OnCentre(double x, double y) {
  ImagePoint p = ImageToScreen(x, y);
  return {p.X + gView.HalfCell, p.Y + gView.HalfCell};
}

// True when both ends lie on the same side of the span. Ends 5 and 50 against 10 .. 20 give false,
// because the line between them crosses the span.
bool OutsideSpan(int32_t a, int32_t b, int32_t low, int32_t high) {
  return (a < low && b < low) || (a > high && b > high);
}

// Draws the figure of the cursor by inverting; twice removes it.
void InvertCursor(const CursorState& c) {
  // The mouse position is taken to its image pixel and back to that pixel's cell, so the figure
  // frames a whole cell wherever in it the pointer stands.
  ImagePoint p = ScreenToImage(c.px, c.py);
  Cell cell = CellOf(p.X, p.Y);
  platform::SetXorMode(true);
  platform::SetPen(platform::kWhite);
  const auto& a = gView.ViewArea;
  platform::SetClipRect(a.Left, a.Top + 1, a.Right, a.Bottom);
  platform::DrawRect(cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1);
  // A high reach of -1 means no second frame; 0 would be a valid reach.
  int32_t reachLow = 0, reachHigh = -1;
  if (c.kind == CursorKind::RasterPen && raster::gRasterPen.PenSize >= 2) {
    int32_t s = raster::gRasterPen.PenSize;
    // The frame covers as many image pixels as the pen: size 5 reaches 2 to each side, size 4
    // reaches 1 to the low side and 2 to the high side.
    reachLow = s % 2 ? (s - 1) / 2 : s / 2 - 1;
    reachHigh = s % 2 ? (s - 1) / 2 : s / 2;
  } else if (c.kind == CursorKind::VectorPick && gDisplay.GrabSnap > 0) {
    reachLow = reachHigh = gDisplay.GrabSnap;
  }
  if (reachHigh >= 0) {
    Cell lo = CellOf(p.X - reachLow, p.Y - reachLow), hi = CellOf(p.X + reachHigh, p.Y + reachHigh);
    platform::DrawRect(lo.Left, lo.Top, hi.Right - 1, hi.Bottom - 1);
  }
  int32_t x = cell.CentreX, y = cell.CentreY;
  if (gDisplay.GuideLineCursor) {
    ScreenRect r = WindowOnScreen();
    platform::DrawLine(r.Left, y, r.Right - 1, y);
    platform::DrawLine(x, r.Top, x, r.Bottom - 1);
  } else {
    // A pixel inverted twice gets its old colour back, so the arms and the diagonal start one
    // pixel off the centre and share none.
    platform::DrawLine(x + 1, y, x + kPointerArm, y);
    platform::DrawLine(x, y + 1, x, y + kPointerArm);
    platform::DrawLine(x + 1, y + 1, x + kPointerDiagonal, y + kPointerDiagonal);
  }
  platform::ResetClip();
  platform::SetXorMode(false);
}

void InvertBand(const BandState& b) {
  platform::SetXorMode(true);
  platform::SetPen(platform::kWhite);
  const auto& a = gView.ViewArea;
  platform::SetClipRect(a.Left, a.Top, a.Right, a.Bottom);
  // Sorted corners suit the box shapes. A line keeps its own ends, as sorting them would turn a
  // rising line into a falling one.
  int32_t l = std::min(b.a.X, b.b.X), t = std::min(b.a.Y, b.b.Y);
  int32_t r = std::max(b.a.X, b.b.X), btm = std::max(b.a.Y, b.b.Y);
  switch (b.shape) {
    case BandShape::Line: platform::DrawLine(b.a.X, b.a.Y, b.b.X, b.b.Y); break;
    case BandShape::Rectangle: platform::DrawRect(l, t, r, btm); break;
    case BandShape::Ellipse: platform::DrawEllipse(l, t, r, btm); break;
    case BandShape::Focus: platform::DrawFocusRect(l, t, r, btm); break;
    case BandShape::Arc: {
      // Screen angles count counter-clockwise with y growing upwards.
      const double cx = (l + r) / 2.0, cy = (t + btm) / 2.0;
      double start = std::atan2(cy - b.from.Y, b.from.X - cx) * kDegreesPerRadian;
      double span = std::atan2(cy - b.to.Y, b.to.X - cx) * kDegreesPerRadian - start;
      // `atan2` jumps from 180 to -180, so the difference can be negative: from 170 to -170 is
      // -340, which becomes a span of 20. Equal ends give 360, the full ellipse.
      if (span <= 0) span += 360;
      platform::DrawArc(l, t, r, btm, start, span);
      break;
    }
    case BandShape::None: break;
  }
  platform::ResetClip();
  platform::SetXorMode(false);
}

// Remembers the last point of a polyline until the next record shows
// whether the polyline goes on.
struct PolyEnd {
  bool pending = false;
  platform::ScreenPoint at;
};

// A white box with an outline, unlike the filled square of `DrawGrabMark`. It marks the first and
// last point of a polyline.
void PolylineMark(platform::ScreenPoint p) {
  int32_t s = gDisplay.GrabPointSize;
  platform::FillRect(p.X - s, p.Y - s, p.X + s, p.Y + s, platform::kWhite);
  platform::SetPen(gDisplay.PolyPen);
  platform::DrawRect(p.X - s, p.Y - s, p.X + s, p.Y + s);
}

}  // namespace

// The pens are stored copies, so a change of `LineColours` takes effect when this is called again.
void MakePens() {
  auto& d = gDisplay;
  if (d.LineColours) {
    d.LinePen = kRed;
    d.ArcPen = kMagenta;
    d.CirclePen = kBlue;
    d.PolyPen = kGreen;
  } else {
    d.LinePen = d.ArcPen = d.CirclePen = d.PolyPen = kRed;
  }
}

void ShowViewExtent() {
  if (!PictureOpen()) {
    platform::ViewExtentField("");
    return;
  }
  const auto& w = Window();
  platform::ViewExtentField(common::FormatC("%d,%d .. %d,%d", w.Left, w.Top, w.Right, w.Bottom));
}

uint32_t ViewRedraws() { return gViewRedraws; }

int RedrawView() {
  ++gViewRedraws;
  auto& d = gDisplay;
  const bool raster = d.ShowRaster || d.ShowBoth;
  const bool vectors = d.ShowVectors || d.ShowBoth;
  // Both checks come before the cursor and band states are touched: a refused redraw leaves them
  // matching the canvas.
  if (raster && !raster::gRasterImage.RasterOpen) {
    platform::MessageBox(common::Lower(raster::gRasterImage.RasterPath) +
                             " \nRaster File has not been opened",
                         "Raster File Error", platform::Icon::Warning);
    return kImageNotOpen;
  }
  if (vectors && !vectors::gVectorsWorkFile.VectorsOpen) {
    platform::MessageBox(common::Lower(shell::gFileNames.VectorPath) +
                             " \nVector File has not been opened",
                         "Vector File Error", platform::Icon::Warning);
    return kImageNotOpen;
  }
  const bool cursorWasUp = gCursor.shown;
  // Copied before the flag is cleared. With the flag still set, `DrawProgramCursor` at the end
  // would first invert a cursor that has been painted over, and so leave a stray figure.
  CursorState cursor = gCursor;
  // Whatever is inverted on the canvas is painted over below.
  gCursor.shown = false;
  // The band is forgotten, not restored as the cursor is.
  gBand.shape = BandShape::None;
  // These two run before the window and the view area are read, so the whole repaint uses one
  // state of the view.
  ApplyPendingWindow();
  Normalise();

  if (d.ShowBoth) platform::StatusLine("Viewing Both .. ");
  else if (d.ShowRaster) platform::StatusLine("Viewing Raster .. ");
  else if (d.ShowVectors) platform::StatusLine("Viewing Vectors .. ");

  const auto& a = gView.ViewArea;
  platform::ResetClip();
  platform::FillRect(a.Left, a.Top, a.Right, a.Bottom, kBackground);
  if (PictureOpen()) {
    ScreenRect r = WindowOnScreen();
    ClipToWindow();
    platform::FillRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1, platform::kWhite);
    const auto& w = Window();
    // The raster goes first because `DrawRaster` fills its rectangle with white, which would wipe
    // out vectors already drawn.
    if (raster) DrawRaster(w.Left, w.Top, w.Right, w.Bottom);
    if (vectors) {
      DrawVectors(w.Left, w.Top, w.Right, w.Bottom);
      // Recognised text appears along with the vectors: mode 1 shows strings, mode 0 single
      // characters. A last index below 0 means the table is empty.
      if (ocr::gOcrSettings.TextDisplayMode == 1 && ocr::gStringTable.LastStringIndex >= 0)
        DrawStrings(w.Left, w.Top, w.Right, w.Bottom);
      else if (ocr::gOcrSettings.TextDisplayMode == 0 && ocr::gCharTable.LastCharIndex >= 0)
        DrawChars(w.Left, w.Top, w.Right, w.Bottom);
    }
    platform::ResetClip();
  }
  ShowViewExtent();
  // The cursor comes last, since it has to invert the finished picture for a later inversion to
  // restore it.
  if (cursorWasUp) DrawProgramCursor(cursor.px, cursor.py, cursor.kind);
  platform::PresentCanvas();
  return kOk;
}

void DrawRaster(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const auto& img = raster::gRasterImage;
  const auto& w = Window();
  if (!img.RasterOpen || img.Bits.empty()) return;
  left = std::max(left, w.Left);
  top = std::max(top, w.Top);
  right = std::min(right, w.Right);
  bottom = std::min(bottom, w.Bottom);
  // This also keeps the divisor of the strip height below at 1 or more.
  if (left > right || top > bottom) return;

  // White first, then every strip combined with And: a screen row that
  // takes image rows from two strips keeps the black of both.
  ImagePoint a = ImageToScreen(left, top), b = ImageToScreen(right + 1, bottom + 1);
  platform::FillRect(a.X, a.Y, std::max(b.X, a.X + 1) - 1, std::max(b.Y, a.Y + 1) - 1,
                     platform::kWhite);
  platform::MonoBlit blit;
  blit.Bits = img.Bits.data();
  blit.Stride = img.Stride;
  blit.Left = left;
  blit.Right = right;
  blit.Scale = gView.Scale;
  // The origin is the window's corner, not that of the rectangle, so a partial redraw puts image
  // pixels where a whole redraw puts them.
  blit.OriginX = w.Left;
  blit.OriginY = w.Top;
  blit.ScreenX = 0;
  blit.ScreenY = kToolbarHeight;
  blit.Op = platform::BlitOp::And;
  // The step from strip to strip in rows, smaller for wider rectangles; it has to be at least 1
  // for the loop to advance. With rows 0 .. 29 and a step of 10 the strips are 0 .. 10, 10 .. 20
  // and 20 .. 29.
  const int32_t g = kStripPixels / (right - left + 1);
  int32_t y0 = top;
  for (;;) {
    int32_t y1 = std::min(y0 + g, bottom);
    blit.Top = y0;
    blit.Bottom = y1;
    platform::BlitMono(blit);
    if (y1 >= bottom) break;
    y0 = y1;  // the next strip starts on this one's last row
  }
}

void DrawGrabMark(int32_t x, int32_t y) {
  int32_t s = gDisplay.GrabPointSize;
  platform::FillRect(x - s, y - s, x + s, y + s, gDisplay.LinePen);
}

// Takes centre, radius, start and end point in image units. Image y grows downwards, so these
// angles increase clockwise on the screen.
void DrawArcEntity(double cx, double cy, double r, double x1, double y1, double x2, double y2) {
  if (r == 0) return;
  double a1 = std::atan2(y1 - cy, x1 - cx) * kDegreesPerRadian;
  double a2 = std::atan2(y2 - cy, x2 - cx) * kDegreesPerRadian;
  // Brings both angles from -180 .. 180 into 0 .. 360, which the comparison of `a1` and `a2` below
  // relies on.
  if (a1 < 0) a1 += 360;
  if (a2 < 0) a2 += 360;
  // Four zero coordinates stand for a full circle: the sweep then runs from 0 to 360 without
  // wrapping.
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    a1 = 360;
    a2 = 0;
  }
  const auto& w = Window();
  const int32_t extent = std::max(std::max(w.Right, w.Bottom), 1);
  // Whole-number division: an extent of 1000 gives a factor of 32, while 200 would give 163 and is
  // held at 100.
  const double m = double(std::min(kArcGrid / extent, kMaxArcFactor));
  const double mcx = cx * m, mcy = cy * m, mr = r * m;

  std::vector<platform::ScreenPoint> run;
  auto flush = [&run] {
    // A single point left between two breaks makes no line and is dropped.
    if (run.size() >= 2) platform::DrawPolyline(run.data(), run.size());
    run.clear();
  };
  auto add = [&](double degrees) {
    double t = degrees / kDegreesPerRadian;
    double sx = mcx + mr * std::cos(t), sy = mcy + mr * std::sin(t);
    if (sx < 0 || sx > kArcGrid || sy < 0 || sy > kArcGrid) {
      flush();  // outside the grid: the polyline breaks here
      return;
    }
    run.push_back(OnCentre(sx / m, sy / m));
  };
  // From the end angle with increasing angle (clockwise on the screen) to
  // the start angle: counter-clockwise from start to end.
  if (a2 > a1) {
    // The sweep passes 0 here: from 350 to 10 it adds 350 and 355, then 0 and 5, and the call
    // after the branches adds 10.
    for (double t = a2; t < 360; t += kArcStep) add(t);
    for (double t = 0; t < a1; t += kArcStep) add(t);
  } else {
    for (double t = a2; t < a1; t += kArcStep) add(t);
  }
  // The steps stop short of the start angle, so it is added exactly: a sweep from 0 to 12 takes 0,
  // 5, 10 and 12.
  add(a1);
  flush();
  if (gDisplay.GrabPointsShown) {
    // The middle of the arc gets a mark as well. With `a1` 10 and `a2` 350 the span is -340 + 360
    // = 20 and the middle 360, the same direction as 0.
    double span = a1 - a2;
    if (span < 0) span += 360;
    double mid = (a2 + span / 2) / kDegreesPerRadian;
    platform::ScreenPoint p = OnCentre(cx + r * std::cos(mid), cy + r * std::sin(mid));
    DrawGrabMark(p.X, p.Y);
  }
}

void DrawVectors(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto& file = vectors::gVectorsWorkFile;
  const auto& d = gDisplay;
  platform::StatusLine("Viewing Vector File ..  ");
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (!file.VectorsOpen || file.Stream == nullptr) return;

  // The stream's position is shared with other users of the file, so it is noted before the replay
  // and the reading move it, and put back at the end.
  const int64_t resume = vectors::Tell();
  // Edit Vector "&UnDo" is carried out by this pass (the replay step).
  if (vectors::gVectorUndo.UndoPending) vectors::ReplayUndo();
  // Rewinding follows the replay, so the pass starts at the first record wherever the replay left
  // the stream.
  vectors::SeekTo(0);
  PolyEnd polyEnd;
  auto endPolyline = [&polyEnd, &d] {
    if (polyEnd.pending && d.PolylineGrabPoints) PolylineMark(polyEnd.at);
    polyEnd.pending = false;
  };
  vectors::VectorRecord rec;
  for (int32_t i = 0; i < file.RecordCount && vectors::ReadRecord(rec); ++i) {
    const int16_t kind = rec.Kind;
    // A segment with link 2 carries the polyline on. Any other record ends it, including those
    // skipped on the next line, so this test must stay first.
    if (!(kind == vectors::kPolySegment && rec.Link == 2)) endPolyline();
    if (kind < 0 || (kind >= 40 && kind <= 43)) continue;
    int32_t x1 = int32_t(rec.X1), y1 = int32_t(rec.Y1), x2 = int32_t(rec.X2), y2 = int32_t(rec.Y2);
    if (kind == vectors::kArc) {
      // An arc takes two records: the first, with link 1, holds the centre and, in `X2`, the
      // radius; the next holds both ends.
      if (rec.Link != 1) continue;
      vectors::VectorRecord ends;
      if (i + 1 >= file.RecordCount || !vectors::ReadRecord(ends)) break;
      // The second record counts towards `RecordCount` too.
      ++i;
      int32_t sx = int32_t(ends.X1), sy = int32_t(ends.Y1), ex = int32_t(ends.X2),
              ey = int32_t(ends.Y2);
      if (OutsideSpan(sx, ex, left, right) || OutsideSpan(sy, ey, top, bottom)) continue;
      platform::SetPen(d.ArcPen);
      DrawArcEntity(rec.X1, rec.Y1, rec.X2, ends.X1, ends.Y1, ends.X2, ends.Y2);
      if (d.GrabPointsShown) {
        platform::ScreenPoint s = OnCentre(sx, sy), e = OnCentre(ex, ey);
        DrawGrabMark(s.X, s.Y);
        DrawGrabMark(e.X, e.Y);
      }
      continue;
    }
    if (kind == vectors::kCircle) {
      platform::ScreenPoint p1 = OnCentre(x1, y1), p2 = OnCentre(x2, y2);
      // The side comes from the width alone, so the figure stays round. Circles are not tested
      // against the rectangle, just against the permitted sides.
      int32_t side = p2.X - p1.X;
      if (side < kMinCircleSide || side > kMaxCircleSide) continue;
      platform::SetPen(d.CirclePen);
      platform::DrawEllipse(p1.X, p1.Y, p1.X + side, p1.Y + side);
      if (d.GrabPointsShown) {
        DrawGrabMark(p1.X + side / 2, p1.Y);
        DrawGrabMark(p1.X + side / 2, p1.Y + side / 2);
      }
      continue;
    }
    if (kind != vectors::kLine && kind != vectors::kPolySegment && kind != vectors::kPoint)
      continue;
    if (OutsideSpan(y1, y2, top, bottom) || OutsideSpan(x1, x2, left, right)) {
      // The polyline goes on outside the rectangle, so the point kept from the segment before is
      // not its end and gets no mark.
      if (kind == vectors::kPolySegment) polyEnd.pending = false;
      continue;
    }
    platform::ScreenPoint p1 = OnCentre(x1, y1), p2 = OnCentre(x2, y2);
    if (kind == vectors::kPoint) {
      // The arms of the cross shrink with the cell but keep at least one pixel, so a point stays
      // visible in a reduced view.
      int32_t h = std::max(gView.HalfCell / 2, 1);
      platform::SetPen(d.LinePen);
      platform::DrawLine(p1.X - h, p1.Y, p1.X + h, p1.Y);
      platform::DrawLine(p1.X, p1.Y - h, p1.X, p1.Y + h);
      if (d.GrabPointsShown) DrawGrabMark(p1.X, p1.Y);
      continue;
    }
    platform::SetPen(kind == vectors::kLine ? d.LinePen : d.PolyPen);
    platform::DrawLine(p1.X, p1.Y, p2.X, p2.Y);
    if (d.GrabPointsShown) {
      DrawGrabMark(p1.X, p1.Y);
      DrawGrabMark(p2.X, p2.Y);
    }
    if (kind == vectors::kPolySegment) {
      // Link 1 opens a polyline, so its first point is marked at once. The end point waits in
      // `polyEnd` until a later record shows whether it is the last.
      if (rec.Link == 1 && d.PolylineGrabPoints) PolylineMark(p1);
      polyEnd = {true, p2};
    }
  }
  // A polyline at the end of the file has no following record to close it.
  endPolyline();
  vectors::SeekTo(resume);
}

void RedrawEdit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const auto& w = Window();
  // Widened to 64 bits before multiplying. Up to `kWholeRedrawPixels` the whole window is redrawn;
  // above that, the rectangle with its margin, cut to the window.
  int64_t pixels = int64_t(gView.WindowWidth) * gView.WindowHeight;
  int32_t l = w.Left, t = w.Top, r = w.Right, b = w.Bottom;
  if (pixels > kWholeRedrawPixels) {
    l = std::max(std::min(x1, x2) - kEditMargin, w.Left);
    r = std::min(std::max(x1, x2) + kEditMargin, w.Right);
    t = std::max(std::min(y1, y2) - kEditMargin, w.Top);
    b = std::min(std::max(y1, y2) + kEditMargin, w.Bottom);
    // Where the view is reduced a screen pixel shows several image pixels:
    // the rectangle grows to whole screen pixels, so that none of them is
    // redrawn from only part of its image pixels.
    auto sx = [](int32_t x) { return ImageToScreen(x, 0).X; };
    // For example, if columns 8 .. 11 share one screen pixel, a left edge of 10 moves out to 8 and
    // a right edge of 10 to 11.
    auto sy = [](int32_t y) { return ImageToScreen(0, y).Y; };
    while (l > w.Left && sx(l - 1) == sx(l)) --l;
    while (r < w.Right && sx(r + 1) == sx(r)) ++r;
    while (t > w.Top && sy(t - 1) == sy(t)) --t;
    while (b < w.Bottom && sy(b + 1) == sy(b)) ++b;
  }
  const bool cursorWasUp = gCursor.shown;
  CursorState cursor = gCursor;
  // The cursor must be off before painting: it may lie partly outside the rectangle, and inverting
  // it later would then restore one part and spoil the other.
  if (cursorWasUp) EraseProgramCursor();
  ClipToWindow();
  DrawRaster(l, t, r, b);
  if (gDisplay.ShowVectors || gDisplay.ShowBoth) {
    DrawVectors(l, t, r, b);
    // The recognised text the rectangle covered, clipped to it: outside it
    // the text is still on the canvas and is not drawn twice.
    const bool strings =
        ocr::gOcrSettings.TextDisplayMode == 1 && ocr::gStringTable.LastStringIndex >= 0;
    const bool chars = ocr::gOcrSettings.TextDisplayMode == 0 && ocr::gCharTable.LastCharIndex >= 0;
    if (strings || chars) {
      ImagePoint a = ImageToScreen(l, t), z = ImageToScreen(r + 1, b + 1);
      const ScreenRect win = WindowOnScreen();
      const auto& v = gView.ViewArea;
      platform::SetClipRect(std::max({a.X, win.Left, v.Left}), std::max({a.Y, win.Top, v.Top + 1}),
                            std::min({z.X - 1, win.Right - 1, v.Right}),
                            std::min({z.Y - 1, win.Bottom - 1, v.Bottom}));
      if (strings) DrawStrings(l, t, r, b);
      else DrawChars(l, t, r, b);
    }
  }
  platform::ResetClip();
  if (cursorWasUp) DrawProgramCursor(cursor.px, cursor.py, cursor.kind);
  platform::PresentCanvas();
}

void DrawProgramCursor(int32_t px, int32_t py, CursorKind kind) {
  // Takes the old figure off with its stored position and kind before they are overwritten.
  if (gCursor.shown) InvertCursor(gCursor);
  gCursor = {true, px, py, kind};
  InvertCursor(gCursor);
  platform::PresentCanvas();
}

void EraseProgramCursor() {
  // Without this test the inversion would draw a cursor instead of removing one.
  if (!gCursor.shown) return;
  InvertCursor(gCursor);
  gCursor.shown = false;
  platform::PresentCanvas();
}

bool ProgramCursorShown() { return gCursor.shown; }

void ShowRubberBand(BandShape shape, platform::ScreenPoint a, platform::ScreenPoint b) {
  // The program's cursor lies over the band: down first, up again after.
  const bool cursorWasUp = gCursor.shown;
  // Uses `InvertCursor` directly, so the shown flag stays set and the canvas is presented once,
  // after all the inversions.
  if (cursorWasUp) InvertCursor(gCursor);
  if (gBand.shape != BandShape::None) InvertBand(gBand);
  // The new band is stored before it is drawn, so that the next call can remove exactly this
  // figure. With shape None the call just erases.
  gBand = {shape, a, b, {}, {}};
  if (shape != BandShape::None) InvertBand(gBand);
  if (cursorWasUp) InvertCursor(gCursor);
  platform::PresentCanvas();
}

void ShowArcBand(platform::ScreenPoint a, platform::ScreenPoint b, platform::ScreenPoint from,
                 platform::ScreenPoint to) {
  const bool cursorWasUp = gCursor.shown;
  if (cursorWasUp) InvertCursor(gCursor);
  if (gBand.shape != BandShape::None) InvertBand(gBand);
  gBand = {BandShape::Arc, a, b, from, to};
  InvertBand(gBand);
  if (cursorWasUp) InvertCursor(gCursor);
  platform::PresentCanvas();
}

void EraseRubberBand() {
  if (gBand.shape == BandShape::None) return;
  ShowRubberBand(BandShape::None, {}, {});
}

BandShape RubberBandShown() { return gBand.shape; }

// Forgets cursor and band without inverting them, so the canvas needs a redraw if either was up.
// The pens are made last because the fresh state overwrites them.
void ResetDisplay() {
  gDisplay = DisplayState{};
  gCursor = CursorState{};
  gBand = BandState{};
  MakePens();
}

}  // namespace display

// drawing.h: drawing the raster, the vectors and the text into the view,
// the display options of the View menu, the program's own cursor and the
// rubber bands of window drags and tools.
//
// Owns `gDisplay`. Everything is drawn through the platform's drawing
// surface onto its off-screen canvas, then presented. The program's cursor
// and the rubber bands are drawn by inverting (XOR in white), so drawing
// one twice removes it; at most one of each is up at a time and each is
// taken down before anything else is drawn beneath it.
#pragma once
#include <cstdint>

#include "display/view.h"
#include "platform/platform.h"

namespace display {

inline constexpr int kOk = 0;
inline constexpr int kImageNotOpen = -1;  // an image that should be shown is not open

// One copy of `DrawRaster` covers little more than this many image pixels.
inline constexpr int32_t kStripPixels = 0x40000;
// Circles whose screen box is narrower or wider than this are left out.
inline constexpr int32_t kMinCircleSide = 3, kMaxCircleSide = 32766;
// `RedrawEdit` redraws the whole window up to this many pixels (width x
// height); above it only the edit's rectangle widened by `kEditMargin`.
inline constexpr int64_t kWholeRedrawPixels = 65535;
inline constexpr int32_t kEditMargin = 6;

// Pen colours.
inline constexpr platform::Rgb kRed{255, 0, 0}, kMagenta{255, 0, 255}, kBlue{0, 0, 255},
    kGreen{0, 255, 0}, kLightGrey{192, 192, 192};

struct DisplayState {
  bool ShowRaster = false, ShowVectors = false, ShowBoth = false;
  bool LineColours = false;         // coloured pens per entity kind
  bool GrabPointsShown = false;     // "Line, Arc, Circle, Text\tG"
  bool PolylineGrabPoints = false;  // "Polyline\tP"
  int32_t GrabPointSize = 2;        // half side of a grab mark, points (1..5)
  bool TextExtents = true;          // string boxes
  bool GuideLineCursor = false;     // "Guide Line" rather than "Pointer"
  int32_t GrabSnap = 1;             // pick tolerance of the vector tools, pixels (0, 1, 2, 4, 8)
  int32_t TextDisplayMode = 1;      // 1 strings, 0 characters (mirrors the OCR setting)
  // Pens in use: lines and points, arcs, circles, polyline segments.
  platform::Rgb LinePen = kRed, ArcPen = kRed, CirclePen = kRed, PolyPen = kRed;
};
extern DisplayState gDisplay;

// The four pens from `LineColours`: coloured, or all red.
void MakePens();

// The whole view: clears it, draws what the View options show, presents
// the canvas and refreshes the extent field. `kImageNotOpen` after the
// "... has not been opened" message (lower-cased path) of the image that
// should be shown; the canvas is then as it was.
int RedrawView();
// The raster rectangle (image pixels, clipped to the work window), in
// strips of about `kStripPixels`; black wins where the view is reduced.
void DrawRaster(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The vector entities that meet the rectangle, culled before they are
// transformed.
void DrawVectors(int32_t left, int32_t top, int32_t right, int32_t bottom);
// An arc about (cx, cy) of radius r from the start point counter-clockwise
// on the screen to the end point, as a polyline of 5-degree steps in a
// finer grid; all four point coordinates 0 give the full circle.
void DrawArcEntity(double cx, double cy, double r, double x1, double y1, double x2, double y2);
// A filled grab mark of `GrabPointSize` about a screen point.
void DrawGrabMark(int32_t x, int32_t y);
// After an edit: the edited rectangle (widened) or the whole window, with
// the text shown over the vectors.
void RedrawEdit(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// How many whole redraws `RedrawView` made: a drag's own inverted
// feedback drawn before the latest one is no longer on the canvas.
uint32_t ViewRedraws();
// The frame around the view (cleared to white) and the extent field.
void ShowViewExtent();

// The program's cursor at a mouse position; `Erase` takes it down.
enum class CursorKind { Plain, RasterPen, VectorPick };
void DrawProgramCursor(int32_t px, int32_t py, CursorKind kind);
void EraseProgramCursor();
bool ProgramCursorShown();

// Rubber bands in screen points, drawn by inverting.
enum class BandShape { None, Line, Rectangle, Ellipse, Focus, Arc };
void ShowRubberBand(BandShape shape, platform::ScreenPoint a, platform::ScreenPoint b);
void EraseRubberBand();
BandShape RubberBandShown();
// The arc band: the part of the circle in the square `a`-`b` from the
// point `from` counter-clockwise on the screen to the point `to` (all in
// screen points). It replaces the band shown, as `ShowRubberBand` does.
void ShowArcBand(platform::ScreenPoint a, platform::ScreenPoint b, platform::ScreenPoint from,
                 platform::ScreenPoint to);

// Start-up state.
void ResetDisplay();

}  // namespace display

// raster_tools.h: drawing into and erasing from the raster with a square
// pen (dots, lines, rectangles, filled areas, circles and arcs), and the
// one raster undo copy.
//
// Owns `gRasterPen` and `gUndoBlock`. The undo bytes live in
// `gRasterBuffers.UndoCopy` (raster_image.h), a slot the conversion run,
// the transforms and closing the raster also empty; the block counts as
// held only while that slot still holds exactly its `Rows` x `Bytes`
// bytes, so whoever empties the slot also ends the undo. Invariants of a
// held block:
//   - rows `FirstRow` .. `FirstRow` + `Rows` - 1 and bytes `FirstByte` ..
//     `FirstByte` + `Bytes` - 1 of each lie inside the image;
//   - byte (r, b) of the block is image byte (FirstRow + r, FirstByte + b).
// Pen dots outside the image are dropped; dots inside the image but
// outside the `gWorkWindow` are set all the same.
#pragma once
#include <cstdint>

namespace raster {

inline constexpr int kUndoNoMemory = -2;  // `SaveUndo`: no memory, the edit goes on
inline constexpr int kUndoEmpty = -2;     // `RestoreUndo`: nothing held

inline constexpr int32_t kMinPenSize = 1, kMaxPenSize = 5;

struct RasterPen {
  int32_t PenSize = 1;  // side of the square pen, pixels (1..5)
  bool Erase = false;   // dots make pixels white (erase mode), else black
};
extern RasterPen gRasterPen;

struct UndoBlock {
  int32_t FirstRow = 0, Rows = 0;    // image rows
  int32_t FirstByte = 0, Bytes = 0;  // byte columns of each row
  bool Held = false;
};
extern UndoBlock gUndoBlock;

// The pen's footprint about pixel (x, y): for size s the columns x - lo ..
// x + hi with lo = (s - 1) / 2 and hi = s / 2 (size 2: x .. x + 1; size 4:
// x - 1 .. x + 2), rows likewise.
void PenDot(int32_t x, int32_t y);
// Pen dots along the integer line from one end to the other (the ends are
// ordered top first). With `takeUndo` the undo copy of the rectangle the
// two ends span is taken first.
void RasterLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool takeUndo);
// The four sides as pen dots, after the undo copy of the rectangle.
void RasterRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Every pixel of the rectangle, pen size 1 for the duration, after the
// undo copy.
void RasterArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Pen dots along the circle of radius `r` about (cx, cy) from the start
// point counter-clockwise on the screen to the end point, one step of
// 360 / (2 pi r) degrees (about one pixel) at a time; all four point
// coordinates 0 give the full circle. Nothing for r 0. Takes the undo copy
// of the square centre +- r first.
void RasterArc(int32_t cx, int32_t cy, int32_t r, int32_t sx, int32_t sy, int32_t ex, int32_t ey);

// Keeps the bytes of the rectangle (widened by half the pen on each side,
// whole bytes, one byte past the right-most pixel's byte unless that is
// the row's last) as the undo copy, replacing the previous one; enables
// "&UnDo" (280) and toolbar button 11 and sets `RasterChanged`. 0, or
// kUndoNoMemory after "Insufficient Memory to Undo this Edit" titled "Undo
// Error": nothing is held then (280 greyed, button 11 disabled), but
// `RasterChanged` is set all the same, since the edit that follows is made.
[[nodiscard]] int SaveUndo(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Puts the held bytes back, greys 280, disables button 11 and lets the
// block go (one level: a second undo has nothing to restore). 0, or
// kUndoEmpty after "Undo Buffer is Empty" titled "Undo Error".
[[nodiscard]] int RestoreUndo();
// True while a block is held (see the file comment).
bool UndoHeld();
// The pixel rectangle the held (or last restored) block covers.
void UndoRectangle(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

// Start-up state: pen size 1, drawing black, nothing held.
void ResetRasterTools();

}  // namespace raster

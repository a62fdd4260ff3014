// vector_tools.h: the drawing and erasing tools of Edit Vector: what a
// press, drag and release of each tool do to the vectors work file, the
// pick of one entity (`PickDelete`) and the area erase.
//
// Owns `gVectorTools` (the tool's state between presses: the arc's first
// drag, the freehand stroke). Every change goes straight into the work file
// and is recorded for the one-level undo (vector_undo.h); the caller
// redraws the `EditArea` each operation hands back. Coordinates are whole
// image pixels, y down. `snap` is the pick tolerance (`GrabSnap`: 0, 1, 2,
// 4 or 8): within tolerance means |dx| <= snap and |dy| <= snap.
#pragma once
#include <cstdint>
#include <vector>

#include "vectors/vectors_file.h"

namespace vectors {

// The tool commands.
inline constexpr int kLineTool = 267, kOrthoLineTool = 268, kRectangleTool = 269,
                     kCircleTool = 270, kArcTool = 271, kFreehandTool = 272, kPointTool = 273,
                     kAreaTool = 274, kTextTool = 275;

struct Pixel {
  int32_t X = 0, Y = 0;
};

// What an operation changed, in image pixels, for the redraw of that part
// of the view; `Text` when recognised text changed (the whole view is
// redrawn then).
struct EditArea {
  bool Changed = false;
  bool Text = false;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  void Add(double x, double y);
  void AddRecord(const VectorRecord& r);  // the entity's extent (circle square, arc circle)
  void Merge(const EditArea& other);
};

struct VectorToolState {
  int ArcPhase = 0;          // 1 after the arc tool's first drag
  Pixel ArcChord[2];         // the two points of that drag
  bool FreehandStarted = false;
  Pixel FreehandLast;        // the pixel the stroke reached
};
extern VectorToolState gVectorTools;

// Where the ortho line ends for a drop: on the pick's row when the drag is
// at least as wide as high, else on its column.
Pixel OrthoEnd(Pixel pick, Pixel drop);
// The circle of the circle tool, whose diameter is the drag: its bounding
// square, side the drag's length rounded, centred on the drag's middle.
// Side 0 for a drag of no length.
void CircleSquare(Pixel pick, Pixel drop, int32_t& left, int32_t& top, int32_t& side);

// Draw mode: the press, each move while the button is held, and the
// release of tool `tool` (267..273; the text tool is text_editing.h's).
void DrawPress(int tool, Pixel pick);
EditArea DrawMove(int tool, Pixel pick, Pixel at);
EditArea DrawRelease(int tool, Pixel pick, Pixel drop);

// Deletes the first entity in file order that lies within `snap` of p
// (see the .cpp for the box and exact tests); with strings displayed also
// the first string touched there. Undo is recorded.
EditArea PickDelete(Pixel p, int32_t snap);
// Deletes the entities lying wholly inside the rectangle (corners in any
// order) and the text inside it. Nothing is recorded for undo.
EditArea AreaErase(Pixel a, Pixel b);

// The entity hit tests shared with the modify tools. `first` is a live
// record with `Link` 1 or a polyline segment (`second` the arc's second
// record); true when some pixel of its outline lies within `snap` of p.
bool RecordTouches(const VectorRecord& first, const VectorRecord& second, Pixel p,
                   int32_t snap);

// Start-up state.
void ResetVectorTools();

}  // namespace vectors

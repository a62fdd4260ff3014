// grab_tools.h: the grab-point and modify tools of Edit Vector: moving
// end points (one entity's, or every coinciding entity's with Attach Grab
// Points on), joining two entities at a common end, splitting a line,
// turning a line into an arc and back, and Query Vector, whose highlight
// makes the next move touch only the vector it highlighted.
//
// Owns `gGrabTools`. Each operation reads the work file from the start,
// changes records in place, records what it changed for the one-level
// undo (vector_undo.h) and hands back the `EditArea` to redraw.
// `snap` is `GrabSnap`; `MinRadius` is max(1, snap).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vectors/vector_tools.h"

namespace vectors {

// The tool commands.
inline constexpr int kMoveGrabTool = 197, kMoveGrabOrthoTool = 216, kSplitTool = 210,
                     kJoinTool = 213, kCurveToLineTool = 209, kLineToCurveTool = 208,
                     kQueryTool = 240;

struct GrabToolState {
  bool ModifyToolOn = false;    // Split, Curve to Line, Line to Curve or Query is on
  bool QueryHighlight = false;  // a highlight steers the next move
  // The records Query Vector highlighted last (all segments of a polyline),
  // for the display's dotted pen.
  std::vector<VectorRecord> Highlighted;
};
extern GrabToolState gGrabTools;

// The grab point the drag of a grab tool would take: true with `at` the
// grab point within `snap` of p (the first, in file order).
bool FindGrabPoint(Pixel p, int32_t snap, Pixel& at);
// The line and polyline ends a move from p would carry along (the fixed
// other end of each, up to `kUndoEntries`), for the drag's rubber bands.
std::vector<Pixel> AttachedEnds(Pixel p, int32_t snap, bool attach);

// Moves the grab points within `snap` of p to q (see the .cpp).
EditArea MoveGrabPoint(Pixel p, Pixel q, bool ortho, int32_t snap, bool attach);
// Joins the two lines or arcs that end exactly at the same point near p.
EditArea JoinAt(Pixel p, int32_t snap);
// Split Line, Curve to Line, Line to Curve or Query Vector at p.
EditArea PickModify(int tool, Pixel p, int32_t snap);

// The text of Query Vector's highlight for the status line: kind and
// coordinates of the queried record.
std::string QueryText();

// Start-up state.
void ResetGrabTools();

}  // namespace vectors

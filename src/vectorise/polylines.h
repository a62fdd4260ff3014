// polylines.h: joining chains of connected lines into polylines, and
// turning polylines back into lines.
//
// A polyline is a run of consecutive work-file records of `Kind` 4: the
// first segment has `Link` 1, each following one `Link` 2, and each
// segment starts where the previous one ends. Both passes work on the
// records in place: they rewrite records at their positions, never append
// or cut, so the record count stays. Invariant kept by `MakePolylines`:
// the records after the pass are the records before it, each at most
// reversed (its two points exchanged exactly) and retyped between line and
// polyline segment; none is lost or duplicated.
//
// The range is from `gRunState.VectorUndoMark` to the end of the file; the
// menu commands first make it the whole file.
#pragma once
#include <cstdint>

namespace vectorise {

// Menu ids of the Edit Vector commands.
inline constexpr int kMakePolylinesCommand = 235, kUnmakePolylinesCommand = 236;

// Joins chains of line records lying one after the other into polylines,
// from record `VectorUndoMark` to the end. Nothing happens when
// `ArcStartMark` - `VectorUndoMark` is below 2. A line that shares its
// start with the next line is reversed first and then joined; a line that
// starts where the latest chain of the pass began is reversed and put in
// front of that chain (the records between move one slot along, so that
// the line's own slot is the one given up).
void MakePolylines();

// Every live `Kind` 4 record becomes a line (`Kind` 1, `Link` 1). Nothing
// happens when the file holds exactly one record.
void UnmakePolylines();

// Commands 235 and 236: `VectorUndoMark` := 0 and `ArcStartMark` := the
// record count (so the pass covers the whole file, and "UnDo
// Vectorisation", when still enabled, takes the whole file back), the pass,
// then the window is redrawn.
void MakePolylinesCommand();
void UnmakePolylinesCommand();

}  // namespace vectorise

// unsaved_work.h: the question asked before unsaved work would be lost.
//
// Every way of discarding the raster or the drawing (Close, opening over
// it, Exit, Batch Setup, closing the window) asks "Save", "Discard" or
// "Cancel" when, and only when, there is something unsaved: the raster's
// `RasterChanged`, or a drawing whose content differs from what was last
// opened or saved. The drawing is compared by a fingerprint of its work
// file and its recognised text, so every tool that changes it counts
// without telling anyone.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

// Fingerprint of the open drawing: the work file's records and the
// recognised strings. The empty drawing has `kEmptyDrawingPrint`.
uint64_t DrawingPrint();
extern const uint64_t kEmptyDrawingPrint;
// The drawing as it stands counts as saved (after an open or a save).
void MarkDrawingSaved();
// A drawing is open and differs from what was last opened or saved.
bool DrawingChanged();

// Asks before the raster's edits or the drawing's changes are lost;
// `action` ends the question ("closing it", "exiting Drawmill"). Save
// writes the file (under a new name for a drawing that has none, or a
// tile); true when the command may go on: nothing unsaved, saved, or
// Discard. False for Cancel and for a save that failed or was cancelled.
bool ResolveUnsavedRaster(const std::string& action);
bool ResolveUnsavedDrawing(const std::string& action);
// Both, the raster first.
bool ResolveUnsavedWork(const std::string& action);

}  // namespace shell

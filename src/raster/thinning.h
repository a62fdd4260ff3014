// thinning.h: morphological operations that reduce or reshape the black
// areas of `gRasterImage` inside `gWorkWindow`, and the "Edit Raster"
// commands built on them.
//
// Owns `gThinSettings` (the values the two dialogs remember). Inside this
// module "black" is a 0 bit, and a pixel outside the window counts as
// white whenever a neighbourhood is read. Each operation polls the latched
// Escape key before every pass (`vectorise::gRunState.AbortFlag` := 1 and
// stop, else := 0); what earlier passes did stays.
#pragma once
#include <cstdint>
#include <string>

namespace raster {

// Results.
inline constexpr int32_t kThinNoBuffer = -1;  // a buffer could not be had; the message was shown

// `ThinImage` modes.
inline constexpr int kThinOnly = 1;          // the Edit Raster command
inline constexpr int kThinThenInterior = 2;  // the conversion run: interior pass after pass n - 1
inline constexpr int kInteriorOnly = 4;      // outline of thickness 1

// Menu ids of the commands.
inline constexpr int kThinImageCommand = 180, kOrthoThinImageCommand = 183,
                     kOutlineImageCommand = 181, kThickenImageCommand = 184;

struct ThinSettings {
  int32_t ThinPasses = 1;        // "Number of Thinnings" (both thinning commands)
  int32_t OutlineThickness = 1;  // "OutLine Thickness"
};
extern ThinSettings gThinSettings;

// Table-driven parallel thinning. A pass has four sub-passes, one per side
// (north, south, west, east); each removes the pixels whose neighbourhood,
// as it stood when the sub-pass began, is in the deletion table and open
// on that side, so a two-pixel line is never eaten through from one side.
// From pass 2 on only bands around the rows that changed are scanned; the
// two outer rows of every band, the window's top two and bottom two rows
// among them, never change. Mode 1 runs `passCount` passes, mode 2
// `passCount` + 1 with the interior pass after the next-to-last (when that
// pass still removed something), mode 4 only the interior pass; with
// `finalFlag` 1 the interior pass also whitens the border pixels in the
// run's `PreparedCopy`. Stops early after a pass that removed nothing.
// Returns the pixels the last pass removed (interior pixels not counted),
// or kThinNoBuffer after "%s \nUnable to allocate Image memory".
[[nodiscard]] int32_t ThinImage(int32_t passCount, int mode, int finalFlag);

// Trims the ends of horizontal, vertical, diagonal and anti-diagonal runs
// longer than `runLimit` where the run ends beside a parallel stroke. Each
// phase runs again only while it removed something. Returns the pixels
// removed in all.
int32_t OrthoThinImage(int32_t passCount, int32_t runLimit = 2);

// Keeps a band `thickness` (> 1) pixels wide inside the border of every
// black area: `thickness` border layers are peeled off and collected, and
// the collection replaces the window (its outermost rows and columns end
// white). Returns the interior pixels met in the last pass, or
// kThinNoBuffer after the memory message (the image untouched).
[[nodiscard]] int32_t OutlineImage(int32_t thickness);

// Dialog rules of "Raster Thinning" and "Raster OutLining": OK stores the
// field as an unsigned whole number, 0 when it is not one; Cancel stores 0,
// so the command then does nothing.
int32_t DialogCountFromField(const std::string& field);

// The commands, with the value their dialog stored (which they remember in
// `gThinSettings`). Each clears `AbortFlag`, takes the raster undo copy of
// the window, works under the busy cursor, and does nothing with a value
// below 1 (or without an open raster: "Raster File not currently opened").
// 180 "Thin Image...": `ThinImage`(passes, mode 1), then unless aborted the
// right-angle passes. 183 "Ortho Thin Image...": `OrthoThinImage`(passes,
// 2). 181 "OutLine Image...": thickness 1 thickens, thins in mode 4 with the
// border recorded in a prepared copy, then unless aborted separates edges
// and runs the right-angle passes; above 1 `OutlineImage`. 184 "Thicken
// Image": thickens thin lines.
void ThinImageCommand(int32_t passes);
void OrthoThinImageCommand(int32_t passes);
void OutlineImageCommand(int32_t thickness);
void ThickenImageCommand();

// Start-up state.
void ResetThinning();

}  // namespace raster

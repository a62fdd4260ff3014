// objects.h: finding character-sized objects (8-connected black pixels) on
// the raster, and the "OCR &Char Size" tool that measures one of them.
//
// Every object the fill visits is erased from the raster (set white) as it
// goes; callers that need the raster afterwards restore it from a copy.
// The fill never leaves the `WorkWindow`. It uses a fixed stack of 4000
// positions and, when that runs full, a batch step that walks the stack's
// contents once more; an object that still outgrows the stack is given up
// (not entered; its visited pixels stay white).
#pragma once
#include <cstdint>

#include "ocr/text_tables.h"
#include "raster/raster_image.h"

namespace ocr {

inline constexpr int32_t kFillStackSize = 4000;
// The stack is worked through in a batch once it holds this many entries
// (one pixel pushes at most 8, so it never overflows 4000).
inline constexpr int32_t kFillBatchAt = 3981;
// Size limit of the character size tool and the masking (no limit in practice).
inline constexpr int32_t kNoSizeLimit = 32000;

// Erases the object holding (x, y), which must be black, within window `w`.
// `box` receives the bounding box of the pixels visited; returns false when
// the object was given up for outgrowing the fill stack.
bool FillObject(raster::RasterImage& img, const raster::WorkWindow& w, int32_t x, int32_t y,
                CharBox& box);

// Scans rows y1..y2, columns x1..x2 (inclusive) of `gRasterImage` for
// objects; each one no larger than maxWidth x maxHeight (and not given up)
// is entered at `LastCharIndex` + 1 with its box, seed and `Class` 0.
// Returns the number entered. With the table full it shows "The number of
// Raster objects exceeds 8000..." titled "OCR Message" and stops scanning.
// Unless the window is one pixel it shows "Identifying Objects .. " and
// runs the progress bar.
int32_t IdentifyObjects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t maxWidth,
                        int32_t maxHeight);

// "OCR &Char Size" (command 217).
inline constexpr int kCharSizeCommand = 217;
// Puts the tool on: the prompt on the StatusLine, the menu item ticked.
void StartCharSizeTool();
// The click at raster pixel (x, y): seeks a black pixel near it, measures
// its object and sets the size limits to s + s / 5 (s the larger side).
// Returns 1 with `box` set when it did (the tool ends: StatusLine cleared,
// tick removed); 0 when no black pixel was near (the tool stays on); -1
// when the object outgrew the fill stack (the tool ends, nothing set). The
// raster is left as it was in every case.
int CharSizeClick(int32_t x, int32_t y, CharBox& box);

}  // namespace ocr

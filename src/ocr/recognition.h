// recognition.h: the recognition run of a conversion: character candidates
// of the `WorkWindow`, text areas and their outlines, removal of areas that
// are not text, the rotation of each area, the 12 x 16 rendering and the
// classification of every candidate, then lines and strings.
//
// Owns `gOcrStartRecord`. Works on the recognised-character table
// (text_tables.h) from `FirstNewChar` to `LastCharIndex`; the earlier
// entries (of earlier runs) are not touched.
#pragma once
#include <cstdint>

#include "ocr/networks.h"
#include "ocr/text_tables.h"

namespace ocr {

// VectorsWorkFile record count just before the recognition run; the sparse
// area removal looks at the outlines from there on.
extern int32_t gOcrStartRecord;

// The recognition run. Uses the raster as it stands (the run's prepared
// copy) and leaves it so. Returns 0.
int RecogniseText();

// Groups the characters at positions first..last into text areas
// (`AreaId` from 1) and, when `write`, appends each area's outline (four
// records of kind 43) to the VectorsWorkFile.
void FindTextAreas(int32_t first, int32_t last, bool write);
// Deletes the outlines (from `gOcrStartRecord` on) that are too thin or too
// empty to be text, drops their new characters and compacts the table.
void RemoveSparseAreas();
// Renders and classifies each character of positions first..last with the
// rotation stored in its entry.
void RecogniseGroup(int32_t first, int32_t last);

// The 12 x 16 cell image of the character in `box` of `gRasterImage`, read
// along the text direction of `rotation` (0, 900, 1800, 2700): cell columns
// follow the reading direction, cell rows run across it.
CharImage RenderChar(const CharBox& box, int32_t rotation);

}  // namespace ocr

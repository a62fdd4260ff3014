// dxf_writer.h: writing the open drawing as an ASCII DXF file ($ACADVER
// "AC1006") for "Save DXF", "Save As DXF...", the vector auto save and
// batch tasks.
//
// The file is a fixed skeleton (header, the CONTINUOUS line type, the
// layers "Text", "Line" and "Poly", an empty BLOCKS section) followed by
// one entity per vector entity of `gVectorsWorkFile` and one TEXT per
// recognised string. Pixels (y down) become drawing units (y up):
//   X(x) = trunc(TileOffsetX + x) * gDxfScale
//   Y(y) = (TileRowsBelow + Height - trunc(y)) * gDxfScale
// with Height from `DrawingHeight()`; arcs keep their fractions. Numbers
// are "%.5g" ("%.15g" for arcs) in the C locale whatever the process
// locale is, and every line ends with CR LF.
//
// Saving is atomic: the DXF is written beside the target and renamed over
// it only when the whole file was written, so a refused or failed save
// leaves an existing file as it was and no partial file behind.
#pragma once
#include <string>

namespace common { class SaveFile; }

namespace vectors {

inline constexpr int kDxfOk = 0;
inline constexpr int kDxfFailed = -1;

// Set only while a batch task or an auto save writes: no existing-data
// question is asked.
extern bool gSkipOverwriteQuestion;

// Writes the drawing to `path`. kDxfOk, or kDxfFailed after the message
// (it shows every message itself):
//   - the target cannot be opened (or is not a regular file), or no file
//     can be created beside it: "%s \nVector File has not been opened";
//   - the user answers No to the existing-data question (asked when the
//     target holds 4 bytes or more and `gSkipOverwriteQuestion` is clear);
//     nothing is shown and the target is unchanged;
//   - a write fails, or the OCR temp file cannot be opened (that message
//     first): "%s \nVector File write error\nCheck disk space".
// %s is the lower-cased path, titles "Vector File Error".
[[nodiscard]] int SaveVectorFile(const std::string& path);

// Writes the whole DXF to `out`. kDxfOk, or kDxfFailed when a write failed
// or the OCR temp file cannot be opened ("%s has not been opened" with
// its path, title "OCR Temp File Error", shown here). With no work file
// open nothing is written and the result is kDxfOk. Entities with a
// non-finite value are left out whole.
[[nodiscard]] int WriteDxf(common::SaveFile& out);

// Start-up state: the question is asked.
void ResetDxfWriter();

}  // namespace vectors

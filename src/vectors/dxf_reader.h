// dxf_reader.h: reading a DXF file into the open drawing ("Open Vector
// File", "Merge Vector").
//
// The reader takes the file as group-code/value pairs (a code line, then
// a value line; LF or CR LF), so codes may come in any order within an
// entity and a text value is always one value, never scanned for codes.
// It reads LINE, CIRCLE, ARC, POLYLINE with its VERTEX entities up to
// SEQEND, POINT and TEXT from the ENTITIES section, and $EXTMAX from the
// header; everything else is passed over. DXF coordinates are pixels:
// neither `gDxfScale` nor the tile offsets apply. A DXF point (x, y)
// becomes (trunc(x), F - trunc(y)), F being the flip height: the file's
// $EXTMAX y with a raster open, else the canvas height after the read.
//
// Every file is read whole and checked before the drawing changes: a
// refused file leaves the work file, the string table, the canvas and the
// work window as they were. Entities that cannot be used are left out and
// counted (one warning box after the read lists them):
//   - a number that is not finite or lies farther than
//     `kFarOutsideDrawing` from the origin, or a value that is no number;
//   - a circle or arc whose radius is not above 0;
//   - texts beyond the capacity of the string table;
//   - an entity the end of the file cuts off (the ones before it are kept).
#pragma once
#include <cstdint>
#include <string>

namespace vectors {

inline constexpr int kReadOk = 0;
inline constexpr int kReadRefused = -1;   // cannot be opened, or not compatible
inline constexpr int kReadTempFile = -3;  // the OCR temp file cannot be opened

// Sixteen times the largest drawing: no coordinate of a file read is
// allowed farther out, so every later int32 use of it stays far from
// overflow.
inline constexpr double kFarOutsideDrawing = 1 << 20;
// Longest text value taken (the rest of its line is passed over), and the
// longest other value; a longer one is no usable number or name.
inline constexpr std::size_t kMaxTextChars = 1023;
inline constexpr std::size_t kMaxTokenChars = 255;

// Reads `path` into the drawing. With `merge` false the work file is
// reset first (after the file passed its checks) and the canvas becomes
// the file's $EXTMAX; with `merge` true the records and strings follow
// those already there and the canvas grows to take in the file's extents.
// With a raster open the canvas is left alone. Shows every message itself:
//   kReadRefused: "%s \nVector File has not been opened" when the file
//     cannot be opened; "%s \nVector File is not compatible\nwith this
//     version of Drawmill" when it does not start with 0 / SECTION, or its
//     $EXTMAX is missing, fractional or outside 1 .. DrawingExtentLimit - 1
//     (both %s the lower-cased path);
//   kReadTempFile: "%s has not been opened" with the OCR temp file's path;
// all titled "Vector File Error", followed by an empty `ProgressBar` and a
// repaint. On kReadOk the drawing is open (`VectorsOpen`), the text view
// shows strings when there are any, and the work window is the whole
// canvas when no raster is open. The caller owns the rest: the vector
// file name (set it only on kReadOk, so that a refused file leaves it),
// the zoom history (push the window it saved before the call), the scroll
// ranges, menus, title and redraw.
[[nodiscard]] int ReadVectorFile(const std::string& path, bool merge);

// Core of "Open Vector File" (command 103): `ReadVectorFile` (path, false).
[[nodiscard]] int OpenVectorFile(const std::string& path);

// Core of "Merge Vector" (command 153) once the dialog gave `path`. With
// no drawing open: "Vector File not currently opened" titled "Vector File
// Error" and kReadRefused. Otherwise `ReadVectorFile` (path, true) and, on
// success, `StatusLine` "Vector files merged".
[[nodiscard]] int MergeVectorFile(const std::string& path);

}  // namespace vectors

// navigation.h: what a desktop user expects beyond the command table,
// without taking any of its keys or commands away: wheel zoom about the
// mouse, middle-button panning, files dropped onto the window, the
// standard shortcuts on keys the table leaves free, and the mouse
// position in pixels and drawing units in the status bar.
//
// The standard shortcuts (the table has none of these keys):
//   Ctrl+O  "Open &Raster File..." (102)
//   Ctrl+S  "Save DXF" (154) with a drawing open, else "&Save Raster" (136)
//   Ctrl+Z  the toolbar's "UnDo Edit" (163)
//   Ctrl+Q  "E&xit" (10)
// F1 stays OCR rotation 0 (254) and help keeps its menu; plain Z, S, O
// and Q keep their table meanings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace shell {

// Command ids outside the command table, for shortcuts that choose their
// command by what is open.
inline constexpr int kSaveShortcutCommand = 980;  // above the table's popup ids

// The accelerators of the standard shortcuts.
std::vector<platform::Accelerator> StandardShortcuts();
// Adds the navigation handlers to the window events (wrapping `Command`
// for the shortcut ids).
void AddNavigationEvents(platform::WindowEvents& events);

// The coordinate field's text for a mouse position: "" outside the
// picture, else "x, y px   X, Y unit" with the drawing's coordinates as
// the DXF receives them (y upwards, through the vector scale).
std::string CoordinateText(int32_t x, int32_t y);

// Opens a dropped file by its extension: a raster (.bmp .pcx .tif .tiff
// .img, and the grey and colour scans .png .jpg .jpeg .pbm .pgm .ppm .pnm)
// as "Open &Raster File..." would, a .dxf as "Open &Vector File...";
// unsaved work is asked about first. False when the file was not taken.
bool OpenDroppedFile(const std::string& path);

// The handlers (also called by tests).
void WheelAt(int32_t x, int32_t y, int steps);
void PanDrag(int phase, int32_t x, int32_t y);

}  // namespace shell

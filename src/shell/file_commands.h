// file_commands.h: the File menu's open, save and close commands, the
// window title and the menu state each open and close leaves.
//
// Every failed open closes the half-opened file again. A failed save keeps
// the old names and shows no "saved" status. Names are lower-cased only in
// the title and messages; files are opened under the names chosen.
#pragma once
#include <string>

#include "platform/platform.h"

namespace shell {

// Results of `CloseRaster` and `CloseVectors`.
inline constexpr int kClosed = 0;
inline constexpr int kCloseRefused = 1;  // the user kept the unsaved edits

// Menu ids of the commands here.
inline constexpr int kOpenRasterCommand = 102, kOpenVectorCommand = 103,
                     kSaveRasterCommand = 136, kSaveRasterAsCommand = 137,
                     kSaveRasterPartCommand = 149, kCloseRasterCommand = 150,
                     kCloseVectorCommand = 151, kMergeVectorCommand = 153,
                     kSaveDxfCommand = 154, kSaveDxfAsCommand = 155;

// The file dialogs' titles and filter lists.
platform::FileDialog OpenRasterDialog();
platform::FileDialog SaveRasterDialog();
platform::FileDialog OpenDxfDialog(const std::string& title);  // open or merge
platform::FileDialog SaveDxfDialog();
platform::FileDialog TextFileDialog();
// A filter list as one string with "|" between all entries.
std::string FilterString(const platform::FileDialog& dialog);

// "Drawmill  -  %s >> %s" with both names lower-cased (an empty name
// leaves its place empty); "Drawmill" when neither is open.
std::string WindowTitleText();
void SetTitle();

// Commands.
void OpenRasterCommand(int id);   // 102
void OpenVectorCommand(int id);   // 103
void MergeVectorCommand(int id);  // 153
void SaveRasterCommand(int id);   // 136
void SaveRasterAsCommand(int id); // 137
void SaveRasterPartCommand(int id);  // 149
void CloseRasterCommand(int id);  // 150
void CloseVectorCommand(int id);  // 151
void SaveDxfCommand(int id);      // 154
void SaveDxfAsCommand(int id);    // 155

// Loads the raster at `path` (open dialog or batch) and sets the menus,
// the view and the title. 0 or the reader's code (the file is closed
// again then).
int LoadRaster(const std::string& path);
// Opens the DXF file at `path` as the drawing (after the dialog of 103,
// or a dropped file); false when it was refused (the old drawing stays).
bool OpenVectorPath(const std::string& path);
// kClosed, or kCloseRefused when the user keeps unsaved edits. Without a
// raster it shows "Raster File not currently opened" and returns kClosed.
int CloseRaster();
// kClosed, or kCloseRefused after "Vector File not currently opened".
int CloseVectors();
// The empty drawing "untitled.dxf" made when vectors first appear without
// a file.
void CreateUntitledDrawing();

// Saves the raster (under a new name when it is a tile) or the drawing
// (through the save dialog when it has no file of its own yet); true when
// it was written. Used by the questions before unsaved work is lost.
bool SaveRasterNow();
bool SaveDrawingNow();
// True when the drawing has no file of its own ("untitled.dxf").
bool DrawingUntitled();

// After a run produced vectors: menus, view and title (run hook).
void VectorsAppeared();
// Brings menus, buttons, view and title in line with what is open (after
// a batch run, which opens and closes files itself).
void SyncWithOpenFiles();
// True when the loaded raster is a tile of a larger image (or may be: an
// image exactly as wide or high as the extent limit counts as one).
bool TileLoaded();

}  // namespace shell

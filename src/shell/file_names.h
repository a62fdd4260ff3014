// file_names.h: the names of the open vector drawing's DXF file and the
// filter memories of the file dialogs.
//
// Owns `gFileNames`. The raster's names live with the image
// (raster_image.h). Names are kept as the dialogs delivered them; they are
// lower-cased only where they are shown (title, messages).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

struct FileNames {
  std::string VectorPath;       // full path of the DXF file read and written
  std::string VectorFileName;   // without folder, shown in the title
  std::string VectorExtension;  // without the dot
  int RasterOpenFilter = 1;     // filter last chosen in the open-raster dialog
  int DxfFilter = 1;            // shared by the DXF open and save dialogs
  // Fingerprint of the drawing as it was last opened or saved (or the
  // empty drawing's, for one made without a file): the drawing has unsaved
  // changes exactly when its fingerprint differs (unsaved_work.h).
  uint64_t SavedDrawingPrint = 0;
  // Files opened or saved lately, newest first, at most `kMaxRecentFiles`
  // (user_files.h keeps them from one run to the next).
  std::vector<std::string> RecentFiles;
};
extern FileNames gFileNames;

// Start-up state: no drawing, first filters.
void ResetFileNames();

}  // namespace shell

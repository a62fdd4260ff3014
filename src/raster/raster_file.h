// raster_file.h: moving the image between memory and raster files.
//
// Owns `gRasterSave` (what the next write goes to) and `gTiffWarnings`.
// `ReadRasterFile` fills `gRasterImage` from the file named by `RasterPath`,
// the format chosen by `RasterExtension` (containment: "TIFF" is a TIFF);
// `WriteRasterFile` writes the image, or the part `gRasterSave` names, to
// the save path, the format chosen by the save extension (equality: "TIF",
// "PCX", "IMG", "BMP"). Both show their own messages and return the codes
// of raster_image.h. Formats: BMP, PCX, GEM IMG, TIFF (through libtiff),
// one bit per pixel only.
//
// Every write goes to a file beside the target that replaces it only once
// it was written and closed without error: a failed write leaves the old
// file as it was and no partial output.
#pragma once
#include <cstdint>
#include <string>

namespace raster {

// File types of the save dialog ("*.bmp" is 1 ... "*.* " is 9); 0 is Save
// Raster onto the loaded file. Only the TIFF writer looks at them.
enum SaveTypes : int32_t {
  kSaveSame = 0,
  kSaveBmp = 1,
  kSavePcx = 2,
  kSaveTifNone = 3,
  kSaveTifPackBits = 4,
  kSaveTifG3 = 5,
  kSaveTifG4 = 6,
  kSaveImg = 7,
  kSaveAllRaster = 8,
  kSaveAnyFile = 9,
};

// Inputs of `WriteRasterFile`, set by whoever saves.
struct RasterSaveInputs {
  std::string SavePath;       // file to write
  std::string SaveExtension;  // its extension, without the dot
  int32_t SaveType = kSaveSame;
  int32_t PartTop = 0;   // first image row written (0 for the whole image)
  int32_t PartByte = 0;  // first byte of each row written (0 for the whole image)
};
extern RasterSaveInputs gRasterSave;

// Whether libtiff's warnings are shown ("Raster Tiff &Warnings", command
// 148); its errors are always shown.
extern bool gTiffWarnings;
inline constexpr int kTiffWarningsItem = 148;

// Loads the file named by `RasterPath` (busy cursor, status lines, progress
// bar, tile question for an over-large image). kOk with the polarity and
// resolution rules applied; otherwise `Resolution` is 0, the message of the
// code has been shown (kBadFile, kBadRow: the FileError dialog; kTileDeclined:
// nothing) and the image must be closed by the caller.
[[nodiscard]] int ReadRasterFile();

// Writes `Height` rows of `FileRowBytes` bytes, image row `PartTop` + r from
// byte `PartByte` on, to `gRasterSave.SavePath`. kOk; kBadFile (unknown
// type, cannot open, TIFF library refused the file); kBadRow (-4, write
// error); kNoMemory (-3, encoding failed); kNoDecodeMemory (-2, no encode
// buffer). The message has been shown; the image is unchanged.
[[nodiscard]] int WriteRasterFile();

// Whole-image save: fills `gRasterSave` for `path` and `saveType`, writes,
// and on success clears `RasterChanged`. Without an image shows "Raster File
// not currently opened" and returns kBadFile. `RasterPath` is not changed.
[[nodiscard]] int SaveRaster(const std::string& path, int32_t saveType);

// Save Raster Part As: writes the `gWorkWindow` widened to whole bytes (its
// bytes Left / 8 .. Right / 8 of rows Top .. Bottom), then gives `Width`,
// `Height`, `FileRowBytes`, `ImageBytes` back and clears the part offsets.
// `RasterChanged`, `RasterPath` and the pixels stay as they were. Codes as
// `WriteRasterFile`; without an image as `SaveRaster`.
[[nodiscard]] int SaveRasterPart(const std::string& path, int32_t saveType);

// Opening a raster file for the command line and batch runs: sets
// `RasterPath`, `RasterFileName`, `RasterExtension`, reads; on success the
// raster is open, the work window is the whole image and `RasterChanged` is
// false; on failure the store is closed (no image left; `vectorsOpen` as for
// `CloseRasterStore`). Returns the code of `ReadRasterFile`.
[[nodiscard]] int LoadRaster(const std::string& path, bool vectorsOpen = false);

// "Raster Tiff &Warnings" (command 148): flips `gTiffWarnings` and its tick.
void ToggleTiffWarnings();

// Start-up state: no save inputs, TIFF warnings on (menu ticked), no PCX
// colour map or filler remembered.
void ResetRasterFiles();

}  // namespace raster

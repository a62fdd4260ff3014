// raster_image.h: the one monochrome image, the window onto it, and the
// scratch buffers that live and die with it.
//
// Owns `gRasterImage`, `gWorkWindow` and `gRasterBuffers`; others read and
// write pixels, only this module allocates or releases them. Invariants:
//   - row y starts at byte y * `Stride`; `Stride` = (Width + 31) / 32 * 4;
//   - pixel (x, y) is bit 0x80 >> (x % 8) of byte x / 8 of its row;
//   - a 0 bit is ink, a 1 bit is paper;
//   - bits past `Width` belong to no pixel, but whole-row operations carry
//     them, so inverting twice restores every byte;
//   - while `RasterOpen`, `gWorkWindow` lies inside the image with
//     Left <= Right and Top <= Bottom.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace raster {

// Result codes of the store and the file readers and writers.
inline constexpr int kOk = 0;
inline constexpr int kBadFile = -1;       // cannot open, not compatible, cannot write
inline constexpr int kNoDecodeMemory = -2;
inline constexpr int kNoMemory = -3;      // image memory
inline constexpr int kBadRow = -4;        // a coded row decodes wrong; on writing: write error
inline constexpr int kTileDeclined = -5;  // the user declined the tile question

// Outside this range a file's resolution means unknown (0): files often
// hold pixels per metre there, and units are never converted.
inline constexpr int32_t kMinDpi = 50, kMaxDpi = 2400;

// Largest image (columns or rows) allocated at all, whatever the extent
// limit: 65535 x 65535 pixels is 512 MiB of bits.
inline constexpr int32_t kMaxImageExtent = 65535;

struct RasterImage {
  int32_t Width = 0, Height = 0;  // pixels
  int32_t Stride = 0;             // bytes per row in memory, a multiple of 4
  int32_t FileRowBytes = 0;       // bytes per row on the file side
  int64_t ImageBytes = 0;         // Stride * Height
  int16_t Planes = 0, BitsPerPixel = 0;
  int32_t ResolutionX = 0, ResolutionY = 0;  // as the file holds them
  int32_t Resolution = 0;                    // dpi in kMinDpi..kMaxDpi, else 0
  std::vector<uint8_t> Bits;                 // ImageBytes bytes
  uint8_t StoredPolarity = 1;  // 1: a 1 bit is white in the file just read
  bool NegativeImage = false;  // "Negative Image" toggle
  bool RasterChanged = false;  // edits not yet saved
  bool RasterOpen = false;
  std::string RasterPath;       // as the open dialog delivered it
  std::string RasterFileName;   // without folder
  std::string RasterExtension;  // without the dot
  int32_t LoadedCompression = 0;  // TIFF compression code, 0 for other formats
  int32_t TileOffsetX = 0;        // first column of the loaded tile in the full image
  int32_t TileRowsBelow = 0;      // rows of the full image below the loaded tile
};

// Inclusive pixel rectangle in view; every raster operation and the
// conversion run are confined to it.
struct WorkWindow {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Scratch buffers released together with the image.
struct RasterBuffers {
  std::vector<uint8_t> Decode;    // one file row, for the readers
  std::vector<uint8_t> Encode;    // one coded row, for the PCX and IMG writers
  std::vector<uint8_t> UndoCopy;  // raster undo copy; a run's start copy uses the same slot
  std::vector<uint8_t> PreparedCopy;  // the run's prepared (thinned) copy
};

extern RasterImage gRasterImage;
extern WorkWindow gWorkWindow;
extern RasterBuffers gRasterBuffers;

// Largest number of columns or rows loaded as one image; 65535 + 1 on this
// host (the 16-bit coordinate limit of old hosts does not apply here).
extern int32_t gDrawingExtentLimit;
// Tile numbers last chosen in the tile dialog (1-based).
struct TileDialogState {
  int32_t Column = 1, Row = 1;
};
extern TileDialogState gTileChoice;

inline int32_t StrideFor(int32_t width) { return (width + 31) / 32 * 4; }

// No bounds check, for inner loops; near an edge use the window form.
inline bool PixelIsBlack(const RasterImage& img, int32_t x, int32_t y) {
  std::size_t at = std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8);
  return (img.Bits[at] & (0x80u >> (x % 8))) == 0;
}
inline bool InWindow(const WorkWindow& w, int32_t x, int32_t y) {
  return x >= w.Left && x <= w.Right && y >= w.Top && y <= w.Bottom;
}
// Outside the window a pixel is white.
inline bool PixelIsBlackInWindow(const RasterImage& img, const WorkWindow& w,
                                 int32_t x, int32_t y) {
  return InWindow(w, x, y) && PixelIsBlack(img, x, y);
}
// Outside the window nothing happens.
inline void MakeWhite(RasterImage& img, const WorkWindow& w, int32_t x, int32_t y) {
  if (InWindow(w, x, y))
    img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] |=
        uint8_t(0x80u >> (x % 8));
}
inline void MakeBlack(RasterImage& img, const WorkWindow& w, int32_t x, int32_t y) {
  if (InWindow(w, x, y))
    img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &=
        uint8_t(~(0x80u >> (x % 8)));
}
// Shorthands on the program's image and window.
inline bool PixelIsBlackInWindow(int32_t x, int32_t y) {
  return PixelIsBlackInWindow(gRasterImage, gWorkWindow, x, y);
}

// Releases the previous pixel memory, then allocates `ImageBytes` for the
// current `Width`, `Height` and `Stride`, all white. kOk or kNoMemory (the
// caller shows the message); on kNoMemory no image is kept.
[[nodiscard]] int AllocateImage();
// Complements every byte of every row, the bits past `Width` included.
void InvertImage();
// The window becomes the whole image.
void ResetWorkWindow();
// Frees the pixels and every buffer of `gRasterBuffers`.
void ReleaseImage();

// `ResolutionX`, or `ResolutionY` when that is 0, kept only in
// kMinDpi..kMaxDpi; else 0.
int32_t PickResolution(int32_t fileX, int32_t fileY);
// After a successful read: the polarity rule (invert when the file's
// polarity and the Negative Image toggle disagree) and the resolution rule.
void ApplyLoadRules();

// The part of a full image that is loaded: columns X0.., rows Y0..Y1.
struct TileRange {
  int32_t X0 = 0, Y0 = 0, Y1 = 0;
};
// Applies the drawing extent limit to the full image size in `gRasterImage`
// (asking the tile question when it is exceeded) and sets `Width`, `Height`,
// `Stride`, `ImageBytes` and the tile offsets to what is kept. kOk or
// kTileDeclined.
[[nodiscard]] int ChooseTile(TileRange& range);

// "Negative Image" (command 106): flips the toggle and its tick and, with an
// image loaded, inverts it. `RasterChanged` is left as it is.
void ToggleNegativeImage();

// Closing: forgets the path, releases the image, greys raster undo, clears
// the flags; with `vectorsOpen` false the work window becomes all 0.
void CloseRasterStore(bool vectorsOpen);

// Start-up state of the store and of the file layer (`ResetRasterFiles`);
// tests call it in SetUp.
void ResetRasterStore();

}  // namespace raster

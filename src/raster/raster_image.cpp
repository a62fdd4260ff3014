// raster_image.cpp: the image store (see raster_image.h).
#include "raster/raster_image.h"

#include <algorithm>
#include <cstdio>

#include "common/files.h"
#include "platform/platform.h"
#include "raster/raster_file.h"

namespace raster {

// Keeps the program's single one-bit image, its work window and its scratch buffers, and handles
// their sizing, allocation, inversion and release. For a load, `ChooseTile` first cuts the full
// size in `gRasterImage` down to what is kept, `AllocateImage` then makes white memory of that
// size, and `ApplyLoadRules` fixes polarity and resolution once the pixels are in.
// `CloseRasterStore` and `ResetRasterStore` both free memory through `ReleaseImage`. All of this
// works on shared globals, so the order of calls matters.
RasterImage gRasterImage;
WorkWindow gWorkWindow;
RasterBuffers gRasterBuffers;
int32_t gDrawingExtentLimit = kMaxImageExtent + 1;
TileDialogState gTileChoice;

namespace {

constexpr int kNegativeImageItem = 106;
constexpr int kEditRasterUndoItem = 280;
constexpr int kUndoButton = 11;

// Swapping with an empty temporary gives the memory back at once; `clear()` would keep the
// capacity.
void FreeBuffer(std::vector<uint8_t>& b) { std::vector<uint8_t>().swap(b); }

}  // namespace

int AllocateImage() {
  RasterImage& img = gRasterImage;
  // The old pixels go before the new block is requested, so two large images are never held
  // together; the price is that a failure leaves no image.
  FreeBuffer(img.Bits);
  // The undo copy held pixels of the image this one replaces.
  if (!gRasterBuffers.UndoCopy.empty()) {
    FreeBuffer(gRasterBuffers.UndoCopy);
    platform::EnableMenuItem(kEditRasterUndoItem, false);
    platform::DrawToolbarButton(kUndoButton, platform::ButtonState::Disabled);
  }
  // A tile of an over-large image is a whole `gDrawingExtentLimit` (65536)
  // wide or high, one more than an image made here may be.
  const int32_t most = std::max(kMaxImageExtent, gDrawingExtentLimit);
  if (img.Width <= 0 || img.Height <= 0 || img.Width > most || img.Height > most) return kNoMemory;
  img.Stride = StrideFor(img.Width);
  // Widened before multiplying: 65536 x 65536 pixels take 8192 * 65536 = 536870912 bytes, and
  // larger limits could pass 32 bits.
  img.ImageBytes = int64_t(img.Stride) * img.Height;
  if (!common::TryAllocate(img.Bits, std::size_t(img.ImageBytes), 0xFF)) return kNoMemory;
  return kOk;
}

void InvertImage() {
  for (uint8_t& b : gRasterImage.Bits) b = uint8_t(~b);
}

// Edges are inclusive, so 100 x 50 pixels give 0, 0, 99, 49; an empty image gives all zeros
// instead of -1.
void ResetWorkWindow() {
  gWorkWindow = {0, 0, std::max(0, gRasterImage.Width - 1),
                 std::max(0, gRasterImage.Height - 1)};
}

void ReleaseImage() {
  FreeBuffer(gRasterImage.Bits);
  FreeBuffer(gRasterBuffers.Decode);
  FreeBuffer(gRasterBuffers.Encode);
  FreeBuffer(gRasterBuffers.UndoCopy);
  FreeBuffer(gRasterBuffers.PreparedCopy);
}

int32_t PickResolution(int32_t fileX, int32_t fileY) {
  // Y counts only when X is 0. An X out of range is not replaced: 11811 and 300 give 0, while 0
  // and 300 give 300.
  int32_t r = fileX != 0 ? fileX : fileY;
  return (r >= kMinDpi && r <= kMaxDpi) ? r : 0;
}

void ApplyLoadRules() {
  RasterImage& img = gRasterImage;
  bool fileWhiteIsOne = img.StoredPolarity == 1;
  // Memory needs 1 as paper. A file with polarity 0 and the toggle off compares false == false and
  // is inverted; polarity 0 with the toggle on is left alone, being negative already.
  if (img.NegativeImage == fileWhiteIsOne) InvertImage();
  img.Resolution = PickResolution(img.ResolutionX, img.ResolutionY);
}

int ChooseTile(TileRange& range) {
  RasterImage& img = gRasterImage;
  const int32_t limit = gDrawingExtentLimit;
  const int32_t fullWidth = img.Width, fullHeight = img.Height;
  int32_t x0 = 0, x1 = fullWidth - 1, y0 = 0, y1 = fullHeight - 1;
  if (fullWidth > limit || fullHeight > limit) {
    // Rounds up, in 64 bits because the sum can exceed `int32_t`: 70000 columns at limit 65536
    // make 2 tiles, 65536 exactly makes 1.
    const int32_t tc = int32_t((int64_t(fullWidth) + limit - 1) / limit);
    const int32_t tr = int32_t((int64_t(fullHeight) + limit - 1) / limit);
    char text[400];
    std::snprintf(text, sizeof text,
                  "Windows 95/98 has a drawing extent limit of %d\nThis Image has extents of %d "
                  "wide by %d high\nDrawmill can load the Image in tiles of %d column(s) by %d "
                  "row(s)\nDo you wish to load an Image tile by column and row ?",
                  limit, fullWidth, fullHeight, tc, tr);
    if (!platform::AskYesNo(text, "Raster Image extent limits exceeded", platform::Icon::Question))
      return kTileDeclined;
    // The dialog edits a copy, so cancelling leaves `gTileChoice` untouched.
    TileDialogState answer = gTileChoice;
    if (platform::TileDialog(answer)) {
      // Any number out of range, 0 included, selects the last tile.
      if (answer.Column < 1 || answer.Column > tc) answer.Column = tc;
      if (answer.Row < 1 || answer.Row > tr) answer.Row = tr;
      gTileChoice = answer;
    }
    // Cancel keeps the previous numbers; they may name a tile this image
    // lacks, so they are clamped the same way without being remembered.
    int32_t column = std::clamp(gTileChoice.Column, 1, tc);
    int32_t row = std::clamp(gTileChoice.Row, 1, tr);
    x0 = int32_t(int64_t(limit) * (column - 1));
    x1 = int32_t(std::min<int64_t>(int64_t(x0) + limit - 1, fullWidth - 1));
    y0 = int32_t(int64_t(limit) * (row - 1));
    // The last tile is cut at the image edge: row 2 of 70000 rows runs from 65536 to 69999, so
    // `Height` becomes 4464.
    y1 = int32_t(std::min<int64_t>(int64_t(y0) + limit - 1, fullHeight - 1));
  }
  img.TileOffsetX = x0;
  img.TileRowsBelow = fullHeight - y1 - 1;
  img.Width = x1 - x0 + 1;
  img.Height = y1 - y0 + 1;
  img.Stride = StrideFor(img.Width);
  img.ImageBytes = int64_t(img.Stride) * img.Height;
  range = {x0, y0, y1};
  return kOk;
}

void ToggleNegativeImage() {
  gRasterImage.NegativeImage = !gRasterImage.NegativeImage;
  platform::CheckMenuItem(kNegativeImageItem, gRasterImage.NegativeImage);
  // Without an image only the flag changes, and `ApplyLoadRules` honours it at the next load.
  if (gRasterImage.RasterOpen) {
    platform::WaitCursor(true);
    InvertImage();
    platform::RepaintWindow();
    platform::WaitCursor(false);
  }
}

void CloseRasterStore(bool vectorsOpen) {
  RasterImage& img = gRasterImage;
  img.RasterPath.clear();
  img.RasterFileName.clear();
  ReleaseImage();
  platform::EnableMenuItem(kEditRasterUndoItem, false);
  platform::DrawToolbarButton(kUndoButton, platform::ButtonState::Disabled);
  img.RasterChanged = false;
  img.RasterOpen = false;
  if (!vectorsOpen) gWorkWindow = {};
}

void ResetRasterStore() {
  ReleaseImage();
  gRasterImage = RasterImage{};
  gWorkWindow = {};
  gRasterBuffers = RasterBuffers{};
  gDrawingExtentLimit = kMaxImageExtent + 1;
  gTileChoice = {};
  ResetRasterFiles();  // the file layer's save inputs, TIFF warnings, PCX memory
}

}  // namespace raster

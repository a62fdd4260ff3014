// bmp.cpp: one-bit BMP files, read in the 12-, 40- and 64-byte header forms
// and written in the 40-byte form.
//
// A 1 bit is white on reading whatever the colour table says (the table is
// read but not consulted), so a file whose table lists white first shows in
// negative. Rows are bottom-up unless the height is negative (top-down
// rows, read as such). Compressed files are refused. Every size a header
// claims is checked against the file's length before anything is
// allocated: a file too short for its colour table or its rows is refused
// as not a raster this program reads, so a hostile header can neither make
// the reader run off the end nor ask for a giant buffer.
#include <algorithm>
#include <vector>

#include "common/files.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

constexpr ByteOrder kLE = ByteOrder::Little;
constexpr uint16_t kSignature = 0x4D42;  // "BM"
constexpr int32_t kFileHeaderBytes = 14;
constexpr int32_t kWrittenHeaderBytes = 62;  // file header, 40-byte header, two colours
// Widths and heights beyond this cannot have a stride in 32 bits.
constexpr int64_t kMaxFileExtent = INT32_MAX - 31;

}  // namespace

int ReadBmp(std::FILE* file) {
  RasterImage& img = gRasterImage;
  const int64_t fileBytes = FileLength(file);
  uint8_t h[kFileHeaderBytes + 64] = {};
  if (fileBytes < 18 || std::fread(h, 1, 18, file) != 18) return kBadFile;
  if (Get16(h, kLE) != kSignature) return kBadFile;
  const uint32_t pixelOffset = Get32(h + 10, kLE);
  const uint32_t headerBytes = Get32(h + 14, kLE);
  if (headerBytes != 12 && headerBytes != 40 && headerBytes != 64) return kBadFile;
  if (std::fread(h + 18, 1, headerBytes - 4, file) != headerBytes - 4) return kBadFile;

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bitsPerPixel = 0, compression = 0, coloursUsed = 0;
  int32_t entryBytes = 4;
  if (headerBytes == 12) {  // OS/2 form: 16-bit sizes, no resolution, 3-byte colours
    width = Get16(h + 18, kLE);
    height = Get16(h + 20, kLE);
    planes = Get16(h + 22, kLE);
    bitsPerPixel = Get16(h + 24, kLE);
    entryBytes = 3;
    img.ResolutionX = img.ResolutionY = 0;
  } else {  // Windows and OS/2 version 2 forms share the first 40 bytes
    width = int32_t(Get32(h + 18, kLE));
    height = int32_t(Get32(h + 22, kLE));
    planes = Get16(h + 26, kLE);
    bitsPerPixel = Get16(h + 28, kLE);
    compression = Get32(h + 30, kLE);
    img.ResolutionX = int32_t(Get32(h + 38, kLE));  // pixels per metre, taken as it stands
    img.ResolutionY = int32_t(Get32(h + 42, kLE));
    coloursUsed = Get32(h + 46, kLE);
  }
  img.Planes = int16_t(planes);
  img.BitsPerPixel = int16_t(bitsPerPixel);
  if (bitsPerPixel != 1 || compression != 0) return kBadFile;
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxFileExtent || height > kMaxFileExtent)
    return kBadFile;

  // The colour table: as many entries as the header says it uses, else
  // 2^(planes x bits per pixel). Kept only for its allocation and read.
  uint64_t entries = coloursUsed;
  if (entries == 0 || headerBytes == 12) {
    const uint32_t bits = planes * bitsPerPixel;
    entries = bits < 32 ? uint64_t(1) << bits : UINT64_MAX;
  }
  const int64_t tableStart = kFileHeaderBytes + headerBytes;
  if (fileBytes < tableStart) return kBadFile;
  if (entries > uint64_t(fileBytes - tableStart) / uint64_t(entryBytes)) return kBadFile;
  std::vector<uint8_t> colourTable;
  const std::size_t tableBytes = std::size_t(entries) * std::size_t(entryBytes);
  if (!common::TryAllocate(colourTable, tableBytes)) return kNoDecodeMemory;
  if (std::fread(colourTable.data(), 1, tableBytes, file) != tableBytes) return kBadFile;

  const int64_t stride = (width + 31) / 32 * 4;
  if (int64_t(pixelOffset) > fileBytes) {
    RefuseBecause("its pixels would start at byte " + std::to_string(pixelOffset) +
                  ", past its end at " + std::to_string(fileBytes));
    return kBadFile;
  }
  if (height > (fileBytes - pixelOffset) / stride) {
    RefuseBecause("its header gives " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than its " + std::to_string(fileBytes) + " bytes hold");
    return kBadFile;
  }
  if (std::fseek(file, long(pixelOffset), SEEK_SET) != 0) return kBadFile;

  img.Width = int32_t(width);
  img.Height = int32_t(height);
  img.Stride = int32_t(stride);
  img.ImageBytes = stride * height;
  img.FileRowBytes = int32_t(stride);
  img.StoredPolarity = 1;
  RowReader reader;
  reader.bottomUp = !topDown;
  reader.readRow = [file](uint8_t* row, int32_t n) {
    return int64_t(std::fread(row, 1, std::size_t(n), file));
  };
  return ReadRowsIntoImage(reader);
}

int WriteBmp(common::SaveFile& out) {
  const RasterImage& img = gRasterImage;
  // Rows are the BMP row size of the width written: the image's `Stride`
  // for a whole image, the part's byte count rounded up to 4 for a part.
  const int32_t rowBytes = StrideFor(img.Width);
  const int64_t imageBytes = int64_t(rowBytes) * img.Height;
  uint8_t h[kWrittenHeaderBytes] = {};
  Put16(h, kLE, kSignature);
  Put32(h + 2, kLE, uint32_t(imageBytes + kWrittenHeaderBytes));
  Put32(h + 10, kLE, kWrittenHeaderBytes);
  Put32(h + 14, kLE, 40);
  Put32(h + 18, kLE, uint32_t(img.Width));
  Put32(h + 22, kLE, uint32_t(img.Height));
  Put16(h + 26, kLE, 1);  // planes
  Put16(h + 28, kLE, 1);  // bits per pixel
  Put32(h + 30, kLE, 0);  // no compression
  Put32(h + 34, kLE, uint32_t(imageBytes));
  Put32(h + 38, kLE, uint32_t(img.ResolutionX));
  Put32(h + 42, kLE, uint32_t(img.ResolutionY));
  Put32(h + 46, kLE, 2);  // colours used
  Put32(h + 50, kLE, 0);  // colours important
  // Colour 0 black (00 00 00 00), colour 1 white (FF FF FF 00): the bits go
  // out unchanged.
  h[58] = h[59] = h[60] = 0xFF;
  if (!out.Write(h, sizeof h)) return kBadRow;

  std::vector<uint8_t>& row = gRasterBuffers.Encode;
  if (!common::TryAllocate(row, std::size_t(rowBytes), 0xFF)) return kNoDecodeMemory;
  const int32_t take = std::min(img.FileRowBytes, rowBytes);
  for (int32_t r = img.Height - 1; r >= 0; --r) {
    std::fill(row.begin(), row.end(), uint8_t(0xFF));
    TakeRow(r, row.data(), take);
    if (!out.Write(row.data(), row.size())) return kBadRow;
  }
  return kOk;
}

}  // namespace raster

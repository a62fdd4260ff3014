// pcx.cpp: one-bit PCX files (one plane of one bit), run-length coded rows.
//
// A 1 bit is white in the file as in memory, so rows go in and out
// unchanged. The colour map and the filler of the last PCX header read are
// kept and written into the next PCX saved (48 and 54 zero bytes before
// any PCX was read). A header whose sizes cannot be right (x max below
// x min, a row of 0 bytes or fewer bytes than the width needs) is refused;
// so is a file too short to hold the rows it claims, before any memory is
// taken for them, and a row cut off by the end of the file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

constexpr ByteOrder kLE = ByteOrder::Little;
constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kColourMapAt = 16, kColourMapBytes = 48;
constexpr int32_t kFillerAt = 74, kFillerBytes = 54;
static_assert(kFillerAt + kFillerBytes == kHeaderBytes);
// Two coded bytes give at most 63 row bytes; a file with less coded data
// than that allows cannot hold its rows.
constexpr int64_t kMaxRowBytesPerTwoFileBytes = 63;
constexpr int32_t kMaxRun = 63;

struct PcxMemory {
  uint8_t ColourMap[kColourMapBytes] = {};
  uint8_t Filler[kFillerBytes] = {};
};
PcxMemory gPcxMemory;

}  // namespace

void ResetPcxMemory() { gPcxMemory = PcxMemory{}; }

int64_t DecodePcxRow(std::FILE* file, uint8_t* row, int32_t n) {
  int32_t stored = 0;
  while (stored < n) {
    int b = std::getc(file);
    if (b == EOF) return -1;
    int count = 1, value = b;
    if (b >= 0xC0) {
      count = b & 0x3F;
      value = std::getc(file);
      if (value == EOF) return -1;
    }
    // The rest of a run that crosses the row's end is dropped.
    const int32_t take = std::min(count, n - stored);
    std::memset(row + stored, value, std::size_t(take));
    stored += take;
  }
  return n;
}

int64_t EncodePcxRow(const uint8_t* in, int32_t n, uint8_t* out) {
  int64_t o = 0;
  for (int32_t p = 0; p < n;) {
    const uint8_t v = in[p];
    int32_t count = 1;
    while (count < kMaxRun && p + count < n && in[p + count] == v) ++count;
    if (count >= 2) {
      out[o++] = uint8_t(0xC0 | count);
      out[o++] = v;
    } else if (v >= 0x40) {  // every lone byte from 0x40 up gets a count byte
      out[o++] = 0xC1;
      out[o++] = v;
    } else {
      out[o++] = v;
    }
    p += count;
  }
  return o;
}

int ReadPcx(std::FILE* file) {
  RasterImage& img = gRasterImage;
  const int64_t fileBytes = FileLength(file);
  uint8_t h[kHeaderBytes];
  if (std::fread(h, 1, kHeaderBytes, file) != std::size_t(kHeaderBytes)) return kBadFile;
  if (h[0] != 10) return kBadFile;  // manufacturer
  img.BitsPerPixel = h[3];
  img.Planes = h[65];
  if (h[3] * h[65] != 1) return kBadFile;
  const int32_t xMin = Get16(h + 4, kLE), yMin = Get16(h + 6, kLE);
  const int32_t xMax = Get16(h + 8, kLE), yMax = Get16(h + 10, kLE);
  if (xMax < xMin || yMax < yMin) return kBadFile;
  const int32_t width = xMax - xMin + 1, height = yMax - yMin + 1;
  const int32_t bytesPerLine = Get16(h + 66, kLE);
  if (bytesPerLine == 0 || bytesPerLine < (width + 7) / 8) return kBadFile;
  if (fileBytes >= 0 && int64_t(height) * bytesPerLine * 2 >
                            kMaxRowBytesPerTwoFileBytes * (fileBytes - kHeaderBytes))
    return kBadRow;

  std::memcpy(gPcxMemory.ColourMap, h + kColourMapAt, kColourMapBytes);
  std::memcpy(gPcxMemory.Filler, h + kFillerAt, kFillerBytes);
  img.Width = width;
  img.Height = height;
  img.ResolutionX = Get16(h + 12, kLE);
  img.ResolutionY = Get16(h + 14, kLE);
  img.Stride = StrideFor(width);
  img.ImageBytes = int64_t(img.Stride) * height;
  img.FileRowBytes = bytesPerLine;
  img.StoredPolarity = 1;
  RowReader reader;
  reader.readRow = [file](uint8_t* row, int32_t n) { return DecodePcxRow(file, row, n); };
  return ReadRowsIntoImage(reader);
}

int WritePcx(common::SaveFile& out) {
  const RasterImage& img = gRasterImage;
  const int32_t n = img.FileRowBytes;
  // A row of no bytes encodes to nothing, and more than 16 bits of bytes
  // per line cannot be stated in the header.
  if (n <= 0 || n > 0xFFFF) return kNoMemory;
  uint8_t h[kHeaderBytes] = {};
  h[0] = 10;  // manufacturer
  h[1] = 3;   // version
  h[2] = 1;   // run-length coded
  h[3] = 1;   // bits per pixel
  Put16(h + 8, kLE, uint16_t(img.Width - 1));
  Put16(h + 10, kLE, uint16_t(img.Height - 1));
  Put16(h + 12, kLE, uint16_t(img.ResolutionX));
  Put16(h + 14, kLE, uint16_t(img.ResolutionY));
  std::memcpy(h + kColourMapAt, gPcxMemory.ColourMap, kColourMapBytes);
  h[65] = 1;  // planes
  Put16(h + 66, kLE, uint16_t(n));
  Put16(h + 68, kLE, 1);    // palette information
  Put16(h + 70, kLE, 640);  // screen size
  Put16(h + 72, kLE, 480);
  std::memcpy(h + kFillerAt, gPcxMemory.Filler, kFillerBytes);
  if (!out.Write(h, sizeof h)) return kBadRow;

  // The encode buffer holds the coded row, then the source row.
  std::vector<uint8_t>& encode = gRasterBuffers.Encode;
  const std::size_t capacity = std::size_t(EncodedRowCapacity(n));
  if (!common::TryAllocate(encode, capacity + std::size_t(n))) return kNoDecodeMemory;
  uint8_t* source = encode.data() + capacity;
  for (int32_t r = 0; r < img.Height; ++r) {
    TakeRow(r, source, n);
    const int64_t coded = EncodePcxRow(source, n, encode.data());
    if (coded == 0) return kNoMemory;
    if (!out.Write(encode.data(), std::size_t(coded))) return kBadRow;
  }
  return kOk;
}

}  // namespace raster

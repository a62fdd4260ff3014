// gem_img.cpp: one-plane GEM IMG files (big-endian header words; rows coded
// as solid runs, bit strings, pattern runs and vertical replications).
//
// A 1 bit is black in the file: the reader leaves the inversion to the
// polarity rule of the store (`StoredPolarity` 0), the writer inverts every
// byte it writes. A vertical replication "00 00 FF r" makes the row that
// follows count r times in all, as the other programs that write and read
// this format (netpbm's pbmtogem and gemtopnm among them) use it; r = 0
// counts once.
//
// Refused as not a raster this program reads: a header of fewer than 8
// words, a pattern longer than the 8-byte pattern buffer, more than one
// plane (a colour image whose plane rows would otherwise be taken for
// picture rows), a zero size, and a file too short for the rows it claims.
// A row whose codes run past its length, or that the end of the file cuts
// off, stops the read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "raster/raster_formats.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

constexpr ByteOrder kBE = ByteOrder::Big;
constexpr int32_t kHeaderWords = 8;
constexpr int32_t kMaxPatternBytes = 8;  // the pattern buffer
constexpr int32_t kMaxSolidRun = 126;    // written solid runs (the format allows 127)
constexpr int32_t kMaxBitString = 254;   // written bit strings (the format allows 255)
constexpr int32_t kWrittenPixelSize = 85;
// At most 255 copies of a row, each coded row at most 204 row bytes per
// file byte (a pattern run: 10 bytes for 255 patterns of 8): a file with
// less data than that allows cannot hold its rows.
constexpr int64_t kMaxRowBytesPerFileByte = 255 * 204;

// Reader state: rows still to be given again, the header's pattern length.
struct GemImgReader {
  int32_t ReplicationCount = 0;
  int32_t PatternBytes = 1;
  uint8_t Pattern[kMaxPatternBytes] = {};
};
GemImgReader gReader;

int64_t DecodeRow(std::FILE* file, uint8_t* row, int32_t n) {
  GemImgReader& s = gReader;
  if (s.ReplicationCount > 0) {  // the row decoded last is used again
    --s.ReplicationCount;
    return n;
  }
  int64_t produced = 0;
  while (produced < n) {
    const int b = std::getc(file);
    if (b == EOF) return -1;
    if (b == 0x80) {  // bit string
      const int c = std::getc(file);
      if (c == EOF) return -1;
      if (produced + c > n) return produced + c;
      if (std::fread(row + produced, 1, std::size_t(c), file) != std::size_t(c)) return -1;
      produced += c;
    } else if (b == 0x00) {
      const int c = std::getc(file);
      if (c == EOF) return -1;
      if (c != 0) {  // pattern run
        const int64_t bytes = int64_t(c) * s.PatternBytes;
        if (produced + bytes > n) return produced + bytes;
        if (std::fread(s.Pattern, 1, std::size_t(s.PatternBytes), file) !=
            std::size_t(s.PatternBytes))
          return -1;
        for (int k = 0; k < c; ++k, produced += s.PatternBytes)
          std::memcpy(row + produced, s.Pattern, std::size_t(s.PatternBytes));
      } else {
        const int flag = std::getc(file);
        if (flag == EOF) return -1;
        if (flag == 0xFF) {  // vertical replication: r copies of this row in all
          const int r = std::getc(file);
          if (r == EOF) return -1;
          s.ReplicationCount = std::max(r - 1, 0);
        }
      }
    } else {  // solid run, black when the top bit is set
      const int count = b & 0x7F;
      if (produced + count > n) return produced + count;
      std::memset(row + produced, (b & 0x80) ? 0xFF : 0x00, std::size_t(count));
      produced += count;
    }
  }
  return n;
}

}  // namespace

int64_t EncodeGemImgRow(const uint8_t* in, int32_t m, uint8_t* out) {
  int64_t o = 0;
  for (int32_t p = 0; p < m;) {
    const uint8_t v = in[p];
    if (v == 0x00 || v == 0xFF) {
      int32_t count = 1;
      while (count < kMaxSolidRun && p + count < m && in[p + count] == v) ++count;
      out[o++] = uint8_t(v == 0xFF ? 0x80 + count : count);
      p += count;
    } else {
      out[o++] = 0x80;
      const int64_t countAt = o++;
      out[o++] = v;
      int32_t count = 1;
      for (++p; p < m && count < kMaxBitString && in[p] != 0x00 && in[p] != 0xFF; ++p, ++count)
        out[o++] = in[p];
      out[countAt] = uint8_t(count);
    }
  }
  return o;
}

int ReadGemImg(std::FILE* file) {
  RasterImage& img = gRasterImage;
  const int64_t fileBytes = FileLength(file);
  uint8_t h[2 * kHeaderWords];
  if (std::fread(h, 1, sizeof h, file) != sizeof h) return kBadFile;
  const int32_t headerWords = Get16(h + 2, kBE);
  const int32_t planes = Get16(h + 4, kBE);
  const int32_t patternBytes = Get16(h + 6, kBE);
  const int32_t width = Get16(h + 12, kBE), height = Get16(h + 14, kBE);
  img.Planes = int16_t(planes);
  img.BitsPerPixel = 1;
  if (headerWords < kHeaderWords || patternBytes > kMaxPatternBytes || planes != 1 ||
      width == 0 || height == 0)
    return kBadFile;
  // A longer header carries one more word (unused here) before the rows.
  const int64_t rowsAt = 2 * int64_t(headerWords);
  const int32_t fileRowBytes = (width + 7) / 8;
  if (fileBytes >= 0 &&
      int64_t(height) * fileRowBytes > kMaxRowBytesPerFileByte * (fileBytes - rowsAt))
    return kBadRow;
  if (std::fseek(file, long(rowsAt), SEEK_SET) != 0) return kBadFile;

  img.ResolutionX = Get16(h + 8, kBE);  // pixel width and height, taken as they stand
  img.ResolutionY = Get16(h + 10, kBE);
  img.Width = width;
  img.Height = height;
  img.Stride = StrideFor(width);
  img.ImageBytes = int64_t(img.Stride) * height;
  img.FileRowBytes = fileRowBytes;
  img.StoredPolarity = 0;
  gReader = GemImgReader{};
  gReader.PatternBytes = patternBytes;
  RowReader reader;
  reader.readRow = [file](uint8_t* row, int32_t n) { return DecodeRow(file, row, n); };
  return ReadRowsIntoImage(reader);
}

int WriteGemImg(common::SaveFile& out) {
  const RasterImage& img = gRasterImage;
  const int32_t m = (img.Width + 7) / 8;
  if (m <= 0 || img.Width > 0xFFFF || img.Height > 0xFFFF) return kNoMemory;
  uint8_t h[2 * kHeaderWords];
  const uint16_t words[kHeaderWords] = {
      1, kHeaderWords, 1, 1, kWrittenPixelSize, kWrittenPixelSize,
      uint16_t(img.Width), uint16_t(img.Height)};  // version, length, planes, pattern, sizes
  for (int k = 0; k < kHeaderWords; ++k) Put16(h + 2 * k, kBE, words[k]);
  if (!out.Write(h, sizeof h)) return kBadRow;

  // The encode buffer holds the coded row, then the inverted source row.
  std::vector<uint8_t>& encode = gRasterBuffers.Encode;
  const std::size_t capacity = std::size_t(EncodedRowCapacity(m));
  if (!common::TryAllocate(encode, capacity + std::size_t(m))) return kNoDecodeMemory;
  uint8_t* source = encode.data() + capacity;
  for (int32_t r = 0; r < img.Height; ++r) {
    TakeRow(r, source, m);
    for (int32_t k = 0; k < m; ++k) source[k] = uint8_t(~source[k]);
    const int64_t coded = EncodeGemImgRow(source, m, encode.data());
    if (coded == 0) return kNoMemory;
    if (!out.Write(encode.data(), std::size_t(coded))) return kBadRow;
  }
  return kOk;
}

}  // namespace raster

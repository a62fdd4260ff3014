// raster_formats.h: what the raster file layer (raster_file.cpp) and its
// four format modules (bmp.cpp, pcx.cpp, gem_img.cpp, tiff.cpp) share.
//
// A reader checks its header and fills the file-side fields of
// `gRasterImage`, then hands a `RowReader` to `ReadRowsIntoImage`, the row
// loop every format shares (decode buffer, tile choice, image memory,
// progress). A writer takes each output row through `TakeRow` and writes
// through a `common::SaveFile`. Nothing here shows messages except libtiff's
// reports; raster_file.cpp turns codes into messages.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace common { class SaveFile; }

namespace raster {

// A read that failed after libtiff reported why: the TIFF reader has
// shown one message with the file's name and libtiff's first report, so
// raster_file.cpp shows nothing more for it. Cleared when taken.
bool TakeTiffReadFailureShown();

// Multi-byte header fields, one at a time in the format's byte order
// (BMP and PCX little-endian, GEM IMG big-endian).
enum class ByteOrder { Little, Big };
inline uint16_t Get16(const uint8_t* p, ByteOrder order) {
  return order == ByteOrder::Little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t Get32(const uint8_t* p, ByteOrder order) {
  return order == ByteOrder::Little
             ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
             : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void Put16(uint8_t* p, ByteOrder order, uint16_t v) {
  if (order == ByteOrder::Little) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  } else {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
  }
}
inline void Put32(uint8_t* p, ByteOrder order, uint32_t v) {
  if (order == ByteOrder::Little) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
  } else {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
  }
}

// Bytes in an open file (its length, whatever the position); -1 when
// unknown. The position is left where it was.
int64_t FileLength(std::FILE* file);

// A reader that refuses a file for a reason it can name ("its header gives
// 200000 x 200000 pixels, more than its 78 bytes hold") says so here before
// it returns kBadFile; the refusal message then shows the reason in place
// of the general file-format dialog. Cleared before every read.
void RefuseBecause(std::string reason);

// The row source a header step hands to the shared row loop.
struct RowReader {
  // File row 0 is the bottom row of the picture (BMP) instead of the top.
  bool bottomUp = false;
  // Decodes the next file row into `row` (room for at least `n` bytes);
  // returns the bytes produced, which must be `n`, or a negative value.
  std::function<int64_t(uint8_t* row, int32_t n)> readRow;
};

// Steps after the header, shared by every reader: a new zero-filled
// decode buffer (kNoDecodeMemory), the size limit and tile choice
// (kTileDeclined), "Allocating Image Memory ..  " and the image
// (kNoMemory), "Reading Raster File ..  " with the progress bar, then file
// rows up to the last one holding kept pixels; a row that does not come out
// at exactly `FileRowBytes` bytes stops with kBadRow. Expects `Width`,
// `Height` (full image, both above 0), `FileRowBytes` (above 0) set.
[[nodiscard]] int ReadRowsIntoImage(const RowReader& reader);

// Copies `n` bytes of image row `PartTop` + `r` from byte `PartByte` on to
// `out`; whatever lies outside the image comes out white (0xFF), so a row
// length longer than the image's own never reads past it.
void TakeRow(int32_t r, uint8_t* out, int32_t n);

// Format readers: header step then `ReadRowsIntoImage`. The file is open
// at offset 0; the caller closes it. Codes of raster_image.h.
[[nodiscard]] int ReadBmp(std::FILE* file);
[[nodiscard]] int ReadPcx(std::FILE* file);
[[nodiscard]] int ReadGemImg(std::FILE* file);
// Opens `path` with libtiff itself and closes it on every path.
[[nodiscard]] int ReadTiff(const std::string& path);

// Format writers: the whole file into `out` (not committed). kOk,
// kBadRow (write failed), kNoMemory (encoding failed), kNoDecodeMemory (no
// encode buffer), kBadFile (the TIFF library refused to start the file).
[[nodiscard]] int WriteBmp(common::SaveFile& out);
[[nodiscard]] int WritePcx(common::SaveFile& out);
[[nodiscard]] int WriteGemImg(common::SaveFile& out);
[[nodiscard]] int WriteTiff(common::SaveFile& out);

// Row coders, exposed for their tests. Encoders return the bytes written to
// `out` (room for `EncodedRowCapacity(n)` bytes); decoders the bytes
// produced into `row`, or -1 when the file fails or ends.
inline constexpr int64_t EncodedRowCapacity(int64_t n) { return 2 * n + 16; }
int64_t EncodePcxRow(const uint8_t* in, int32_t n, uint8_t* out);
int64_t DecodePcxRow(std::FILE* file, uint8_t* row, int32_t n);
int64_t EncodeGemImgRow(const uint8_t* in, int32_t m, uint8_t* out);  // `in` already 1 = black

// Start-up state of the format modules (PCX colour map and filler).
void ResetPcxMemory();

}  // namespace raster

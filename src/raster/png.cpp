// png.cpp: PNG scans through libpng, every colour type and bit depth, as
// rows of grey for the binariser (binarise.h).
//
// libpng's transforms bring every file to 8-bit grey plus alpha (palette
// expanded, 16-bit scaled, colour to grey by the file's own or the
// standard weights); the alpha is laid on white here. An interlaced file
// cannot be delivered row by row: its seven passes are read as the
// sub-pictures they are and their pixels put in place in one picture of
// grey (1 byte per pixel) before the rows are handed on. The resolution
// comes from pHYs when it is given per metre.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "raster/binarise.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

struct PngDecoder {
  std::string path;
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string fault;  // libpng's last error text
  int32_t width = 0, height = 0, row = 0;
  bool interlaced = false;
  std::vector<uint8_t> line;   // one grey+alpha row
  std::vector<uint8_t> whole;  // interlaced files only: every row, grey
  ~PngDecoder() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

void OnError(png_structp png, png_const_charp text) {
  auto* d = static_cast<PngDecoder*>(png_get_error_ptr(png));
  d->fault = text != nullptr ? text : "unknown fault";
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// The libpng calls that may fail, each behind its own setjmp so that no
// C++ object lives across a longjmp. False after a fault (in `d.fault`).
bool ReadHeader(PngDecoder& d) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_init_io(d.png, d.file);
  png_read_info(d.png, d.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(d.png, d.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
  if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d.png);
  if (depth == 16) png_set_scale_16(d.png);
  if (colour & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(d.png, 1, -1, -1);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(d.png, d.info, PNG_INFO_tRNS))
    png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
  d.interlaced = interlace != PNG_INTERLACE_NONE;
  png_read_update_info(d.png, d.info);
  d.width = int32_t(w);
  d.height = int32_t(h);
  return png_get_rowbytes(d.png, d.info) == std::size_t(w) * 2;
}

bool ReadOneRow(PngDecoder& d, uint8_t* into) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_read_row(d.png, into, nullptr);
  return true;
}

// Without libpng's interlace handling each row read is a row of the
// current pass's sub-picture (libpng passes over empty passes itself).
bool ReadPasses(PngDecoder& d) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 cols = PNG_PASS_COLS(png_uint_32(d.width), pass);
    const png_uint_32 rows = PNG_PASS_ROWS(png_uint_32(d.height), pass);
    if (cols == 0 || rows == 0) continue;
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(d.png, d.line.data(), nullptr);
      uint8_t* to = d.whole.data() + std::size_t(PNG_ROW_FROM_PASS_ROW(r, pass)) * std::size_t(d.width);
      for (png_uint_32 c = 0; c < cols; ++c)
        to[PNG_COL_FROM_PASS_COL(c, pass)] = OnWhite(d.line[2 * c], d.line[2 * c + 1]);
    }
  }
  return true;
}

int32_t DpiOf(png_uint_32 perMetre) { return int32_t(std::lround(double(perMetre) * 0.0254)); }

int OpenPng(const std::string& path, GreySource& source) {
  auto d = std::make_shared<PngDecoder>();
  d->path = path;
  d->file = std::fopen(path.c_str(), "rb");
  if (d->file == nullptr) return ReportReadFault(path, "Raster File has not been opened");
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, d->file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return ReportReadFault(path, "is not a PNG file");
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), OnError, OnWarning);
  if (d->png != nullptr) d->info = png_create_info_struct(d->png);
  if (d->png == nullptr || d->info == nullptr) return kNoDecodeMemory;
  png_set_sig_bytes(d->png, 8);
  if (!ReadHeader(*d))
    return ReportReadFault(path, "PNG file is damaged: " + (d->fault.empty() ? "bad header" : d->fault));
  if (d->width <= 0 || d->height <= 0) return ReportReadFault(path, "PNG file holds no pixels");

  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(d->png, d->info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    source.ResolutionX = DpiOf(rx);
    source.ResolutionY = DpiOf(ry);
  }
  png_byte fileDepth = 0, fileColour = 0;
  {
    png_uint_32 w, h;
    int depth, type;
    png_get_IHDR(d->png, d->info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    fileDepth = png_byte(depth);
    fileColour = png_byte(type);
  }
  source.Width = d->width;
  source.Height = d->height;
  source.Bilevel = fileDepth == 1 && fileColour == PNG_COLOR_TYPE_GRAY &&
                   !png_get_valid(d->png, d->info, PNG_INFO_tRNS);
  source.BitsPerPixel = int16_t(fileDepth * png_get_channels(d->png, d->info));
  if (!common::TryAllocate(d->line, std::size_t(d->width) * 2, 0)) return kNoDecodeMemory;
  if (d->interlaced) {
    if (!common::TryAllocate(d->whole, std::size_t(d->width) * std::size_t(d->height), 0xFF))
      return kNoMemory;
    if (!ReadPasses(*d)) return ReportReadFault(path, "PNG file is damaged or truncated: " + d->fault);
  }
  PngDecoder* raw = d.get();
  source.NextRow = [raw](uint8_t* grey) -> int {
    if (raw->interlaced) {
      const uint8_t* from = raw->whole.data() + std::size_t(raw->row++) * std::size_t(raw->width);
      std::copy(from, from + raw->width, grey);
      return kOk;
    }
    if (!ReadOneRow(*raw, raw->line.data()))
      return ReportReadFault(raw->path, "PNG file is damaged or truncated at row " +
                                            std::to_string(raw->row + 1) + ": " + raw->fault);
    ++raw->row;
    const uint8_t* ga = raw->line.data();
    for (int32_t x = 0; x < raw->width; ++x) grey[x] = OnWhite(ga[2 * x], ga[2 * x + 1]);
    return kOk;
  };
  source.Decoder = d;
  return kOk;
}

}  // namespace

int ReadPng(const std::string& path) {
  return ReadGreyIntoImage([&path](GreySource& s) { return OpenPng(path, s); });
}

}  // namespace raster

// pnm.cpp: netpbm's PBM, PGM and PPM (P1 to P6, plain and raw, maxval up to
// 65535), as rows of grey for the binariser (binarise.h).
//
// The header is whitespace-separated decimal fields with '#' comments to
// the end of the line; raw samples are one byte below maxval 256, else two
// bytes, most significant first. In PBM a 1 is ink. The formats hold no
// resolution. Only the first picture of a file is read.
#include <cctype>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "raster/binarise.h"
#include "raster/raster_image.h"

namespace raster {
namespace {

struct PnmDecoder {
  std::string path;
  std::FILE* file = nullptr;
  int kind = 0;  // 1..6 of "P1".."P6"
  int32_t width = 0, height = 0, row = 0;
  uint32_t maxval = 1;
  std::vector<uint8_t> line;
  ~PnmDecoder() {
    if (file != nullptr) std::fclose(file);
  }
};

// Skips whitespace and comments; the next character, or EOF.
int SkipSpace(std::FILE* f) {
  int c = std::fgetc(f);
  while (c != EOF) {
    if (c == '#') {
      while (c != EOF && c != '\n' && c != '\r') c = std::fgetc(f);
    } else if (!std::isspace(c)) {
      return c;
    } else {
      c = std::fgetc(f);
    }
  }
  return EOF;
}

// A decimal field of the header or of a plain picture; false at the end of
// the file, at anything but a digit, and past `limit`.
bool ReadNumber(std::FILE* f, uint32_t limit, uint32_t& value) {
  int c = SkipSpace(f);
  if (c == EOF || !std::isdigit(c)) return false;
  uint64_t v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + uint64_t(c - '0');
    if (v > limit) return false;
    c = std::fgetc(f);
  }
  if (c != EOF) std::ungetc(c, f);
  value = uint32_t(v);
  return true;
}

// One plain PBM digit ("0" or "1", digits need no space between them).
bool ReadPlainBit(std::FILE* f, uint8_t& ink) {
  int c = SkipSpace(f);
  if (c != '0' && c != '1') return false;
  ink = uint8_t(c == '1');
  return true;
}

int Truncated(const PnmDecoder& d) {
  return ReportReadFault(d.path, "netpbm file is damaged or truncated at row " +
                                     std::to_string(d.row + 1));
}

int NextRow(PnmDecoder& d, uint8_t* grey) {
  std::FILE* f = d.file;
  const int32_t w = d.width;
  const int channels = d.kind == 3 || d.kind == 6 ? 3 : 1;
  auto scaled = [&d](uint32_t v) -> uint32_t {
    if (v > d.maxval) v = d.maxval;
    return (v * 255 + d.maxval / 2) / d.maxval;
  };
  switch (d.kind) {
    case 1:
      for (int32_t x = 0; x < w; ++x) {
        uint8_t ink = 0;
        if (!ReadPlainBit(f, ink)) return Truncated(d);
        grey[x] = ink ? 0 : 255;
      }
      break;
    case 4: {
      const std::size_t bytes = (std::size_t(w) + 7) / 8;
      if (std::fread(d.line.data(), 1, bytes, f) != bytes) return Truncated(d);
      for (int32_t x = 0; x < w; ++x) grey[x] = (d.line[x / 8] & (0x80u >> (x % 8))) ? 0 : 255;
      break;
    }
    case 2:
    case 3:
      for (int32_t x = 0; x < w; ++x) {
        uint32_t s[3] = {};
        for (int k = 0; k < channels; ++k)
          if (!ReadNumber(f, 65535, s[k])) return Truncated(d);
        grey[x] = channels == 1 ? uint8_t(scaled(s[0]))
                                : Luma(scaled(s[0]), scaled(s[1]), scaled(s[2]));
      }
      break;
    default: {  // 5, 6
      const int sampleBytes = d.maxval > 255 ? 2 : 1;
      const std::size_t bytes = std::size_t(w) * std::size_t(channels * sampleBytes);
      if (std::fread(d.line.data(), 1, bytes, f) != bytes) return Truncated(d);
      const uint8_t* p = d.line.data();
      auto sample = [&p, sampleBytes]() -> uint32_t {
        uint32_t v = sampleBytes == 2 ? uint32_t(p[0]) << 8 | p[1] : p[0];
        p += sampleBytes;
        return v;
      };
      for (int32_t x = 0; x < w; ++x) {
        if (channels == 1) {
          grey[x] = uint8_t(scaled(sample()));
        } else {
          const uint32_t r = scaled(sample()), g = scaled(sample()), b = scaled(sample());
          grey[x] = Luma(r, g, b);
        }
      }
    }
  }
  ++d.row;
  return kOk;
}

int OpenPnm(const std::string& path, GreySource& source) {
  auto d = std::make_shared<PnmDecoder>();
  d->path = path;
  d->file = std::fopen(path.c_str(), "rb");
  if (d->file == nullptr) return ReportReadFault(path, "Raster File has not been opened");
  const int p = std::fgetc(d->file), k = std::fgetc(d->file);
  if (p != 'P' || k < '1' || k > '6') return ReportReadFault(path, "is not a PBM, PGM or PPM file");
  d->kind = k - '0';
  uint32_t w = 0, h = 0;
  if (!ReadNumber(d->file, 0x7FFFFFE0u, w) ||
      !ReadNumber(d->file, 0x7FFFFFE0u, h) || w == 0 || h == 0)
    return ReportReadFault(path, "netpbm file has a damaged header (size)");
  if (d->kind != 1 && d->kind != 4 &&
      (!ReadNumber(d->file, 65535, d->maxval) || d->maxval == 0))
    return ReportReadFault(path, "netpbm file has a damaged header (maxval)");
  // One whitespace character ends the header of a raw file.
  if (d->kind >= 4) {
    const int c = std::fgetc(d->file);
    if (c == EOF || !std::isspace(c)) return ReportReadFault(path, "netpbm file has a damaged header");
  }
  d->width = int32_t(w);
  d->height = int32_t(h);
  if (!common::TryAllocate(d->line, std::size_t(w) * 6 + 8, 0)) return kNoDecodeMemory;
  source.Width = d->width;
  source.Height = d->height;
  source.Bilevel = d->kind == 1 || d->kind == 4;
  source.BitsPerPixel = int16_t(source.Bilevel ? 1 : (d->maxval > 255 ? 16 : 8) *
                                                         (d->kind == 3 || d->kind == 6 ? 3 : 1));
  PnmDecoder* raw = d.get();
  source.NextRow = [raw](uint8_t* grey) { return NextRow(*raw, grey); };
  source.Decoder = d;
  return kOk;
}

}  // namespace

int ReadPnm(const std::string& path) {
  return ReadGreyIntoImage([&path](GreySource& s) { return OpenPnm(path, s); });
}

}  // namespace raster

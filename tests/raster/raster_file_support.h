// raster_file_support.h: small images built in code, files written to a
// scratch folder, and netpbm runs, for the raster file tests.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace rastertest {

using Bytes = std::vector<uint8_t>;
// A picture as rows of 0/1 (1 = ink).
using Pixels = std::vector<std::vector<uint8_t>>;

// Puts an open `width` x `height` image into the store, all white, with
// `FileRowBytes` as a BMP load would leave it (its `Stride`).
inline void MakeImage(int32_t width, int32_t height) {
  auto& img = raster::gRasterImage;
  img.Width = width;
  img.Height = height;
  ASSERT_EQ(raster::AllocateImage(), raster::kOk);
  img.FileRowBytes = img.Stride;
  img.RasterOpen = true;
  img.RasterPath = testsupport::ScratchDir() + "/Loaded.BMP";
  raster::ResetWorkWindow();
}

// An open image holding `p` (1 = ink).
inline void MakeImageOf(const Pixels& p) {
  MakeImage(int32_t(p.empty() ? 0 : p[0].size()), int32_t(p.size()));
  for (std::size_t y = 0; y < p.size(); ++y)
    for (std::size_t x = 0; x < p[y].size(); ++x)
      if (p[y][x]) raster::MakeBlack(raster::gRasterImage, raster::gWorkWindow, int32_t(x), int32_t(y));
}

// Random ink inside the width; the bits past it stay white.
inline void Scribble(uint32_t seed) {
  auto& img = raster::gRasterImage;
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x)
      if (rng() % 3 == 0) raster::MakeBlack(img, raster::gWorkWindow, x, y);
}

// The pixels of the image as rows of 0/1 (1 = ink), for comparisons that
// ignore the bits past the width.
inline Pixels PixelsOf(const raster::RasterImage& img) {
  Pixels p(std::size_t(img.Height), std::vector<uint8_t>(std::size_t(img.Width), 0));
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) p[y][x] = raster::PixelIsBlack(img, x, y) ? 1 : 0;
  return p;
}

// "" when the two pictures are equal, else where they first differ.
inline std::string PixelDiff(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size() || (!a.empty() && a[0].size() != b[0].size()))
    return "sizes differ: " + std::to_string(a.empty() ? 0 : a[0].size()) + "x" +
           std::to_string(a.size()) + " against " + std::to_string(b.empty() ? 0 : b[0].size()) +
           "x" + std::to_string(b.size());
  for (std::size_t y = 0; y < a.size(); ++y)
    for (std::size_t x = 0; x < a[y].size(); ++x)
      if (a[y][x] != b[y][x])
        return "first difference at x " + std::to_string(x) + ", y " + std::to_string(y);
  return "";
}

// Reads a netpbm picture (PBM plain or raw, raw PGM or PPM with a maxval
// below 256: a sample below half the maxval is ink); empty when unreadable.
inline Pixels ReadPbm(const std::string& path) {
  std::string s = testsupport::ReadFileBytes(path);
  std::size_t at = 0;
  auto token = [&]() {
    while (at < s.size()) {
      if (s[at] == '#') {
        while (at < s.size() && s[at] != '\n') ++at;
      } else if (std::isspace(uint8_t(s[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::size_t from = at;
    while (at < s.size() && !std::isspace(uint8_t(s[at]))) ++at;
    return s.substr(from, at - from);
  };
  const std::string magic = token();
  if (magic != "P4" && magic != "P1" && magic != "P5" && magic != "P6") return {};
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
  const int maxval = magic == "P5" || magic == "P6" ? std::atoi(token().c_str()) : 1;
  if (w <= 0 || h <= 0 || maxval <= 0 || maxval > 255) return {};
  Pixels p(std::size_t(h), std::vector<uint8_t>(std::size_t(w), 0));
  if (magic == "P1") {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        while (at < s.size() && std::isspace(uint8_t(s[at]))) ++at;
        p[y][x] = at < s.size() && s[at++] == '1' ? 1 : 0;
      }
    return p;
  }
  ++at;  // the one whitespace after the header
  if (magic == "P4") {
    const std::size_t rowBytes = std::size_t(w + 7) / 8;
    if (s.size() < at + rowBytes * h) return {};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p[y][x] = (uint8_t(s[at + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
    return p;
  }
  const std::size_t channels = magic == "P6" ? 3 : 1;
  if (s.size() < at + channels * w * h) return {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[y][x] = uint8_t(s[at + channels * (std::size_t(y) * w + x)]) * 2 < maxval ? 1 : 0;
  return p;
}

// A fresh file name in a scratch folder for a converter's output (never
// beside the input: test data folders are read-only inputs).
inline std::string ScratchOutput(const std::string& converter) {
  return testsupport::ScratchDir() + "/" + converter + ".pnm";
}

// Rows packed as in a raw PBM ((width + 7) / 8 bytes, 1 = ink, the bits
// past the width 0), for comparing large pictures quickly.
using PackedRows = std::vector<Bytes>;
inline PackedRows PackedInkOf(const raster::RasterImage& img) {
  const std::size_t rowBytes = std::size_t(img.Width + 7) / 8;
  const uint8_t lastMask = uint8_t(0xFF << ((8 - img.Width % 8) % 8));
  PackedRows rows(std::size_t(img.Height));
  for (int32_t y = 0; y < img.Height; ++y) {
    const uint8_t* from = img.Bits.data() + std::size_t(y) * std::size_t(img.Stride);
    Bytes& r = rows[std::size_t(y)];
    r.resize(rowBytes);
    for (std::size_t k = 0; k < rowBytes; ++k) r[k] = uint8_t(~from[k]);
    r[rowBytes - 1] &= lastMask;
  }
  return rows;
}
// A raw PBM file's rows; empty unless it is one.
inline PackedRows ReadPackedPbm(const std::string& path) {
  const std::string s = testsupport::ReadFileBytes(path);
  int w = 0, h = 0, used = 0;
  if (std::sscanf(s.c_str(), "P4 %d %d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0) return {};
  const std::size_t rowBytes = std::size_t(w + 7) / 8, at = std::size_t(used) + 1;
  if (s.size() < at + rowBytes * std::size_t(h)) return {};
  PackedRows rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[std::size_t(y)].assign(s.begin() + long(at + rowBytes * y),
                                s.begin() + long(at + rowBytes * (y + 1)));
  return rows;
}
// "" when the loaded image holds the pixels netpbm's `converter` decodes
// from `file`, else the first row that differs.
inline std::string DiffAgainstNetpbm(const std::string& converter, const std::string& file) {
  const std::string out = ScratchOutput(converter);
  if (std::system((converter + " '" + file + "' > '" + out + "' 2>/dev/null").c_str()) != 0)
    return converter + " failed";
  const PackedRows theirs = ReadPackedPbm(out), ours = PackedInkOf(raster::gRasterImage);
  if (theirs.size() != ours.size() || theirs.empty() || theirs[0].size() != ours[0].size())
    return "sizes differ";
  for (std::size_t y = 0; y < ours.size(); ++y)
    if (ours[y] != theirs[y]) return "first difference in row " + std::to_string(y);
  return "";
}

// Decodes `file` with a netpbm converter ("pcxtoppm", ...) into pixels.
inline Pixels DecodeWith(const std::string& converter, const std::string& file) {
  const std::string out = ScratchOutput(converter);
  if (std::system((converter + " '" + file + "' > '" + out + "' 2>/dev/null").c_str()) != 0)
    return {};
  return ReadPbm(out);
}

// Writes `p` as a raw PBM.
inline void WritePbm(const std::string& path, const Pixels& p) {
  const int h = int(p.size()), w = h ? int(p[0].size()) : 0, rowBytes = (w + 7) / 8;
  std::string s = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  for (int y = 0; y < h; ++y) {
    std::string row(std::size_t(rowBytes), '\0');
    for (int x = 0; x < w; ++x)
      if (p[y][x]) row[x / 8] = char(uint8_t(row[x / 8]) | (0x80 >> (x % 8)));
    s += row;
  }
  testsupport::WriteFileBytes(path, s);
}

inline Pixels RandomPixels(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels p(std::size_t(h), std::vector<uint8_t>(std::size_t(w), 0));
  for (auto& row : p)
    for (auto& v : row) v = rng() % 3 == 0;
  return p;
}

// Runs a shell command line; true when it exited with 0.
inline bool RunTool(const std::string& command) { return std::system(command.c_str()) == 0; }
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Bytes from hex text: "C3 00 C1 FF"; "FF*100" repeats a byte.
inline Bytes Hex(const char* text) {
  Bytes out;
  std::string t(text);
  std::size_t at = 0;
  while (at < t.size()) {
    while (at < t.size() && t[at] == ' ') ++at;
    if (at >= t.size()) break;
    const uint8_t v = uint8_t(std::stoul(t.substr(at, 2), nullptr, 16));
    at += 2;
    std::size_t times = 1;
    if (at < t.size() && t[at] == '*') {
      std::size_t used = 0;
      times = std::stoul(t.substr(at + 1), &used);
      at += 1 + used;
    }
    out.insert(out.end(), times, v);
  }
  return out;
}

// A stdio stream reading `bytes` (kept alive by the caller).
inline std::FILE* StreamOf(const Bytes& bytes) {
  return fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
}

inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string StringOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline void Put16LE(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
inline void Put32LE(Bytes& b, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}
inline uint32_t Get32LE(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | uint8_t(s[at + k]);
  return v;
}

// A BMP built field by field. `rows` are the picture's rows top to bottom,
// as bits of the file (1 = colour 1), each of the BMP row size; they go out
// bottom-up unless `topDown`.
struct BmpLayout {
  uint32_t headerBytes = 40;
  int32_t width = 16, height = 4;
  uint16_t planes = 1, bitsPerPixel = 1;
  uint32_t compression = 0, coloursUsed = 0;
  int32_t resolutionX = 0, resolutionY = 0;
  bool whiteFirst = false;  // colour table white, black instead of black, white
  bool topDown = false;
};
inline Bytes BuildBmp(const BmpLayout& layout, const std::vector<Bytes>& rows) {
  const uint32_t entry = layout.headerBytes == 12 ? 3 : 4;
  const uint32_t offset = 14 + layout.headerBytes + 2 * entry;
  Bytes b(offset, 0);
  b[0] = 'B', b[1] = 'M';
  Put32LE(b, 10, offset);
  Put32LE(b, 14, layout.headerBytes);
  if (layout.headerBytes == 12) {
    Put16LE(b, 18, uint32_t(layout.width));
    Put16LE(b, 20, uint32_t(layout.height));
    Put16LE(b, 22, layout.planes);
    Put16LE(b, 24, layout.bitsPerPixel);
  } else {
    Put32LE(b, 18, uint32_t(layout.width));
    Put32LE(b, 22, uint32_t(layout.topDown ? -layout.height : layout.height));
    Put16LE(b, 26, layout.planes);
    Put16LE(b, 28, layout.bitsPerPixel);
    Put32LE(b, 30, layout.compression);
    Put32LE(b, 38, uint32_t(layout.resolutionX));
    Put32LE(b, 42, uint32_t(layout.resolutionY));
    Put32LE(b, 46, layout.coloursUsed);
  }
  const std::size_t table = 14 + layout.headerBytes;
  const std::size_t white = table + (layout.whiteFirst ? 0 : entry);
  b[white] = b[white + 1] = b[white + 2] = 0xFF;
  if (layout.topDown)
    for (const auto& r : rows) b.insert(b.end(), r.begin(), r.end());
  else
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) b.insert(b.end(), r->begin(), r->end());
  Put32LE(b, 2, uint32_t(b.size()));
  return b;
}

// Rows of a picture as BMP rows (1 = white), from pixels (1 = ink).
inline std::vector<Bytes> BmpRows(const Pixels& p) {
  std::vector<Bytes> rows;
  for (const auto& line : p) {
    Bytes r(std::size_t(raster::StrideFor(int32_t(line.size()))), 0xFF);
    for (std::size_t x = 0; x < line.size(); ++x)
      if (line[x]) r[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    rows.push_back(r);
  }
  return rows;
}

inline std::string WriteScratch(const std::string& name, const Bytes& b) {
  std::string path = testsupport::ScratchDir() + "/" + name;
  testsupport::WriteFileBytes(path, StringOf(b));
  return path;
}

// Events of one kind, for short assertions.
inline int CountDialogs(const char* resource) {
  int n = 0;
  for (const auto& e : platform::script::EventsOf(platform::script::EventKind::Dialog))
    if (e.title == resource) ++n;
  return n;
}

}  // namespace rastertest

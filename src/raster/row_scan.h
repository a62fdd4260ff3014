// row_scan.h: counting ink in image rows a word at a time. (The search
// for the next black pixel of a row is `NextBlackInRow` in paths_file.h.)
#pragma once
#include <cstdint>
#include <cstring>

namespace raster {

// Set bits of v, without a library call where the target has no
// population-count instruction.
inline int32_t CountBits(uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int32_t((v * 0x0101010101010101ull) >> 56);
}

// Black pixels in columns x0 .. x1 of `row`; 0 when x0 > x1. Never reads
// past the byte of x1.
inline int64_t CountBlackInRow(const uint8_t* row, int32_t x0, int32_t x1) {
  if (x0 > x1) return 0;
  const int32_t i0 = x0 >> 3, i1 = x1 >> 3;
  auto ink = [&](int32_t i) {
    uint32_t b = uint8_t(~row[i]);
    if (i == i0) b &= 0xFFu >> (x0 & 7);
    if (i == i1) b &= 0xFFu << (7 - (x1 & 7));
    return b;
  };
  if (i0 == i1) return CountBits(ink(i0));
  int64_t n = CountBits(ink(i0)) + CountBits(ink(i1));
  int32_t i = i0 + 1;
  for (; i + 8 <= i1; i += 8) {
    uint64_t v;
    std::memcpy(&v, row + i, 8);
    n += CountBits(~v);
  }
  for (; i < i1; ++i) n += CountBits(uint8_t(~row[i]));
  return n;
}

}  // namespace raster

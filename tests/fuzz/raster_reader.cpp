// raster_reader.cpp: one raster reader (BMP, PCX, GEM IMG, TIFF, PNG, JPEG
// or PNM, chosen by `FUZZ_EXTENSION` at build time) on the fuzzer's bytes.
// Loading is the whole read: header checks, the tile choice (answered No)
// and the rows.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"

// The largest picture the fuzzer loads either way: a few kilobytes of
// JPEG or PNG can declare a legitimate picture of a gigapixel, whose
// decoding takes time in proportion to its pixels (no fault, but past the
// run's per-input time limit). Larger ones meet the tile question, which
// is answered No before a row is decoded; the row code is the same for
// any size.
constexpr int32_t kFuzzExtentLimit = 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  raster::gDrawingExtentLimit = kFuzzExtentLimit;
  (void)raster::LoadRaster(fuzz::WriteInput(data, size, FUZZ_EXTENSION));
  return 0;
}

// raster_reader.cpp: one raster reader (BMP, PCX, GEM IMG or TIFF, chosen
// by `FUZZ_EXTENSION` at build time) on the fuzzer's bytes. Loading is the
// whole read: header checks, the tile choice (answered No) and the rows.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "raster/raster_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ResetProgram();
  (void)raster::LoadRaster(fuzz::WriteInput(data, size, FUZZ_EXTENSION));
  return 0;
}

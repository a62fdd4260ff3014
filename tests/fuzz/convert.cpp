// convert.cpp: a whole conversion of a small picture under fuzzed
// settings. The settings go straight into the record, as the dialog puts
// any typed number there, so the engine's own clamping is what is tested.
//
// Input: byte 0 the preset (table order, then ScanLine), byte 1 switches
// (bit 0 refinement off, bit 1 polylines), bytes 2..37 the nine settings
// (int32, little-endian), byte 38 the width - 1 (1..64 pixels), then the
// picture's rows, one bit per pixel with a 1 bit black, as many whole rows
// as the rest holds (at most 64).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "raster/raster_image.h"
#include "refine/refine.h"
#include "settings/settings.h"
#include "vectorise/run.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace {

constexpr std::size_t kHeaderBytes = 39;
constexpr int32_t kMaxSide = 64;

int32_t Le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes + 1) return 0;
  fuzz::ResetProgram();
  const int preset = data[0] % (settings::kFilePresets + 1);
  if (preset == settings::kFilePresets)
    (void)settings::SelectScanLine();
  else
    (void)settings::SelectPreset(settings::kPresetTable[preset].preset);
  if (data[1] & 1) refine::gRefineState.Enabled = 0;
  auto fields = settings::FieldsOf(settings::gVectorSettings);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = Le32(data + 2 + 4 * i);
  settings::gVectorSettings.OcrOn = 0;  // recognition needs the networks: not fuzzed here
  settings::gVectorSettings.PolyOn = (data[1] & 2) ? 1 : 0;

  const int32_t width = int32_t(data[38] % kMaxSide) + 1;
  const std::size_t rowBytes = std::size_t(width + 7) / 8;
  const int32_t height =
      std::min<int32_t>(kMaxSide, int32_t((size - kHeaderBytes) / rowBytes));
  if (height < 1) return 0;
  auto& img = raster::gRasterImage;
  img.Width = width;
  img.Height = height;
  if (raster::AllocateImage() != raster::kOk) return 0;
  const uint8_t* bits = data + kHeaderBytes;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (bits[std::size_t(y) * rowBytes + std::size_t(x / 8)] & (0x80 >> (x % 8)))
        img.Bits[std::size_t(y) * std::size_t(img.Stride) + std::size_t(x / 8)] &=
            uint8_t(~(0x80 >> (x % 8)));
  img.RasterPath = img.RasterFileName = "fuzz.bmp";
  img.RasterOpen = true;
  raster::ResetWorkWindow();
  if (vectors::Reset() != vectors::kOk) return 0;
  vectors::gVectorsWorkFile.VectorsOpen = true;
  (void)vectorise::RunVectoriseCommand();
  vectors::gSkipOverwriteQuestion = true;
  (void)vectors::SaveVectorFile(platform::PrivateTempDir() + "/out.dxf");
  return 0;
}

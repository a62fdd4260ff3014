// io_bench.cpp: reading rasters and writing DXF, the two ends of every
// conversion. Build with -DDRAWMILL_BENCH=ON in a Release tree and run
// build/bench/bin/io_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless/script.h"
#include "platform/platform.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace {

// The bundled sample: 1728 x 2376, 1 bit per pixel.
void BM_ReadSampleBmp(benchmark::State& state) {
  platform::script::SetStrict(false);
  const std::string path = std::string(DRAWMILL_SOURCE) + "/data/samples/schematic.bmp";
  for (auto _ : state) {
    if (raster::LoadRaster(path) != raster::kOk) state.SkipWithError("sample not readable");
    benchmark::DoNotOptimize(raster::gRasterImage.Bits.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(raster::gRasterImage.ImageBytes));
}
BENCHMARK(BM_ReadSampleBmp)->Unit(benchmark::kMillisecond);

// A drawing of N lines written to DXF.
void BM_WriteDxfLines(benchmark::State& state) {
  platform::script::SetStrict(false);
  raster::gRasterImage.Width = 10000;
  raster::gRasterImage.Height = 14000;
  if (vectors::Reset() != vectors::kOk) state.SkipWithError("no work file");
  vectors::gVectorsWorkFile.VectorsOpen = true;
  vectors::SeekEnd();
  const int64_t n = state.range(0);
  for (int64_t i = 0; i < n; ++i)
    vectors::AppendRecord(vectors::kLine, double(i % 9000), double(i % 13000),
                          double(i % 9000 + 50), double(i % 13000 + 30), 1);
  vectors::Flush();
  const std::string out = platform::PrivateTempDir() + "/bench.dxf";
  vectors::gSkipOverwriteQuestion = true;
  for (auto _ : state) {
    if (vectors::SaveVectorFile(out) != 0) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WriteDxfLines)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
